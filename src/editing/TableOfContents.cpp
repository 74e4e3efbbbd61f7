// Building and rebuilding the table of contents.
#include "editing/TableOfContents.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldCommands.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/StyleImport.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pages.h"
#include "layout/SelectionState.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

constexpr std::int32_t kMessageColor = 0xC0;

// One heading found for the table and the level of its entry.
struct THeading {
  // The number in the document at collection time. It stays usable while entries are built because
  // the table itself is inserted only after the last heading has been handled.
  std::int32_t paragraph = 0;
  // Counted from 1. The entry's style identifier is kStyleToc1 - 1 + level, so level 1 gives
  // kStyleToc1 and level 2 the identifier after it.
  int level = 0;
};

// The 0-based outline level a style gives its paragraphs; -1 for body text.
int StyleOutlineLevel(const TStyle& style) {
  // A level set in the style's format wins. Otherwise the identifier decides: a style that
  // HasOutlineLevel accepts with identifier 3 gets outline level 2.
  const std::int32_t own = GetAttr(style.parFormat, kParOutlineLevel);
  if (own != kUndefined) return own;
  return HasOutlineLevel(style) ? style.identifier - 1 : -1;
}

// Worked out once per table by LevelsByStyle, then looked up with each paragraph's style index.
// The count also bounds the outline levels set directly on paragraphs and is handed to
// ImportTocStyles.
struct TStyleLevels {
  std::vector<int> levels;  // per style index, 0 for none
  int count = 3;
  bool listed = false;  // the levels come from the options' style list
};

// The options' style list decides if it is given and can be parsed. In all other cases the styles'
// outline levels decide, and a list that fails to parse narrows them to three levels.
TStyleLevels LevelsByStyle(const TDoc& doc, const TTOC_Options& options) {
  TStyleLevels result;
  result.levels.assign(static_cast<std::size_t>(doc.Styles.Count()), 0);
  if (!options.styleLevels.empty() &&
      doc.Styles.ParseTOCStyleLevels(options.styleLevels, result.levels)) {
    result.listed = true;
    // Brings the vector back to one entry per style whatever size the parsing left. The maximum
    // taken next is dereferenced, so the document must have at least one style.
    result.levels.resize(static_cast<std::size_t>(doc.Styles.Count()), 0);
    result.count = *std::max_element(result.levels.begin(), result.levels.end());
    if (options.outlineStylesToo) {
      const int outlineCount = std::clamp<int>(options.levelCount, 1, 9);
      for (int s = 0; s < doc.Styles.Count(); ++s) {
        int& level = result.levels[static_cast<std::size_t>(s)];
        const int outline = StyleOutlineLevel(doc.Styles[s]);
        // Fills only styles the list left at 0. With levelCount 3, an unlisted style of outline
        // level 1 becomes level 2, while a style listed at level 5 keeps 5 and the count ends as
        // max(5, 3) = 5.
        if (level == 0 && outline >= 0 && outline < outlineCount) level = outline + 1;
      }
      result.count = std::max(result.count, outlineCount);
    }
    return result;
  }
  // Starts again from zeros, so nothing a failed parse may have written into the vector survives.
  result.levels.assign(static_cast<std::size_t>(doc.Styles.Count()), 0);
  result.count = options.styleLevels.empty() ? std::clamp<int>(options.levelCount, 1, 9) : 3;
  for (int s = 0; s < doc.Styles.Count(); ++s) {
    const int outline = StyleOutlineLevel(doc.Styles[s]);
    // Outline levels count from 0 and table levels from 1: with a count of 3, outline levels 0 to
    // 2 become 1 to 3, and outline level 3 stays out of the table.
    if (outline >= 0 && outline < result.count) {
      result.levels[static_cast<std::size_t>(s)] = outline + 1;
    }
  }
  return result;
}

// Looks up the style's level first and falls back on the paragraph's own outline level. The result
// is 0 for a paragraph that is not a heading.
int LevelOfPar(const TDoc& doc, const TPar& par, const TStyleLevels& styles,
               const TTOC_Options& options) {
  const std::int32_t style = GetAttrOr(par.format, kParStyle, 0);
  int level = style >= 0 && style < static_cast<std::int32_t>(styles.levels.size())
                  ? styles.levels[static_cast<std::size_t>(style)]
                  : 0;
  // With a style list in force, an outline level set directly on a paragraph is ignored. Without
  // one, outline level 1 gives table level 2 as long as the count is at least 2.
  if (level == 0 && options.outlineLevels && !styles.listed) {
    const std::int32_t outline = GetAttr(par.format, kParOutlineLevel);
    if (outline != kUndefined && outline >= 0 && outline < styles.count) level = outline + 1;
  }
  (void)doc;
  return level;
}

// Both ends are included, so a range with last below first yields no headings. The result is in
// document order, which becomes the order of the entries.
std::vector<THeading> CollectHeadings(TDoc& doc, std::int32_t first, std::int32_t last,
                                      const TStyleLevels& styles, const TTOC_Options& options) {
  std::vector<THeading> headings;
  for (std::int32_t p = first; p <= last; ++p) {
    TPar& par = doc.Par(p);
    const int level = LevelOfPar(doc, par, styles, options);
    if (level == 0) continue;
    // The length includes the paragraph mark, so 1 means no text. Such a heading is kept only when
    // it is numbered, because its list label still gives the entry something to show.
    if (par.length <= 1 && !par.HasNumberedListLevel()) continue;
    headings.push_back({p, level});
  }
  return headings;
}

// The heading's text as its entry shows it: breaks and tabs become spaces
// (dropped at the entry's very start), note marks and objects go.
std::u16string EntryTextOf(TDoc& doc, std::int32_t paragraph, std::u16string entry) {
  // The caller passes the list label as the initial entry, and the heading's characters are
  // appended to it.
  TContentWalker walker(doc.Par(paragraph).content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag) {
      entry += item.unit;
      continue;
    }
    // Other tags add nothing themselves, but the walk goes on behind them, so text units that
    // follow are still taken.
    if (item.code != kTagSpecialChar) continue;
    switch (item.value) {
      case kSpecialParMark:
        return entry;
      case kSpecialColumnBreak:
      case kSpecialLineBreak:
      case kSpecialPageBreak:
      case kSpecialTab:
        // With the label "1." already in the entry, a leading tab followed by "Intro" gives "1.
        // Intro"; without a label the tab is dropped and the entry is "Intro".
        if (!entry.empty()) entry += u' ';
        break;
      case kSpecialNoBreakSpace:
        entry += u'\u00A0';
        break;
      case kSpecialNoBreakHyphen:
        entry += u'\u2011';
        break;
      default:
        break;
    }
  }
  return entry;
}

// The heading's characters that its bookmark covers: from the first that is
// not a break or mark to the last before the paragraph mark.
TDocRange HeadingTextRange(TDoc& doc, std::int32_t paragraph) {
  const TParText text = doc.Par(paragraph).GetText();
  const std::u16string_view view = text.View();
  // Leaves out the paragraph mark; the lower bound of 0 keeps an empty text from giving a negative
  // offset.
  const std::int32_t end = std::max(text.Length() - 1, 0);
  std::int32_t start = 0;
  // Skips leading codes 2 to 8. If nothing else stands before the paragraph mark, start reaches
  // end and the range is empty.
  while (start < end && view[static_cast<std::size_t>(start)] >= 2 &&
         view[static_cast<std::size_t>(start)] <= 8) {
    ++start;
  }
  return {MakePos(paragraph, start), MakePos(paragraph, end)};
}

// Sets the caret and a single empty range directly, without calling SelectionChanged.
void SelectEmptyRangeAt(TDoc& doc, const TDocPos& position) {
  doc.Caret = position;
  doc.Selection.SetCount(1);
  doc.Selection.Range(0) = {position, position};
}

// The bookmark an entry links to: the first one starting in the heading,
// else a new one over its text.
std::u16string HeadingBookmark(TDoc& doc, std::int32_t paragraph) {
  // Runs again for each heading, since the bookmark inserted for the one before may have changed
  // the fields.
  RefreshFieldList(doc);
  for (const TField* field : doc.FieldList) {
    // Bookmarks carrying one of these flags are passed over, so a heading that has only such
    // bookmarks gets a new one.
    if (field->kind == kFieldBookmark && field->start.paragraph == paragraph &&
        !(field->flags & (kFieldHiddenBookmark | kFieldTypingPlace | kFieldFastNavMark))) {
      return field->text;
    }
  }
  const TDocRange range = HeadingTextRange(doc, paragraph);
  const std::u16string name = SuggestBookmarkName(doc, range);
  InsertRangeObject(doc, NewBookmarkField(name), range.start, range.end, 0, kAfterAllMarks);
  return name;
}

// Letters and digits stay and the rest become underscores: "Table of Contents" gives
// "_Table_of_Contents". An empty text still gives "_".
std::u16string BookmarkNameOfText(std::u16string_view text) {
  std::u16string name = u"_";
  for (char16_t c : text) name += IsCharAlphaNumeric(c) ? c : u'_';
  return name;
}

std::u16string FreeTableBookmarkName(TDoc& doc) {
  const std::u16string base = BookmarkNameOfText(Utf8ToUtf16(UiText(kTxtTableOfContentsTitle)));
  std::u16string name = base;
  // Counts up until a name is free: the base itself, then the base with "_2", then "_3".
  for (int n = 2; BookmarkExists(doc, name); ++n)
    name = base + u"_" + Utf8ToUtf16(std::to_string(n));
  return name;
}

// The paragraph format entry paragraphs start from: the insertion
// paragraph's, in the style, out of any list; the styles' own formats are
// applied over it afterwards.
TParFormat EntryParFormat(TDoc& doc, std::int32_t insertionPar, int style) {
  TParFormat format = doc.Par(insertionPar).format;
  SetAttr(format, kParStyle, style);
  SetAttr(format, kParList, 0);
  SetAttr(format, kParListLevel, kUndefined);
  // An outline level taken over from the insertion paragraph would let LevelOfPar count the
  // entries themselves as headings.
  SetAttr(format, kParOutlineLevel, kUndefined);
  // Drops the insertion paragraph's tab stops, which would otherwise decide where the tab before a
  // page number lands.
  SetAttr(format, kParTabTable, 0);
  return format;
}

// A missing bookmark is reported before anything else, since no paragraph was searched then.
// Otherwise the text names the styles that would have counted, or the common heading styles when
// no list was in force.
std::u16string NoHeadingsMessage(const TTOC_Options& options, bool bookmarkMissing,
                                 const std::vector<std::u16string>& listedStyles) {
  if (bookmarkMissing) {
    return Utf8ToUtf16(
        FormatUiText(kTxtBookmarkCouldNotFoundDocument, Utf16ToUtf8(options.bookmark)));
  }
  std::string message = options.bookmark.empty()
                            ? UiText(kTxtNoHeadingParagraphsFoundDocument)
                            : FormatUiText(kTxtNoHeadingParagraphsFoundDocumentFragment,
                                           Utf16ToUtf8(options.bookmark));
  std::string styles;
  for (const std::u16string& name : listedStyles) {
    if (!styles.empty()) styles += ", ";
    styles += Utf16ToUtf8(name);
  }
  if (styles.empty()) styles = "commonly \"Heading 1\", \"Heading 2\", etc";
  message += " Please create headings by applying outline styles (" + styles + ").";
  return Utf8ToUtf16(message);
}

// Builds the content of the table: the fields and bookmarks it makes are
// held by it until it enters the document. The marks closing the table
// follow its last paragraph mark in the same paragraph, so each paragraph's
// piece is ended only when the next one begins or the table is closed.
class TTocContent {
 public:
  // Opens the field first and the bookmark inside it; Finish closes them in the reverse order.
  // Both objects are handed to the content, and the raw pointers are kept only to reach them until
  // Finish.
  TTocContent(TDoc& doc, std::int32_t insertionPar) : doc_(doc), insertionPar_(insertionPar) {
    auto toc = NewFieldOfType(kFieldTypeTOC);
    toc_ = toc.get();
    auto bookmark = NewBookmarkField(FreeTableBookmarkName(doc));
    bookmark_ = bookmark.get();
    content_.AddTag(kTagFieldStart, toc_->Ref());
    content_.AddTag(kTagFieldStart, bookmark_->Ref());
    content_.Hold(std::move(toc));
    content_.Hold(std::move(bookmark));
  }

  void Paragraph(int styleId, std::u16string_view text) {
    Begin();
    content_.AddText(text);
    EndParagraph(styleId);
  }

  // The link encloses the whole entry: text, then a tab or space, then the page reference, and
  // last the paragraph mark outside the link. A heading's page number therefore belongs to the
  // link too.
  void Entry(int styleId, std::u16string_view text, const std::u16string& bookmark,
             bool pageNumbers, bool rightAligned) {
    Begin();
    auto link = NewFieldOfType(kFieldTypeHyperlink);
    link->text = BuildHyperlinkField(u"", bookmark, u"");
    content_.AddTag(kTagFieldStart, link->Ref());
    content_.AddText(text);
    if (pageNumbers) {
      if (rightAligned) {
        content_.AddTag(kTagSpecialChar, kSpecialTab);
      } else {
        content_.AddText(u" ");
      }
      auto reference = NewFieldOfType(kFieldTypePageRef);
      reference->text = u"PAGEREF " + bookmark;
      content_.AddTag(kTagFieldStart, reference->Ref());
      // A placeholder as the reference's result; no page number is worked out while the content is
      // built.
      content_.AddText(u"?");
      content_.AddTag(kTagFieldEnd, reference->Ref());
      content_.Hold(std::move(reference));
    }
    content_.AddTag(kTagFieldEnd, link->Ref());
    content_.Hold(std::move(link));
    EndParagraph(styleId);
  }

  // Stands in for the entries when no heading was found, so the field still encloses one paragraph
  // and can be found again for a rebuild.
  void Message(std::u16string_view text) {
    Begin();
    content_.AddTag(kCharBold, 1);
    content_.AddTag(kCharColor, kMessageColor);
    content_.AddText(text);
    EndParagraph(kStyleNormal);
  }

  // Closes the table with its code.
  TInsDelContent Finish(std::u16string code) {
    // Call this last and once: it moves the content out. The code is set only here, through the
    // pointer to the field the content holds.
    toc_->text = std::move(code);
    content_.AddTag(kTagFieldEnd, bookmark_->Ref());
    content_.AddTag(kTagFieldEnd, toc_->Ref());
    // Ends the last paragraph's piece after the two closing marks, so they share its format.
    Begin();
    return std::move(content_);
  }

  TField* Field() const { return toc_; }
  std::int32_t Paragraphs() const { return paragraphs_; }

 private:
  // Ends the previous paragraph's piece with the format saved for it. Before the first paragraph
  // nothing is pending, so the opening marks from the constructor fall into the first paragraph's
  // piece.
  void Begin() {
    if (!pending_) return;
    content_.EndPiece(&pendingFormat_);
    pending_ = false;
  }

  void EndParagraph(int styleId) {
    // A style the document lacks falls back to index 0, which is why the table's styles are
    // imported before the content is built.
    const int style = std::max(doc_.Styles.IndexOfId(styleId), 0);
    pendingFormat_ = EntryParFormat(doc_, insertionPar_, style);
    content_.AddTag(kTagSpecialChar, kSpecialParMark);
    pending_ = true;
    ++paragraphs_;
  }

  TDoc& doc_;
  std::int32_t insertionPar_;
  TInsDelContent content_;
  TField* toc_ = nullptr;
  TField* bookmark_ = nullptr;
  // Meaningful only while pending_ is true.
  TParFormat pendingFormat_{};
  bool pending_ = false;
  std::int32_t paragraphs_ = 0;
};

}  // namespace

// Judges the options by how the table looks now, with its first entry paragraph as the sample. If
// no paragraph has a contents entry style, as when the table holds only a message, the options
// stay as they were.
void ReadTocOptions(TDoc& document, const TDocRange& range, TTOC_Options& options) {
  std::int32_t entry = -1;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph && entry < 0; ++p) {
    const std::int32_t style = GetAttrOr(document.Par(p).format, kParStyle, 0);
    if (style < 0 || style >= document.Styles.Count()) continue;
    const std::int32_t id = document.Styles[style].identifier;
    if (id >= kStyleToc1 && id <= kStyleToc9) entry = p;
  }
  if (entry < 0) return;
  // Both start as false and turn true only on evidence: a right tab stop used by a real tab, and a
  // page reference starting inside the range.
  options.pageNumbers = false;
  options.rightAligned = false;
  const TPar& par = document.Par(entry);
  const std::int32_t table = GetAttrOr(par.format, kParTabTable, 0);
  const TParText text = par.GetText();
  if (table > 0 && table < SharedTabManager().Count() &&
      text.View().find(u'\t') != std::u16string_view::npos) {
    const TTabTable& stops = SharedTabManager().Table(table);
    // Goes from the last stop backwards, so the last right-aligned one supplies the leader;
    // without one, the leader keeps its value.
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
      const TTabStop stop = UnpackTabStop(*it);
      if (stop.alignment != kTabRight) continue;
      options.rightAligned = true;
      options.leader = static_cast<std::uint8_t>(stop.leader);
      break;
    }
  }
  RefreshFieldList(document);
  for (const TField* field : document.FieldList) {
    if (field->kind == kFieldField && field->fieldType == kFieldTypePageRef &&
        ComparePos(field->start, range.start) >= 0 && ComparePos(field->start, range.end) <= 0) {
      options.pageNumbers = true;
      break;
    }
  }
}

// For the title style and then the entry styles from 9 down to 1, the first paragraph in the range
// with that style serves as the model, and the style is updated from it. Later paragraphs of the
// same style have no say.
void UpdateTocStyles(TDoc& document, const TDocRange& range) {
  std::vector<std::int32_t> ids{kStyleTocTitle};
  for (std::int32_t id = kStyleToc9; id >= kStyleToc1; --id) ids.push_back(id);
  for (std::int32_t id : ids) {
    const int style = document.Styles.IndexOfId(id);
    if (style < 0) continue;
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      if (GetAttrOr(document.Par(p).format, kParStyle, 0) != style) continue;
      TCompoundFragment saved;
      saved.Assign(document.Selection);
      const TDocPos caret = document.Caret;
      {
        // The flag is held only for this block. It is released before the user's selection is put
        // back, so the SelectionChanged call after the restore runs without it.
        const TFlagScope selecting(document, kFlagSelectionRepaintHeld);
        // Selects the first character as the sample. An empty paragraph has length 1, which makes
        // the end 0 and the range empty.
        document.Selection.SetRange(p, 0, p, std::min(1, document.Par(p).length - 1));
        document.Caret = MakePos(p, 0);
        SelectionChanged(document);
        UpdateStyleFromSelection(document, -1, false);
      }
      document.Selection.Assign(saved);
      document.Caret = caret;
      SelectionChanged(document);
      break;
    }
  }
}

namespace {

struct TInstalledTocStyleSourceLoader {
  TTocStyleSourceLoader loader;
};

TTocStyleSourceLoader& StyleSourceLoader() {
  return ProgramState().Part<TInstalledTocStyleSourceLoader>().loader;
}

// A rebuilt table keeps the styles its entries were given.
TStyleSourceDoc LoadStyleSource(const TTOC_Options& options) {
  const TTocStyleSourceLoader& loader = StyleSourceLoader();
  // A rebuild, an empty source name or no installed loader gives an empty result, and
  // ImportTocStyles is then passed what its get() returns.
  if (!loader || options.rebuild || options.styleSource.empty()) return {};
  return loader(options.styleSource);
}

TDocPos InsertionPoint(TDoc& doc) {
  if (HasSelection(doc)) return doc.Selection.Range(0).end;
  return doc.Caret;
}

// Takes out the table standing at the position, after moving what the user
// made of its entries into the styles and reading its options back when it
// is rebuilt. Returns the paragraph the new table goes to.
std::int32_t RemoveOldTable(TDoc& doc, TField& old, TTOC_Options& options) {
  RefreshFieldList(doc);
  const TDocRange range = old.Range();
  // This must come before the removal, which takes the paragraphs and the field's code away.
  // ReadTocOptions runs after the code is parsed, so what the entries show overrides what the code
  // says.
  if (options.rebuild) {
    UpdateTocStyles(doc, range);
    ParseTOCField(old.text, options);
    ReadTocOptions(doc, range, options);
  }
  const std::int32_t first = range.start.paragraph;
  std::int32_t last = range.end.paragraph;
  // An end at offset 0 covers nothing of that paragraph: a table from paragraph 3 to the start of
  // paragraph 8 has 7 as its last.
  if (range.end.offset == 0 && last > first) --last;
  RemoveFieldWithInnerLinks(doc, old);
  const std::int32_t storyEnd = doc.StoryStart(doc.StoryOfPar(first)) +
                                doc.StoryLen[static_cast<std::size_t>(doc.StoryOfPar(first))];
  // With a paragraph following in the story, deletion runs to its start and takes whole
  // paragraphs. At the story's end it stops before the last paragraph mark, so one paragraph
  // remains to receive the new table.
  const TDocPos end = last + 1 < storyEnd ? MakePos(last + 1, 0)
                                          : MakePos(last, std::max(doc.Par(last).length - 1, 0));
  DeleteRange(doc, nullptr, MakePos(first, 0), end, 0);
  return first;
}

// The paragraphs searched for headings; false with an unknown bookmark.
bool SearchedParagraphs(TDoc& doc, const TTOC_Options& options, std::int32_t& first,
                        std::int32_t& last) {
  // The default is the whole main story, last paragraph included. With an unknown bookmark these
  // values are still set, so the caller must go by the result.
  first = 0;
  last = doc.StoryLen[kStoryMain] - 1;
  if (options.bookmark.empty()) return true;
  const TField* bookmark = FindBookmark(doc, options.bookmark);
  if (!bookmark) return false;
  first = bookmark->start.paragraph;
  last = bookmark->end.paragraph;
  return true;
}

std::vector<std::u16string> ListedStyleNames(const TDoc& doc, const TStyleLevels& styles) {
  std::vector<std::u16string> names;
  // An empty result makes NoHeadingsMessage fall back on its general wording.
  if (!styles.listed) return names;
  for (std::size_t s = 0; s < styles.levels.size(); ++s) {
    if (styles.levels[s] > 0) names.push_back(doc.Styles[static_cast<int>(s)].name);
  }
  return names;
}

// Takes the leader of the last stop, or 1 when the paragraph has no tab table of its own or an
// empty one.
std::uint8_t LeaderOfPar(const TPar& par) {
  const std::int32_t table = GetAttrOr(par.format, kParTabTable, 0);
  if (table <= 0 || table >= SharedTabManager().Count()) return 1;
  const TTabTable& stops = SharedTabManager().Table(table);
  if (stops.empty()) return 1;
  return static_cast<std::uint8_t>(UnpackTabStop(stops.back()).leader);
}

// True when the paragraph already has a single right stop with this leader at or left of the
// position, so a narrower stop is left in place rather than moved to the margin.
bool HasOnlyStop(const TPar& par, std::int32_t position, int leader) {
  const std::int32_t table = GetAttrOr(par.format, kParTabTable, 0);
  if (table <= 0 || table >= SharedTabManager().Count()) return false;
  const TTabTable& stops = SharedTabManager().Table(table);
  if (stops.size() != 1) return false;
  const TTabStop stop = UnpackTabStop(stops.front());
  return stop.alignment == kTabRight && stop.position <= position && stop.leader == leader;
}

// Page numbers at the right margin: every entry gets one right stop there.
void AlignPageNumbers(TDoc& doc, std::int32_t first, std::int32_t last,
                      const TTOC_Options& options) {
  // Measured once, from the page setup of the first paragraph, and used for all entries.
  const std::int32_t position = TextWidthOf(PageSetupOfPar(doc, first));
  const TCompoundFragment saved = [&] {
    TCompoundFragment copy;
    copy.Assign(doc.Selection);
    return copy;
  }();
  const TDocPos caret = doc.Caret;
  for (std::int32_t p = first; p <= last; ++p) {
    const std::int32_t style = GetAttrOr(doc.Par(p).format, kParStyle, 0);
    if (style < 0 || style >= doc.Styles.Count()) continue;
    const std::int32_t id = doc.Styles[style].identifier;
    if (id < kStyleToc1 || id > kStyleToc9) continue;
    // A leader of 255 means each entry keeps the one it has now.
    const int leader = options.leader == 255 ? LeaderOfPar(doc.Par(p)) : options.leader;
    if (HasOnlyStop(doc.Par(p), position, leader)) continue;
    TTabTable table;
    TabListAddStop(table, position, kTabRight, leader);
    const int shared = SharedTabManager().Share(table);
    // FormatTabs is given no range, so the selection and caret are put into the entry first; both
    // are restored after the loop.
    doc.Selection.SetRange(p, 0, p, 0);
    doc.Caret = MakePos(p, 0);
    FormatTabs(doc, shared, doc.DefaultTabWidth);
  }
  doc.Selection.Assign(saved);
  doc.Caret = caret;
}

}  // namespace

// The order matters: the old table goes first, which may also change the options; then headings
// are collected, styles imported, the content built and inserted, and its formatting settled.
// Paragraph numbers collected before the removal would no longer fit.
void MakeTableOfContents(TDoc& document, TTOC_Options options) {
  TDocPos at = InsertionPoint(document);
  ClampCaret(document, at);
  SelectEmptyRangeAt(document, at);
  std::int32_t insertionPar = at.paragraph;
  TDocPos before = at;
  // Looks one character back, so a caret just behind the end of a table still finds it; offset 0
  // stays 0.
  before.offset = std::max(before.offset - 1, 0);
  TField* old = FieldWithTypeAt(document, before, kFieldTypeTOC);
  std::u16string code;
  if (old) {
    // Copied before RemoveOldTable takes the field out of the document.
    code = old->text;
    insertionPar = RemoveOldTable(document, *old, options);
  }
  // A rebuild keeps the old field's code as it was. Without an old table there is no code to keep,
  // so it is built from the options even then.
  if (!options.rebuild || code.empty()) code = BuildTOCField(options);

  const TStyleLevels styles = LevelsByStyle(document, options);
  std::int32_t first = 0;
  std::int32_t last = -1;
  const bool bookmarkFound = SearchedParagraphs(document, options, first, last);
  std::vector<THeading> headings;
  if (bookmarkFound) headings = CollectHeadings(document, first, last, styles, options);

  if (!headings.empty()) {
    const TStyleSourceDoc source = LoadStyleSource(options);
    const TStyleSourceDoc formatTemplate = LoadFormatTemplate(document);
    ImportTocStyles(document, source.get(), formatTemplate.get(), styles.count, options.rebuild);
  }
  TTocContent content(document, insertionPar);
  if (!headings.empty() && options.titleFlag && !options.title.empty()) {
    content.Paragraph(kStyleTocTitle, options.title);
  }
  for (const THeading& heading : headings) {
    const std::u16string bookmark = HeadingBookmark(document, heading.paragraph);
    // Fetched after HeadingBookmark, which may insert marks into this very paragraph.
    TPar& par = document.Par(heading.paragraph);
    std::u16string label = par.HasNumberedListLevel() ? par.GetListLabelText() : u"";
    content.Entry(kStyleToc1 - 1 + heading.level,
                  EntryTextOf(document, heading.paragraph, std::move(label)), bookmark,
                  options.pageNumbers, options.rightAligned);
  }
  if (headings.empty()) {
    content.Message(NoHeadingsMessage(options, !bookmarkFound, ListedStyleNames(document, styles)));
  }
  const std::int32_t written = content.Paragraphs();
  TInsDelContent table = content.Finish(code);
  InsertContent(document, std::move(table), MakePos(insertionPar, 0), 0);

  // With the table inserted at paragraph 4 and 6 paragraphs written, the last one is 9. The
  // message counts as a paragraph, so at least one is always written.
  const std::int32_t lastPar = insertionPar + written - 1;
  const TDocRange range{MakePos(insertionPar, 0), MakePos(lastPar, document.Par(lastPar).length)};
  if (!headings.empty()) {
    // The pieces carry a format derived from the insertion paragraph, and these calls bring the
    // entries back to their styles. The tab stops for page numbers are set only afterwards.
    ResetToStyleFormat(document, nullptr, &range, false);
    ResetToStyleFormat(document, nullptr, &range, true);
    if (options.pageNumbers && options.rightAligned) {
      AlignPageNumbers(document, insertionPar, lastPar, options);
      // Carries the stops just set on the entries over into their styles.
      UpdateTocStyles(document, range);
    }
  }
  document.SetFlag(kFlagFieldListDirty, true);
  // Just before the last paragraph mark. The same place goes into the post actions, so the caret
  // and selection recorded there agree with the document's.
  const TDocPos end = MakePos(lastPar, std::max(document.Par(lastPar).length - 1, 0));
  SelectEmptyRangeAt(document, end);
  TPostActions& post = document.PostActions();
  post.Caret = end;
  post.Selection.SetCount(1);
  post.Selection.Range(0) = {end, end};
}

namespace {

std::uint32_t TableOfContentsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* options = static_cast<const TTOC_Options*>(args.data);
  Check(options != nullptr, "table of contents without its options");
  // The options are passed by value, so what a rebuild reads back from the old table does not
  // reach the caller's copy.
  MakeTableOfContents(document, *options);
  return 0;
}

}  // namespace

// Replaces the loader set before; an empty one makes LoadStyleSource return nothing.
void SetTocStyleSourceLoader(TTocStyleSourceLoader loader) {
  StyleSourceLoader() = std::move(loader);
}

void InstallTableOfContentsWorker() { SetCommandWorker(dcTableOfContents, TableOfContentsWorker); }

}  // namespace qm
