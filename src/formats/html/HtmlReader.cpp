// Building the document from a parsed HTML page: paragraphs with their
// formats, character attribute tags, lists, tables, pictures, horizontal
// lines, hyperlink fields and bookmarks, through the CSS cascade of element
// defaults, style sheet rules, attributes and style attributes.
#include "formats/html/HtmlReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/text/AsciiText.h"
#include "core/text/CharClasses.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/text/NumberText.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/CssValues.h"
#include "formats/Dispatch.h"
#include "formats/html/HtmlCss.h"
#include "formats/html/HtmlElements.h"
#include "formats/html/HtmlWriter.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "formats/PictureBytes.h"
#include "formats/PlaceholderPictures.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Both are in twips, 1440 to the inch, so 8.5 by 11 inches. They seed availableWidth_ and
// availableHeight_, against which table widths, rule widths and picture sizes are limited.
constexpr std::int32_t kDefaultAvailableWidth = 12240;
constexpr std::int32_t kDefaultAvailableHeight = 15840;
// The largest first number of a list that the Word formats can keep.
constexpr long kMaxListStart = 32767;

// Relies on kHtmlH1 to kHtmlH9 being consecutive. ApplyParagraph needs the same, as it subtracts
// kHtmlH1 to get the heading level.
bool IsHeading(int element) { return element >= kHtmlH1 && element <= kHtmlH9; }

bool IsCell(int element) { return element == kHtmlTd || element == kHtmlTh; }

bool IsList(int element) { return element == kHtmlOl || element == kHtmlUl; }

// The node itself is not counted. A cell of an outermost table therefore gives 1 for kHtmlTable
// and a cell of a nested table 2, while an outermost q gives 0 for kHtmlQ.
int CountAncestors(const THtmlNode& node, int element) {
  int count = 0;
  for (const THtmlNode* up = node.parent; up; up = up->parent) count += up->element == element;
  return count;
}

// Looks at direct children only, so a list item or cell wrapped in some other element does not
// count.
bool HasChild(const THtmlNode& node, std::initializer_list<int> elements) {
  return std::any_of(node.children.begin(), node.children.end(), [&](const auto& child) {
    return std::find(elements.begin(), elements.end(), child->element) != elements.end();
  });
}

// The bullet of a level's index: a middle dot, a degree sign, a section sign.
void SetBullet(TListLevel& level, int index) {
  static constexpr std::array<char16_t, 3> kBullets = {u'\u00B7', u'\u00B0', u'\u00A7'};
  static constexpr std::array<std::u16string_view, 3> kFonts = {u"Symbol", u"Symbol", u"Wingdings"};
  // The three bullets repeat down the levels: index 3 has the middle dot again, index 4 the degree
  // sign.
  const auto which = static_cast<std::size_t>(index % 3);
  level.numberingStyle = kNumberingFirstBullet;
  level.levelText = std::u16string(1, kBullets[which]);
  level.charFormat[kCharFont] = FindOrAddFont(kFonts[which]).ref;
}

// The number's place in the text is a character whose code is the level index, not a digit: level
// 2 gives U+0002 and a full stop. For level 0 that character is U+0000, so the string is built by
// count and must not pass through a zero-terminated one.
void SetNumbered(TListLevel& level, int index, std::int32_t style) {
  level.numberingStyle = style;
  level.levelText = style == kNumberingNone
                        ? std::u16string()
                        : std::u16string(1, static_cast<char16_t>(index)) + u".";
}

// A table being read: its rows, the row being filled and its width.
struct THtmlTable {
  // Borrowed pointers: EndRow hands the rows themselves to ctx_.tableRows. PlaceColumns still
  // needs them when the table closes.
  std::vector<TTableRow*> rows;
  // Set between StartRow and EndRow only. The builder tests it throughout to learn whether a row
  // is open.
  std::unique_ptr<TTableRow> row;
  // StartRow adds an entry and EndRow takes it back when the row got no cells, so that entry r
  // keeps describing rows[r].
  std::vector<std::vector<std::pair<int, int>>> spans;  // per row: column span, row span
  std::int32_t width = -100;                            // twips; negative: per cent
  std::vector<std::int32_t> cellWidths;                 // of the first row, per cell
};

// Turns the parsed node tree into document content by one depth-first walk. Convert handles a
// node: it makes the paragraph break, opens the list, table or cell, stacks the CSS declarations,
// writes the content, recurses into the children and closes again in reverse. The open list, table
// and cell are members that the nested calls read, and Convert puts the list state back on its way
// out. Character formats are written as changes against emitted_, which must go back to
// modelDefault_ whenever a paragraph is added. Build is the single entry point.
class THtmlBuilder {
 public:
  THtmlBuilder(TDocOpeningContext& context, THtmlPage& page)
      : ctx_(context), doc_(context.document), page_(page), css_(page) {
    SetDefaultCharFormatWithFont(modelDefault_);
    // Text starts out in the model default, so Emit writes tags just for what differs from it.
    emitted_ = modelDefault_;
    css_.rootSize = modelDefault_[kCharSize] > 0 ? modelDefault_[kCharSize] : 24;
  }

  // Starts at the body inside html, failing that at html, failing that at the root. The start node
  // goes through Convert itself, so its own attributes and style rules count as well.
  void Build() {
    THtmlNode* start = page_.root.get();
    for (auto& child : page_.root->children) {
      if (child->element != kHtmlHtml) continue;
      start = child.get();
      for (auto& inner : child->children) {
        if (inner->element == kHtmlBody) start = inner.get();
      }
    }
    TFontFormat format = modelDefault_;
    format[kCharSize] = css_.rootSize;
    Convert(*start, format);
    // The break after a block waits for the content that follows it. At the end of the page
    // nothing follows, so the last break is made here.
    if (previousBlock_ && ctx_.currentPar->length > 0) NewParagraph();
    ctx_.CloseOpenFields();
  }

 private:
  struct TElementState {
    bool ignored = false;  // the structure is read as plain content
    bool began = false;    // the element began a new paragraph
    bool lineBreak = false;
  };

  // ---- Paragraphs and text ------------------------------------------------------------------

  bool EndsWithCellOrRow(const TPar& paragraph) const {
    // An empty paragraph yields 0, which is neither mark, so it counts as not ending a cell or
    // row.
    const char16_t last = paragraph.length > 0 ? paragraph.LastChar() : 0;
    return last == kTextCellEnd || last == kTextRowEnd;
  }

  // A cell or row end already closes its paragraph, so a paragraph mark is added only without one.
  // The new paragraph starts from the default format, hence the reset of emitted_, and while a row
  // is open it is marked as part of the table.
  void NewParagraph() {
    if (!EndsWithCellOrRow(*ctx_.currentPar)) ctx_.AppendSpecial(kSpecialParMark);
    ctx_.AppendCountedParagraph();
    emitted_ = modelDefault_;
    if (table_ && table_->row) SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
  }

  // Writes a tag for each slot whose value differs from what the paragraph already has; kUndefined
  // counts as the model default. Bold text after plain text gets one tag, and more bold text after
  // it none. With withColor false the colour slot and its record stay untouched, so later text
  // still gets its own colour.
  void Emit(const TFontFormat& format, bool withColor = true) {
    static constexpr int kSlots[] = {kCharFont,           kCharSize,      kCharBold,
                                     kCharItalic,         kCharStrike,    kCharUnderline,
                                     kCharUnderlineColor, kCharSmallCaps, kCharAllCaps,
                                     kCharColor,          kCharHighlight, kCharVerticalPosition};
    for (const int slot : kSlots) {
      if (slot == kCharColor && !withColor) continue;
      const std::int32_t value = format[slot] == kUndefined ? modelDefault_[slot] : format[slot];
      if (emitted_[slot] == value) continue;
      ctx_.currentPar->AppendTag(slot, value);
      emitted_[slot] = value;
    }
  }

  // Ordinary characters are gathered and appended in one run. The run must be flushed before a
  // paragraph break or a special character, or the text would come out in the wrong order. Zero
  // characters are dropped.
  void InsertText(std::u16string_view text, const TFontFormat& format) {
    Emit(format);
    std::u16string plain;
    const auto flush = [&] {
      if (!plain.empty()) ctx_.AppendText(plain);
      plain.clear();
    };
    for (const char16_t c : text) {
      if (c == u'\0') continue;
      if (c == u'\r') {
        flush();
        NewParagraph();
        // NewParagraph has put emitted_ back to the default, so the format has to be written again
        // for the rest of the text.
        Emit(format);
        continue;
      }
      if (SpecialCharKind(c) != 0) {
        flush();
        ctx_.AppendSpecialChar(c);
        continue;
      }
      plain.push_back(c);
    }
    flush();
  }

  // ---- Elements -----------------------------------------------------------------------------

  bool TablesAllowed() const {
    // Where tables are not allowed, Structure marks table, tr and cells as ignored, and their
    // contents are still converted as plain content.
    return !doc_.Flag(kFlagTablesNotKept) &&
           !(ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoTableCell));
  }

  // Decides from the state before the element whether its list or table role can be honoured. It
  // must run before StartRow and StartStructure, which change that state: a tr is accepted while
  // no row is open, a cell only while one is.
  TElementState Structure(const THtmlNode& node) const {
    TElementState state;
    const int e = node.element;
    const bool rowOpen = table_ && table_->row;
    if (e == kHtmlLi) state.ignored = !list_ || !node.parent || !IsList(node.parent->element);
    if (IsList(e)) state.ignored = !HasChild(node, {kHtmlLi});
    // A table within a table is not built. Its contents flow into the cell that is open.
    if (e == kHtmlTable) state.ignored = !TablesAllowed() || rowOpen || table_ != nullptr;
    if (IsCell(e))
      state.ignored = !TablesAllowed() || !rowOpen || list_ || !node.parent ||
                      node.parent->element != kHtmlTr || CountAncestors(node, kHtmlTable) != 1;
    // Rows and cells inside an open list are refused too. Such a table collects no rows, and
    // PlaceColumns then returns at once.
    if (e == kHtmlTr)
      state.ignored = !TablesAllowed() || list_ || !HasChild(node, {kHtmlTd, kHtmlTh}) ||
                      CountAncestors(node, kHtmlTable) != 1 || !table_ || rowOpen;
    return state;
  }

  void Convert(THtmlNode& node, const TFontFormat& parentFormat) {
    if (node.IsText()) {
      if (!node.text.empty()) {
        // A block's closing break is made only now that text follows. Several blocks closing
        // together, as in a paragraph at the end of a div, thus cost one break and not one each.
        if (previousBlock_ && ctx_.currentPar->length > 0) NewParagraph();
        InsertText(node.text, parentFormat);
        previousBlock_ = false;
      }
      return;
    }
    const int e = node.element;
    // Returns before previousBlock_ is touched, so a script between two blocks does not lose the
    // break still owed.
    if (e == kHtmlScript || e == kHtmlStyle || e == kHtmlHead || e == kHtmlTitle ||
        e == kHtmlTemplate || e == kHtmlTextarea)
      return;
    TElementState state = Structure(node);
    const bool block = IsBlockHtmlElement(e);
    if (block || previousBlock_) {
      // The row opens before the paragraph break because NewParagraph looks at table_->row to mark
      // the new paragraph as part of the table.
      if (e == kHtmlTr && !state.ignored) StartRow();
      if (ctx_.currentPar->length > 0) {
        // Inside a list item with text, a further block becomes a line break, so the item stays
        // one paragraph with one number: "one" followed by a p with "two" reads as two lines of
        // the same item. The break takes the format of the surrounding text.
        if (list_ && listItemOpen_ && e != kHtmlLi && !IsList(e)) {
          Emit(parentFormat);
          ctx_.AppendSpecial(kSpecialLineBreak);
          state.lineBreak = true;
        } else {
          NewParagraph();
          state.began = true;
        }
      } else {
        state.began = block;
      }
    }
    TAutoList* const savedList = list_;
    const int savedLevel = level_;
    const bool savedItem = listItemOpen_;
    // The table lives in this call and table_ merely points to it, so it must be closed by
    // EndStructure before the call returns.
    std::unique_ptr<THtmlTable> ownTable;
    // Must come before ApplyAttributes and the cell settings below: it resets the pending spans
    // and cellWidth_ for a new cell, which those then fill in.
    if (!state.ignored) StartStructure(node, ownTable);

    // The declarations form a stack. Entries from this index on belong to this element, those
    // below to its ancestors, and the resize near the end of the method drops them again. The
    // calls that follow add in the order of the cascade.
    const std::size_t own = css_.declarations.size();
    css_.AddElementDefaults(node, state.ignored, hyperlinkDepth_ == 0);
    css_.ApplyRules(node);
    ApplyAttributes(node, state);
    THtmlFormat format = css_.Compute(node, own, parentFormat, CellShading());
    // An inline element at the start of a paragraph keeps what its block set.
    const bool paragraphProps = state.began || (block && ctx_.currentPar->length == 0);
    if (paragraphProps) ApplyParagraph(node, own, format);
    if (IsCell(e) && !state.ignored) ApplyCell(format);
    if ((IsList(e) || e == kHtmlLi) && !state.ignored) ApplyListStyle(node, own);
    if (e == kHtmlTable && !state.ignored && format.width != kUndefined)
      ownTable->width = format.width;
    if (IsCell(e) && !state.ignored && format.width != kUndefined) cellWidth_ = format.width;

    // Comparing these two after the children have been converted shows whether the element added
    // anything.
    const std::int32_t parsBefore = doc_.ParCount();
    const std::int32_t lengthBefore = ctx_.currentPar->length;
    TField* link = nullptr;
    if (e == kHtmlQ) InsertText(QuoteMark(node, true), format.chars);
    if (e == kHtmlA) link = StartLink(node);
    if (e == kHtmlBr) {
      Emit(format.chars);
      ctx_.AppendSpecial(kSpecialLineBreak);
    }
    if (e == kHtmlHr) InsertRule(node, own, format);
    if (e == kHtmlImg) InsertPicture(node, own, format.chars);
    if (e == kHtmlLi && !state.ignored) listItemOpen_ = true;
    for (auto& child : node.children) Convert(*child, format.chars);
    if (e == kHtmlQ) InsertText(QuoteMark(node, false), format.chars);
    // An empty element still leaves its format behind, so that an empty paragraph has the size and
    // font of its element. For an hr the colour is left out, since InsertRule uses it as the fill.
    if (doc_.ParCount() == parsBefore && ctx_.currentPar->length == lengthBefore)
      Emit(format.chars, e != kHtmlHr);

    if (link)
      EndLink(*link, doc_.ParCount() == parsBefore && ctx_.currentPar->length == lengthBefore,
              format.chars);
    if (!state.ignored) EndStructure(node, format, ownTable, parsBefore, lengthBefore);
    css_.declarations.resize(own);
    list_ = savedList;
    // An accepted list is the one kind of element that changes level_. A nested ul goes from level
    // 0 to 1 and back to 0 here.
    if (IsList(e) && !state.ignored) level_ = savedLevel;
    listItemOpen_ = savedItem;
    // The body leaves the flag as its last child set it, so that Build can still see a break that
    // is owed.
    if (e != kHtmlBody) previousBlock_ = block;
  }

  // The marks lie in pairs, opening then closing, by nesting depth: a q inside one other q uses
  // marks[2] and marks[3]. Depths for which the style gives no pair are filled up with straight
  // quotes.
  std::u16string QuoteMark(const THtmlNode& node, bool open) {
    const int depth = CountAncestors(node, kHtmlQ);
    auto& marks = css_.quotes;
    while (marks.size() < static_cast<std::size_t>(depth + 1) * 2) marks.emplace_back(u"\"");
    return marks[static_cast<std::size_t>(depth) * 2 + (open ? 0 : 1)];
  }

  void ApplyAttributes(const THtmlNode& node, const TElementState& state) {
    const int e = node.element;
    // Presentational attributes become CSS declarations, so that one computation serves them and
    // the style sheet. An id and the spans take effect at once; as the paragraph break is already
    // made, a bookmark lands ahead of the element's content.
    for (const auto& [name, value] : node.attributes) {
      if (name == "align")
        css_.Add(u"text-align", value);
      else if (name == "bgcolor")
        css_.Add(u"background-color", value);
      else if (name == "color" && e == kHtmlFont)
        css_.Add(u"color", value);
      else if (name == "face" && e == kHtmlFont)
        css_.Add(u"font-family", value);
      else if (name == "height")
        css_.Add(u"height", value);
      else if (name == "width")
        css_.Add(u"width", value);
      else if (name == "style")
        css_.ParseDeclarations(value);
      else if (name == "id")
        AddBookmark(value);
      else if ((name == "colspan" || name == "rowspan") && IsCell(e) && !state.ignored) {
        // Spans beyond the cells a row holds mean nothing and would run
        // the merged-cell loops for ever.
        const long number = std::clamp(ParseSpan(value), 1L, long{kMaxCellsPerRow});
        (name == "colspan" ? pendingColSpan_ : pendingRowSpan_) = static_cast<int>(number);
      }
    }
  }

  // Skips leading spaces and reads digits up to the first other character: "3px" gives 3, and text
  // without digits 0, which the caller for spans raises to 1. The cap at each step keeps the
  // product from overflowing however many digits there are.
  static long ParseSpan(std::u16string_view text) {
    long value = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
      value = std::min(value * 10 + (text[at] - u'0'), 1000000L);
    return value;
  }

  // Names that are empty, longer than 40 characters or already used are passed over, so the first
  // element with an id keeps it. The bookmark has no extent: start and end are the same position.
  void AddBookmark(std::u16string_view name) {
    if (name.empty() || name.size() > 40 || ctx_.bookmarkNames.contains(std::u16string(name)))
      return;
    TField& bookmark = ctx_.AddDocumentField(NewBookmarkField(name));
    bookmark.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
    bookmark.end = bookmark.start;
    ctx_.currentPar->AppendTag(kTagFieldStart, bookmark.Ref());
    ctx_.currentPar->AppendTag(kTagFieldEnd, bookmark.Ref());
    ctx_.bookmarkNames.insert(std::u16string(name));
  }

  // ---- Paragraph, list and cell settings ----------------------------------------------------

  void ApplyParagraph(const THtmlNode& node, std::size_t own, THtmlFormat& format) {
    TParFormat& par = ctx_.currentPar->format;
    // StartRow or NewParagraph has set the table level already. It is saved over the reset to the
    // default format, or the paragraph would drop out of its table.
    const std::int32_t tableLevel = GetAttr(par, kParTableLevel);
    par = ctx_.defaultParFormat;
    SetAttr(par, kParStyle, 0);
    SetAttr(par, kParTableLevel, tableLevel);
    css_.ApplyParagraph(node, own, format, par, availableWidth_);
    // Set after the CSS, so the indents of the list level win over margins given for the element.
    if (list_) {
      const int level = std::min(level_, 8);
      SetAttr(par, kParList, list_->Ref());
      SetAttr(par, kParListLevel, level);
      const TListLevel& listLevel = list_->levels[static_cast<std::size_t>(level)];
      SetAttr(par, kParLeftIndent, GetAttr(listLevel.parFormat, kParLeftIndent));
      SetAttr(par, kParFirstIndent, GetAttr(listLevel.parFormat, kParFirstIndent));
    }
    // The nearest heading counts, beginning with the node itself. An h3 gives the style with id
    // kStyleHeading1 + 2 and outline level 2; where the document lacks that style, just the
    // outline level is set.
    for (const THtmlNode* up = &node; up; up = up->parent) {
      if (!IsHeading(up->element)) continue;
      const int index = doc_.Styles.IndexOfId(kStyleHeading1 + up->element - kHtmlH1);
      if (index >= 0) SetAttr(par, kParStyle, index);
      SetAttr(par, kParOutlineLevel, up->element - kHtmlH1);
      break;
    }
  }

  std::uint32_t CellShading() const { return cell_ ? cell_->shading : kNoShading; }

  // Copies only what the format really gives. The rest of the record keeps the values from
  // NewCellRecord.
  void ApplyCell(const THtmlFormat& format) {
    if (!cell_) return;
    if (format.background != kAutoColor)
      cell_->shading = static_cast<std::uint32_t>(format.background);
    if (format.verticalAlignment >= 0)
      cell_->verticalAlignment = static_cast<std::uint8_t>(format.verticalAlignment);
    for (std::size_t side = 0; side < 4; ++side) {
      if (format.borders[side].style != kUndefined) cell_->borders[side] = format.borders[side];
    }
    for (std::size_t side = 0; side < 4; ++side) {
      if (format.paddings[side] != kUndefined) cell_->margins[side] = format.paddings[side];
    }
  }

  void ApplyListStyle(const THtmlNode& node, std::size_t own) {
    if (!list_) return;
    const int level = std::min(level_, 8);
    // This is the level record in the shared list, not a copy, so a list style on one li changes
    // the items of that level together.
    TListLevel& listLevel = list_->levels[static_cast<std::size_t>(level)];
    if (node.element == kHtmlOl) ApplyOrderedListAttributes(node, listLevel, level);
    // Begins at the element's own declarations; those of its ancestors were applied on their turn.
    // A later word overrides an earlier one, and words not named here, such as "inside", are
    // passed over.
    for (std::size_t i = own; i < css_.declarations.size(); ++i) {
      const auto& [property, value] = css_.declarations[i];
      if (property != u"list-style" && property != u"list-style-type") continue;
      for (const std::u16string& word : SplitCssValue(AsciiLowered(value))) {
        if (word == u"circle")
          SetBullet(listLevel, 1);
        else if (word == u"disc")
          SetBullet(listLevel, 0);
        else if (word == u"square")
          SetBullet(listLevel, 2);
        else if (word == u"decimal")
          SetNumbered(listLevel, level, kNumberingDecimal);
        else if (word == u"decimal-leading-zero")
          SetNumbered(listLevel, level, kNumberingLeadingZero);
        else if (word == u"lower-alpha" || word == u"lower-latin")
          SetNumbered(listLevel, level, kNumberingLowerLetter);
        else if (word == u"upper-alpha" || word == u"upper-latin")
          SetNumbered(listLevel, level, kNumberingUpperLetter);
        else if (word == u"lower-roman")
          SetNumbered(listLevel, level, kNumberingLowerRoman);
        else if (word == u"upper-roman")
          SetNumbered(listLevel, level, kNumberingUpperRoman);
        else if (word == u"none")
          SetNumbered(listLevel, level, kNumberingNone);
      }
    }
  }

  // The numbering style and first number an ol's attributes give; a
  // list-style-type of its style, applied after them, wins as in a browser.
  static void ApplyOrderedListAttributes(const THtmlNode& node, TListLevel& listLevel, int level) {
    static constexpr std::array<std::pair<std::u16string_view, std::int32_t>, 5> kTypes = {{
        {u"1", kNumberingDecimal},
        {u"a", kNumberingLowerLetter},
        {u"A", kNumberingUpperLetter},
        {u"i", kNumberingLowerRoman},
        {u"I", kNumberingUpperRoman},
    }};
    if (const std::u16string* type = node.Attribute("type")) {
      for (const auto& [letter, style] : kTypes) {
        // The comparison minds upper and lower case, as "a" and "A" ask for different styles. An
        // unknown type leaves the decimal numbering from StartStructure.
        if (*type == letter) SetNumbered(listLevel, level, style);
      }
    }
    const std::u16string* start = node.Attribute("start");
    // A start that does not begin with a digit, such as "-2", is ignored and the level keeps its
    // first number. A start of 40000 becomes 32767.
    if (start && !start->empty() && (*start)[0] >= u'0' && (*start)[0] <= u'9')
      listLevel.startValue = static_cast<std::int32_t>(std::min(ParseSpan(*start), kMaxListStart));
  }

  // ---- Lists and tables ---------------------------------------------------------------------

  void StartStructure(const THtmlNode& node, std::unique_ptr<THtmlTable>& ownTable) {
    const int e = node.element;
    if (IsList(e)) {
      const bool bullets = e == kHtmlUl;
      // A nested list of the same kind moves one level deeper in the list already open. A change
      // between bullets and numbers starts a new list, also one level deeper. The ninth level,
      // index 8, is the deepest, and lists nested further stay on it.
      if (list_ &&
          IsBulletStyle(
              list_->levels[static_cast<std::size_t>(std::min(level_, 8))].numberingStyle) ==
              bullets) {
        level_ = std::min(level_ + 1, 8);
      } else {
        level_ = list_ ? std::min(level_ + 1, 8) : 0;
        auto list = std::make_unique<TAutoList>();
        for (int i = 0; i < kListLevelCount; ++i) {
          TListLevel& level = list->levels[static_cast<std::size_t>(i)];
          // Marks the level as not used yet. EndStructure later fills in the levels that still
          // have this value.
          level.numberingStyle = kUndefined;
          ClearCharFormat(level.charFormat);
          // Level 0 is indented by 720 twips and level 2 by 1440, with the first line hanging 360
          // to the left for the bullet or number.
          SetAttr(level.parFormat, kParLeftIndent, i * 360 + 720);
          SetAttr(level.parFormat, kParFirstIndent, -360);
        }
        list_ = &ctx_.AddDocumentList(std::move(list));
      }
      TListLevel& level = list_->levels[static_cast<std::size_t>(level_)];
      bullets ? SetBullet(level, level_) : SetNumbered(level, level_, kNumberingDecimal);
      return;
    }
    if (e == kHtmlTable) {
      // Two tables in a row need an ordinary paragraph between them, or the rows of the second
      // would follow directly on those of the first.
      if (ctx_.currentPar->length == 0 && doc_.ParCount() > 1 &&
          EndsWithCellOrRow(*doc_.Pars[doc_.Pars.size() - 2]))
        NewParagraph();
      ownTable = std::make_unique<THtmlTable>();
      outerTable_ = table_;
      table_ = ownTable.get();
      return;
    }
    if (IsCell(e) && table_ && table_->row) {
      // A row that is full is closed, and the remaining cells of the tr go on in a further row.
      if (table_->row->format.cellCount >= kMaxCellsPerRow) {
        EndRow();
        StartRow();
      }
      // Comes before cellFirstPar_ is taken because covered cells add paragraphs of their own,
      // which must not count as part of this cell.
      InsertMergedCells();
      cellFirstPar_ = doc_.ParCount() - 1;
      TCellFormat& cell = NewCellRecord();
      cell_ = &cell;
      pendingColSpan_ = 1;
      pendingRowSpan_ = 1;
      cellWidth_ = kUndefined;
    }
  }

  // Prepares the record at index cellCount without raising the count. EndCell and
  // InsertMergedCells do that once the cell has its end mark.
  TCellFormat& NewCellRecord() {
    TRowFormat& row = table_->row->format;
    TCellFormat& cell = row.cells[static_cast<std::size_t>(row.cellCount)];
    TDocOpeningContext::ResetCellRecord(cell);
    for (TBorder& border : cell.borders) border = {0, kNoBorder, kAutoColor, 0};
    return cell;
  }

  void StartRow() {
    // Does nothing when a row is already open, so a row in progress is not replaced.
    if (!table_ || table_->row) return;
    table_->row = std::make_unique<TTableRow>();
    TRowFormat& row = table_->row->format;
    row.cellMargins = {108, 0, 108, 0};
    row.shading = kNoShading;
    row.patternColor = kNoPatternColor;
    for (TBorder& border : row.tableBorders) border = {0, kNoBorder, kAutoColor, 0};
    table_->spans.emplace_back();
    SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
  }

  // Where a cell spanned from the row above covers the next column, a
  // covered cell stands in for it.
  void InsertMergedCells() {
    if (!table_ || table_->spans.size() < 2) return;
    auto& current = table_->spans.back();
    const auto& above = table_->spans[table_->spans.size() - 2];
    // Each turn adds one covered cell and looks again at the column after it. If the row above has
    // spans (1,1) and (1,3) and this row has one cell so far, column 1 is covered: a cell (1,2) is
    // added. The next row then gets (1,1), and there the merge ends.
    for (;;) {
      int column = 0;
      for (const auto& [colSpan, rowSpan] : current) column += colSpan;
      int at = 0;
      const std::pair<int, int>* covering = nullptr;
      std::size_t index = 0;
      for (std::size_t i = 0; i < above.size(); ++i) {
        if (at == column && above[i].second > 1) {
          covering = &above[i];
          index = i;
        }
        // at is the column where the next cell of the row above begins. A cell counts as covering
        // only if it begins exactly at the column wanted.
        at += above[i].first;
      }
      if (!covering || table_->row->format.cellCount >= kMaxCellsPerRow) return;
      TRowFormat& row = table_->row->format;
      // There is a row above to read, because EndRow removes the spans entry of a row that it
      // drops.
      const TRowFormat& previousRow = table_->rows.back()->format;
      TCellFormat& cell = NewCellRecord();
      cell.merged = 1;
      if (index < static_cast<std::size_t>(previousRow.CellCount()))
        cell.borders[kBorderBottom] = previousRow.cells[index].borders[kBorderBottom];
      current.emplace_back(covering->first, covering->second - 1);
      ++row.cellCount;
      ctx_.currentPar->AppendTag(kTagCellEnd, 0);
      ctx_.AppendCountedParagraph();
      emitted_ = modelDefault_;
      SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
    }
  }

  void EndRow() {
    if (!table_ || !table_->row) return;
    // Taking the row out first marks it as closed. NewParagraph then no longer sets the table
    // level, which is why it is set by hand below.
    std::unique_ptr<TTableRow> row = std::move(table_->row);
    // A row without cells leaves nothing behind: its spans entry goes, and the paragraph is an
    // ordinary one again.
    if (row->format.cellCount == 0) {
      table_->spans.pop_back();
      ClearAttr(ctx_.currentPar->format, kParTableLevel);
      return;
    }
    if (ctx_.tableRows.size() >= static_cast<std::size_t>(limits::kMaxReadTableRows))
      throw EFormatFailure(TFormatFailure::kTooLarge, "too many table rows");
    if (ctx_.currentPar->length > 0) NewParagraph();
    TPar& paragraph = *ctx_.currentPar;
    SetAttr(paragraph.format, kParTableLevel, 1);
    paragraph.AppendTag(kTagRowEnd, row->Ref());
    // The pointer must be taken before the next line moves the row away, after which row is empty.
    table_->rows.push_back(row.get());
    ctx_.tableRows.push_back(std::move(row));
    doc_.SetFlag(kFlagHoldsTables, true);
    ctx_.AppendCountedParagraph();
    emitted_ = modelDefault_;
  }

  void EndCell() {
    TRowFormat& row = table_->row->format;
    // A cell whose last block ended its paragraph keeps no empty one.
    TPar* last = ctx_.currentPar;
    // Applies when the cell's text ended in a paragraph break and left an empty paragraph. The
    // paragraph before it must belong to this cell too, which cellFirstPar_ tells.
    if (last->length == 0 && doc_.ParCount() - 2 >= cellFirstPar_ && doc_.ParCount() > 1) {
      TPar& previous = *doc_.Pars[doc_.Pars.size() - 2];
      const std::size_t size = previous.content.size();
      if (previous.LastChar() == kSpecialParMark && size >= kFormatChangeSize &&
          IsTagAt(previous.content.data(), size, size - kFormatChangeSize)) {
        const TFormatChange change =
            ReadFormatChange(previous.content.data() + size - kFormatChangeSize);
        // The last paragraph must be without tags as well as without text, since removing it would
        // lose them. The mark of the paragraph before is then cut off, so that the cell end can
        // take its place there.
        if (change.code == kTagSpecialChar && change.value == kSpecialParMark &&
            last->content.empty()) {
          previous.content.resize(size - kFormatChangeSize);
          --previous.length;
          doc_.Pars.pop_back();
          ctx_.currentPar = &previous;
        }
      }
    }
    ++row.cellCount;
    table_->spans.back().emplace_back(pendingColSpan_, pendingRowSpan_);
    // The top cell of a vertical merge has both flags; the covered cells below, from
    // InsertMergedCells, have merged alone.
    if (pendingRowSpan_ > 1) cell_->mergeStart = cell_->merged = 1;
    // No row is finished yet, so this is the first one. The widths then match the first entry of
    // spans cell by cell.
    if (table_->rows.empty()) table_->cellWidths.push_back(cellWidth_);
    ctx_.currentPar->AppendTag(kTagCellEnd, 0);
    ctx_.AppendCountedParagraph();
    emitted_ = modelDefault_;
    SetAttr(ctx_.currentPar->format, kParTableLevel, 1);
    cell_ = nullptr;
  }

  void EndStructure(const THtmlNode& node, const THtmlFormat& format,
                    std::unique_ptr<THtmlTable>& ownTable, std::int32_t parsBefore,
                    std::int32_t lengthBefore) {
    const int e = node.element;
    // An empty list item still gets its paragraph, so that its bullet or number shows.
    if (e == kHtmlLi && doc_.ParCount() == parsBefore && ctx_.currentPar->length == lengthBefore)
      NewParagraph();
    // list_ is still the list being closed, as Convert restores the outer one afterwards. Levels
    // that no element used get the kind of this list.
    if (IsList(e) && list_) {
      for (int i = 0; i < kListLevelCount; ++i) {
        TListLevel& level = list_->levels[static_cast<std::size_t>(i)];
        if (level.numberingStyle != kUndefined) continue;
        e == kHtmlUl ? SetBullet(level, i) : SetNumbered(level, i, kNumberingDecimal);
      }
    }
    if (IsCell(e) && table_ && table_->row && cell_) EndCell();
    if (e == kHtmlTr && table_ && table_->row) {
      // Covers columns to the right of the last cell that a row span from above still holds. It
      // has to run while the row is open.
      InsertMergedCells();
      EndRow();
      if (ctx_.currentPar->length > 0) NewParagraph();
    }
    if (e == kHtmlTable && ownTable) {
      if (table_->row) EndRow();
      // Waits for the end of the table because the number of columns depends on the widest row.
      PlaceColumns(*ownTable);
      table_ = outerTable_;
      outerTable_ = nullptr;
      ownTable.reset();
    }
    (void)format;
  }

  // Column widths from the first row; columns without one share the rest.
  void PlaceColumns(THtmlTable& table) {
    if (table.rows.empty()) return;
    // A negative width is a percentage of the available width, at most 100: -50 gives 6120 of
    // 12240 twips. The default of -100 is the full width.
    std::int64_t width = table.width < 0
                             ? std::int64_t{availableWidth_} * std::min(-table.width, 100) / 100
                             : std::min(table.width, availableWidth_);
    width = std::max<std::int64_t>(width, 180);
    std::size_t columns = 0;
    // The number of columns is the greatest sum of column spans in a row, held between 1 and 4096.
    for (const auto& spans : table.spans) {
      std::size_t sum = 0;
      for (const auto& [colSpan, rowSpan] : spans) sum += static_cast<std::size_t>(colSpan);
      columns = std::max(columns, sum);
    }
    columns = std::min<std::size_t>(std::max<std::size_t>(columns, 1), 4096);
    std::vector<std::int64_t> widths(columns, -1);
    if (!table.spans.empty()) {
      std::size_t column = 0;
      for (std::size_t c = 0; c < table.spans.front().size() && c < table.cellWidths.size(); ++c) {
        const int span = table.spans.front()[c].first;
        std::int64_t cellWidth = table.cellWidths[c];
        if (cellWidth != kUndefined && cellWidth < 0)
          cellWidth = width * std::min<std::int64_t>(-cellWidth, 100) / 100;
        // The width of a spanning cell is divided evenly: 2000 twips over two columns gives 1000
        // to each. Columns of a cell without a width stay at -1.
        for (int k = 0; k < span && column < columns; ++k, ++column)
          if (cellWidth != kUndefined) widths[column] = cellWidth / span;
      }
    }
    std::int64_t used = 0;
    std::size_t open = 0;
    for (const std::int64_t w : widths) w < 0 ? ++open : used += w;
    // With a width of 12240 and three columns, one of them 4240 wide, the other two get 4000 each.
    // The least share is 180, even if the given widths already use up the table.
    const std::int64_t share =
        open ? std::max<std::int64_t>((width - used) / static_cast<std::int64_t>(open), 180) : 0;
    for (std::int64_t& w : widths) w = w < 0 ? share : std::max<std::int64_t>(w, 1);
    for (std::size_t r = 0; r < table.rows.size() && r < table.spans.size(); ++r) {
      TRowFormat& row = table.rows[r]->format;
      std::size_t column = 0;
      std::int64_t edge = 0;
      // Cells store their right edge, not a width: columns of 4240, 4000 and 4000 give the edges
      // 4240, 8240 and 12240. A cell with a span takes in the width of each column it covers.
      for (int c = 0; c < row.CellCount(); ++c) {
        const int span = static_cast<std::size_t>(c) < table.spans[r].size()
                             ? table.spans[r][static_cast<std::size_t>(c)].first
                             : 1;
        for (int k = 0; k < span && column < columns; ++k) edge += widths[column++];
        row.cells[static_cast<std::size_t>(c)].rightEdge =
            static_cast<std::int32_t>(std::min<std::int64_t>(edge, limits::kMaxCssTwips));
      }
    }
  }

  // ---- Links, rules, pictures ---------------------------------------------------------------

  TField* StartLink(const THtmlNode& node) {
    const std::u16string* href = node.Attribute("href");
    // A link inside a link is not made; its text becomes part of the outer one.
    if (!href || hyperlinkDepth_ > 0) return nullptr;
    // Script and inline content never become a link; the text stays.
    if (!IsSafeLinkAddress(*href)) return nullptr;
    const std::size_t hash = href->find(u'#');
    // "page.htm#top" is split into the address "page.htm" and the location "top". Without a "#"
    // the whole is the address, and a lone "#" makes no link.
    const std::u16string address = href->substr(0, hash);
    const std::u16string location = hash == std::u16string::npos ? u"" : href->substr(hash + 1);
    if (address.empty() && location.empty()) return nullptr;
    const std::u16string* title = node.Attribute("title");
    TField* field = ctx_.AddFieldFromCode(
        BuildHyperlinkField(address, location, title ? *title : u""), kFieldTypeHyperlink, false);
    // Raised only when there is a field. Convert calls EndLink for just those, so the count comes
    // back to 0.
    if (field) ++hyperlinkDepth_;
    return field;
  }

  void EndLink(TField& field, bool empty, const TFontFormat& format) {
    // A link without content gets a space, so that the field has some text to show.
    if (empty) InsertText(u" ", format);
    ctx_.currentPar->AppendTag(kTagFieldEnd, field.Ref());
    field.end = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
    ctx_.openFields.Remove(&field);
    --hyperlinkDepth_;
  }

  void InsertRule(const THtmlNode& node, std::size_t own, const THtmlFormat& format) {
    auto shape = std::make_unique<TShape>();
    TShapeProps& props = shape->props;
    // The width of the rule is kept in tenths of a per cent, so 1000 is the full width.
    props.Set(kPropPctHR, 1000);
    props.Set(kPropFillColor, 0x808080);
    std::int32_t align = 1;
    if (const std::u16string* value = node.Attribute("align")) {
      const std::u16string lower = AsciiLowered(*value);
      if (lower == u"left") align = 0;
      if (lower == u"right") align = 2;
    }
    props.Set(kPropAlignHR, align);
    if (format.ownColor != kUndefined) props.Set(kPropFillColor, format.ownColor);
    const TCssLength height = css_.OwnLength(own, u"height", format.chars);
    if (height.twips != kUndefined && height.twips > 1) props.Set(kPropHeightHR, height.twips);
    const TCssLength width = css_.OwnLength(own, u"width", format.chars);
    // A percentage from 1 to 100 is stored times ten, so 50% becomes 500. With a width in twips
    // the percentage is set to 0 instead and the width held to what is available.
    if (width.valid && width.unit == kCssPercent && width.number * 10 >= 10 &&
        width.number * 10 <= 1000) {
      props.Set(kPropPctHR, static_cast<std::int32_t>(width.number * 10));
    } else if (width.twips != kUndefined && width.twips > 0) {
      props.Set(kPropWidthHR, std::min(width.twips, availableWidth_));
      props.Set(kPropPctHR, 0);
    }
    MakeHorizontalRulePicture(*shape, doc_.PictureBacking());
    doc_.Shapes.push_back(std::move(shape));
    Emit(format.chars, false);
    // The shape has been moved into the document, so its reference is read from there.
    ctx_.currentPar->AppendTag(kTagShape, doc_.Shapes.back()->Ref());
  }

  // The bytes of an img source: data addresses are decoded here; nothing
  // else is fetched by the reader itself.
  std::vector<std::uint8_t> PictureBytes(const THtmlNode& node) const {
    const std::u16string* source = node.Attribute("src");
    if (!source) return {};
    // A data address can be very long, and only its beginning is compared, so no more than 64
    // characters are lowered.
    const std::u16string lower =
        AsciiLowered(source->substr(0, std::min<std::size_t>(source->size(), 64)));
    const std::size_t marker = source->find(u";base64,");
    if (lower.rfind(u"data:", 0) != 0 || marker == std::u16string::npos) {
      if (const auto& load = HtmlPictureLoader()) return load(page_.sourceUrl, *source);
      return {};
    }
    // Base64 takes four characters for three bytes. Checking the length first refuses a picture
    // that is too large before it is copied and decoded.
    if (source->size() - marker > limits::kMaxPastedPictureBytes * 4 / 3 + 4) return {};
    const std::string bytes = DecodeBase64(Utf16ToUtf8(source->substr(marker + 8)));
    return {bytes.begin(), bytes.end()};
  }

  void InsertPicture(const THtmlNode& node, std::size_t own, const TFontFormat& format) {
    std::vector<std::uint8_t> data = PictureBytes(node);
    // A picture that cannot be had or recognised leaves nothing in the text, not even its alt
    // text.
    if (data.empty()) return;
    GifAsPng(data);
    const TPictureBytesInfo info = InspectPictureBytes(data);
    if (info.kind == kGraphicNone) return;
    auto shape = std::make_unique<TShape>();
    KeepReadPicture(shape->graphic, info.kind, data, doc_.PictureBacking());
    shape->graphic.isWindowsMetafile = info.windowsMetafile ? 1 : 0;
    TShapeProps& props = shape->props;
    // A picture without a size of its own is taken as one inch square, so
    // that no scale divides by zero.
    props.naturalWidth = info.widthTwips > 0 ? info.widthTwips : 1440;
    props.naturalHeight = info.heightTwips > 0 ? info.heightTwips : 1440;
    if (const std::u16string* alt = node.Attribute("alt")) props.description = *alt;
    const TCssLength width = css_.OwnLength(own, u"width", format);
    const TCssLength height = css_.OwnLength(own, u"height", format);
    // Scales are in per cent of the natural size, with -1 for a side not given: 720 twips for a
    // picture 1440 wide is 50. If one side is given the other follows it, which keeps the
    // proportions; with neither, both are 100.
    std::int64_t scaleX = width.twips != kUndefined && width.twips > 0
                              ? std::int64_t{width.twips} * 100 / props.naturalWidth
                              : -1;
    std::int64_t scaleY = height.twips != kUndefined && height.twips > 0
                              ? std::int64_t{height.twips} * 100 / props.naturalHeight
                              : -1;
    if (scaleX < 0 && scaleY < 0) scaleX = scaleY = 100;
    if (scaleX < 0) scaleX = scaleY;
    if (scaleY < 0) scaleY = scaleX;
    const std::int64_t shownWidth = props.naturalWidth * scaleX / 100;
    const std::int64_t shownHeight = props.naturalHeight * scaleY / 100;
    // Both scales shrink by the same ratio, the smaller of the two that fit. A picture 24480 twips
    // wide at 100 per cent comes to 50 on a width of 12240, provided its height fits as well.
    if (shownWidth > availableWidth_ || shownHeight > availableHeight_) {
      const double ratio =
          std::min(static_cast<double>(availableWidth_) / std::max<std::int64_t>(shownWidth, 1),
                   static_cast<double>(availableHeight_) / std::max<std::int64_t>(shownHeight, 1));
      scaleX = static_cast<std::int64_t>(scaleX * ratio);
      scaleY = static_cast<std::int64_t>(scaleY * ratio);
    }
    // Very small or large results are held between 5 and 1000 per cent, so a tiny width whose
    // scale rounds to 0 still shows something.
    props.scaleX = static_cast<std::int32_t>(std::clamp<std::int64_t>(scaleX, 5, 1000));
    props.scaleY = static_cast<std::int32_t>(std::clamp<std::int64_t>(scaleY, 5, 1000));
    props.Set(kPropLockAspectRatio, 1);
    doc_.Shapes.push_back(std::move(shape));
    Emit(format);
    ctx_.currentPar->AppendTag(kTagShape, doc_.Shapes.back()->Ref());
  }

  TDocOpeningContext& ctx_;
  TDoc& doc_;
  THtmlPage& page_;
  THtmlCss css_;
  TFontFormat modelDefault_{};
  // The character format that the tags written so far in the current paragraph add up to. Code
  // that adds a paragraph without NewParagraph has to reset it itself.
  TFontFormat emitted_{};
  // Set when the last element closed was a block: the next text or element owes a paragraph break.
  bool previousBlock_ = false;
  // Borrowed from the document, which took the list over in StartStructure; null outside lists.
  TAutoList* list_ = nullptr;
  int level_ = 0;
  bool listItemOpen_ = false;
  THtmlTable* table_ = nullptr;
  THtmlTable* outerTable_ = nullptr;
  // The cell being filled, from StartStructure to EndCell; null otherwise, which CellShading and
  // ApplyCell test.
  TCellFormat* cell_ = nullptr;
  std::int32_t cellFirstPar_ = 0;
  std::int32_t cellWidth_ = kUndefined;
  // Set from the attributes after the cell has been opened, and stored in the row's spans by
  // EndCell.
  int pendingColSpan_ = 1;
  int pendingRowSpan_ = 1;
  int hyperlinkDepth_ = 0;
  std::int32_t availableWidth_ = kDefaultAvailableWidth;
  std::int32_t availableHeight_ = kDefaultAvailableHeight;
};

}  // namespace

struct TInstalledHtmlPictureLoader {
  THtmlPictureLoader loader;
};

// Hands out a reference, so a loader is installed by assigning to it. PictureBytes tests it before
// use and does without the picture when none is set.
THtmlPictureLoader& HtmlPictureLoader() {
  return ProgramState().Part<TInstalledHtmlPictureLoader>().loader;
}

TFormatResult ReadHTML(TDocOpeningContext& context) {
  // A preview without content succeeds at once and reads nothing.
  if (context.options.mode & kOpenPreviewNoContent) return {};
  return ReadCatchingFailures([&context] {
    // Tested before the buffer is allocated, so an excessive size costs no memory.
    if (context.sourceSize > static_cast<std::int64_t>(limits::kMaxClipboardBytes))
      throw EFormatFailure(TFormatFailure::kTooLarge, "the HTML block is too large");
    std::string block(static_cast<std::size_t>(context.sourceSize), '\0');
    if (!block.empty() && !context.ReadSourceAt(0, block.data(), block.size()))
      throw EFormatFailure(TFormatFailure::kInputOutput, "the HTML block cannot be read");
    const std::int64_t start = ClipboardHtmlStart(block);
    // A block in which no HTML start is found adds nothing to the document and is not reported as
    // a failure.
    if (start < 0) return;
    const std::unique_ptr<THtmlPage> page =
        ParseHtmlPage(std::string_view(block).substr(static_cast<std::size_t>(start)));
    // Must be set before Build, because PictureBytes passes it to the loader along with each
    // picture address.
    page->sourceUrl = ClipboardHtmlSourceUrl(block, start);
    THtmlBuilder(context, *page).Build();
  });
}

void InstallHtmlReader() { SetFormatReader(kFormatHTML, ReadHTML); }

}  // namespace qm
