// The DOCX writer's stories: paragraphs and runs, fields, bookmarks, notes,
// section properties with header and footer parts, tables, and pictures.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/pictures/Svg.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/docx/DocxWriterImpl.h"
#include "formats/HtmlGlyphs.h"
#include "formats/docx/OoxmlNames.h"
#include "formats/OutputBuffer.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriter.h"

namespace qm {
namespace {

// Compares tag, text and attributes, then the children pairwise by recursion. Attributes are
// compared by position, so the same attributes in another order count as different; RunToContinue
// then merely starts a new run.
bool SameTree(const TXML& a, const TXML& b) {
  if (a.Tag() != b.Tag() || a.Text() != b.Text() || a.AttrCount() != b.AttrCount()) return false;
  for (int i = 0; i < a.AttrCount(); ++i) {
    if (a.AttrName(i) != b.AttrName(i) || a.AttrValue(i) != b.AttrValue(i)) return false;
  }
  const TXmlChildren aChildren = a.Children();
  const TXmlChildren bChildren = b.Children();
  return std::equal(aChildren.begin(), aChildren.end(), bChildren.begin(), bChildren.end(),
                    [](const TXML* x, const TXML* y) { return SameTree(*x, *y); });
}

// `closed`, the run a format tag closed, when it is still the last in
// `content`, ends in text and has the same properties as `run`: a tag that
// changes nothing written (it names what is not written) then goes on in it.
TXML* RunToContinue(TXML& content, const TXML& run, TXML* closed) {
  // The closed run can go on only while it is still the last child: a bookmark mark or another run
  // added since would otherwise end up behind text that belongs after it.
  if (!closed || !content.HasChildren() || content.Children().back() != closed) return nullptr;
  TXML& last = *closed;
  // AppendText adds to the last child when that is a w:t, so a run ending in a tab or a break is
  // not continued.
  if (!last.HasChildren() || last.Children().back()->Tag() != "w:t") return nullptr;
  const TXML& properties = run.FindChild("w:rPr");
  const TXML& previous = last.FindChild("w:rPr");
  // A run with properties and one without are told apart here, before the trees are compared.
  if (properties.IsEmptyElement() != previous.IsEmptyElement()) return nullptr;
  if (!properties.IsEmptyElement() && !SameTree(properties, previous)) return nullptr;
  return &last;
}

// Points for VML, from twips.
std::string Points(std::int32_t twips) {
  char text[32];
  // A twip is a twentieth of a point, and %g drops trailing zeros: 1440 twips give "72pt", 30
  // twips give "1.5pt".
  std::snprintf(text, sizeof text, "%gpt", twips * 0.05);
  return text;
}

// The model keeps red in the lowest byte while the markup wants red first, so the bytes are
// written from low to high: 0x0000FF becomes "ff0000". Six digits and the terminator fit the
// buffer.
std::string Hex(std::int32_t color) {
  const auto value = static_cast<std::uint32_t>(color);
  char text[8];
  std::snprintf(text, sizeof text, "%.2x%.2x%.2x", value & 0xFF, (value >> 8) & 0xFF,
                (value >> 16) & 0xFF);
  return text;
}

// The automatic color has no digits of its own and must be caught before Hex, which would print
// its raw value as an ordinary color.
std::string ShadingColorText(std::uint32_t color) {
  return color == static_cast<std::uint32_t>(kAutoColor) ? "auto"
                                                         : Hex(static_cast<std::int32_t>(color));
}

// WriteTable uses this to decide whether a later row must restate its borders. Width, style, color
// and spacing are compared on each side, so a difference in one of them is enough.
bool SameBorders(const std::array<TBorder, kTableBorderCount>& a,
                 const std::array<TBorder, kTableBorderCount>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const TBorder& x, const TBorder& y) {
    return x.width == y.width && x.style == y.style && x.color == y.color && x.spacing == y.spacing;
  });
}

// Finds the row object through the row-end tag in the paragraph's content. The result is null when
// there is no such tag and also when its reference leads to no object, so callers can use it as
// the test for a row end.
const TTableRow* RowEndRow(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

// WriteTable asks this of each paragraph in a row to know where one cell stops and the next
// begins.
bool EndsCell(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagCellEnd) return true;
  }
  return false;
}

// With `onlyDefined` an unset side is left out, so that a cell goes on taking it from the table.
// Without it all four sides are written and an unset one becomes 0.
void AddMargins(TXML& parent, std::string_view tag, const std::array<std::int32_t, 4>& margins,
                bool onlyDefined) {
  // Schema order: top, left, bottom, right; the model keeps left, top, right, bottom.
  const std::pair<std::size_t, std::string_view> sides[] = {
      {1, "top"}, {0, "left"}, {3, "bottom"}, {2, "right"}};
  TXML* element = nullptr;
  for (const auto& [index, name] : sides) {
    const std::int32_t value = margins[index];
    if (onlyDefined && !IsDefined(value)) continue;
    // The enclosing element is made with the first side that is written, so that a cell without
    // margins of its own leaves no empty element behind.
    if (!element) element = &parent.AddWChild(tag);
    element->AddWChild(name)
        .AddWAttr("w", Int(IsDefined(value) ? value : 0))
        .AddWAttr("type", "dxa");
  }
}

}  // namespace

// ---- Objects of the document ----------------------------------------------------------------

void TDocxWriter::LocateObjects() {
  // Notes, headers and footers are later looked up here by their field to find the paragraphs that
  // hold their text.
  places_ = MarkPlacesOfObjects(doc_);
  const std::int32_t count = doc_.ParCount();
  // The row end that closes each table paragraph's row, story by story.
  rowEndOf_.assign(static_cast<std::size_t>(count), -1);
  for (int story = 0; story < kStoryCount; ++story) {
    std::int32_t rowEnd = -1;
    // Walking backward lets each paragraph take the nearest row end below it. With table
    // paragraphs 3 to 7 and row ends at 5 and 7, the entries become 5, 5, 5, 7, 7.
    for (std::int32_t p = std::min(doc_.StoryEnd(story), count - 1); p >= doc_.StoryStart(story);
         --p) {
      if (!IsTablePar(p)) {
        // A paragraph outside a table cuts the link, so table paragraphs above it that have no row
        // end of their own keep -1 and are not joined to a later table.
        rowEnd = -1;
        continue;
      }
      // Set before the entry is stored, so that a row-end paragraph names itself.
      if (RowEndRow(doc_.Par(p))) rowEnd = p;
      rowEndOf_[static_cast<std::size_t>(p)] = rowEnd;
    }
  }
}

// An undefined table level counts as outside a table, the same as level 0.
bool TDocxWriter::IsTablePar(std::int32_t paragraph) const {
  const std::int32_t level = GetAttr(doc_.Par(paragraph).format, kParTableLevel);
  return IsDefined(level) && level > 0;
}

// Takes any index, so that WriteStoryRange can ask for the paragraph before the first one. Out of
// range gives -1, the same answer as for a paragraph in no row.
std::int32_t TDocxWriter::RowEndOf(std::int32_t paragraph) const {
  if (paragraph < 0 || static_cast<std::size_t>(paragraph) >= rowEndOf_.size()) return -1;
  return rowEndOf_[static_cast<std::size_t>(paragraph)];
}

// ---- Stories ----------------------------------------------------------------------------------

void TDocxWriter::WriteStoryRange(std::int32_t first, std::int32_t firstOffset, std::int32_t last,
                                  std::int32_t lastOffset, TDocxOutputPart& part, TXML& container) {
  // Done once, on the first story written. Both containers are tested because a document may have
  // no marked places; testing `places_` alone would scan such a document again for each story.
  if (places_.empty() && rowEndOf_.empty()) LocateObjects();
  TDocxOutputPart* savedPart = current_;
  // This method is entered again in the middle of a paragraph, when a note reference or a
  // section's header is written. The outer story's open run, fields and formats are set aside here
  // and put back at the end, along with the current part.
  TStoryState saved = std::move(s_);
  s_ = TStoryState{};
  current_ = &part;
  last = std::min(last, doc_.ParCount() - 1);
  s_.story = doc_.StoryOfPar(first);
  // Tables are started only at depth 0. With -1 that test fails throughout, and table paragraphs
  // come out as ordinary ones.
  s_.tableDepth = ctx_.TablesAsTables ? 0 : -1;
  for (std::int32_t p = first; p <= last; ++p) {
    // The offsets cut only the first and the last paragraph of the range; an end of -1 means up to
    // the paragraph's own end.
    const std::int32_t start = p == first ? firstOffset : 0;
    const std::int32_t end = p == last ? lastOffset : -1;
    // A row starts where the row end differs from that of the paragraph before. The range's first
    // paragraph must also be taken from its beginning: a range that starts inside a row writes the
    // rest of that row as plain paragraphs and begins the table with the next row.
    const bool rowStart = p == first ? start == 0 && (p == 0 || RowEndOf(p - 1) != RowEndOf(p))
                                     : RowEndOf(p - 1) != RowEndOf(p);
    if (s_.tableDepth == 0 && IsTablePar(p) && rowStart) {
      std::vector<std::int32_t> rowEnds;
      // Gathers the adjoining rows that lie wholly in the range. A row without an end, ending past
      // the range or cut by the last offset stops the search. With rows ending at 5 and 7 and a
      // range ending at 6, row 5 becomes a table and paragraph 6 is written plain.
      for (std::int32_t q = p; q <= last && IsTablePar(q);) {
        const std::int32_t rowEnd = RowEndOf(q);
        if (rowEnd < 0 || rowEnd > last ||
            (rowEnd == last && end >= 0 && end < doc_.Par(last).length)) {
          break;
        }
        rowEnds.push_back(rowEnd);
        q = rowEnd + 1;
      }
      if (!rowEnds.empty()) {
        ++s_.tableDepth;
        WriteTable(rowEnds, p, container);
        --s_.tableDepth;
        // The table has taken these paragraphs; the loop's increment goes on behind the last row
        // end.
        p = rowEnds.back();
        continue;
      }
    }
    WriteParagraph(p, start, end, container, p == last);
    if (s_.story == kStoryMain) {
      ++ctx_.ParsWritten;
      StepSaveProgress(ctx_);
    }
  }
  // The body's last section properties, once the range reaches the end of
  // the document's last section (earlier sections travel with their breaks);
  // a fragment saved on its own (the clip library, Save Selection As) takes
  // the page setup of wherever it is pasted or opened.
  if (s_.story == kStoryMain && &part == document_ && !doc_.Sections.empty() &&
      !(options_.flags & kSaveSelection)) {
    const TSection& section = *doc_.Sections.back();
    // An end offset below the last paragraph's length leaves out its mark, and the section then
    // counts as not reached. A negative offset stands for the whole paragraph.
    const bool reachesEnd =
        last >= section.lastPar && (lastOffset < 0 || lastOffset >= doc_.Par(last).length);
    if (reachesEnd && last >= section.firstPar) WriteSectPr(section, container);
  }
  // Put back only after the section properties, because their headers and footers are stories
  // written through this same method.
  s_ = std::move(saved);
  current_ = savedPart;
}

// Opens a paragraph in pieces: the content gathers in a detached w:p and the properties wait
// beside it, since the mark's format and a section break are known only at the end.
// FinishParagraph joins the pieces. `s_.container` must already be set by then.
void TDocxWriter::BeginParagraph(const TPar& paragraph, TParFormat format) {
  const std::int32_t style = GetAttr(format, kParStyle);
  // An unset or out-of-range style falls back to style 0, which keeps the index into the style
  // tables valid here, in CurrentRun and in FinishParagraph.
  s_.paragraphStyle = IsDefined(style) && style >= 0 && style < doc_.Styles.Count() ? style : 0;
  const TParFormat& styleFormat = styleParFormats_[static_cast<std::size_t>(s_.paragraphStyle)];
  ClearAttr(format, kParTableLevel);
  // A copy from before the style's values are taken out: the list and line rules below need what
  // the paragraph really has, not just what differs from its style.
  const TParFormat own = format;
  RemoveEqualParAttrs(format, styleFormat);
  // A reader puts a list level's indents over the style's: a paragraph in a
  // list names its own, even where they equal the style's.
  const std::int32_t list = GetAttr(own, kParList);
  if (IsDefined(list) && list != 0) {
    CopyAttr(format, kParFirstIndent, own);
    CopyAttr(format, kParLeftIndent, own);
  }
  // Readers that ignore a line's own alignment place it by its paragraph's:
  // a paragraph of just a line is aligned as the line (our layout places
  // the line by its own alignment either way).
  if (const TShape* line = LoneHorizontalLine(paragraph)) {
    const std::int32_t align = line->props.Get(kPropAlignHR, 0);
    const std::int32_t lineAlignment = align == 1 || align == 2 ? align : 0;
    // The alignment in force is the paragraph's own, else the style's, else 0. It is overridden
    // only where it differs from the line's, so a centered line in a paragraph with a centered
    // style adds nothing.
    if (GetAttrOr(own, kParAlignment, GetAttrOr(styleFormat, kParAlignment, 0)) != lineAlignment)
      SetAttr(format, kParAlignment, lineAlignment);
  }
  // Set again after the comparison with the style, so that the checked index is what gets written,
  // including the fallback.
  SetAttr(format, kParStyle, s_.paragraphStyle);
  TXmlDocument& tree = *current_->tree;
  s_.paragraph = &paragraph;
  s_.content = &tree.NewElement("w:p");
  // BuildParPr adds its element to a parent, so it is given a scratch one. The properties stay
  // null when it wrote nothing.
  TXML& holder = tree.NewElement("holder");
  const TDropCap* dropCap = s_.pendingDropCap ? s_.pendingDropCap->dropCap.get() : nullptr;
  BuildParPr(format, holder, false, &styleFormat, dropCap);
  s_.properties = holder.HasChildren() ? holder.Children().front() : nullptr;
  holder.DetachChildren();  // the properties go to the paragraph when it is finished
  s_.section = nullptr;
  s_.run = nullptr;
}

// Joins the pieces BeginParagraph laid out. With no open content it does nothing; otherwise it
// clears the pointers, so content cannot be added to a finished paragraph by way of them.
void TDocxWriter::FinishParagraph() {
  if (!s_.content) return;
  TXmlDocument& tree = *current_->tree;
  // Without a captured mark format, as when a drop cap ends or the range stops short of the mark,
  // the mark takes the format running at this point.
  TFontFormat mark = s_.markFormat ? *s_.markFormat : s_.running;
  // The mark's character style is dropped, and what equals the paragraph style goes too, so that
  // an ordinary mark writes no run properties.
  mark[kCharStyle] = kUndefined;
  RemoveEqualCharAttrs(mark, styleChars_[static_cast<std::size_t>(s_.paragraphStyle)]);
  const bool markFormat = !IsCharFormatEmpty(mark);
  TXML* properties = s_.properties;
  // The properties element is made late only if the mark or a section needs one.
  if (!properties && (markFormat || s_.section)) properties = &tree.NewElement("w:pPr");
  // The schema wants the mark's run properties before the section properties, both after the
  // paragraph's own settings.
  if (properties && markFormat) BuildRunPr(mark, *properties);
  if (properties && s_.section) WriteSectPr(*s_.section, *properties);
  TXML& paragraph = s_.container->AddWChild("p");
  // The properties must be the first child of the paragraph, so they go in before the content is
  // moved over.
  if (properties && properties->HasChildren()) paragraph.Append(*properties);
  paragraph.TakeChildren(*s_.content);
  s_.content = nullptr;
  s_.properties = nullptr;
  s_.section = nullptr;
  s_.run = nullptr;
  s_.markFormat.reset();
}

// Walks the paragraph's stream once. Format tags change the running format, field marks open and
// close ranges, and characters and objects between `start` and `end` are written. An `end` that is
// negative or too large means the whole length. `lastOfRange` closes what is still open, since no
// further paragraph will.
void TDocxWriter::WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end,
                                 TXML& container, bool lastOfRange) {
  const TPar& paragraph = doc_.Par(index);
  const std::int32_t length = paragraph.length;
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  s_.container = &container;
  s_.paragraphEnded = false;
  // Each paragraph starts from the default format and its own tags rebuild it. Tags ahead of
  // `start` are applied too, so a range that begins in mid-paragraph has the right format at its
  // first character.
  SetDefaultCharFormatWithFont(s_.running);
  s_.pendingDropCap = nullptr;

  TContentWalker scan(paragraph.content);
  // A drop cap counts only if it begins ahead of the first character or object. It has to be known
  // before BeginParagraph, because it changes the paragraph format.
  if (start == 0) {
    for (TStreamItem item; scan.Next(item) && item.isTag && !IsObjectCode(item.code);) {
      if (item.code != kTagFieldStart) continue;
      const TField* field = ObjectFromRef<TField>(item.value);
      if (field && field->kind == kFieldDropCap && field->dropCap) s_.pendingDropCap = field;
    }
  }
  TParFormat format = paragraph.format;
  if (s_.pendingDropCap) {
    format = DropCapParFormat(format, *s_.pendingDropCap->dropCap, defaultPars_);
  }
  BeginParagraph(paragraph, format);

  std::vector<TRangeMark> deferred;
  // Marks left over from the paragraph before are written first. The list is emptied beforehand
  // because the walk below may put new marks in it for the next paragraph.
  deferred.swap(s_.deferred);
  for (const auto& [field, isStart] : deferred) isStart ? RangeStart(*field) : RangeEnd(*field);

  // Bookmark marks behind the range's last paragraph mark, in their order.
  std::vector<TRangeMark> afterMark;
  // Counts characters and object codes only; format tags and field marks take no position.
  std::int32_t pos = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      // A tag that changes nothing does not break the run.
      if (s_.running[item.code] == item.value) continue;
      // The closed run is remembered only if one was open, so a row of several format tags still
      // leads back to the last run that held text.
      if (s_.run) s_.closedByFormat = s_.run;
      s_.run = nullptr;
      s_.running[item.code] = item.value;
      continue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) {
      const TField* field = ObjectFromRef<TField>(item.value);
      // A range that opened ahead of `start` is not opened here. Its end mark does no harm later,
      // as RangeEnd passes over fields that are not open.
      if (!field || pos < start || (options_.flags & kSaveNoRangeObjects)) continue;
      if (item.code == kTagFieldStart) {
        if (field->kind == kFieldNoteReference) {
          // The reference's own format follows its start tag; its run is
          // made at the start.
          TContentWalker ahead = walker;
          for (TStreamItem next; ahead.Next(next) && next.isTag && IsAttrCode(next.code);)
            s_.running[next.code] = next.value;
        }
        // A range that starts at or behind the end of the written part is not opened, except for
        // the bookmarks handled below.
        if (pos < end) {
          RangeStart(*field);
        } else if (s_.paragraphEnded && field->kind == kFieldBookmark) {
          // A bookmark that begins behind a paragraph mark begins with the
          // next paragraph, or behind the range's last one.
          (lastOfRange ? afterMark : s_.deferred).push_back({field, true});
        }
      } else if (s_.paragraphEnded && !lastOfRange) {
        // The end belongs behind the paragraph mark, so it is written at the start of the next
        // paragraph.
        s_.deferred.push_back({field, false});
      } else if (s_.paragraphEnded && field->kind == kFieldBookmark) {
        // A bookmark that takes in the range's last paragraph mark ends
        // behind the paragraph.
        afterMark.push_back({field, false});
      } else {
        RangeEnd(*field);
      }
      continue;
    }
    // Tested after the field marks, so that a range ending exactly at `end` is still closed by its
    // own mark. With `end` 5, an end mark behind the fifth character is reached while the sixth
    // character stops the walk.
    if (pos >= end) break;
    if (pos++ < start) continue;
    if (!item.isTag) {
      // Other programs map a symbol font's codes from the private-use block.
      char16_t unit = item.unit;
      // Only codes 0x20 to 0xFF are moved, for example 0xB7 to 0xF0B7; a character already in the
      // private-use block keeps its code.
      if (unit >= 0x20 && unit <= 0xFF && IsSymbolFontFormat(s_.running))
        unit = static_cast<char16_t>(unit + 0xF000);
      AppendText(std::u16string_view(&unit, 1));
      continue;
    }
    switch (item.code) {
      case kTagSpecialChar:
        SpecialCharacter(item.value);
        break;
      case kTagSectionBreak:
        s_.paragraphEnded = true;
        // The section is only noted here. FinishParagraph puts its properties into this paragraph,
        // which is how the format marks a section's last paragraph.
        s_.section = ObjectFromRef<TSection>(item.value);
        break;
      case kTagCellEnd:
      // Cell and row ends act as paragraph marks and write nothing themselves; the table markup
      // comes from WriteTable.
      case kTagRowEnd:
        s_.paragraphEnded = true;
        break;
      case kTagShape:
        // Some readers take a run that holds a drawing for that drawing
        // alone and drop the run's text and any further drawing in it: each
        // drawing gets a run of its own.
        if (const TShape* shape = ObjectFromRef<TShape>(item.value)) {
          s_.run = nullptr;
          WriteDrawing(*shape, CurrentRun());
          s_.run = nullptr;
        }
        break;
      default:
        break;
    }
    // The mark takes the format it stands in; format tags behind it (which
    // restore the format around it) are not its own.
    if (s_.paragraphEnded && !s_.markFormat) s_.markFormat = s_.running;
  }
  if (lastOfRange) {
    // Closed from the innermost outward, so that nested fields end in the right order. The list is
    // a copy because RangeEnd erases from `s_.open`. A field whose end waits in `afterMark` is
    // left for later, or it would close ahead of the paragraph mark it takes in.
    const std::vector<const TField*> stillOpen(s_.open.rbegin(), s_.open.rend());
    for (const TField* field : stillOpen) {
      const auto behind = std::find(afterMark.begin(), afterMark.end(), TRangeMark{field, false});
      if (behind == afterMark.end()) RangeEnd(*field);
    }
  }
  FinishParagraph();
  if (!afterMark.empty()) {
    // The paragraph is finished and has no content element any more, so these bookmark marks go
    // straight into the container, as siblings of the paragraph.
    s_.content = &container;
    for (const auto& [field, isStart] : afterMark) isStart ? RangeStart(*field) : RangeEnd(*field);
    // A bookmark begun there that ends beyond the range ends with it.
    while (!s_.open.empty()) RangeEnd(*s_.open.back());
    s_.content = nullptr;
  }
}

// Gives the open run or makes one for the running format. Setting `s_.run` to null is how other
// code forces a new run, so that what follows lands behind an element just added. The properties
// are written as differences from the paragraph style.
TXML& TDocxWriter::CurrentRun(bool forText) {
  if (s_.run) return *s_.run;
  TXML& run = s_.content->Document()->NewElement("w:r");
  TFontFormat format = s_.running;
  TFontFormat base = styleChars_[static_cast<std::size_t>(s_.paragraphStyle)];
  // Inside a note reference the run names the reference style, which a
  // reader applies on top of the paragraph style: what the run has of its
  // own is written against both (a note's mark that is not raised says so).
  if (s_.noteReference >= 0) {
    const std::int32_t style = s_.noteReference == kEndnote ? endnoteRefStyle_ : footnoteRefStyle_;
    if (ValidStyle(style)) {
      format[kCharStyle] = style;
      MergeCharFormat(base,
                      s_.noteReference == kEndnote ? doc_.EndnoteRefFormat : doc_.FootnoteRefFormat);
    }
  }
  // Taken out ahead of the comparison, which may drop it as equal, and put back only if it names a
  // character style.
  const std::int32_t style = format[kCharStyle];
  RemoveEqualCharAttrs(format, base);
  format[kCharStyle] = IsCharacterStyle(style) ? style : kUndefined;
  BuildRunPr(format, run, s_.inFieldCode);
  // The remembered run is used up by the first run made after it, whether for text or not, so it
  // cannot be picked up again behind other content.
  TXML* const closed = std::exchange(s_.closedByFormat, nullptr);
  TXML* continued = forText ? RunToContinue(*s_.content, run, closed) : nullptr;
  // When the earlier run goes on, the one just built stays out of the tree; it served only for
  // comparing the properties.
  s_.run = continued ? continued : &s_.content->Append(run);
  return *s_.run;
}

// Characters arrive one at a time and collect in a single w:t. After a tab or a break the run gets
// a further w:t: "ab", a tab and "c" give three children of one run.
void TDocxWriter::AppendText(std::u16string_view text) {
  TXML& run = CurrentRun(true);
  if (run.HasChildren() && run.Children().back()->Tag() == "w:t") {
    run.Children().back()->MutableText().append(text);
  } else {
    run.AddTextChild("w:t", text);
  }
}

void TDocxWriter::SpecialCharacter(std::int32_t kind) {
  switch (kind) {
    case kSpecialColumnBreak:
      CurrentRun().AddWChild("br").AddWAttr("type", "column");
      break;
    case kSpecialLineBreak:
      CurrentRun().AddWChild("br").AddWAttr("type", "textWrapping");
      break;
    case kSpecialPageBreak:
      CurrentRun().AddWChild("br").AddWAttr("type", "page");
      break;
    case kSpecialTab:
      CurrentRun().AddWChild("tab");
      break;
    case kSpecialNoBreakSpace:
      // This character is plain text in the markup and may join the text around it, unlike the
      // hyphens below, which have elements of their own.
      AppendText(u"\u00A0");
      break;
    case kSpecialNoBreakHyphen:
      CurrentRun().AddWChild("noBreakHyphen");
      break;
    case kSpecialOptionalHyphen:
      CurrentRun().AddWChild("softHyphen");
      break;
    case kSpecialNoteRefMark:
      // The mark that repeats a note's number has a meaning only inside a note; in other stories
      // nothing is written.
      if (s_.story == kStoryFootnotes) CurrentRun().AddWChild("footnoteRef");
      if (s_.story == kStoryEndnotes) CurrentRun().AddWChild("endnoteRef");
      break;
    default:
      // Kinds in this range end the paragraph, which makes WriteParagraph capture the mark's
      // format. Remaining kinds write nothing.
      if (kind >= kSpecialParMark && kind <= 5) s_.paragraphEnded = true;
      break;
  }
}

// ---- Fields, bookmarks, notes
// ---------------------------------------------------------------------

void TDocxWriter::RangeStart(const TField& field) {
  switch (field.kind) {
    case kFieldField: {
      // The code gets a run of its own on both sides: the result that follows must not share it,
      // and `inFieldCode` must be set while the run is being built.
      s_.run = nullptr;
      s_.inFieldCode = true;
      TXML& run = CurrentRun();
      run.AddWChild("fldChar").AddWAttr("fldCharType", "begin");
      run.AddTextChild("w:instrText", u" " + field.text + u" ");
      // An index entry has no result, so it gets no separator; begin, code and end are enough.
      if (field.fieldType != kFieldTypeXE)
        run.AddWChild("fldChar").AddWAttr("fldCharType", "separate");
      s_.inFieldCode = false;
      s_.run = nullptr;
      break;
    }
    case kFieldBookmark: {
      // Returning before the number is given keeps the bookmark out of both `bookmarkIds_` and
      // `s_.open`, so RangeEnd never looks for its number.
      if (field.flags & kFieldHiddenBookmark) return;
      // Numbered in the order written, so that a document read back and
      // saved again gives the same identifiers.
      const int id = static_cast<int>(bookmarkIds_.size());
      bookmarkIds_.emplace(&field, id);
      s_.content->AddWChild("bookmarkStart").AddWAttr("id", Int(id)).AddWAttrW("name", field.text);
      // Otherwise the next text would go on in the run ahead of the bookmark's start and fall
      // outside it.
      s_.run = nullptr;
      break;
    }
    case kFieldNoteReference: {
      const int kind = field.linked ? field.linked->noteKind : field.noteKind;
      // The note's text is written to its own part first. WriteStoryRange keeps this paragraph's
      // state across that, and `noteReference` is set only afterwards, so that the reference's run
      // takes the reference style.
      const int id = WriteNote(field);
      s_.noteReference = kind;
      s_.run = nullptr;
      TXML& reference =
          CurrentRun().AddWChild(kind == kEndnote ? "endnoteReference" : "footnoteReference");
      // A note without automatic numbering has its mark as text behind the reference, and this
      // tells the reader not to make a number.
      if (!(field.flags & kFieldAutoNumbered)) reference.AddWAttr("customMarkFollows", "1");
      reference.AddWAttr("id", Int(id));
      break;
    }
    case kFieldNoteMark:
      // This is the mark inside the note's own text, so the story decides the kind. Runs up to the
      // matching end are then written against the reference style.
      s_.noteReference = s_.story == kStoryEndnotes ? kEndnote : kFootnote;
      s_.run = nullptr;
      break;
    case kFieldShapeAnchor:
      if (field.shape) {
        s_.run = nullptr;  // a run of its own, as for an inline drawing
        WriteDrawing(*field.shape, CurrentRun());
        s_.run = nullptr;
      }
      break;
    case kFieldDropCap:
      // Nothing is written, because WriteParagraph has already set up the frame. The field is
      // still listed as open, so that its end can split the paragraph.
      break;
    default:
      return;
  }
  s_.open.push_back(&field);
}

void TDocxWriter::RangeEnd(const TField& field) {
  const auto found = std::find(s_.open.begin(), s_.open.end(), &field);
  // A field that was skipped, began ahead of the range or is already closed has nothing to end.
  if (found == s_.open.end()) return;
  s_.open.erase(found);
  switch (field.kind) {
    case kFieldField: {
      s_.run = nullptr;
      s_.inFieldCode = true;
      CurrentRun().AddWChild("fldChar").AddWAttr("fldCharType", "end");
      s_.inFieldCode = false;
      s_.run = nullptr;
      break;
    }
    case kFieldBookmark: {
      // The lookup cannot miss: only bookmarks that were given a number get into `s_.open`.
      s_.content->AddWChild("bookmarkEnd").AddWAttr("id", Int(bookmarkIds_.at(&field)));
      s_.run = nullptr;
      break;
    }
    case kFieldNoteReference:
    case kFieldNoteMark:
      s_.noteReference = -1;
      s_.run = nullptr;
      break;
    case kFieldDropCap:
      // A paragraph with a drop cap becomes two: the letter's frame is finished here and the rest
      // begins with the paragraph's own format. `pendingDropCap` is cleared first, or
      // BeginParagraph would give the rest a frame too.
      if (s_.pendingDropCap == &field && s_.paragraph) {
        s_.pendingDropCap = nullptr;
        const TFontFormat running = s_.running;
        FinishParagraph();
        TParFormat own = s_.paragraph->format;
        // A page break ahead of the second half would part the letter from its text.
        ClearAttr(own, kParPageBreakBefore);
        BeginParagraph(*s_.paragraph, own);
        s_.running = running;
      }
      break;
    default:
      break;
  }
}

// Writes the note's text and returns the number that ties it to its reference. Footnotes and
// endnotes are counted apart, and the number is taken before the text is written.
int TDocxWriter::WriteNote(const TField& reference) {
  const TField* note = reference.linked;
  const int kind = note ? note->noteKind : reference.noteKind;
  const int id = noteIds_[kind == kEndnote ? 1 : 0]++;
  TDocxOutputPart& part = NotePart(kind);
  TXML& element = part.root->AddWChild(kind == kEndnote ? "endnote" : "footnote");
  element.AddWAttr("id", Int(id));
  // A reference without a linked note, or one whose place is not known, still gets an element, so
  // that its number leads somewhere.
  const auto place = note ? places_.find(note) : places_.end();
  if (place != places_.end()) {
    WriteStoryRange(place->second.start.paragraph, 0, place->second.end.paragraph, -1, part,
                    element);
  }
  // The format wants at least one paragraph in a note.
  if (element.Count() == 0) element.AddWChild("p");
  return id;
}

// ---- Sections -------------------------------------------------------------------------------

void TDocxWriter::WriteHeaderFooterReferences(const TSection& section, TXML& sectPr) {
  if (doc_.EditedHeaderFooter && doc_.Flag(kFlagSelectionCopy)) return;
  struct TSlot {
    int slot;
    bool header;
    std::string_view type;
  };
  static constexpr TSlot kSlots[] = {
      {kEvenHeader, true, "even"},   {kDefaultHeader, true, "default"},
      {kEvenFooter, false, "even"},  {kDefaultFooter, false, "default"},
      {kFirstHeader, true, "first"}, {kFirstFooter, false, "first"}};
  // Schema order wants the references first; the slot order decides the part numbers.
  for (const TSlot& slot : kSlots) {
    // An empty slot uses up no number, so the part files are numbered without gaps over the
    // sections.
    const TField* field = section.headersFooters[static_cast<std::size_t>(slot.slot)];
    const auto place = field ? places_.find(field) : places_.end();
    if (place == places_.end()) continue;
    const std::string kind = slot.header ? "header" : "footer";
    const int number = slot.header ? ++headerCounter_ : ++footerCounter_;
    const std::string file = kind + Int(number) + ".xml";
    TDocxOutputPart& part =
        NewPart("word/" + file, slot.header ? "w:hdr" : "w:ftr", OoxmlContentType(kind));
    // The relationship belongs to the main document, where the section properties stand. Pictures
    // inside the header or footer get theirs in the header's or footer's own part, because
    // WriteStoryRange changes the current part.
    const std::string id = AddRelationship(*document_, kind, file);
    DeclareDocumentFamily(*part.root);
    WriteStoryRange(place->second.start.paragraph, 0, place->second.end.paragraph, -1, part,
                    *part.root);
    if (part.root->Count() == 0) part.root->AddWChild("p");
    sectPr.AddWChild(slot.header ? "headerReference" : "footerReference")
        .AddWAttr("type", slot.type)
        .AddAttr("r:id", id);
  }
}

// Used both for a section break, inside that paragraph's properties, and for the last section, at
// the end of the body. The children are added in schema order, so a new element has to go in at
// its proper place.
void TDocxWriter::WriteSectPr(const TSection& section, TXML& parent) {
  TXML& sectPr = parent.AddWChild("sectPr");
  WriteHeaderFooterReferences(section, sectPr);
  static constexpr std::string_view kRestarts[] = {"continuous", "eachSect", "eachPage"};
  auto notes = [&](std::string_view tag, const TNoteOptions& options, bool endnotes) {
    TXML& element = sectPr.AddWChild(tag);
    static constexpr std::string_view kPositions[] = {"sectEnd", "pageBottom", "beneathText",
                                                      "docEnd"};
    const int position = std::clamp(options.position, 0, 3);
    // Endnotes can stand only at the end of the section or of the document, positions 0 and 3. For
    // the other two the element is left out and the reader uses its default.
    if (!endnotes || position == 0 || position == 3)
      element.AddWChild("pos").AddWVal(kPositions[position]);
    std::string_view format = "decimal";
    switch (options.numberingStyle) {
      case 1:
        format = "upperRoman";
        break;
      case 2:
        format = "lowerRoman";
        break;
      case 3:
        format = "upperLetter";
        break;
      case 4:
        format = "lowerLetter";
        break;
      case 9:
        format = "chicago";
        break;
      default:
        break;
    }
    element.AddWChild("numFmt").AddWVal(format);
    element.AddWChild("numStart").AddWVal(Int(options.startNumber));
    element.AddWChild("numRestart").AddWVal(kRestarts[std::clamp<int>(options.restart, 0, 2)]);
  };
  notes("footnotePr", section.footnoteOptions, false);
  notes("endnotePr", section.endnoteOptions, true);
  const auto at = std::find_if(doc_.Sections.begin(), doc_.Sections.end(),
                               [&](const auto& owned) { return owned.get() == &section; });
  if (at != doc_.Sections.begin() && at != doc_.Sections.end()) {
    // The model keeps a break's type with the section that the break ends, while the markup names
    // how a section begins: the type comes from the section before. The first section has none,
    // and other break types are left to the reader's default, a new page.
    const std::int32_t breakType = (*std::prev(at))->format.breakType;
    if (breakType == kBreakContinuous) sectPr.AddWChild("type").AddWVal("continuous");
    if (breakType == kBreakEvenPage) sectPr.AddWChild("type").AddWVal("evenPage");
    if (breakType == kBreakOddPage) sectPr.AddWChild("type").AddWVal("oddPage");
  }
  const TPageParams& page = section.pageSetup;
  TXML& size = sectPr.AddWChild("pgSz")
                   .AddWAttr("w", Int(page.pageWidth))
                   .AddWAttr("h", Int(page.pageHeight));
  if (page.landscape > 0) size.AddWAttr("orient", "landscape");
  sectPr.AddWChild("pgMar")
      .AddWAttr("top", Int(page.topMargin))
      .AddWAttr("right", Int(page.rightMargin))
      .AddWAttr("bottom", Int(page.bottomMargin))
      .AddWAttr("left", Int(page.leftMargin))
      .AddWAttr("header", Int(page.headerDistance))
      .AddWAttr("footer", Int(page.footerDistance))
      .AddWAttr("gutter", "0");
  if (page.lineNumberCountBy > 0) {
    TXML& lines = sectPr.AddWChild("lnNumType");
    lines.AddWAttr("countBy", Int(page.lineNumberCountBy));
    if (page.lineNumberDistance > 0) lines.AddWAttr("distance", Int(page.lineNumberDistance));
    // The markup's start is one less than the model's: 1 is written as 0 and 5 as 4. An unset or
    // smaller value does not go below 0.
    lines.AddWAttr("start", Int(std::max(page.lineNumberStart - 1, 0)));
    // With neither value the attribute is left out, which readers take as starting again on each
    // page.
    if (page.lineNumberRestart == 1) lines.AddWAttr("restart", "newSection");
    if (page.lineNumberRestart == 2) lines.AddWAttr("restart", "continuous");
  }
  static constexpr std::string_view kPageFormats[] = {"decimal", "lowerLetter", "upperLetter",
                                                      "lowerRoman", "upperRoman"};
  TXML& numbers = sectPr.AddWChild("pgNumType");
  numbers.AddWAttr("fmt", kPageFormats[std::clamp<int>(section.pageNumberFormat, 0, 4)]);
  if (section.pageNumberStart != kContinuePageNumbers)
    numbers.AddWAttr("start", Int(section.pageNumberStart));
  const TSectFormat& columns = section.format;
  TXML& cols = sectPr.AddWChild("cols");
  if (!columns.equalColumns) cols.AddWAttr("equalWidth", "0");
  if (columns.separatorLine) cols.AddWAttr("sep", "1");
  cols.AddWAttr("space", Int(columns.gap));
  // The clamp also bounds the loop over the column array below.
  const int count = std::clamp(columns.columnCount, 1, kMaxColumns);
  if (count > 1) {
    cols.AddWAttr("num", Int(count));
    if (!columns.equalColumns) {
      for (int c = 0; c < count; ++c) {
        const TColumn& column = columns.columns[static_cast<std::size_t>(c)];
        TXML& col = cols.AddWChild("col").AddWAttr("w", Int(column.width));
        // The gap stands behind a column, so the last one has none.
        if (c + 1 < count) col.AddWAttr("space", Int(column.spaceAfter));
      }
    }
  }
  if (page.suppressEndnotes > 0) sectPr.AddWChild("noEndnote");
  if (page.titlePage > 0) sectPr.AddWChild("titlePg");
}

// ---- Tables -------------------------------------------------------------------------------------

void TDocxWriter::TableBorders(const std::array<TBorder, kTableBorderCount>& borders,
                               TXML& parent) {
  // Schema order; the model keeps left, top, right, bottom, inside H, inside V.
  const std::pair<std::size_t, std::string_view> sides[] = {
      {1, "top"}, {0, "left"}, {3, "bottom"}, {2, "right"}, {4, "insideH"}, {5, "insideV"}};
  TXML* element = nullptr;
  for (const auto& [side, name] : sides) {
    const TBorder& border = borders[side];
    // An unset border and "none" read back alike.
    if (border.style == 0 || border.style == kNoBorder) continue;
    if (!element) element = &parent.AddWChild("tblBorders");
    BuildBorder(border, element->AddWChild(name), false);
  }
}

// The table grid is made of the cell edges of all rows. The first row gives the table's
// properties, and later rows state their differences. The cells then take their paragraphs in
// order from `firstPar`. `rowEnds` must not be empty, which WriteStoryRange checks.
void TDocxWriter::WriteTable(const std::vector<std::int32_t>& rowEnds, std::int32_t firstPar,
                             TXML& container) {
  std::vector<const TTableRow*> rows;
  std::set<std::int32_t> edges;
  for (const std::int32_t rowEnd : rowEnds) {
    const TTableRow* row = RowEndRow(doc_.Par(rowEnd));
    rows.push_back(row);
    if (!row) continue;
    edges.insert(row->format.leftEdge);
    // The set sorts the edges and drops repeats. Cells ending at 1000 and 3000 over cells ending
    // at 2000 and 3000, both rows starting at 0, give edges 0, 1000, 2000, 3000 and three columns
    // of 1000. The upper row's second cell and the lower row's first cell then each span two
    // columns.
    for (const TCellFormat& cell : row->format.Cells()) edges.insert(cell.rightEdge);
  }
  const std::vector<std::int32_t> grid(edges.begin(), edges.end());
  auto gridIndex = [&](std::int32_t edge) {
    return static_cast<int>(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
  };
  const TRowFormat* first = rows.front() ? &rows.front()->format : nullptr;
  // The leftmost edge of all the rows, not just of the first; rows that begin further right make
  // up the difference with skipped columns.
  const std::int32_t tableLeft = grid.empty() ? 0 : grid.front();

  TXML& table = container.AddWChild("tbl");
  TXML& tblPr = table.AddWChild("tblPr");
  auto width = [](TXML& parent, const TRowFormat& format) {
    TXML& element = parent.AddWChild("tblW");
    if (format.preferredWidth > 0) {
      element.AddWAttr("w", Int(format.preferredWidth)).AddWAttr("type", "pct");
    } else {
      element.AddWAttr("w", "0").AddWAttr("type", "auto");
    }
  };
  static constexpr std::string_view kAlignments[] = {"left", "center", "right"};
  if (first) {
    width(tblPr, *first);
    tblPr.AddWChild("jc").AddWVal(kAlignments[std::clamp(first->alignment, 0, 2)]);
  }
  tblPr.AddWChild("tblInd").AddWAttr("w", Int(tableLeft)).AddWAttr("type", "dxa");
  if (first) TableBorders(first->tableBorders, tblPr);
  if (first && first->shading != kNoShading &&
      first->shading != static_cast<std::uint32_t>(kAutoColor))
    tblPr.AddWChild("shd")
        .AddWVal("clear")
        .AddWAttr("color", "auto")
        .AddWAttr("fill", ShadingColorText(first->shading));
  // With a fixed layout the reader keeps the widths given here and does not fit the columns to
  // their content.
  tblPr.AddWChild("tblLayout").AddWAttr("type", "fixed");
  if (first) AddMargins(tblPr, "tblCellMar", first->cellMargins, false);
  // Some readers take a header row from the table look alone, and none
  // when the look is missing: the look is written for a header row only.
  if (first && first->headerRow)
    tblPr.AddWChild("tblLook").AddWVal("0020").AddWAttr("firstRow", "1");
  TXML& tblGrid = table.AddWChild("tblGrid");
  for (std::size_t g = 1; g < grid.size(); ++g)
    tblGrid.AddWChild("gridCol").AddWAttr("w", Int(grid[g] - grid[g - 1]));

  // Runs on through all the rows; each cell goes on where the one before it stopped.
  std::int32_t p = firstPar;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::int32_t rowEnd = rowEnds[r];
    TXML& tr = table.AddWChild("tr");
    const TTableRow* row = rows[r];
    if (!row) {
      p = rowEnd + 1;
      continue;
    }
    const TRowFormat& format = row->format;
    if (r > 0 && first) {
      // Built apart and added only if something differs. It must come before the row's own
      // properties, which is why this is settled first.
      TXML& exceptions = table.Document()->NewElement("w:tblPrEx");
      if (format.preferredWidth > 0) width(exceptions, format);
      if (format.alignment != first->alignment)
        exceptions.AddWChild("jc").AddWVal(kAlignments[std::clamp(format.alignment, 0, 2)]);
      if (!SameBorders(format.tableBorders, first->tableBorders))
        TableBorders(format.tableBorders, exceptions);
      if (format.shading != first->shading && format.shading != kNoShading)
        exceptions.AddWChild("shd")
            .AddWVal("clear")
            .AddWAttr("color", "auto")
            .AddWAttr("fill", ShadingColorText(format.shading));
      if (format.cellMargins != first->cellMargins)
        AddMargins(exceptions, "tblCellMar", format.cellMargins, false);
      if (exceptions.Count() > 0) tr.Append(exceptions);
    }
    TXML& trPr = tr.AddWChild("trPr");
    const int before = gridIndex(format.leftEdge);
    // On a grid of 0, 1000, 2000, 3000 a row from 1000 to 2000 skips one column before it (index
    // 1) and one after it (4 - 1 - 2).
    const int after = static_cast<int>(grid.size()) - 1 - gridIndex(format.RightEnd());
    if (before > 0) trPr.AddWChild("gridBefore").AddWVal(Int(before));
    if (after > 0) trPr.AddWChild("gridAfter").AddWVal(Int(after));
    if (format.leftEdge != tableLeft) {
      trPr.AddWChild("wBefore")
          .AddWAttr("w", Int(format.leftEdge - tableLeft))
          .AddWAttr("type", "dxa");
    }
    if (format.cannotSplit) trPr.AddWChild("cantSplit");
    if (format.height != 0) {
      trPr.AddWChild("trHeight")
          .AddWVal(Int(std::abs(format.height)))
          .AddWAttr("hRule", format.height < 0 ? "exact" : "atLeast");
    }
    if (format.headerRow) trPr.AddWChild("tblHeader");
    const int cellCount = format.CellCount();
    for (int c = 0; c < cellCount; ++c) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      TXML& tc = tr.AddWChild("tc");
      TXML& tcPr = tc.AddWChild("tcPr");
      tcPr.AddWChild("tcW")
          .AddWAttr("w", Int(cell.rightEdge - format.CellLeft(c)))
          .AddWAttr("type", "dxa");
      // The number of grid columns between the cell's two edges; a span of one is the default and
      // stays unwritten.
      const int span = gridIndex(cell.rightEdge) - gridIndex(format.CellLeft(c));
      if (span > 1) tcPr.AddWChild("gridSpan").AddWVal(Int(span));
      // The top cell of a vertical merge restarts it and those below continue it. A cell with both
      // flags counts as the start.
      if (cell.merged || cell.mergeStart)
        tcPr.AddWChild("vMerge").AddWVal(cell.mergeStart ? "restart" : "continue");
      TXML& borders = tcPr.AddWChild("tcBorders");
      const std::pair<std::size_t, std::string_view> sides[] = {
          {1, "top"}, {0, "left"}, {3, "bottom"}, {2, "right"}};
      // Unlike the table's borders, all four sides are named here, whether they are set or not.
      for (const auto& [side, name] : sides)
        BuildBorder(cell.borders[side], borders.AddWChild(name), false);
      if (cell.shading != kNoShading && cell.shading != static_cast<std::uint32_t>(kAutoColor))
        tcPr.AddWChild("shd")
            .AddWVal("clear")
            .AddWAttr("color", "auto")
            .AddWAttr("fill", ShadingColorText(cell.shading));
      AddMargins(tcPr, "tcMar", cell.margins, true);
      if (cell.relativeWidth) AddComment(tcPr, "xqv:tcRelativeWidth", u"");
      static constexpr std::string_view kVertical[] = {"top", "center", "bottom"};
      tcPr.AddWChild("vAlign").AddWVal(kVertical[std::min<int>(cell.verticalAlignment, 2)]);
      // The cell's paragraphs: up to the one its cell end closes; the last
      // cell takes whatever is left before the row end.
      while (p < rowEnd) {
        const bool endsCell = EndsCell(doc_.Par(p));
        WriteParagraph(p, 0, -1, tc, false);
        ++p;
        if (endsCell && c + 1 < cellCount) break;
      }
      // A count of one means that only the properties are there; a cell has to hold at least one
      // paragraph.
      if (tc.Count() == 1) tc.AddWChild("p");
    }
    // The row-end paragraph is not written: range ends standing there
    // close in the next paragraph.
    TContentWalker walker(doc_.Par(rowEnd).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag || item.code != kTagFieldEnd) continue;
      if (const TField* field = ObjectFromRef<TField>(item.value)) s_.deferred.push_back({field, false});
    }
    p = rowEnd + 1;
  }
}

// ---- Pictures -----------------------------------------------------------------------------------

std::string TDocxWriter::PictureRelationship(const std::string& bytes, std::string_view extension) {
  ++mediaCounter_;
  std::string name;
  for (const TDocxMedia& media : media_) {
    if (media.bytes.size() == bytes.size() && media.bytes == bytes &&
        media.name.ends_with(extension)) {
      name = media.name;
      break;
    }
  }
  if (name.empty()) {
    name = "image" + Int(mediaCounter_) + "." + std::string(extension);
    AddDefault(extension);
    media_.push_back({name, bytes});
  }
  return AddRelationship(*current_, "image", "media/" + name);
}

// Written as a VML rectangle marked as a horizontal rule. Width and height appear only when
// positive: 9000 and 30 twips give "width:450pt;height:1.5pt".
void TDocxWriter::WriteHorizontalLine(const TShape& shape, TXML& run) {
  const TShapeProps& props = shape.props;
  TXML& rect = run.AddWChild("pict").AddChild("v:rect");
  std::string style;
  const std::int32_t lineWidth = props.Get(kPropWidthHR, 0);
  const std::int32_t lineHeight = props.Get(kPropHeightHR, 0);
  if (lineWidth > 0) style = "width:" + Points(lineWidth);
  if (lineHeight > 0)
    style += (style.empty() ? "" : ";") + std::string("height:") + Points(lineHeight);
  if (!style.empty()) rect.AddAttr("style", style);
  // The default of -1 stands for a percentage that is not set; a set value of 0 is still written.
  const std::int32_t percent = props.Get(kPropPctHR, -1);
  if (percent >= 0) rect.AddAttr("o:hrpct", Int(percent));
  const std::int32_t align = props.Get(kPropAlignHR, 0);
  rect.AddAttr("o:hralign", align == 1 ? "center" : align == 2 ? "right" : "left");
  rect.AddAttr("o:hrstd", "t").AddAttr("o:hrnoshade", "t").AddAttr("o:hr", "t");
  rect.AddAttr("fillcolor", "#" + Hex(props.Get(kPropFillColor, 0xA0A0A0)));
  rect.AddAttr("stroked", "f");
}

// Stores the picture and returns the relationship to embed. `svgRelationship` is filled only for
// an SVG that has its source and is otherwise left as the caller passed it.
std::string TDocxWriter::ShapePictureRelationship(const TShape& shape,
                                                  std::string& svgRelationship) {
  const TDocGraphic& graphic = shape.graphic;
  const std::uint8_t kind = graphic.Kind();
  const std::vector<std::uint8_t> stored = graphic.Bytes().value_or(std::vector<std::uint8_t>{});
  std::string bytes(stored.begin(), stored.end());
  std::string extension = "png";
  if (kind == kGraphicJpeg) {
    extension = "jpeg";
  } else if (kind == kGraphicMetafile && !bytes.empty()) {
    // No player exists for metafiles: the metafile itself goes in, unchanged.
    extension = graphic.isWindowsMetafile ? "wmf" : "emf";
  } else if (kind == kGraphicSvg) {
    TSvgImage* svg = graphic.Svg();
    if (svg && !svg->Source().empty()) {
      const std::vector<std::uint8_t>& source = svg->Source();
      // The SVG goes in as it is, while its PNG rendering becomes the embedded picture for readers
      // that do not know SVG.
      svgRelationship = PictureRelationship(std::string(source.begin(), source.end()), "svg");
      const std::vector<std::uint8_t>& png = svg->GetPngStream();
      bytes.assign(png.begin(), png.end());
    } else {
      bytes.clear();
    }
  }
  // Missing data must not leave the drawing without a picture: a blank PNG takes its place, and
  // the extension is set back to fit it.
  if (bytes.empty()) {
    const std::vector<std::uint8_t> blank = BlankPicturePng();
    bytes.assign(blank.begin(), blank.end());
    extension = "png";
  }
  std::string relationship = PictureRelationship(bytes, extension);
  // Comes last because the graphic's data is needed until the bytes have been copied into the
  // media list.
  graphic.UnloadIfOverBudget();
  return relationship;
}

// The picture's relationship is added to the current part, so `current_` must be the part that
// holds `numbering`, or the identifier would lead nowhere.
void TDocxWriter::WritePictureBullet(const TShape& picture, int id, TXML& numbering) {
  TXML& bullet = numbering.AddWChild("numPicBullet");
  bullet.AddWAttr("numPicBulletId", Int(id));
  TXML& shape = bullet.AddWChild("pict").AddChild("v:shape");
  const TShapeProps& props = picture.props;
  // The scale is a percentage, worked out in 64 bits and held to the range of the result: 1440
  // twips at 50 give 720, written as "36pt".
  const auto scaled = [](std::int64_t natural, std::int64_t scale) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(natural * scale / 100, 0, 0x7FFFFFFF));
  };
  shape.AddAttr("style", "width:" + Points(scaled(props.naturalWidth, props.scaleX)) +
                             ";height:" + Points(scaled(props.naturalHeight, props.scaleY)));
  std::string svgRelationship;
  const std::string relationship = ShapePictureRelationship(picture, svgRelationship);
  shape.AddChild("v:imagedata").AddAttr("r:id", relationship).AddAttr("o:title", "");
}

// Horizontal lines go to VML; everything else becomes an inline or anchored picture. The frame's
// children follow the schema's order: position, extent, wrapping, names, then the graphic itself.
void TDocxWriter::WriteDrawing(const TShape& shape, TXML& run) {
  if (shape.IsHorizontalLine()) {
    WriteHorizontalLine(shape, run);
    return;
  }
  const TShapeProps& props = shape.props;
  std::string svgRelationship;
  const std::string relationship = ShapePictureRelationship(shape, svgRelationship);

  const bool floating = props.wrapType != kWrapInline;
  TXML& drawing = run.AddWChild("drawing");
  TXML& frame = drawing.AddChild(floating ? "wp:anchor" : "wp:inline");
  // A picture fitted to its box uses the one fit scale for both directions in place of its own
  // two.
  const bool fit = props.fitToBox && props.fitScale > 0;
  const std::int64_t scaleX = fit ? props.fitScale : props.scaleX;
  const std::int64_t scaleY = fit ? props.fitScale : props.scaleY;
  // The size is cut to whole twips before it is turned into EMU, 635 to the twip: 1440 twips at 50
  // percent give 720 twips and 457200 EMU.
  std::int64_t cx = props.naturalWidth * scaleX / 100 * kEmuPerTwip;
  std::int64_t cy = props.naturalHeight * scaleY / 100 * kEmuPerTwip;
  if (floating) {
    const auto& rect = props.floatRect;
    // The shape's own rectangle counts only when all four sides are set; otherwise the place the
    // layout gave it is used. An empty or inverted rectangle still gives the position, but the
    // size stays the scaled natural one.
    const bool given =
        IsDefined(rect[0]) && IsDefined(rect[1]) && IsDefined(rect[2]) && IsDefined(rect[3]);
    const std::int64_t left = given ? rect[0] : shape.placedRect.left;
    const std::int64_t top = given ? rect[1] : shape.placedRect.top;
    const std::int64_t width = given ? rect[2] - rect[0] : shape.placedRect.Width();
    const std::int64_t height = given ? rect[3] - rect[1] : shape.placedRect.Height();
    if (width > 0 && height > 0) {
      cx = width * kEmuPerTwip;
      cy = height * kEmuPerTwip;
    }
    // A distance the shape does not set is 0 here as for every reader: it
    // stays unwritten, so that it reads back unset.
    const std::pair<std::string_view, std::int32_t> distances[] = {
        {"distL", kPropWrapDistLeft},
        {"distT", kPropWrapDistTop},
        {"distR", kPropWrapDistRight},
        {"distB", kPropWrapDistBottom}};
    for (const auto& [name, id] : distances) {
      if (props.Has(id)) frame.AddAttr(name, Int(props.Get(id, 0)));
    }
    frame.AddAttr("simplePos", "0")
        .AddAttr("relativeHeight", Int(std::max(props.zOrder, 0)))
        .AddAttr("behindDoc", props.Get(kPropBehindDocument, 0) ? "1" : "0")
        .AddAttr("locked", "0")
        .AddAttr("layoutInCell", props.Get(kPropLayoutInCell, 1) ? "1" : "0")
        .AddAttr("allowOverlap", "1");
    frame.AddChild("wp:simplePos").AddAttr("x", "0").AddAttr("y", "0");
    static constexpr std::string_view kRelH[] = {"margin",       "page",         "column",
                                                 "character",    "leftMargin",   "rightMargin",
                                                 "insideMargin", "outsideMargin"};
    static constexpr std::string_view kRelV[] = {"margin",       "page",         "paragraph",
                                                 "line",         "topMargin",    "bottomMargin",
                                                 "insideMargin", "outsideMargin"};
    static constexpr std::string_view kAlignH[] = {"left", "center", "right", "inside", "outside"};
    static constexpr std::string_view kAlignV[] = {"top", "center", "bottom", "inside", "outside"};
    auto position = [&](std::string_view tag, const std::string_view* relations,
                        std::int32_t relation, const std::string_view* aligns, std::int32_t align,
                        std::int64_t offset) {
      TXML& element = frame.AddChild(tag);
      element.AddAttr("relativeFrom", relations[std::clamp(relation, 0, 7)]);
      // An alignment from 1 to 5 replaces the offset: 2 writes "center" and ignores `left`. Any
      // other value writes the offset, so 720 twips become 457200.
      if (align >= 1 && align <= 5) {
        element.AddTextChild("wp:align",
                             std::u16string(aligns[align - 1].begin(), aligns[align - 1].end()));
      } else {
        element.AddTextChild("wp:posOffset", Utf8ToUtf16(Int(offset * kEmuPerTwip)));
      }
    };
    // An unset relation defaults to 2, which is the column across and the paragraph down.
    position("wp:positionH", kRelH, props.Get(kPropPosRelH, 2), kAlignH, props.Get(kPropPosH, 0),
             left);
    position("wp:positionV", kRelV, props.Get(kPropPosRelV, 2), kAlignV, props.Get(kPropPosV, 0),
             top);
  }
  frame.AddChild("wp:extent").AddAttr("cx", Int(cx)).AddAttr("cy", Int(cy));
  frame.AddChild("wp:effectExtent")
      .AddAttr("l", "0")
      .AddAttr("t", "0")
      .AddAttr("r", "0")
      .AddAttr("b", "0");
  if (floating) {
    static constexpr std::string_view kWraps[] = {"wp:wrapNone",   "wp:wrapTopAndBottom",
                                                  "wp:wrapSquare", "wp:wrapNone",
                                                  "wp:wrapTight",  "wp:wrapThrough"};
    static constexpr std::string_view kSides[] = {"bothSides", "left", "right", "largest"};
    const int type = std::clamp(props.wrapType, 0, 5);
    TXML& wrap = frame.AddChild(kWraps[type]);
    // The other two wrappings have no sides to choose from, and the attribute does not belong to
    // them.
    if (type == kWrapSquare || type == kWrapTight || type == kWrapThrough)
      wrap.AddAttr("wrapText", kSides[std::clamp(props.wrapSide, 0, 3)]);
    if (type == kWrapTight || type == kWrapThrough) {
      std::vector<std::pair<std::int32_t, std::int32_t>> points = props.wrapPolygon;
      const bool edited = !points.empty();
      // Tight and through wrapping require a polygon. Without one of the shape's own, the full
      // rectangle is written in units of 21600 to a side and marked as not edited.
      if (!edited) points = {{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
      TXML& polygon = wrap.AddChild("wp:wrapPolygon").AddAttr("edited", edited ? "1" : "0");
      // Starting at the last point closes the outline: the default starts at 0,0 and its lines run
      // over 21600,0, then 21600,21600 and 0,21600, back to 0,0.
      polygon.AddChild("wp:start")
          .AddAttr("x", Int(points.back().first))
          .AddAttr("y", Int(points.back().second));
      for (const auto& [x, y] : points)
        polygon.AddChild("wp:lineTo").AddAttr("x", Int(x)).AddAttr("y", Int(y));
    }
  }
  std::u16string description = props.description;
  std::replace(description.begin(), description.end(), u'\r', u'\n');
  // One counter serves the body, notes, headers and footers, so that drawings do not share an
  // identifier.
  const std::string id = Int(++drawingCounter_);
  TXML& docPr = frame.AddChild("wp:docPr").AddAttr("id", id).AddAttr("name", "");
  if (!description.empty()) docPr.AddAttrW("descr", description);
  if (props.Get(kPropLockAspectRatio, 0)) {
    frame.AddChild("wp:cNvGraphicFramePr")
        .AddChild("a:graphicFrameLocks")
        .AddUriAttr("xmlns:a", "/drawingml/2006/main")
        .AddAttr("noChangeAspect", "1");
  }
  TXML& graphicData = frame.AddChild("a:graphic")
                          .AddUriAttr("xmlns:a", "/drawingml/2006/main")
                          .AddChild("a:graphicData")
                          .AddUriAttr("uri", "/drawingml/2006/picture");
  TXML& picture =
      graphicData.AddChild("pic:pic").AddUriAttr("xmlns:pic", "/drawingml/2006/picture");
  TXML& names = picture.AddChild("pic:nvPicPr");
  TXML& cNvPr = names.AddChild("pic:cNvPr").AddAttr("id", "0").AddAttr("name", "");
  if (!description.empty()) cNvPr.AddAttrW("descr", description);
  names.AddChild("pic:cNvPicPr");
  TXML& fill = picture.AddChild("pic:blipFill");
  TXML& blip = fill.AddChild("a:blip").AddAttr("r:embed", relationship);
  // The SVG hangs on the embedded picture as an extension, which readers that do not know it pass
  // over.
  if (!svgRelationship.empty()) {
    blip.AddChild("a:extLst")
        .AddChild("a:ext")
        .AddAttr("uri", "{96DAC541-7B7A-43D3-8B79-37D633B846F1}")
        .AddChild("asvg:svgBlip")
        .AddAttr("xmlns:asvg", "http://schemas.microsoft.com/office/drawing/2016/SVG/main")
        .AddAttr("r:embed", svgRelationship);
  }
  fill.AddChild("a:srcRect");
  fill.AddChild("a:stretch").AddChild("a:fillRect");
  TXML& shapeProps = picture.AddChild("pic:spPr").AddAttr("bwMode", "auto");
  TXML& transform = shapeProps.AddChild("a:xfrm");
  transform.AddChild("a:off").AddAttr("x", "0").AddAttr("y", "0");
  // The same size as in the frame's extent above; the two have to be changed together.
  transform.AddChild("a:ext").AddAttr("cx", Int(cx)).AddAttr("cy", Int(cy));
  shapeProps.AddChild("a:prstGeom").AddAttr("prst", "rect").AddChild("a:avLst");
  shapeProps.AddChild("a:noFill");
  if (props.fitToBox) AddComment(frame, "xqv:zoomToFitPage", u"1");
  // The extent above is the shown size only: the natural size, the scales
  // and the metafile extent the picture came with go beside it, so that the
  // picture reads back as it was and not as its pixels suggest.
  const TDocGraphic& graphic = shape.graphic;
  // Six numbers with a blank between them, in a fixed order: natural width and height, horizontal
  // and vertical scale, then the metafile extents, for example "1440 1440 50 50 0 0". A reader can
  // tell them apart only by position.
  AddComment(frame, "xqv:picSize",
             Utf8ToUtf16(Int(props.naturalWidth) + ' ' + Int(props.naturalHeight) + ' ' +
                   Int(props.scaleX) + ' ' + Int(props.scaleY) + ' ' + Int(graphic.metafileExtX) +
                   ' ' + Int(graphic.metafileExtY)));
}

}  // namespace qm
