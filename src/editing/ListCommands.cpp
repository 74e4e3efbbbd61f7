// Applying and removing automatic lists.
#include "editing/ListCommands.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"

namespace qm {
namespace {

// A typed list number stands within this many characters of the start.
constexpr std::size_t kTypedNumberReach = 13;

// Reads an undefined attribute as 0, so callers can add, compare and clamp the result without
// testing for kUndefined.
std::int32_t Attr(const TParFormat& format, int attribute) {
  const std::int32_t value = GetAttr(format, attribute);
  return value == kUndefined ? 0 : value;
}

// Tells whether the list comes from the paragraph's style. ApplyList and RemoveListFormat both
// leave such paragraphs untouched.
bool HasListStyle(const TPar& paragraph) {
  return Attr(paragraph.GetStyle().parFormat, kParList) != 0;
}
// The length counts the paragraph mark, so an empty paragraph has length 1.
bool IsEmptyPar(const TPar& paragraph) { return paragraph.length <= 1; }

// How many characters at the start are a marker the user typed.
std::int32_t TypedMarkerLength(const TPar& paragraph) {
  const TParText text = paragraph.GetText();
  // The closing paragraph mark is cut off, so it can't be taken for marker text.
  const std::u16string_view view =
      text.View().substr(0, static_cast<std::size_t>(text.Length() - 1));
  // A bullet counts only with one blank and then a visible character: "* a" gives 2, while "*"
  // followed by two blanks does not match here.
  if (view.size() >= 3) {
    const char16_t c = view[0];
    const bool bullet = c == u'*' || c == u'>' || c == u'\u2022';
    if (bullet && (view[1] == u'\t' || view[1] == u' ') && view[2] > 32) return 2;
  }
  // The number must end at a tab or space within reach. For "12.\tText" the blank is at 3, and if
  // "12." parses as a number the result is 4, so the blank is deleted along with it.
  const std::size_t blank = view.find_first_of(u"\t ");
  if (blank == std::u16string_view::npos || blank == 0 || blank >= kTypedNumberReach) return 0;
  std::vector<std::int32_t> styles, values;
  if (!ParseTypedListNumber(view.substr(0, blank), nullptr, styles, values)) return 0;
  return static_cast<std::int32_t>(blank + 1);
}

// Levels from indents: 2 to 8 distinct indents of paragraphs without a list
// become levels 0, 1 ... in order of depth.
std::map<std::int32_t, int> LevelsFromIndents(const TDoc& document,
                                              const std::vector<std::int32_t>& pars) {
  // An empty map means the indents give no outline; ApplyList then keeps a paragraph's present
  // level or uses 0.
  std::map<std::int32_t, int> levels;
  auto indentOf = [&](std::int32_t p) {
    const TParFormat& f = document.Par(p).format;
    // The sum is where the first line begins: left 720 with first -360 counts as 360.
    return Attr(f, kParLeftIndent) + Attr(f, kParFirstIndent);
  };
  // The set sorts the indents and drops duplicates, so an indent's place in it is its level: 0,
  // 360 and 1080 become levels 0, 1 and 2.
  std::set<std::int32_t> indents;
  for (const std::int32_t p : pars) {
    const TPar& paragraph = document.Par(p);
    if (!IsListParagraph(paragraph)) indents.insert(indentOf(p));
  }
  if (indents.size() < 2 || indents.size() > 8) return levels;
  for (const std::int32_t p : pars) {
    const TPar& paragraph = document.Par(p);
    if (IsListParagraph(paragraph)) continue;
    levels[p] = static_cast<int>(std::distance(indents.begin(), indents.find(indentOf(p))));
  }
  return levels;
}

struct TIndents {
  std::int32_t left = 0;
  std::int32_t first = 0;
};

// Per level, the indents the list's items in the story already share;
// a level whose items disagree, or that has none, takes the definition's.
std::map<int, TIndents> SharedItemIndents(const TDoc& document, const TAutoList& list,
                                          std::int32_t paragraph) {
  const int story = document.StoryOfPar(paragraph);
  std::map<int, TIndents> shared;
  std::set<int> disagreeing;
  for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
    const TParFormat& format = document.Par(p).format;
    // Only items of this very list count; other lists in the story have no say in the indents.
    if (Attr(format, kParList) != static_cast<std::int32_t>(list.Ref())) continue;
    // Keyed by effective level, because ApplyList looks the indents up by that too.
    const int level = list.EffectiveLevel(std::clamp(Attr(format, kParListLevel), 0, 8));
    const TIndents indents{Attr(format, kParLeftIndent), Attr(format, kParFirstIndent)};
    // The first item of a level sets the indents; emplace leaves them alone for later items, which
    // are only compared.
    const auto [known, added] = shared.emplace(level, indents);
    if (!added && (known->second.left != indents.left || known->second.first != indents.first)) {
      disagreeing.insert(level);
    }
  }
  // Erased only after the loop. Dropping a level at once would let the next item of that level
  // enter its own indents as if they were shared.
  for (const int level : disagreeing) shared.erase(level);
  return shared;
}

// 51: the list = data.
std::uint32_t ApplyListWorker(TDoc& document, const TCommandArgs& args) {
  const auto* list = static_cast<const TAutoList*>(args.data);
  Check(list != nullptr, "list command without its list");
  ApplyList(document, *list);
  return 0;
}

std::uint32_t RemoveListFormatWorker(TDoc& document, const TCommandArgs&) {
  RemoveListFormat(document);
  return 0;
}

}  // namespace

std::vector<std::int32_t> ListTargetPars(const TDoc& document) {
  // Ranges can touch the same paragraph; the set yields each one once, in document order.
  std::set<std::int32_t> pars;
  if (!HasSelection(document)) {
    pars.insert(document.Caret.paragraph);
  } else {
    for (const TDocRange& range : document.Selection.Ranges()) {
      std::int32_t last = range.end.paragraph;
      // A range that ends at the very start of a paragraph does not include it: from paragraph 3
      // to offset 0 of paragraph 5 targets 3 and 4.
      if (last > range.start.paragraph && range.end.offset == 0) --last;
      for (std::int32_t p = range.start.paragraph; p <= last; ++p) pars.insert(p);
    }
  }
  return {pars.begin(), pars.end()};
}

bool IsListParagraph(const TPar& paragraph) {
  return paragraph.HasList() || HasListStyle(paragraph);
}

// The targets, outline levels and shared indents are all worked out before the first change, since
// the loop alters the very formats they are read from.
void ApplyList(TDoc& document, const TAutoList& list) {
  const std::vector<std::int32_t> pars = ListTargetPars(document);
  const bool targetEmpty = std::all_of(pars.begin(), pars.end(),
                                       [&](std::int32_t p) { return IsEmptyPar(document.Par(p)); });
  const std::map<std::int32_t, int> outline =
      list.IsSingleLevel() ? std::map<std::int32_t, int>{} : LevelsFromIndents(document, pars);
  const std::map<int, TIndents> itemIndents =
      pars.empty() ? std::map<int, TIndents>{} : SharedItemIndents(document, list, pars.front());
  for (const std::int32_t p : pars) {
    const TPar& paragraph = document.Par(p);
    if (HasListStyle(paragraph)) continue;
    // Empty paragraphs between text get no number, but when every target is empty they all do, so
    // a list can be started on a blank line.
    if (IsEmptyPar(paragraph) && !targetEmpty && !paragraph.HasList()) continue;
    const auto found = outline.find(p);
    // A level from the outline wins, then the level the paragraph already has, then 0.
    const int level = found != outline.end() ? found->second
                      : paragraph.HasList()  ? Attr(paragraph.format, kParListLevel)
                                             : 0;
    // The effective level only picks the indents; the paragraph stores the level chosen above.
    const int effective = list.EffectiveLevel(std::clamp(level, 0, kListLevelCount - 1));
    const TParFormat& levelFormat = list.Level(effective).parFormat;
    const auto shared = itemIndents.find(effective);
    const TIndents indents =
        shared != itemIndents.end()
            ? shared->second
            : TIndents{Attr(levelFormat, kParLeftIndent), Attr(levelFormat, kParFirstIndent)};
    TParFormat change = AllUndefinedParFormat();
    SetAttr(change, kParList, static_cast<std::int32_t>(list.Ref()));
    SetAttr(change, kParListLevel, level);
    SetAttr(change, kParLeftIndent, indents.left);
    SetAttr(change, kParFirstIndent, indents.first);

    const std::int32_t marker = TypedMarkerLength(paragraph);
    // The marker goes before the range is taken, so that ParRange measures the shortened
    // paragraph. The deletion stays inside the paragraph, so the indexes in pars remain valid.
    if (marker > 0) DeleteRange(document, nullptr, MakePos(p, 0), MakePos(p, marker), 0);
    const TDocRange range = ParRange(document, p);
    FormatPars(document, nullptr, &range, change);
  }
  document.SavePostSelection();
}

void RemoveListFormat(TDoc& document) {
  for (const std::int32_t p : ListTargetPars(document)) {
    const TPar& paragraph = document.Par(p);
    // A list that comes from the style is not removed here, only one set on the paragraph.
    if (!paragraph.HasList() || HasListStyle(paragraph)) continue;
    const TParFormat& style = paragraph.GetStyle().parFormat;
    TParFormat change = AllUndefinedParFormat();
    SetAttr(change, kParList, 0);
    SetAttr(change, kParListLevel, 0);
    if (!document.Flag(kFlagListNumbersToText)) {
      // Applying a list wrote its indents onto the paragraph, so they are set back to the style's,
      // with 0 where the style defines none. With the flag on, the present indents stay.
      SetAttr(change, kParLeftIndent, Attr(style, kParLeftIndent));
      SetAttr(change, kParFirstIndent, Attr(style, kParFirstIndent));
    }
    const TDocRange range = ParRange(document, p);
    FormatPars(document, nullptr, &range, change);
  }
  document.SavePostSelection();
}

void InstallListCommandWorkers() {
  SetCommandWorker(dcApplyList, ApplyListWorker);
  SetCommandWorker(dcRemoveListFormat, RemoveListFormatWorker);
}

}  // namespace qm
