// Whole-list commands and the list queries they share.
#include "editing/ListDefinitionCommands.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ListCommands.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// The number size stays between 4 and 72 points (half-points here).
constexpr std::int32_t kSmallestLabelSize = 8;
constexpr std::int32_t kLargestLabelSize = 144;

// Puts a list definition into the document or takes it out again.
class TAddListOperation final : public TSubOperation {
 public:
  // object_ is read from list_ and not from the parameter, which has been moved from by then; this
  // works because list_ is declared before object_.
  TAddListOperation(TDoc& document, std::unique_ptr<TAutoList> list)
      : TSubOperation(document), list_(std::move(list)), object_(list_.get()) {}
  // The one method goes both ways, and list_ tells which: while the operation holds the list, the
  // call hands it to the document and leaves list_ null, so the next call takes it back out.
  // Ownership moves but the object does not, so references to it stay good.
  void Undo() override {
    auto& lists = Doc.ListDefs;
    if (list_) {
      lists.push_back(std::move(list_));
      return;
    }
    const auto it = std::find_if(lists.begin(), lists.end(),
                                 [&](const auto& list) { return list.get() == object_; });
    Check(it != lists.end(), "an added list left the document");
    list_ = std::move(*it);
    lists.erase(it);
  }

 private:
  // Owns the list while it is out of the document; null while ListDefs owns it.
  std::unique_ptr<TAutoList> list_;
  TAutoList* object_;
};

bool InList(const TPar& paragraph, const TAutoList& list) {
  return GetAttr(paragraph.format, kParList) == list.Ref();
}

// A level outside 0 to kListLevelCount - 1 counts as level 0. GetListLevelFormats indexes its
// per-level arrays with the result.
int LevelOf(const TPar& paragraph, const TAutoList& list) {
  const std::int32_t level = GetAttr(paragraph.format, kParListLevel);
  return level < 0 || level >= kListLevelCount ? 0 : list.EffectiveLevel(level);
}

TDocRange WholePar(const TDoc& document, std::int32_t p) {
  TDocRange range;
  MakeRange(range, p, 0, p, document.Par(p).length);
  return range;
}

// The last position of the paragraph, where its mark stands: length 12 gives 11 to 12. A length of
// 0 gives the empty range 0 to 0 instead of a negative start.
TDocRange ParMark(const TDoc& document, std::int32_t p) {
  const std::int32_t length = document.Par(p).length;
  TDocRange range;
  MakeRange(range, p, std::max(0, length - 1), p, length);
  return range;
}

// Takes the start paragraph of each range, so it suits fragments with one paragraph per range, as
// ListParagraphs builds them. Skipping empty ranges turns the result for a list without paragraphs
// into an empty vector that callers can test.
std::vector<std::int32_t> ParIndices(const TCompoundFragment& fragment) {
  std::vector<std::int32_t> out;
  for (const TDocRange& range : fragment.Ranges()) {
    if (range.start.paragraph == range.end.paragraph && range.start.offset == range.end.offset)
      continue;
    out.push_back(range.start.paragraph);
  }
  return out;
}

// Runs the worker with the paragraphs as the selection, then puts the
// selection back.
template <class Work>
void WithParsSelected(TDoc& document, const TCompoundFragment& pars, Work work) {
  const TCompoundFragment saved = document.Selection;
  document.Selection.Assign(pars);
  work();
  document.Selection.Assign(saved);
}

bool IsStyleLinked(const TDoc& document, const TAutoList& list) {
  for (int s = 0; s < document.Styles.Count(); ++s) {
    if (GetAttr(document.Styles[s].parFormat, kParList) == list.Ref()) return true;
  }
  return false;
}

void UnlinkStyles(TDoc& document, const TAutoList& list) {
  // Without a linked style there is no change to the style list, and so no step for it.
  if (!IsStyleLinked(document, list)) return;
  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  for (int s = 0; s < change.info->List.Count(); ++s) {
    TParFormat& format = change.info->List[s].parFormat;
    if (GetAttr(format, kParList) != list.Ref()) continue;
    SetAttr(format, kParList, kUndefined);
    SetAttr(format, kParListLevel, kUndefined);
  }
  ReplaceStyleList(document, nullptr, nullptr, std::move(change));
}

// The size slot of a level's label, or the smallest (shrinking) or largest
// (growing) size at the end of the level's paragraphs when the level sets none.
std::int32_t LabelSize(TDoc& document, const TAutoList& list, int level, bool grow) {
  const std::int32_t own = list.Level(level).charFormat[kCharSize];
  if (own != kUndefined) return own;
  std::int32_t size = kUndefined;
  document.PushFlag(kFlagRawFormats);
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    const TPar& paragraph = document.Par(p);
    if (!InList(paragraph, list) || LevelOf(paragraph, list) != level) continue;
    // length - 1 is the paragraph mark. With marks of 20, 24 and 28 half-points, growing starts
    // from 28 and shrinking from 20; with no paragraph at the level the size stays undefined and
    // FormatListLevel skips the level.
    const std::int32_t atEnd = CharProp(document, p, paragraph.length - 1, kCharSize);
    if (size == kUndefined || (grow ? atEnd > size : atEnd < size)) size = atEnd;
  }
  document.PopFlag();
  return size;
}

// The step is 15 percent rounded down, but at least 4 half-points: 24 grows by 4 to 28, 40 by 6 to
// 46. Near a limit the result is cut off, so 142 grows to 144 and 10 shrinks to 8, and a size
// already at the limit comes back unchanged.
std::int32_t SteppedLabelSize(std::int32_t size, bool grow) {
  const std::int32_t step = std::max<std::int32_t>(4, size * 15 / 100);
  return grow ? std::min(kLargestLabelSize, size + step)
              : std::max(kSmallestLabelSize, size - step);
}

TAutoList& ListArg(const TCommandArgs& args) {
  auto* list = static_cast<TAutoList*>(args.data);
  Check(list != nullptr, "list command without its list");
  return *list;
}

// 53: the list = data.
std::uint32_t RemoveListWorker(TDoc& document, const TCommandArgs& args) {
  RemoveListEverywhere(document, ListArg(args));
  return 0;
}

// 54: the list = data.
std::uint32_t ApplyListCopyWorker(TDoc& document, const TCommandArgs& args) {
  ApplyNewListFrom(document, ListArg(args));
  return 0;
}

// 55: the list = data.
std::uint32_t ListNumbersToTextWorker(TDoc& document, const TCommandArgs& args) {
  ListNumbersToText(document, ListArg(args));
  return 0;
}

// 57: grow flag = data.
std::uint32_t ListLevelWorker(TDoc& document, const TCommandArgs& args) {
  FormatListLevel(document, DataValue(args) != 0, true);
  return 0;
}

// 58: the list = data, the new definition = A.
std::uint32_t FormatAutoListWorker(TDoc& document, const TCommandArgs& args) {
  const auto* definition = ArgPointer<const TAutoList>(args.a);
  Check(definition != nullptr, "list format command without its definition");
  FormatAutoListDefinition(document, ListArg(args), NewAutoListFrom(*definition));
  return 0;
}

}  // namespace

// A scope other than the two tested ones walks the whole document. Headers and footers run from
// their story's start to the last paragraph, so the two narrower scopes split the document without
// overlap.
TCompoundFragment ListParagraphs(const TDoc& document, const TAutoList& list, int scope) {
  std::int32_t first = 0;
  std::int32_t last = document.ParCount() - 1;
  if (scope == kListScopeHeaders) first = document.StoryStart(kStoryHeadersFooters);
  if (scope == kListScopeBeforeHeaders) last = document.StoryStart(kStoryHeadersFooters) - 1;
  TCompoundFragment out;
  int count = 0;
  for (std::int32_t p = first; p <= last; ++p) {
    if (!InList(document.Par(p), list)) continue;
    out.Insert(count, WholePar(document, p));
    // A new fragment starts with one empty range. The first insertion at 0 pushes it to index 1,
    // where it is deleted; when nothing is found it stays as the sign of an empty result.
    if (count == 0) out.Delete(1);
    ++count;
  }
  return out;
}

TListLevelFormats GetListLevelFormats(TDoc& document, const TAutoList& list) {
  TListLevelFormats formats;
  formats.par.fill(AllUndefinedParFormat());
  formats.chars.fill(AllUndefinedCharFormat());
  std::array<bool, kListLevelCount> seen{};
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    const TPar& paragraph = document.Par(p);
    if (!InList(paragraph, list)) continue;
    const auto v = static_cast<std::size_t>(LevelOf(paragraph, list));
    TParFormat parFormat = paragraph.format;
    // The copy loses style, list and level so that ApplyNewListFrom can apply it without taking
    // paragraphs back to the old list.
    for (const int attribute : {kParStyle, kParList, kParListLevel}) {
      SetAttr(parFormat, attribute, kUndefined);
    }
    const TFontFormat chars = CharFormatOfRange(document, WholePar(document, p));
    // The first paragraph of a level is taken over as it is, since merging it into the
    // all-undefined start would leave nothing in common. After that an attribute survives while
    // the paragraphs agree: left indents of 360 and 360 stay 360, 360 and 720 become undefined.
    if (!seen[v]) {
      formats.par[v] = parFormat;
      formats.chars[v] = chars;
      seen[v] = true;
    } else {
      KeepCommonParAttrs(formats.par[v], parFormat);
      KeepCommonCharAttrs(formats.chars[v], chars);
    }
  }
  return formats;
}

TAutoList& AddListDefinition(TDoc& document, std::unique_ptr<TAutoList> list) {
  // The reference is taken before the pointer is moved away.
  TAutoList& added = *list;
  TSubOperation::Execute(std::make_unique<TAddListOperation>(document, std::move(list)));
  return added;
}

void RemoveListEverywhere(TDoc& document, TAutoList& list) {
  UnlinkStyles(document, list);
  const TDocPos caret = document.Caret;
  TDocPos firstPar = caret;
  bool found = false;
  // Headers and footers go first so that an item before them, if there is one, has the last word
  // on firstPar. The caret then ends at the first such item, else at the first one in the headers
  // and footers.
  for (const int scope : {kListScopeHeaders, kListScopeBeforeHeaders}) {
    const TCompoundFragment pars = ListParagraphs(document, list, scope);
    const std::vector<std::int32_t> indices = ParIndices(pars);
    if (indices.empty()) continue;
    if (scope == kListScopeBeforeHeaders || !found) firstPar = MakePos(indices.front(), 0);
    found = true;
    WithParsSelected(document, pars, [&] { RemoveListFormat(document); });
  }
  document.SavePostSelection();
  // Set after SavePostSelection so that this caret is the one that stands. Without list paragraphs
  // the saved one is left alone.
  if (found) document.PostActions().Caret = firstPar;
}

void ApplyNewListFrom(TDoc& document, const TAutoList& list) {
  const TCompoundFragment pars = ListParagraphs(document, list, kListScopeAll);
  if (ParIndices(pars).empty()) return;
  // Paragraphs and formats are both read before ApplyList moves the paragraphs to the copy;
  // afterwards the old list could no longer be used to find them, and their indents may have
  // changed.
  const TListLevelFormats formats = GetListLevelFormats(document, list);
  TAutoList& copy = AddListDefinition(document, NewAutoListFrom(list));
  WithParsSelected(document, pars, [&] { ApplyList(document, copy); });
  for (int level = 0; level < copy.UsedLevelCount(); ++level) {
    const auto v = static_cast<std::size_t>(level);
    for (std::int32_t p = 0; p < document.ParCount(); ++p) {
      const TPar& paragraph = document.Par(p);
      if (!InList(paragraph, copy) || LevelOf(paragraph, copy) != level) continue;
      const TDocRange whole = WholePar(document, p);
      const TDocRange mark = ParMark(document, p);
      FormatPars(document, nullptr, &whole, formats.par[v]);
      // The character format goes to the paragraph mark alone, so the text keeps its own
      // formatting. LabelSize reads that mark too when a level sets no size.
      FormatFont(document, nullptr, &mark, formats.chars[v]);
    }
  }
  document.SavePostSelection();
}

// The inline copy of a picture bullet, at the size the label showed it.
TInsDelContent BulletPictureContent(const TShape& bullet, std::int32_t scale) {
  auto picture = std::make_unique<TShape>();
  picture->props = bullet.props;
  picture->graphic = bullet.graphic.Clone();
  // The overrides have to follow the copying of props, which would otherwise bring back the
  // bullet's own wrapping and scale.
  picture->props.wrapType = kWrapInline;
  picture->props.scaleX = picture->props.scaleY = scale;
  TInsDelContent content;
  content.AddTag(kTagShape, picture->Ref());
  content.Hold(std::move(picture));
  return content;
}

void ListNumbersToText(TDoc& document, TAutoList& list) {
  const std::vector<std::int32_t> pars = ParIndices(ListParagraphs(document, list, kListScopeAll));
  if (pars.empty()) return;
  // Labels may be stale while a renumbering is pending, and whatever they say now becomes
  // permanent text.
  if (document.listsNeedRenumbering && document.renumberLists) document.renumberLists(document);
  // The labels are read before any is inserted: inserting renumbers nothing
  // until the list is gone. A picture bullet stands in the label's text as
  // one picture position; it becomes a copy of the picture.
  struct TLabel {
    std::u16string text;
    const TShape* picture = nullptr;
    std::int32_t pictureScale = 100;
  };
  std::vector<TLabel> labels;
  for (const std::int32_t p : pars) {
    TPar& paragraph = document.Par(p);
    // The entry is added before the checks that skip a paragraph, so that labels[i] belongs to
    // pars[i] even for a paragraph without a label.
    TLabel& label = labels.emplace_back();
    if (!paragraph.listLabel) continue;
    label.text = std::u16string(paragraph.listLabel->GetText().View());
    const std::size_t at = label.text.find(kTextPicture);
    if (at == std::u16string::npos) continue;
    label.text.erase(at, 1);
    // Borrowed from the list's level, so it is used before the list is removed. When it is null,
    // the picture position is dropped with nothing in its place.
    label.picture = list.Level(LevelOf(paragraph, list)).pictureBullet;
    label.pictureScale = paragraph.listLabel->pictureScale;
  }
  TDocPos caret = document.Caret;
  for (std::size_t i = pars.size(); i-- > 0;) {
    const TLabel& label = labels[i];
    const std::int32_t p = pars[i];
    std::int32_t inserted = 0;
    if (!label.text.empty()) {
      const TInsertionFormats formats = PrepareInsertionFormats(document, MakePos(p, 0));
      InsertText(document, label.text, MakePos(p, 0), kInsertNotEditPosition, &formats.insertion);
      inserted += static_cast<std::int32_t>(label.text.size());
    }
    // The picture goes in at offset 0 after the text, and so ends up in front of it.
    if (label.picture) {
      InsertContent(document, BulletPictureContent(*label.picture, label.pictureScale),
                    MakePos(p, 0), kInsertNotEditPosition);
      ++inserted;
    }
    // A caret in the paragraph keeps its place in the old text: with the label "12." put in front,
    // offset 5 becomes 8.
    if (caret.paragraph == p) caret.offset += inserted;
  }
  document.PushFlag(kFlagListNumbersToText);
  RemoveListEverywhere(document, list);
  document.PopFlag();
  ClearFragment(document.PostActions().Selection);
  // RemoveListEverywhere has just set a caret at the list's first item; the shifted original caret
  // replaces it.
  document.PostActions().Caret = caret;
}

bool FormatListLevel(TDoc& document, bool grow, bool apply) {
  // The set makes each list level count once however many target paragraphs use it: three items on
  // level 0 and one on level 1 of the same list give two steps, not four.
  std::set<std::pair<TAutoList*, int>> used;
  for (const std::int32_t p : ListTargetPars(document)) {
    const TPar& paragraph = document.Par(p);
    const std::int32_t ref = GetAttr(paragraph.format, kParList);
    auto* list = ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
    if (list) used.emplace(list, LevelOf(paragraph, *list));
  }
  bool changed = false;
  for (const auto& [list, level] : used) {
    const std::int32_t size = LabelSize(document, *list, level, grow);
    if (size == kUndefined) continue;
    const std::int32_t stepped = SteppedLabelSize(size, grow);
    // A size already at its limit makes no undo step and does not count as a change.
    if (stepped == size) continue;
    changed = true;
    if (!apply) continue;
    TFontFormat format = list->Level(level).charFormat;
    format[kCharSize] = stepped;
    TSubOperation::Execute(
        std::make_unique<TFormatListLevelOperation>(document, *list, level, format));
  }
  if (apply) document.SavePostSelection();
  return changed;
}

void FormatAutoListDefinition(TDoc& document, TAutoList& list,
                              std::unique_ptr<TAutoList> definition) {
  if (SameAutoList(list, *definition, 0)) return;
  // The operation changes list in place, so the old state has to be copied first for the
  // comparisons below.
  const std::unique_ptr<TAutoList> previous = NewAutoListFrom(list);
  TSubOperation::Execute(
      std::make_unique<TFormatAutoListOperation>(document, list, std::move(definition)));
  const TCompoundFragment pars = ListParagraphs(document, list, kListScopeAll);
  if (ParIndices(pars).empty()) return;
  // ApplyList gives paragraphs the indents that the list's items already share, so a changed
  // indent would not reach them by itself; the loop below writes it.
  WithParsSelected(document, pars, [&] { ApplyList(document, list); });
  const bool markChanged = previous->IsSingleLevel() != list.IsSingleLevel();
  for (int level = 0; level < list.UsedLevelCount(); ++level) {
    const TParFormat& now = list.Level(level).parFormat;
    const TParFormat& before = previous->Level(level).parFormat;
    const bool indentsDiffer = GetAttr(now, kParLeftIndent) != GetAttr(before, kParLeftIndent) ||
                               GetAttr(now, kParFirstIndent) != GetAttr(before, kParFirstIndent);
    // If level 1 goes from a left indent of 720 to 1080 and level 0 is unchanged, this loop
    // rewrites the paragraphs on level 1 and leaves those on level 0 alone. A switch between
    // single-level and multilevel rewrites the indents on all used levels.
    if (!markChanged && !indentsDiffer) continue;
    TParFormat indents = AllUndefinedParFormat();
    CopyAttr(indents, kParLeftIndent, now);
    CopyAttr(indents, kParFirstIndent, now);
    for (std::int32_t p = 0; p < document.ParCount(); ++p) {
      const TPar& paragraph = document.Par(p);
      if (!InList(paragraph, list)) continue;
      // In a single-level list the level a paragraph carries is ignored, and it takes these
      // indents anyway.
      if (!list.IsSingleLevel() && LevelOf(paragraph, list) != level) continue;
      const TDocRange whole = WholePar(document, p);
      FormatPars(document, nullptr, &whole, indents);
    }
  }
  document.SavePostSelection();
}

void InstallListDefinitionWorkers() {
  SetCommandWorker(dcRemoveList, RemoveListWorker);
  SetCommandWorker(dcApplyListCopy, ApplyListCopyWorker);
  SetCommandWorker(dcListNumbersToText, ListNumbersToTextWorker);
  SetCommandWorker(dcListLevel, ListLevelWorker);
  SetCommandWorker(dcFormatAutoList, FormatAutoListWorker);
  // The services are copied, extended and put back so that the other entries survive. An entry for
  // formatAutoList that is already there is kept.
  TFormattingServices services = FormattingServices();
  if (services.formatAutoList.Present()) return;
  services.formatAutoList = FormatAutoListDefinition;
  SetFormattingServices(std::move(services));
}

}  // namespace qm
