// The DOCX reader's walk of the document body and the stories around it:
// paragraphs, runs and their formatting tags, fields, bookmarks, notes,
// headers and footers, text boxes and sections.
#include <algorithm>
#include <unordered_set>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/UserInterface.h"
#include "core/text/CharClasses.h"
#include "core/text/NumberText.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/FormatServices.h"
#include "formats/PlaceholderPictures.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/docx/OoxmlNames.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Character slots whose style value EmitRunFormat reduces to 0 or 1 before it writes them.
constexpr int kToggleSlots[] = {kCharBold,      kCharItalic,  kCharStrike, kCharDoubleStrike,
                                kCharSmallCaps, kCharAllCaps, kCharShadow, kCharOutline,
                                kCharEmboss,    kCharEngrave};

bool IsToggleSlot(int slot) {
  return std::find(std::begin(kToggleSlots), std::end(kToggleSlots), slot) !=
         std::end(kToggleSlots);
}

// A paragraph of length 0 can still carry field tags, so WalkStory asks here before it drops an
// empty last paragraph: a field would lose its start or end with it.
bool HoldsFieldMarks(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsFieldMarkCode(item.code)) return true;
  }
  return false;
}

// The paragraph ends with a mark that terminates it.
bool IsTerminated(const TPar& paragraph) {
  if (paragraph.length == 0) return false;
  const char16_t last = paragraph.LastChar();
  return last == kSpecialParMark || last == kTextSectionBreak || last == kTextCellEnd ||
         last == kTextRowEnd;
}

// The story of a text box drawn in VML ("v:shape", "v:rect" and the other
// shapes of a "w:pict"), or the empty element.
const TXML& VmlTextBoxContent(const TXML& picture) {
  // Looks at the direct children of the picture and takes the first that has a story; text boxes
  // in further shapes are not read.
  for (const TXML* shape : picture.Children()) {
    const TXML& content = shape->FindChild("v:textbox").FindChild("w:txbxContent");
    if (!content.IsEmptyElement()) return content;
  }
  return TXML::Empty();
}

// The story of a text box drawn in DrawingML (a "wps:wsp" shape in line or
// floating), or the empty element.
const TXML& DrawingTextBoxContent(const TXML& drawing) {
  // A step that is not there gives the empty element, whose children are empty again, so the chain
  // needs no tests in between.
  const TXML& frame = drawing.FindChild2("wp:inline", "wp:anchor");
  return frame.FindChild("a:graphic")
      .FindChild("a:graphicData")
      .FindChild("wps:wsp")
      .FindChild("wps:txbx")
      .FindChild("w:txbxContent");
}

// A section's column layout from "w:cols".
void ReadColumns(const TXML& element, TSectFormat& format) {
  bool equal = format.equalColumns != 0;
  DocxBoolAttr(element, "equalWidth", equal);
  format.equalColumns = equal ? 1 : 0;
  format.columnCount = std::clamp(DocxIntAttrOr(element, "w:num", 1), 1, kMaxColumns);
  bool separator = format.separatorLine != 0;
  DocxBoolAttr(element, "sep", separator);
  format.separatorLine = separator ? 1 : 0;
  format.gap = std::clamp(DocxIntAttrOr(element, "w:space", 720), 0, 31680);
  if (equal) return;
  int count = 0;
  for (const TXML* column : element.Children()) {
    if (column->Tag() != "w:col" || count >= kMaxColumns) continue;
    const std::int32_t width = DocxIntAttrOr(*column, "w:w", 0);
    if (width == 0) continue;
    TColumn& target = format.columns[static_cast<std::size_t>(count++)];
    target.width = std::clamp(width, 0, 31680);
    target.spaceAfter = std::clamp(DocxIntAttrOr(*column, "w:space", 720), 0, 31680);
  }
  // The count comes from the columns stored above, not from "w:num": with w:num 3 but one of three
  // columns of width 0, it is 2. Without any usable column it is 1.
  format.columnCount = std::max(count, 1);
}

void ReadPageSize(const TXML& element, TPageParams& page) {
  page.pageWidth = std::clamp(DocxIntAttrOr(element, "w:w", 12240), 0, 31680);
  page.pageHeight = std::clamp(DocxIntAttrOr(element, "w:h", 15840), 0, 31680);
  if (element.WAttrIs("orient", "landscape")) page.landscape = 1;
}

void ReadPageMargins(const TXML& element, TPageParams& page) {
  // A negative margin counts by its size, so -1440 becomes 1440. The sign is turned in 64 bits
  // because the smallest 32-bit value has no positive counterpart in 32 bits.
  auto margin = [&](std::string_view name, std::int32_t fallback) {
    const std::int64_t value = DocxIntAttrOr(element, name, fallback);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value < 0 ? -value : value, 0, 31680));
  };
  page.topMargin = margin("w:top", 1440);
  page.bottomMargin = margin("w:bottom", 1440);
  page.leftMargin = margin("w:left", 1440);
  page.rightMargin = margin("w:right", 1440);
  page.headerDistance = margin("w:header", 720);
  page.footerDistance = margin("w:footer", 720);
}

void ReadLineNumbers(const TXML& element, TPageParams& page) {
  const std::int32_t countBy = DocxIntAttrOr(element, "w:countBy", 0);
  // A value out of range is dropped to 0, not clamped: 100 stays 100, but 101 becomes 0. The
  // distance below follows the same rule.
  page.lineNumberCountBy = countBy >= 0 && countBy <= 100 ? countBy : 0;
  const std::int32_t distance = DocxIntAttrOr(element, "w:distance", 0);
  page.lineNumberDistance = distance >= 0 && distance <= 31680 ? distance : 0;
  std::string restart;
  element.GetAttr("w:restart", restart);
  page.lineNumberRestart = restart == "newSection" ? 1 : restart == "continuous" ? 2 : 0;
  // The model's start is one higher than the attribute: 4 gives 5, and no attribute gives 1. The
  // sum is made in 64 bits so that the largest 32-bit value cannot overflow; a result outside 1 to
  // 32767 becomes 1.
  const std::int64_t start = std::int64_t{DocxIntAttrOr(element, "w:start", 0)} + 1;
  page.lineNumberStart = start >= 1 && start <= 32767 ? static_cast<std::int32_t>(start) : 1;
}

std::int8_t PageNumberFormat(std::string_view format) {
  if (format == "lowerLetter") return kNumberKindLowerLetter;
  if (format == "upperLetter") return kNumberKindUpperLetter;
  if (format == "lowerRoman") return kNumberKindLowerRoman;
  if (format == "upperRoman") return kNumberKindUpperRoman;
  return kNumberKindDecimal;
}

}  // namespace

// ---- Walking ------------------------------------------------------------------------------

void TDocxReader::CountWork() {
  // The count is a member of the reader, so the body, notes, headers and text boxes draw on one
  // limit. Going over it ends the reading with an exception instead of a cut document.
  if (++elementsWalked_ > limits::kMaxDocxElementsWalked)
    throw EFormatFailure(TFormatFailure::kTooLarge, "the document asks for too much work to read");
}

// Content read into another story or a table cell cannot take sections, headers and footers or
// drop caps, and its page and column breaks become line breaks; the methods for these ask here.
bool TDocxReader::OtherStoryOrCell() const {
  return (ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoTableCell)) != 0;
}

// Two separate reasons rule tables out: the document's flag, which ReadTextBox sets while it reads
// its story and notes and headers clear for theirs, and the target of the loading.
bool TDocxReader::TablesAllowed() const {
  return !doc_.Flag(kFlagTablesNotKept) && !(ctx_.options.loadTarget & kLoadWithoutTables);
}

void TDocxReader::NewParagraph() { ctx_.AppendCountedParagraph(); }

std::unique_ptr<TPar> TDocxReader::NewStoryParagraph() { return ctx_.NewCountedParagraph(); }

void TDocxReader::WalkBody(const TXML& element, const TDocxPart& part, bool progress) {
  TWalk walk;
  walk.part = &part;
  // The record of emitted formats must start at the model defaults, because EmitRunFormat writes
  // just the slots that differ from it.
  walk.emitted = modelDefault_;
  const bool shows = progress && ctx_.showsProgress;
  const std::int64_t count = element.Count();
  std::int64_t index = 0;
  for (const TXML* child : element.Children()) {
    // Progress moves at each 64th child and is scaled to the source size: child 320 of 640 reports
    // half of it. The test of count also keeps the division from a zero.
    if (shows && count > 0 && index % 64 == 0)
      UserInterface().ProgressStep(ctx_.sourceSize * index / count);
    ++index;
    WalkElement(*child, walk);
  }
}

void TDocxReader::WalkChildren(const TXML& element, TWalk& walk) {
  for (const TXML* child : element.Children()) WalkElement(*child, walk);
}

// Sends an element to its reader by its tag. An element without a case of its own is looked
// through: its children are walked with the same state, so content inside wrappers is still found.
void TDocxReader::WalkElement(const TXML& element, TWalk& walk) {
  CountWork();
  switch (DocxElementIndex(element.Tag())) {
    case kWBookmarkStart:
      ReadBookmarkStart(element, walk);
      return;
    case kWBookmarkEnd:
      ReadBookmarkEnd(element, walk);
      return;
    case kWFldSimple:
      ReadSimpleField(element, walk);
      return;
    case kWHyperlink:
      ReadHyperlink(element, walk);
      return;
    case kWP:
      ReadParagraph(element, walk);
      return;
    case kWR:
      ReadRun(element, walk);
      return;
    case kWSectPr:
      // Takes the section properties that stand directly in the walked content, such as those at
      // the end of the body. Those of a paragraph lie inside its "w:pPr", which is skipped below,
      // and come through EndParagraph instead.
      if (walk.part == &main_ && walk.tableDepth == 0) ReadSection(element, walk);
      return;
    case kWT:
      ReadText(element, walk);
      return;
    case kWTbl:
      ReadTable(element, walk);
      return;
    case kWTr:
      ReadRow(element, walk);
      return;
    case kWTc:
      ReadCell(element, walk);
      return;
    case kWPPr:
    case kWRPr:
      return;
    default:
      break;
  }
  // Deleted text is left out. Instruction text counts just as a child of a run, where ReadRunChild
  // collects it for the field.
  if (element.Tag() == "w:delText" || element.Tag() == "w:instrText") return;
  if (element.Tag() == "mc:AlternateContent") {
    // One of the alternatives: the first choice, else the fallback, so that
    // a picture given both ways is read once.
    const TXML& choice = element.FindChild("mc:Choice");
    WalkChildren(choice.IsEmptyElement() ? element.FindChild("mc:Fallback") : choice, walk);
    return;
  }
  WalkChildren(element, walk);
}

// Walks the content of a note, header, footer or text box. The caller must have put the story's
// paragraph list in place of the document's and set currentPar to its last paragraph. Fields still
// open are closed before the last paragraph is looked at, because their end tags go into that
// paragraph and then keep it from being dropped.
void TDocxReader::WalkStory(const TXML& element, TWalk& walk) {
  const std::vector<TField*> openBefore = ctx_.openFields.FromLast();
  WalkChildren(element, walk);
  CloseCustomNoteMark(walk);
  CloseFieldsOpenedSince(openBefore);
  auto& pars = doc_.Pars;
  // EndParagraph starts a new paragraph after each one it ends, so a story usually closes with an
  // empty one. It is dropped, except when it follows a table row or holds field marks. currentPar
  // has to move back, since it pointed to the paragraph freed here.
  if (pars.size() > 1 && pars.back()->length == 0 && !HoldsFieldMarks(*pars.back()) &&
      IsTerminated(*pars[pars.size() - 2]) && pars[pars.size() - 2]->LastChar() != kTextRowEnd) {
    pars.pop_back();
    ctx_.currentPar = pars.back().get();
  }
}

void TDocxReader::CloseFieldsOpenedSince(const std::vector<TField*>& openBefore) {
  // Fields open before the story belong to the text around it and stay open. Those the story
  // opened must end in it, or they would run on into text that is kept in another list.
  const std::unordered_set<TField*> before(openBefore.begin(), openBefore.end());
  for (TField* field : ctx_.openFields.FromLast()) {
    if (before.contains(field)) continue;
    ctx_.currentPar->AppendTag(kTagFieldEnd, field->Ref());
    ctx_.openFields.Remove(field);
  }
}

// ---- Paragraphs ---------------------------------------------------------------------------

void TDocxReader::ReadParagraph(const TXML& element, TWalk& walk) {
  // A paragraph directly inside another one is not read. The paragraphs of a text box are, because
  // ReadTextBox walks them with a state of its own.
  if (walk.inParagraph) return;
  walk.inParagraph = true;
  // ResolveParagraphFormat may add the paragraph's own conditional flags for table styles. They
  // are put back at the end so that they don't reach the next paragraph of the cell.
  const std::string savedCnf = walk.cnfFlags;
  TPar& paragraph = *ctx_.currentPar;
  // A drop cap made of the paragraph before: this one continues it.
  const std::int32_t keptPageBreak =
      paragraph.length > 0 ? GetAttr(paragraph.format, kParPageBreakBefore) : kUndefined;
  ClearParFormat(paragraph.format);
  dropCapKind_ = 0;
  const TXML& properties = element.FindChild("w:pPr");
  ResolveParagraphFormat(properties, walk);
  // The drop cap and the text that continues it share one paragraph, so the page break set before
  // the drop cap wins over what this element resolved to.
  if (keptPageBreak != kUndefined) SetAttr(paragraph.format, kParPageBreakBefore, keptPageBreak);

  const int style = GetAttr(paragraph.format, kParStyle);
  walk.parCharFormat = doc_.Styles[style].charFormat;
  CompleteCharFormat(walk.parCharFormat, ctx_.defaultCharFormat);
  // The text of a paragraph starts from the model defaults, so the record starts there too. After
  // a drop cap this still holds, because MakeDropCap brings its formats back to the defaults
  // before it returns.
  walk.emitted = modelDefault_;
  walk.runFormat = walk.parCharFormat;
  EmitRunFormat(walk);

  ReserveParagraphContent(element, paragraph);
  // A text box in one of the runs moves currentPar on to a new paragraph. The steps after this
  // line therefore go by ctx_.currentPar and not by the reference taken above.
  WalkChildren(element, walk);
  DropLinesOwnAlignment(properties, style);

  // When MakeDropCap succeeds, no paragraph mark is written and no new paragraph begins: the next
  // "w:p" goes on in the same one. When it refuses, the paragraph ends like any other.
  if (!((dropCapKind_ == 1 || dropCapKind_ == 2) && MakeDropCap(walk)))
    EndParagraph(element, properties, walk);
  walk.cnfFlags = savedCnf;
  walk.inParagraph = false;
}

// Makes room for the text of the paragraph's runs at once: grown a run at a
// time, a long paragraph's content would be copied again and again.
void TDocxReader::ReserveParagraphContent(const TXML& element, TPar& paragraph) {
  // A run costs its text and a few format changes, the paragraph its
  // opening format and its end with the paragraph's format record.
  constexpr std::size_t kBytesPerRun = 16;
  constexpr std::size_t kBytesPerParagraph = 256;
  // Two runs of 10 and 20 characters reserve 256 + 2 * 16 + 30 * 2 = 348 bytes. This is an
  // estimate: runs inside hyperlinks or other wrappers are not counted, and the content then grows
  // as it is filled.
  std::size_t bytes = kBytesPerParagraph;
  for (const TXML* child : element.Children()) {
    if (child->Tag() != "w:r") continue;
    bytes += kBytesPerRun;
    for (const TXML* part : child->Children()) {
      if (part->Tag() == "w:t") bytes += part->Text().size() * sizeof(char16_t);
    }
  }
  paragraph.content.reserve(paragraph.content.size() + bytes);
}

// Our writer aligns a paragraph of just a horizontal line as the line, for
// readers that place the line by its paragraph: that alignment is the
// line's, which keeps its own, and the paragraph has the style's.
void TDocxReader::DropLinesOwnAlignment(const TXML& properties, int style) {
  std::string jc;
  if (!properties.FindChild("w:jc").GetWAttr("val", jc)) return;
  const TShape* line = LoneHorizontalLine(*ctx_.currentPar);
  if (!line) return;
  const std::int32_t align = line->props.Get(kPropAlignHR, 0);
  // The line's alignment 1 matches "center", 2 matches "right" or "end", and other values match
  // "left" or "start". An alignment of the paragraph that differs from the line's is its own and
  // stays.
  const bool same = align == 1   ? jc == "center"
                    : align == 2 ? jc == "right" || jc == "end"
                                 : jc == "left" || jc == "start";
  if (!same) return;
  TParFormat& format = ctx_.currentPar->format;
  // The slot must be empty before the merges, so that the style and then the defaults can fill it
  // again in the order ResolveParagraphFormat uses.
  ClearAttr(format, kParAlignment);
  if (style >= 0 && style < doc_.Styles.Count())
    DocxMergeParFormat(format, doc_.Styles[style].parFormat);
  DocxMergeParFormat(format, ctx_.defaultParFormat);
}

// Builds the format from the nearest source outward: the paragraph's own properties, its style,
// the list level of that style, the table style's parts and last the document defaults. The order
// of the merges is the order of precedence, so a new source must go in at its rank.
void TDocxReader::ResolveParagraphFormat(const TXML& properties, TWalk& walk) {
  TParFormat& format = ctx_.currentPar->format;
  readingBody_ = true;
  ReadParProps(format, properties, true);
  readingBody_ = false;
  std::int32_t style = GetAttr(format, kParStyle);
  // A style that is undefined or out of range becomes style 0, so the index can be used on the
  // style list here and in ReadParagraph without another test.
  if (style == kUndefined || style < 0 || style >= doc_.Styles.Count()) style = 0;
  SetAttr(format, kParStyle, style);
  DocxMergeParFormat(format, doc_.Styles[style].parFormat);
  if (static_cast<std::size_t>(style) < ownParFormats_.size()) {
    if (const TParFormat* level =
            ListLevelParFormat(ownParFormats_[static_cast<std::size_t>(style)]))
      DocxMergeParFormat(format, *level);
  }
  // Table styles count in a table at the outermost level; paragraphs of nested tables take nothing
  // from them. The paragraph's own flags must be added before the parts are gathered, since the
  // parts are chosen by the walk's state.
  if (walk.tableDepth == 1) {
    AddCnfStyle(properties, walk);
    // The parts are read over one another, the first of the list last, as
    // for runs: conditional formats win over the whole table's.
    const std::vector<const TXML*> parts = TableStyleParts(walk);
    TParFormat fromStyles;
    ClearParFormat(fromStyles);
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
      ReadParProps(fromStyles, (*part)->FindChild("w:pPr"), false);
    DocxMergeParFormat(format, fromStyles);
  }
  DocxMergeParFormat(format, ctx_.defaultParFormat);
  DocxDropClearTabs(format);
}

// Turns the paragraph just read into a drop cap field at the head of the text that follows. It
// refuses an empty paragraph, places other than the plain body, and a paragraph that already
// begins with a drop cap, which dropCapPar_ remembers.
bool TDocxReader::MakeDropCap(TWalk& walk) {
  TPar& paragraph = *ctx_.currentPar;
  if (paragraph.length == 0 || walk.tableDepth > 0 || walk.inNote || walk.inHeaderFooter ||
      OtherStoryOrCell() || dropCapPar_ == &paragraph) {
    return false;
  }
  auto field = NewFieldOfKind(kFieldDropCap);
  TDropCap& dropCap = *field->dropCap;
  dropCap.position = static_cast<std::int8_t>(dropCapKind_);
  dropCap.lines = static_cast<std::int8_t>(dropCapLines_);
  dropCap.distance = dropCapDistance_;
  const std::int32_t spacing = GetAttr(paragraph.format, kParLineSpacing);
  if (spacing != kUndefined && spacing < 0) dropCap.lineSpacing = spacing;
  TField& added = ctx_.AddDocumentField(std::move(field));
  // The text is already in the content by now, so the start tag is put in front of it and the end
  // tag behind it.
  InsertFormatChange(paragraph.content, 0, kTagFieldStart, added.Ref());
  paragraph.AppendTag(kTagFieldEnd, added.Ref());
  // The following "w:p" continues in this content but assumes the model defaults, so each slot
  // that differs is set back here. Without this the drop cap's font and size would run on into the
  // paragraph's text.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (walk.emitted[slot] != modelDefault_[slot]) paragraph.AppendTag(slot, modelDefault_[slot]);
  }
  walk.emitted = modelDefault_;
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  dropCapPar_ = &paragraph;
  dropCapKind_ = 0;
  return true;
}

void TDocxReader::EndParagraph(const TXML& element, const TXML& properties, TWalk& walk) {
  (void)element;
  // A custom note mark still open must end ahead of the paragraph mark, or its field would reach
  // into the next paragraph.
  CloseCustomNoteMark(walk);
  // The paragraph mark has a format of its own, from the table style and the "w:rPr" inside
  // "w:pPr". It is emitted before the mark is appended, so that the mark and not the last run
  // carries it.
  ClearCharFormat(walk.runFormat);
  if (walk.tableDepth == 1) ReadStylePartsInto("w:rPr", walk.runFormat, walk);
  ReadRunProps(walk.runFormat, properties.FindChild("w:rPr"));
  EmitRunFormat(walk);
  const TXML& section = properties.FindChild("w:sectPr");
  if (!section.IsEmptyElement() && walk.part == &main_ && !OtherStoryOrCell() &&
      walk.tableDepth == 0) {
    // The properties describe the section that ends with this paragraph, so they are read into the
    // last section before EndSectionHere adds the next. The section break then stands in place of
    // the paragraph mark.
    ReadSection(section, walk);
    EndSectionHere();
  } else {
    ctx_.AppendSpecial(kSpecialParMark);
  }
  NewParagraph();
}

void TDocxReader::EndSectionHere() {
  if (doc_.Sections.size() >= static_cast<std::size_t>(limits::kMaxReadSections))
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many sections");
  // The tag refers to the section that ends here. The new one starts with defaults and is filled
  // by a later "w:sectPr", so Sections.back() is the section whose text is being read.
  ctx_.currentPar->AppendTag(kTagSectionBreak, doc_.Sections.back()->Ref());
  auto next = std::make_unique<TSection>(&doc_);
  next->SetDefaults();
  doc_.Sections.push_back(std::move(next));
  doc_.SetFlag(kFlagSectionBoundsDirty, true);
}

// ---- Runs ---------------------------------------------------------------------------------

void TDocxReader::ReadRun(const TXML& element, TWalk& walk) {
  // A run without "w:rPr" has the paragraph's format. It must be emitted even so, because the run
  // before may have left another one in force.
  walk.runFormat = walk.parCharFormat;
  if (walk.tableDepth == 1) ReadStylePartsInto("w:rPr", walk.runFormat, walk);
  EmitRunFormat(walk);
  for (const TXML* child : element.Children()) {
    CountWork();
    // Inside a field's instruction only the instruction and the field
    // marks count: the results of fields nested there are not shown.
    const int number = DocxElementIndex(child->Tag());
    if (walk.collecting > 0 && number != kWFldChar && number != kWInstrText) continue;
    ReadRunChild(*child, walk);
  }
}

void TDocxReader::ReadRunChild(const TXML& child, TWalk& walk) {
  switch (DocxElementIndex(child.Tag())) {
    case kWRPr:
      // Cleared rather than laid over the paragraph's format: EmitRunFormat fills the undefined
      // slots from the character style first and the paragraph second. Slots already filled from
      // the paragraph would hide the style.
      ClearCharFormat(walk.runFormat);
      if (walk.tableDepth == 1) ReadStylePartsInto("w:rPr", walk.runFormat, walk);
      ReadRunProps(walk.runFormat, child);
      EmitRunFormat(walk);
      return;
    case kWBr:
      ReadBreak(child, walk);
      return;
    case kWTab:
    case kWPtab:
      ctx_.AppendSpecial(kSpecialTab);
      return;
    case kWNoBreakHyphen:
      ctx_.AppendSpecial(kSpecialNoBreakHyphen);
      return;
    case kWSoftHyphen:
      ctx_.AppendSpecial(kSpecialOptionalHyphen);
      return;
    case kWFootnoteRef:
    case kWEndnoteRef:
      ctx_.AppendSpecial(kSpecialNoteRefMark);
      return;
    case kWFootnoteReference:
      ReadNote(child, false, walk);
      return;
    case kWEndnoteReference:
      ReadNote(child, true, walk);
      return;
    case kWFldChar:
      ReadFieldChar(child, walk);
      return;
    case kWInstrText:
      // An instruction may be split over several runs, so the pieces are joined in the innermost
      // field until its "separate" or "end" mark comes.
      if (walk.collecting > 0 && !walk.fields.empty())
        walk.fields.back().instruction += child.Text();
      return;
    case kWSym:
      ReadSymbol(child, walk);
      return;
    case kWPgNum:
      // The element has no result text of its own, so the field gets a "1" as its result and is
      // ended at once.
      if (TField* field = ctx_.AddFieldFromCode(u"PAGE", kFieldTypePage, false)) {
        ctx_.AppendChar(u'1');
        ctx_.currentPar->AppendTag(kTagFieldEnd, field->Ref());
        ctx_.openFields.Remove(field);
      }
      return;
    case kWPict:
    case kWObject:
      if (TShape* shape = ReadVmlPicture(child, walk)) {
        AppendInlineShape(*shape);
      } else if (const TXML& content = VmlTextBoxContent(child); !content.IsEmptyElement()) {
        ReadTextBox(content, walk);
      }
      return;
    case kWDrawing:
      if (const TXML& content = DrawingTextBoxContent(child); !content.IsEmptyElement()) {
        ReadTextBox(content, walk);
      } else {
        ReadDrawing(child, walk);
      }
      return;
    default:
      break;
  }
  if (child.Tag() == "w:cr") {
    ctx_.AppendSpecial(kSpecialLineBreak);
    return;
  }
  if (child.Tag() == "mc:AlternateContent") {
    // A text box given both ways is read once, from its drawing for older
    // programs.
    const TXML& content = VmlTextBoxContent(child.FindChild("mc:Fallback").FindChild("w:pict"));
    if (!content.IsEmptyElement()) {
      ReadTextBox(content, walk);
      return;
    }
    // Otherwise the first choice, else the fallback, is the run's content:
    // its pictures and text boxes are read as the run's own.
    const TXML& choice = child.FindChild("mc:Choice");
    for (const TXML* part :
         (choice.IsEmptyElement() ? child.FindChild("mc:Fallback") : choice).Children())
      ReadRunChild(*part, walk);
    return;
  }
  // What is not special to runs, such as text, goes back to the general walk.
  WalkElement(child, walk);
}

void TDocxReader::ReadText(const TXML& element, TWalk& walk) {
  if (walk.collecting > 0) return;
  // Plain characters go into the paragraph a stretch at a time, so that a
  // paragraph's content grows once per run rather than once per character.
  std::u16string& plain = textScratch_;
  plain.clear();
  for (char16_t c : element.Text()) {
    c = SymbolFontCode(c, walk.emitted[kCharFont]);
    if (c == 0) continue;
    if (SpecialCharKind(c) == 0) {
      plain.push_back(c);
      continue;
    }
    // The stretch is written before the special character to keep the order: "ab", a special
    // character and "cd" go out as three appends. A character for which SymbolFontCode gives 0 is
    // left out.
    ctx_.AppendText(plain);
    plain.clear();
    ctx_.AppendSpecialChar(c);
  }
  ctx_.AppendText(plain);
  // The text after a reference with a custom mark is that mark, so the reference field ends behind
  // it.
  CloseCustomNoteMark(walk);
}

void TDocxReader::ReadBreak(const TXML& element, TWalk& walk) {
  std::string type;
  element.GetAttr("w:type", type);
  std::int32_t kind = type == "page"     ? kSpecialPageBreak
                      : type == "column" ? kSpecialColumnBreak
                                         : kSpecialLineBreak;
  // Page and column breaks are kept in the main text outside tables; anywhere else they turn into
  // line breaks.
  if (kind != kSpecialLineBreak &&
      (walk.part != &main_ || walk.tableDepth > 0 || OtherStoryOrCell()))
    kind = kSpecialLineBreak;
  ctx_.AppendSpecial(kind);
}

void TDocxReader::ReadSymbol(const TXML& element, TWalk& walk) {
  std::u16string font;
  element.GetWAttrW("font", font);
  TPar& paragraph = *ctx_.currentPar;
  const TFontRef symbolFont = font.empty() ? walk.emitted[kCharFont] : FindOrAddFont(font).ref;
  // The font is switched for this one character and set back below to the emitted one.
  // walk.emitted is not touched, so it still tells the truth for the next run. A code outside 1 to
  // FFFF writes no character, but the two font tags still come as a pair.
  if (!font.empty()) paragraph.AppendTag(kCharFont, symbolFont);
  std::string code;
  element.GetAttr("w:char", code);
  const std::uint32_t value = HexToInt(code);
  if (value != kInvalidHex && value > 0 && value <= 0xFFFF)
    ctx_.AppendChar(SymbolFontCode(static_cast<char16_t>(value), symbolFont));
  if (!font.empty()) paragraph.AppendTag(kCharFont, walk.emitted[kCharFont]);
  CloseCustomNoteMark(walk);
}

// Brings the paragraph's content to the format of the run. A slot takes its value from the run,
// then the character style, then the paragraph, then the model defaults, and a tag is written just
// where that differs from walk.emitted. If the paragraph is bold, the run says nothing and its
// style has bold 0, the text comes out not bold, because the style's 0 is defined.
void TDocxReader::EmitRunFormat(TWalk& walk) {
  const TFontFormat& run = walk.runFormat;
  const std::int32_t styleIndex = run[kCharStyle];
  const TStyle* style = styleIndex >= 0 && styleIndex < ctx_.charStyles.Count()
                            ? &ctx_.charStyles[styleIndex]
                            : nullptr;
  // Entries of a table of contents keep their look, not a hyperlink's.
  const bool tocHyperlink = style && style->name == u"Hyperlink" && InsideTocField(walk);
  TPar& paragraph = *ctx_.currentPar;
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    std::int32_t value = run[slot];
    if (value == kUndefined && slot != kCharStyle && style &&
        !(tocHyperlink && (slot == kCharUnderline || slot == kCharColor))) {
      const std::int32_t own = style->charFormat[slot];
      if (own != kUndefined) value = IsToggleSlot(slot) ? (own != 0 ? 1 : 0) : own;
    }
    if (value == kUndefined) value = walk.parCharFormat[slot];
    if (value == kUndefined) value = modelDefault_[slot];
    if (value == walk.emitted[slot]) continue;
    paragraph.AppendTag(slot, value);
    // Must follow each tag written: the text box and drop cap code relies on this record to bring
    // the formats back to the defaults.
    walk.emitted[slot] = value;
  }
}

// Looks at the complex fields open in this walk, at whatever depth. An entry has no field while
// its instruction is still being collected, or when none could be made from it, hence the test for
// null.
bool TDocxReader::InsideTocField(const TWalk& walk) const {
  return std::any_of(walk.fields.begin(), walk.fields.end(), [](const TComplexField& entry) {
    return entry.field && entry.field->fieldType == kFieldTypeTOC;
  });
}

void TDocxReader::CloseCustomNoteMark(TWalk& walk) {
  if (!walk.customNoteMark) return;
  ctx_.currentPar->AppendTag(kTagFieldEnd, walk.customNoteMark->Ref());
  walk.customNoteMark = nullptr;
}

// ---- Fields -------------------------------------------------------------------------------

void TDocxReader::ReadFieldChar(const TXML& element, TWalk& walk) {
  // Keeps a stack of open complex fields. "begin" pushes an entry that collects its instruction,
  // "separate" builds the field from it, and "end" closes it, building it first if there was no
  // "separate". walk.collecting counts the entries still collecting, and while it is above 0
  // ReadRun shows no text.
  std::string type;
  element.GetAttr("w:fldCharType", type);
  auto& stack = walk.fields;
  if (type == "begin") {
    // Begins beyond the limit are merely counted. Their "separate" and "end" marks are then
    // swallowed below until the count is back at 0, so the marks that follow still meet the right
    // entry of the stack.
    if (static_cast<int>(stack.size()) >= limits::kMaxDocxFieldNesting) {
      ++walk.ignoredBegins;
      return;
    }
    stack.emplace_back();
    ++walk.collecting;
    return;
  }
  if (type != "separate" && type != "end") return;
  if (walk.ignoredBegins > 0) {
    if (type == "end") --walk.ignoredBegins;
    return;
  }
  if (stack.empty()) return;
  TComplexField& top = stack.back();
  if (top.collecting) {
    top.collecting = false;
    --walk.collecting;
  }
  // A field inside another field's instruction is not built.
  if (walk.collecting > 0) {
    if (type == "end") stack.pop_back();
    return;
  }
  if (!top.built) {
    top.built = true;
    top.field = ctx_.AddFieldFromCode(top.instruction, 255, walk.inHeaderFooter);
    // Taken after AddFieldFromCode has run, so that an unchanged paragraph count and length at the
    // end mean the field has no result.
    top.startParCount = doc_.ParCount();
    top.startLength = ctx_.currentPar->length;
  }
  if (type == "end") EndComplexField(walk);
}

void TDocxReader::EndComplexField(TWalk& walk) {
  TComplexField top = std::move(walk.fields.back());
  walk.fields.pop_back();
  // Index entries and check boxes may stay without a result; other fields get a space when they
  // are empty.
  if (top.field)
    CloseFieldHere(
        *top.field, top.startParCount, top.startLength,
        top.field->fieldType != kFieldTypeXE && top.field->fieldType != kFieldTypeFormCheckBox);
}

void TDocxReader::CloseFieldHere(TField& field, std::int32_t startParCount,
                                 std::int32_t startLength, bool spaceWhenEmpty) {
  // A field no longer on the open list must not get an end tag here.
  if (!ctx_.openFields.Contains(&field)) return;
  TPar& paragraph = *ctx_.currentPar;
  const bool startedHere = doc_.ParCount() == startParCount;
  // When the end falls at the start of a fresh paragraph, the tag goes to the paragraph before. A
  // field begun in the third paragraph and ended at the start of the fourth ends in the third,
  // instead of reaching into a paragraph of which it holds nothing.
  if (paragraph.length > 0 || startedHere || doc_.ParCount() < 2) {
    if (startedHere && paragraph.length == startLength && spaceWhenEmpty) ctx_.AppendChar(u' ');
    paragraph.AppendTag(kTagFieldEnd, field.Ref());
  } else {
    doc_.Pars[doc_.Pars.size() - 2]->AppendTag(kTagFieldEnd, field.Ref());
  }
  ctx_.openFields.Remove(&field);
}

void TDocxReader::ReadSimpleField(const TXML& element, TWalk& walk) {
  std::u16string instruction;
  element.GetWAttrW("instr", instruction);
  // Inside another field's instruction no field is made. The children are still walked, but their
  // runs add no text while collecting is above 0.
  TField* field =
      walk.collecting > 0 ? nullptr : ctx_.AddFieldFromCode(instruction, 255, walk.inHeaderFooter);
  const std::int32_t parCount = doc_.ParCount();
  const std::int32_t length = ctx_.currentPar->length;
  WalkChildren(element, walk);
  if (field) CloseFieldHere(*field, parCount, length, field->fieldType != kFieldTypeFormCheckBox);
}

void TDocxReader::ReadHyperlink(const TXML& element, TWalk& walk) {
  if (walk.collecting > 0) return;
  std::u16string address, anchor, tip, id;
  if (element.GetAttrW("r:id", id)) {
    // The id is looked up in the part being walked, not in the main part: notes, headers and
    // footers have relationships of their own, where the same id can mean another target.
    if (const TXML* relationship = TDocxPackage::FindRelationship(*walk.part, id))
      relationship->GetAttrW("Target", address);
  }
  element.GetWAttrW("anchor", anchor);
  element.GetWAttrW("tooltip", tip);
  TField& field = ctx_.AddDocumentField(NewFieldOfType(kFieldTypeHyperlink));
  field.text = BuildHyperlinkField(address, anchor, tip);
  // The field must be on the open list before the children are walked, since CloseFieldHere gives
  // no end tag to a field it does not find there.
  ctx_.openFields.Push(&field);
  field.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, field.Ref());
  const std::int32_t parCount = doc_.ParCount();
  const std::int32_t length = ctx_.currentPar->length;
  WalkChildren(element, walk);
  CloseFieldHere(field, parCount, length, true);
}

void TDocxReader::ReadBookmarkStart(const TXML& element, const TWalk& walk) {
  if (walk.inHeaderFooter || (ctx_.options.loadTarget & kLoadIntoHeaderFooter)) return;
  std::u16string name, id;
  element.GetWAttrW("name", name);
  element.GetWAttrW("id", id);
  // Bookmark names are unique in the document: the first one with a name is kept, and a later one
  // or one without a name is not made.
  if (name.empty() || ctx_.bookmarkNames.contains(name)) return;
  TField& bookmark = ctx_.AddDocumentField(NewBookmarkField(name));
  ctx_.openFields.Push(&bookmark);
  bookmark.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, bookmark.Ref());
  ctx_.bookmarkNames.insert(name);
  // The end element gives an id and no name, so the open bookmark is kept under its id until then.
  bookmarks_[id] = &bookmark;
}

void TDocxReader::ReadBookmarkEnd(const TXML& element, const TWalk& walk) {
  if (walk.inHeaderFooter) return;
  std::u16string id;
  element.GetWAttrW("id", id);
  const auto found = bookmarks_.find(id);
  // The end of a bookmark whose start was skipped finds no entry and is ignored.
  if (found == bookmarks_.end()) return;
  TField& bookmark = *found->second;
  bookmarks_.erase(found);
  ctx_.EndOpenBookmark(bookmark);
}

// ---- Notes, headers and footers, text boxes ----------------------------------------------

void TDocxReader::ReadNote(const TXML& element, bool endnote, TWalk& walk) {
  // Notes are read from the main part alone, so a reference inside a note, header or footer starts
  // nothing, and notes cannot nest.
  if (walk.part != &main_ || (ctx_.options.loadTarget & kLoadIntoOtherStory)) return;
  TFlagScope tablesKept(doc_, kFlagTablesNotKept, false);
  CloseCustomNoteMark(walk);
  TPar& referencePar = *ctx_.currentPar;
  TField& reference = ctx_.AddDocumentField(NewFieldOfKind(kFieldNoteReference));
  reference.noteKind = endnote ? kEndnote : kFootnote;
  referencePar.AppendTag(kTagFieldStart, reference.Ref());
  bool customMark = false;
  DocxBoolAttr(element, "customMarkFollows", customMark);
  if (customMark) {
    // The field stays open so that the mark, which follows as ordinary text, falls inside it.
    // CloseCustomNoteMark ends it after that text, or at the latest where the paragraph or story
    // ends.
    walk.customNoteMark = &reference;
  } else {
    reference.flags |= kFieldAutoNumbered;
    referencePar.AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
    referencePar.AppendTag(kTagFieldEnd, reference.Ref());
  }

  const TDocxPart& part = endnote ? endnotes_ : footnotes_;
  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  TField& text = ctx_.AddDocumentField(NewFieldOfKind(kFieldNoteText));
  text.noteKind = reference.noteKind;
  // Reference and text point to each other, so either one leads to the other part of the note.
  text.linked = &reference;
  reference.linked = &text;
  pars.back()->AppendTag(kTagFieldStart, text.Ref());
  {
    // While the scope lives, doc_.Pars holds the paragraphs of this note and the reader's methods
    // append to them. When it ends, pars has them again and the document its own list, so the main
    // text goes on where it stopped.
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    std::u16string id;
    element.GetWAttrW("id", id);
    const TXML& note =
        part.Root().FindChildWithAttrW(endnote ? "w:endnote" : "w:footnote", "w:id", id);
    TWalk inner;
    inner.part = &part;
    inner.inNote = true;
    inner.emitted = modelDefault_;
    WalkStory(note, inner);
    TPar& last = *doc_.Pars.back();
    if (!IsTerminated(last)) {
      // A note without content, or whose id is not found, still gets one paragraph with a space
      // and a mark, because its reference already stands in the text.
      if (doc_.Pars.size() == 1 && last.length == 0) ctx_.AppendChar(u' ');
      last.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    last.AppendTag(kTagFieldEnd, text.Ref());
  }
  // The stories are gathered apart from the main text: footnotes at 0, endnotes at 1, headers and
  // footers at 2.
  auto& story = ctx_.storyPars[endnote ? 1 : 0];
  for (auto& paragraph : pars) story.push_back(std::move(paragraph));
}

void TDocxReader::ReadHeaderFooter(int slot, std::u16string_view id, const TWalk& walk) {
  if (walk.part != &main_ || OtherStoryOrCell()) return;
  const TDocxPart part = package_.RelatedPart(main_, id);
  if (!part.Exists()) return;
  TFlagScope tablesKept(doc_, kFlagTablesNotKept, false);
  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  // Held here until the story is read. The return for an empty header then drops the field
  // together with its paragraphs, and the document has no trace of it.
  auto field = NewFieldOfKind(kFieldHeaderFooter);
  pars.back()->AppendTag(kTagFieldStart, field->Ref());
  {
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    TWalk inner;
    inner.part = &part;
    inner.inHeaderFooter = true;
    inner.emitted = modelDefault_;
    WalkStory(part.Root(), inner);
    TPar& last = *doc_.Pars.back();
    if (doc_.Pars.size() == 1 && last.length == 0) return;  // an empty header is dropped
    if (!IsTerminated(last)) last.AppendTag(kTagSpecialChar, kSpecialParMark);
    last.AppendTag(kTagFieldEnd, field->Ref());
  }
  TField& added = ctx_.AddDocumentField(std::move(field));
  // Goes to the last section, which is the one whose "w:sectPr" is being read.
  doc_.Sections.back()->SetHeaderFooter(slot, &added);
  auto& story = ctx_.storyPars[2];
  for (auto& paragraph : pars) story.push_back(std::move(paragraph));
}

void TDocxReader::ReadTextBox(const TXML& content, TWalk& walk) {
  // The text is put into the paragraphs around the box, so tables inside it are not kept as
  // tables.
  TFlagScope tablesNotKept(doc_, kFlagTablesNotKept, true);
  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  {
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    TWalk inner;
    inner.part = walk.part;
    inner.inNote = walk.inNote;
    inner.inHeaderFooter = walk.inHeaderFooter;
    inner.emitted = modelDefault_;
    WalkStory(content, inner);
  }
  // An empty box leaves the surrounding paragraph as it was.
  if (pars.size() == 1 && pars.front()->length == 0) return;
  if (!IsTerminated(*pars.back())) pars.back()->AppendTag(kTagSpecialChar, kSpecialParMark);
  // The box is dissolved into the text. With a box of two paragraphs "x" and "y" between "AB" and
  // "CD", the result is three paragraphs: "ABx", "y" and "CD". The first takes the box's paragraph
  // format, and the last gets the host's back.
  TPar& host = *ctx_.currentPar;
  const TParFormat hostFormat = host.format;
  const std::int32_t inTable = GetAttr(hostFormat, kParTableLevel);
  // The paragraphs take the table level of the host, so that a box inside a cell does not break
  // the cell apart.
  for (const auto& paragraph : pars) SetAttr(paragraph->format, kParTableLevel, inTable);
  // The box's content was written against the model defaults, so the host must be back at them
  // before that content is joined to it.
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (walk.emitted[slot] != modelDefault_[slot]) host.AppendTag(slot, modelDefault_[slot]);
  }
  walk.emitted = modelDefault_;
  host.content.insert(host.content.end(), pars.front()->content.begin(),
                      pars.front()->content.end());
  host.length += pars.front()->length;
  host.format = pars.front()->format;
  host.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  for (std::size_t i = 1; i < pars.size(); ++i) {
    // The count before the push is the index the paragraph is about to have.
    pars[i]->cachedIndex = doc_.ParCount();
    doc_.Pars.push_back(std::move(pars[i]));
  }
  NewParagraph();
  ctx_.currentPar->format = hostFormat;
  // The new paragraph starts at the defaults, so the format of the interrupted run is written
  // again for the text after the box.
  EmitRunFormat(walk);
}

// ---- Sections -----------------------------------------------------------------------------

void TDocxReader::ReadSection(const TXML& element, TWalk& walk) {
  TSection& section = *doc_.Sections.back();
  // The document's note options come first, and the section's own elements in the loop below then
  // change them.
  section.footnoteOptions = footnoteOptions_;
  section.endnoteOptions = endnoteOptions_;
  TPageParams& page = section.pageSetup;
  for (const TXML* child : element.Children()) {
    switch (DocxElementIndex(child->Tag())) {
      case kWCols:
        ReadColumns(*child, section.format);
        break;
      case kWPgSz:
        ReadPageSize(*child, page);
        break;
      case kWPgMar:
        ReadPageMargins(*child, page);
        break;
      case kWPgNumType: {
        // Without a start number the section goes on counting from the one before.
        section.pageNumberStart = DocxIntAttrOr(*child, "w:start", kContinuePageNumbers);
        std::string format;
        child->GetAttr("w:fmt", format);
        section.pageNumberFormat = PageNumberFormat(format);
        break;
      }
      case kWLnNumType:
        ReadLineNumbers(*child, page);
        break;
      case kWTitlePg:
        page.titlePage = DocxToggle(*child) ? 1 : 0;
        break;
      case kWNoEndnote:
        page.suppressEndnotes = DocxToggle(*child) ? 1 : 0;
        break;
      case kWFootnotePr:
        DocxReadNoteOptions(*child, section.footnoteOptions);
        break;
      case kWEndnotePr:
        DocxReadNoteOptions(*child, section.endnoteOptions);
        break;
      case kWHeaderReference:
      case kWFooterReference: {
        const bool header = DocxElementIndex(child->Tag()) == kWHeaderReference;
        std::string type;
        child->GetAttr("w:type", type);
        // A type other than "even" and "first", or none, means the default header or footer.
        const int slot = type == "even"    ? (header ? kEvenHeader : kEvenFooter)
                         : type == "first" ? (header ? kFirstHeader : kFirstFooter)
                                           : (header ? kDefaultHeader : kDefaultFooter);
        std::u16string id;
        child->GetAttrW("r:id", id);
        ReadHeaderFooter(slot, id, walk);
        break;
      }
      case kWType: {
        if (doc_.Sections.size() < 2) break;
        const int kind = DocxValKeyword(*child);
        // The element tells how this section begins, while the model keeps the break with the
        // section that ends there. For the third section the value goes to Sections[1]; the first
        // section has none before it, so its type is not used.
        doc_.Sections[doc_.Sections.size() - 2]->format.breakType =
            kind == kKwContinuous ? kBreakContinuous
            : kind == kKwEvenPage ? kBreakEvenPage
            : kind == kKwOddPage  ? kBreakOddPage
                                  : kBreakNextPage;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace qm
