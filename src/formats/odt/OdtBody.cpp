// The OpenDocument text reader's walk of the body: paragraphs and their
// formatting tags, lists, notes, bookmarks, fields, hyperlinks, sections,
// master pages with their headers and footers, pictures, and the document
// properties of the metadata part.
#include <algorithm>
#include <array>
#include <set>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/DateValues.h"
#include "formats/odt/OdtReaderImpl.h"
#include "formats/PictureBytes.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Reads the leading digits and ignores what follows, so "12pt" gives 12. Text that starts with no
// digit, or a number above INT32_MAX, gives the fallback. The 64-bit sum is tested after each
// digit and therefore cannot overflow itself.
std::int32_t UnsignedIntOf(std::u16string_view text, std::int32_t fallback) {
  std::int64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > INT32_MAX) return fallback;
  }
  return i == 0 ? fallback : static_cast<std::int32_t>(value);
}

// Elements whose content is no text of the document: annotations, tracked
// deletions, declarations, cached list labels, index templates, drawing
// titles and the like.
bool IsDroppedElement(std::string_view tag) {
  static const std::set<std::string_view> dropped = {"office:annotation",
                                                     "office:annotation-end",
                                                     "office:forms",
                                                     "office:binary-data",
                                                     "text:tracked-changes",
                                                     "text:sequence-decls",
                                                     "text:variable-decls",
                                                     "text:user-field-decls",
                                                     "text:dde-connection-decls",
                                                     "text:number",
                                                     "text:soft-page-break",
                                                     "text:footnotes-position",
                                                     "text:start-numbering-at",
                                                     "text:start-value",
                                                     "svg:title",
                                                     "svg:desc",
                                                     "draw:object",
                                                     "draw:object-ole",
                                                     "draw:custom-shape",
                                                     "text:change",
                                                     "text:change-start",
                                                     "text:change-end",
                                                     "text:list-style",
                                                     "text:note-citation"};
  if (dropped.contains(tag)) return true;
  // These prefixes and the suffix cover whole families of elements. A "-source" element holds an
  // index's template, not its entries; ReadField fetches the table of contents' one directly for
  // its level limit.
  if (tag.ends_with("-source") || tag.starts_with("style:") || tag.starts_with("number:"))
    return true;
  return tag.starts_with("text:list-level-style");
}

bool EndsWithSectionBreak(const TPar& paragraph) {
  return paragraph.length > 0 && paragraph.EndingSection() != nullptr;
}

// True when the paragraph already ends in a paragraph mark or a section break. ReadNote and
// ReadHeaderFooter ask this to avoid adding a second mark at the end of a story.
bool IsTerminated(const TPar& paragraph) {
  if (paragraph.length == 0) return false;
  const char16_t last = paragraph.LastChar();
  return last == kSpecialParMark || last == kTextSectionBreak;
}

// A row ties an element to its field type and code. The kind tells ReadField which switch to look
// for: 1 adds a number format from "style:num-format", 2 a date picture from
// "style:data-style-name", 0 nothing.
struct TFieldName {
  std::string_view tag;
  std::uint8_t type;
  std::u16string_view code;
  int kind;  // 0 simple, 1 numbered, 2 date or time
};

constexpr TFieldName kFieldNames[] = {
    {"text:page-number", kFieldTypePage, u"PAGE", 1},
    {"text:page-count", kFieldTypeNumPages, u"NUMPAGES", 1},
    {"text:word-count", kFieldTypeNumWords, u"NUMWORDS", 1},
    {"text:character-count", kFieldTypeNumChars, u"NUMCHARS", 1},
    {"text:title", kFieldTypeTitle, u"TITLE", 0},
    {"text:subject", kFieldTypeSubject, u"SUBJECT", 0},
    {"text:initial-creator", kFieldTypeAuthor, u"AUTHOR", 0},
    {"text:keywords", kFieldTypeKeywords, u"KEYWORDS", 0},
    {"text:description", kFieldTypeComments, u"COMMENTS", 0},
    {"text:creator", kFieldTypeLastSavedBy, u"LASTSAVEDBY", 0},
    {"text:creation-date", kFieldTypeCreateDate, u"CREATEDATE", 2},
    {"text:creation-time", kFieldTypeCreateDate, u"CREATEDATE", 2},
    {"text:modification-date", kFieldTypeSaveDate, u"SAVEDATE", 2},
    {"text:modification-time", kFieldTypeSaveDate, u"SAVEDATE", 2},
    {"text:print-date", kFieldTypePrintDate, u"PRINTDATE", 2},
    {"text:print-time", kFieldTypePrintDate, u"PRINTDATE", 2},
    {"text:date", kFieldTypeDate, u"DATE", 2},
    {"text:time", kFieldTypeTime, u"TIME", 2},
};

// The order of the names matches the codes used by PageNumberKind: 0 decimal, 1 and 2 lower and
// upper letters, 3 and 4 lower and upper roman. A code outside that range is clamped to the
// nearest end and never leaves the table.
std::u16string_view NumberFormatName(int code) {
  constexpr std::u16string_view names[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman",
                                           u"ROMAN"};
  return names[std::clamp(code, 0, 4)];
}

std::int8_t PageNumberKind(int code) {
  constexpr std::int8_t kinds[] = {kNumberKindDecimal, kNumberKindLowerLetter,
                                   kNumberKindUpperLetter, kNumberKindLowerRoman,
                                   kNumberKindUpperRoman};
  return kinds[std::clamp(code, 0, 4)];
}

}  // namespace

// ---- Walking --------------------------------------------------------------------------------

void TOdtReader::CountWork() {
  // The total is kept over the whole read and not per story, since the same elements can be walked
  // repeatedly: a master page's header is walked again for each section that applies it. The
  // exception ends the read.
  if (++elementsWalked_ > limits::kMaxOdtElementsWalked)
    throw EFormatFailure(TFormatFailure::kTooLarge, "the document asks for too much work to read");
}

void TOdtReader::WalkBody() {
  TWalk walk;
  // walk.emitted holds the format that the tags written so far add up to. It must start at the
  // model default, the state that EmitRunFormat measures its differences from.
  walk.emitted = modelDefault_;
  // The status bar follows the top-level elements, which long documents
  // have by the thousand.
  const TXML& text = content_->FindChild("office:body").FindChild("office:text");
  const std::int64_t count = text.Count();
  std::int64_t index = 0;
  for (const TXML* child : text.Children()) {
    // Reports once in 64 elements, as a share of the source size: element 64 of 640 reports a
    // tenth. The division cannot meet a count of 0, because the loop body runs only when there are
    // children.
    if (ctx_.showsProgress && index % 64 == 0)
      UserInterface().ProgressStep(ctx_.sourceSize * index / count);
    ++index;
    WalkChild(*child, walk);
  }
}

void TOdtReader::Walk(const TXML& element, TWalk& walk) {
  ++walk.depth;
  for (const TXML* child : element.Children()) WalkChild(*child, walk);
  --walk.depth;
}

void TOdtReader::WalkChild(const TXML& child, TWalk& walk) {
  CountWork();
  const std::string& tag = child.Tag();
  // Character data arrives as child nodes with this tag, in order between the elements, so mixed
  // content keeps its sequence.
  if (tag == "content:xqv") {
    AppendText(child.Text());
  } else if (tag == "text:p" || tag == "text:h") {
    ReadParagraph(child, walk);
  } else if (tag == "text:span") {
    ReadSpan(child, walk);
  } else if (tag == "text:a" || tag == "draw:a") {
    ReadLink(child, walk);
  } else if (tag == "text:s") {
    ReadSpaces(child);
  } else if (tag == "text:tab") {
    ctx_.AppendSpecial(kSpecialTab);
  } else if (tag == "text:line-break") {
    ReadLineBreak(walk);
  } else if (tag == "text:bookmark") {
    ReadBookmark(child, 0, walk);
  } else if (tag == "text:bookmark-start") {
    ReadBookmark(child, 1, walk);
  } else if (tag == "text:bookmark-end") {
    ReadBookmark(child, 2, walk);
  } else if (tag == "text:note") {
    ReadNote(child, walk);
  } else if (tag == "text:list") {
    ReadList(child, walk);
  } else if (tag == "text:list-item") {
    ReadListItem(child, walk);
  } else if (tag == "text:list-header") {
    // The flag makes ReadParagraph pass "not numbered" to ApplyListLevel, so a header's paragraphs
    // get the indent without a number. The old value is put back because headers can nest.
    const bool header = walk.listHeader;
    walk.listHeader = true;
    ReadListItem(child, walk);
    walk.listHeader = header;
  } else if (tag == "text:section") {
    ReadSection(child, walk);
  } else if (tag.starts_with("table:")) {
    ReadTableElement(child, walk);
  } else if (tag == "draw:frame") {
    // The order matters: a dropped element must not reach ReadField, and ReadField has already
    // walked the content when it returns true. An element that nobody knows is transparent, so its
    // children are read as if they stood in its place.
    ReadFrame(child, walk);
  } else if (IsDroppedElement(tag) || ReadField(child, walk)) {
    return;
  } else {
    Walk(child, walk);
  }
}

void TOdtReader::AppendText(std::u16string_view text) {
  // Counted before anything is stored, so text over the limit is refused without being appended.
  charsAppended_ += static_cast<std::int64_t>(text.size());
  if (charsAppended_ > limits::kMaxOdtTextChars)
    throw EFormatFailure(TFormatFailure::kTooLarge, "the document holds too much text");
  for (const char16_t c : text) {
    // NUL characters are left out. AppendSpecialChar is asked first, and a character it does not
    // take goes in as plain text.
    if (c != 0 && !ctx_.AppendSpecialChar(c)) ctx_.AppendChar(c);
  }
}

// Writes tags only for slots whose effective value differs from walk.emitted, so a second call
// without a change writes nothing. The value comes from the run, else from the paragraph's
// character format, else from the model default. If bold is undefined in the run, 1 in the
// paragraph and 0 in emitted, one tag with 1 is written. Callers change walk.run first and call
// this before they append text.
void TOdtReader::EmitRunFormat(TWalk& walk) {
  TPar& paragraph = *ctx_.currentPar;
  for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
    if (slot == kCharStyle) continue;
    std::int32_t value = walk.run[slot];
    if (value == kUndefined) value = walk.parChar[slot];
    if (value == kUndefined) value = modelDefault_[slot];
    if (value == walk.emitted[slot]) continue;
    paragraph.AppendTag(slot, value);
    walk.emitted[slot] = value;
  }
}

void TOdtReader::NewParagraph() { ctx_.AppendCountedParagraph(); }

std::unique_ptr<TPar> TOdtReader::NewStoryParagraph() { return ctx_.NewCountedParagraph(); }

// ---- Paragraphs ---------------------------------------------------------------------------

void TOdtReader::ReadParagraph(const TXML& element, TWalk& walk) {
  // A paragraph inside another, as from a text box, cannot be built while the outer one is open,
  // since both would write to the same current paragraph. It is queued and read after the outer
  // one's end mark.
  if (walk.inParagraph) {
    walk.deferred.push_back(&element);
    walk.listItem = false;
    return;
  }
  TPar& paragraph = *ctx_.currentPar;
  const bool heading = element.Tag() == "text:h";
  std::u16string levelText;
  // Outline levels run from 0 to 8, and 9 stands for body text. A level attribute "2" gives 1; one
  // without digits falls back to 10 and so ends at 9.
  std::int32_t outline = heading ? 0 : 9;
  if (element.GetAttrW("text:outline-level", levelText))
    outline = std::clamp(UnsignedIntOf(levelText, 10) - 1, 0, 9);
  std::u16string styleName = OdtAttr(element, "text:style-name");
  // A heading without a style name borrows one from its level: outline 1 looks for "Heading 2".
  if (styleName.empty() && heading && outline < 9)
    styleName = u"Heading " + Utf8ToUtf16(std::to_string(outline + 1));
  const TOdtStyle* style = ParagraphStyle(styleName, walk);
  if (style) {
    paragraph.format = style->fullPar;
    walk.parChar = style->fullChar;
  } else {
    paragraph.format = doc_.Styles[0].parFormat;
    SetAttr(paragraph.format, kParStyle, 0);
    walk.parChar = doc_.Styles[0].charFormat;
  }
  CompleteCharFormat(walk.parChar, ctx_.defaultCharFormat);
  CompleteParFormat(paragraph.format, ctx_.defaultParFormat);
  // Set after the style's format was copied, so the element's own level wins over the style's.
  SetAttr(paragraph.format, kParOutlineLevel, outline);

  // Only the first paragraph after the start of an item is numbered, as the flag is cleared here.
  // Later paragraphs of the item take the second branch and get the level's indent alone.
  if (walk.listItem) {
    ApplyListLevel(paragraph.format, style, !walk.listHeader, walk);
    walk.listItem = false;
  } else if (walk.list && walk.listDepth >= 0) {
    ApplyListLevel(paragraph.format, style, false, walk);
  }

  // A new paragraph starts from the model default again, with no run format left over, so the
  // first EmitRunFormat writes everything in which its character format departs from that default.
  walk.emitted = modelDefault_;
  ClearCharFormat(walk.run);
  EmitRunFormat(walk);
  // ReadNote left the note's own mark as ready bytes for the first paragraph of the note. They
  // carry format tags that walk.emitted knows nothing about, so emitted is reset and the
  // paragraph's format is written once more behind the mark.
  if (!walk.pendingNoteMark.empty()) {
    paragraph.content.insert(paragraph.content.end(), walk.pendingNoteMark.begin(),
                             walk.pendingNoteMark.end());
    paragraph.length += walk.pendingNoteMarkLength;
    walk.pendingNoteMark.clear();
    walk.pendingNoteMarkLength = 0;
    walk.emitted = modelDefault_;
    EmitRunFormat(walk);
    // A paragraph with a first-line indent, in either direction, gets a tab between the mark and
    // the text.
    const std::int32_t first = GetAttr(paragraph.format, kParFirstIndent);
    if (first != kUndefined && first != 0) ctx_.AppendSpecial(kSpecialTab);
  }
  // Phase 0 is the body; 1 and 2 are footnotes and endnotes, 3 a header or footer. Only body
  // paragraphs may start a page section, and this must happen before the content is walked, so
  // that the break falls in front of this paragraph.
  if (walk.phase == 0 && !(ctx_.options.loadTarget & kLoadIntoOtherStory))
    BeginMasterPage(style, walk);

  walk.inParagraph = true;
  Walk(element, walk);
  walk.inParagraph = false;
  // The mark closes the paragraph and an empty one follows at once. The last entry of doc_.Pars is
  // therefore the paragraph being built and the one before it the last finished, which the section
  // code relies on when it uses size() - 2.
  ctx_.AppendSpecial(kSpecialParMark);
  NewParagraph();

  if (walk.deferred.empty() || walk.processingDeferred) return;
  // The queue is moved out first because reading an entry can push new ones into walk.deferred
  // while the loop runs. The list and its depth are put aside as well: queued paragraphs are not
  // items of the outer list, and a queued list must start again at depth 0 to choose its own.
  const std::vector<const TXML*> deferred = std::move(walk.deferred);
  walk.deferred.clear();
  walk.processingDeferred = true;
  TAutoList* list = walk.list;
  const int depth = walk.listDepth;
  walk.list = nullptr;
  walk.listDepth = -1;
  for (const TXML* item : deferred) {
    if (item->Tag() == "text:list") {
      ReadList(*item, walk);
    } else {
      ReadParagraph(*item, walk);
    }
  }
  walk.list = list;
  walk.listDepth = depth;
  walk.processingDeferred = false;
}

void TOdtReader::ApplyListLevel(TParFormat& format, const TOdtStyle* style, bool numbered,
                                TWalk& walk) {
  if (!walk.list) return;
  // A list has nine levels, 0 to 8; deeper nesting uses the last one.
  const int levelIndex = std::min(8, walk.listDepth);
  if (numbered) {
    SetAttr(format, kParList, walk.list->Ref());
    SetAttr(format, kParListLevel, levelIndex);
  }
  const TListLevel& level = walk.list->levels[static_cast<std::size_t>(levelIndex)];
  const std::int32_t levelLeft = GetAttr(level.parFormat, kParLeftIndent);
  const std::int32_t levelFirst = GetAttr(level.parFormat, kParFirstIndent);
  // For these levels the left indent is an addition to the paragraph's own: 720 with a level of
  // 360 gives 1080. The first-line indent stays as the paragraph has it.
  if (oldPlacedLevels_.contains(&level)) {
    if (levelLeft != kUndefined) {
      const std::int32_t own = GetAttr(format, kParLeftIndent);
      SetAttr(format, kParLeftIndent, (own == kUndefined ? 0 : own) + levelLeft);
    }
    return;
  }
  // A left indent set by the style itself beats the list level's, and the first-line indent is
  // then left alone too. The list reference and level were set above, so the number stays.
  if (style && GetAttr(style->ownPar, kParLeftIndent) != kUndefined) return;
  if (levelLeft != kUndefined) SetAttr(format, kParLeftIndent, levelLeft);
  if (numbered && levelFirst != kUndefined) SetAttr(format, kParFirstIndent, levelFirst);
}

// Picks the master page the open paragraph asks for: one left pending by a table, else the
// style's, else "Standard" for the first paragraph or for a page break in a section that has a
// recorded master. With no name the current section simply goes on.
void TOdtReader::BeginMasterPage(const TOdtStyle* style, TWalk& walk) {
  TSection& last = *doc_.Sections.back();
  std::u16string name = walk.pendingMasterPage;
  if (name.empty()) {
    if (style && !style->masterPage.empty()) {
      name = style->masterPage;
    } else if ((style && style->breaksPage && sectionMasters_.contains(&last)) ||
               doc_.ParCount() == 1) {
      name = u"Standard";
    }
  }
  if (name.empty()) return;
  walk.pendingMasterPage.clear();
  // The break belongs at the end of the finished paragraph before this one, unless it already has
  // one. The section that ends there is then the second to last and gets the page break, and the
  // new last one receives the master page. The first paragraph has nothing before it and uses the
  // existing section.
  if (doc_.ParCount() >= 2 && !EndsWithSectionBreak(*doc_.Pars[doc_.Pars.size() - 2])) {
    EndSectionAtParagraph(*doc_.Pars[doc_.Pars.size() - 2]);
    doc_.Sections[doc_.Sections.size() - 2]->format.breakType = kBreakNextPage;
  }
  TSection& section = *doc_.Sections.back();
  sectionMasters_[&section] = name;
  const TFontFormat parChar = walk.parChar, emitted = walk.emitted, run = walk.run;
  TAutoList* list = walk.list;
  walk.list = nullptr;
  ApplyMasterPage(name, section, walk);
  walk.list = list;
  walk.parChar = parChar;
  walk.emitted = emitted;
  walk.run = run;
}

// Ends the section list's last section at the paragraph: its end mark
// becomes a break carrying that section, and a new last section follows
// with the same settings.
void TOdtReader::EndSectionAtParagraph(TPar& paragraph) {
  if (doc_.Sections.size() >= static_cast<std::size_t>(limits::kMaxReadSections))
    throw EFormatFailure(TFormatFailure::kTooLarge, "the document holds too many sections");
  // Without a paragraph mark at the end there is nothing to replace, and the section list stays as
  // it is.
  if (paragraph.length == 0 || paragraph.LastChar() != kSpecialParMark) return;
  const std::int32_t lastChar = paragraph.length - 1;
  const std::size_t begin = paragraph.CharStreamOffset(lastChar);
  const std::size_t end = paragraph.CharStreamEnd(lastChar);
  paragraph.content.erase(paragraph.content.begin() + static_cast<std::ptrdiff_t>(begin),
                          paragraph.content.begin() + static_cast<std::ptrdiff_t>(end));
  --paragraph.length;
  TSection& ending = *doc_.Sections.back();
  // After the mark's bytes are erased, begin points at what followed them, such as a field's end
  // tag. That tail is cut off and put back behind the break, so it keeps its place after the last
  // character.
  std::vector<std::uint8_t> tail(paragraph.content.begin() + static_cast<std::ptrdiff_t>(begin),
                                 paragraph.content.end());
  paragraph.content.resize(begin);
  paragraph.AppendTag(kTagSectionBreak, ending.Ref());
  paragraph.content.insert(paragraph.content.end(), tail.begin(), tail.end());
  // The content was rewritten in place, so formats resolved from the old bytes no longer count.
  // DropTrailingSection and LinkTocEntries clear the flag for the same reason.
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  auto next = std::make_unique<TSection>(&doc_);
  next->Assign(ending);
  // The new section starts with the same headers and footers as the ended one; ReadHeaderFooter
  // clears a slot before it fills it from another master page.
  next->headersFooters = ending.headersFooters;
  doc_.Sections.push_back(std::move(next));
  doc_.SetFlag(kFlagSectionBoundsDirty, true);
}

// ---- Lists --------------------------------------------------------------------------------

void TOdtReader::ReadList(const TXML& element, TWalk& walk) {
  if (walk.inParagraph) {
    walk.deferred.push_back(&element);
    return;
  }
  TAutoList* saved = walk.list;
  // Only the outermost list, at depth 0, chooses a list object. Nested list elements are deeper
  // levels of that same object, and both values are put back afterwards.
  ++walk.listDepth;
  if (walk.listDepth == 0) walk.list = ChooseList(element);
  Walk(element, walk);
  --walk.listDepth;
  walk.list = saved;
}

TAutoList* TOdtReader::ChooseList(const TXML& element) {
  const std::u16string styleName = OdtAttr(element, "text:style-name");
  if (OdtAttr(element, "text:continue-numbering") == u"true" && !doc_.ListDefs.empty()) {
    // Continued numbering takes the nearest earlier list paragraph, searching backwards. With a
    // style name, lists of other styles are passed over; without one, the first list met is used.
    // If none fits, the steps below decide.
    for (auto paragraph = doc_.Pars.rbegin(); paragraph != doc_.Pars.rend(); ++paragraph) {
      const std::int32_t ref = GetAttr((*paragraph)->format, kParList);
      if (ref == kUndefined || ref == 0) continue;
      auto* list = ObjectFromRef<TAutoList>(ref);
      const auto named = listStyleNames_.find(list);
      if (list &&
          (styleName.empty() || (named != listStyleNames_.end() && named->second == styleName)))
        return list;
    }
  }
  const std::u16string continued = OdtAttr(element, "text:continue-list");
  if (!continued.empty()) {
    const auto found = listsById_.find(continued);
    if (found != listsById_.end()) {
      const std::u16string id = OdtAttr(element, "xml:id");
      // The continuing list's own id is registered for the same object, so a third list may
      // continue the second and still count on in the first.
      if (!id.empty()) listsById_[id] = found->second;
      return found->second;
    }
  }
  auto list = std::make_unique<TAutoList>();
  // The style is looked up among the content's automatic styles, then among the common styles, and
  // last the outline style stands in.
  const TXML* listStyle = &content_->FindChild("office:automatic-styles")
                               .FindChildWithAttrW("text:list-style", "style:name", styleName);
  if (listStyle->IsEmptyElement())
    listStyle = &stylesRoot_->FindChild("office:styles")
                     .FindChildWithAttrW("text:list-style", "style:name", styleName);
  if (listStyle->IsEmptyElement())
    listStyle = &stylesRoot_->FindChild("office:styles").FindChild("text:outline-style");
  // Only a list with neither a style name nor an outline style to fall back on keeps the levels
  // that TAutoList starts with.
  if (!styleName.empty() || !listStyle->IsEmptyElement()) ReadListLevels(*listStyle, *list);
  TAutoList& added = ctx_.AddDocumentList(std::move(list));
  listStyleNames_[&added] = styleName;
  const std::u16string id = OdtAttr(element, "xml:id");
  if (!id.empty()) listsById_[id] = &added;
  return &added;
}

void TOdtReader::ReadListItem(const TXML& element, TWalk& walk) {
  // Below the ninth level the flag is not raised any more; the content is still walked and
  // ApplyListLevel holds it at level 8.
  if (!walk.list || walk.listDepth >= 9) {
    Walk(element, walk);
    return;
  }
  walk.listItem = true;
  Walk(element, walk);
  // An item without a paragraph of its own would otherwise leave the flag up and number the next
  // paragraph outside it.
  walk.listItem = false;
}

// ---- Runs ---------------------------------------------------------------------------------

void TOdtReader::ReadSpan(const TXML& element, TWalk& walk) {
  const TOdtStyle* style = TextStyle(OdtAttr(element, "text:style-name"), walk);
  if (!style) {
    Walk(element, walk);
    return;
  }
  const TFontFormat saved = walk.run;
  // The span's own settings are laid over the run format in force, so nested spans add up. The
  // second EmitRunFormat, after the old run is back, writes the tags that undo them: a bold span
  // in plain text gives bold 1 before its text and bold 0 after it.
  MergeCharFormat(walk.run, style->ownChar);
  EmitRunFormat(walk);
  Walk(element, walk);
  walk.run = saved;
  EmitRunFormat(walk);
}

void TOdtReader::ReadLink(const TXML& element, TWalk& walk) {
  std::u16string href;
  if (!element.GetAttrW("xlink:href", href)) {
    Walk(element, walk);
    return;
  }
  // The part before "#" is the address and the part after it the location: "page#part" splits into
  // "page" and "part". Without a "#" the whole text is the address, and "#part" alone has an empty
  // one.
  const std::size_t hash = href.find(u'#');
  const std::u16string address = href.substr(0, hash);
  const std::u16string location = hash == std::u16string::npos ? u"" : href.substr(hash + 1);
  TField& field = ctx_.AddDocumentField(NewFieldOfType(kFieldTypeHyperlink));
  field.text = BuildHyperlinkField(address, location, u"");
  // The field must be on the open list and its start tag written before the content is read,
  // because FinishField writes the end tag only for a field that is still open.
  ctx_.openFields.Push(&field);
  field.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, field.Ref());
  // Remembered with the level limit in force, so that LinkTocEntries can point the entry at a
  // heading once the whole body is known.
  if (walk.inToc) tocLinks_.push_back({&field, location, walk.tocLevelLimit});
  const TFontFormat saved = walk.run;
  // Links in a table of contents keep the look of the entry. Others take the underline and colour
  // of the editing options, where 0 leaves the text as it is.
  if (!walk.inToc) {
    const TEditOptions& options = GetConfigMan().Options().editing;
    if (options.hyperlinkUnderline != 0) walk.run[kCharUnderline] = options.hyperlinkUnderline;
    if (options.hyperlinkColor != 0) walk.run[kCharColor] = options.hyperlinkColor;
  }
  EmitRunFormat(walk);
  FinishField(element, &field, walk);
  walk.run = saved;
  EmitRunFormat(walk);
}

void TOdtReader::ReadSpaces(const TXML& element) {
  std::u16string count;
  std::int32_t spaces = 1;
  if (element.GetAttrW("text:c", count)) {
    // Without a count the element is one blank. A count that is unreadable or outside 1 to 65535
    // gives none.
    spaces = UnsignedIntOf(count, 0);
    if (spaces < 1 || spaces > 65535) spaces = 0;
  }
  // The sum runs over the whole document: one short element can ask for 65535 blanks, so the size
  // of the source sets no bound on them.
  repeatedSpaces_ += spaces;
  if (repeatedSpaces_ > limits::kMaxOdtRepeatedSpaces)
    throw EFormatFailure(TFormatFailure::kTooLarge, "the document asks for too many spaces");
  if (spaces > 0) AppendText(std::u16string(static_cast<std::size_t>(spaces), u' '));
}

void TOdtReader::ReadLineBreak(TWalk& walk) {
  (void)walk;
  TPar& paragraph = *ctx_.currentPar;
  const std::int32_t tabs = GetAttr(paragraph.format, kParTabTable);
  // Applies to justified paragraphs (alignment 3) without a tab table. The first break gets a tab
  // in front of it; later breaks in the same paragraph find that tab and get none.
  if (GetAttr(paragraph.format, kParAlignment) == 3 && (tabs == kUndefined || tabs == 0)) {
    bool holdsTab = false;
    for (std::int32_t i = 0; i < paragraph.length && !holdsTab; ++i)
      holdsTab = paragraph.CharAt(i) == kSpecialTab;
    if (!holdsTab) ctx_.AppendSpecial(kSpecialTab);
  }
  ctx_.AppendSpecial(kSpecialLineBreak);
}

// ---- Bookmarks and fields -------------------------------------------------------------------

void TOdtReader::ReadBookmark(const TXML& element, int which, const TWalk& walk) {
  const std::u16string name = OdtAttr(element, "text:name");
  // The end tag is found by name. A name that is not open, for instance because its start was
  // refused below, is passed over.
  if (which == 2) {
    const auto found = openBookmarks_.find(name);
    if (found == openBookmarks_.end()) return;
    TField& bookmark = *found->second;
    openBookmarks_.erase(found);
    ctx_.EndOpenBookmark(bookmark);
    return;
  }
  // Bookmarks are not read in headers and footers. Of several with the same name the first is
  // kept, as names must be unique in ctx_.bookmarkNames.
  if (walk.phase == 3 || (ctx_.options.loadTarget & kLoadIntoHeaderFooter)) return;
  if (name.empty() || ctx_.bookmarkNames.contains(name)) return;
  TField& bookmark = ctx_.AddDocumentField(NewBookmarkField(name));
  bookmark.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, bookmark.Ref());
  ctx_.bookmarkNames.insert(name);
  // A point bookmark opens and closes at the same place and never enters openBookmarks_; a range
  // stays there until its end element.
  if (which == 0) {
    ctx_.currentPar->AppendTag(kTagFieldEnd, bookmark.Ref());
    return;
  }
  ctx_.openFields.Push(&bookmark);
  openBookmarks_[name] = &bookmark;
}

// Returns false for an element that is no field, and WalkChild then walks its children. For a
// field the content in the document is read as its result, between the start and end tags.
bool TOdtReader::ReadField(const TXML& element, TWalk& walk) {
  const std::string& tag = element.Tag();
  std::u16string code;
  std::uint8_t type = 0;
  if (tag == "text:file-name") {
    type = kFieldTypeFileName;
    code = u"FILENAME";
    if (OdtAttr(element, "text:display") == u"full") code += u" \\p";
  } else if (tag == "text:chapter") {
    type = kFieldTypeStyleRef;
    std::u16string level = OdtAttr(element, "text:outline-level");
    // A chapter field without a level means level 1 and becomes STYLEREF "Heading 1". The flag
    // records that such a field exists; RetargetChapterFields deals with the style name.
    if (level.empty()) level = u"1";
    code = u"STYLEREF \"Heading " + level + u"\"";
    chapterFieldMet_ = true;
  } else if (tag == "text:table-of-content") {
    std::u16string limit =
        OdtAttr(element.FindChild("text:table-of-content-source"), "text:outline-level");
    // The code always names levels 1 to 9, while the document's own limit, 9 when it is missing,
    // goes into the walk and from there with each link to LinkTocEntries. Both values are put back
    // after the field, since indexes could stand inside one another.
    const std::int32_t levels = std::clamp(UnsignedIntOf(limit, 9), 1, 9);
    TField* field = ctx_.AddFieldFromCode(u"TOC \\h \\o \"1-9\"", kFieldTypeTOC, walk.phase == 3);
    const bool inToc = walk.inToc;
    const int saved = walk.tocLevelLimit;
    walk.inToc = true;
    walk.tocLevelLimit = levels;
    FinishField(element, field, walk);
    walk.inToc = inToc;
    walk.tocLevelLimit = saved;
    return true;
  } else {
    const auto entry = std::find_if(std::begin(kFieldNames), std::end(kFieldNames),
                                    [&tag](const TFieldName& name) { return name.tag == tag; });
    if (entry == std::end(kFieldNames)) return false;
    type = entry->type;
    code = entry->code;
    std::u16string value;
    // A page number whose format code is 3 becomes PAGE \* roman. Without the attribute the code
    // keeps no switch.
    if (entry->kind == 1 && element.GetAttrW("style:num-format", value))
      code += std::u16string(u" \\* ") + std::u16string(NumberFormatName(OdtNumFormatCode(value)));
    if (entry->kind == 2 && element.GetAttrW("style:data-style-name", value)) {
      const std::u16string picture = DateTimePicture(value);
      if (!picture.empty()) code += u" \\@ \"" + picture + u"\"";
    }
  }
  FinishField(element, ctx_.AddFieldFromCode(code, type, false), walk);
  return true;
}

void TOdtReader::FinishField(const TXML& element, TField* field, TWalk& walk) {
  // Taken after the start tag was written and before the content, so the comparison below can tell
  // whether the content added any characters or paragraphs.
  const std::int32_t startParCount = doc_.ParCount();
  const std::int32_t startLength = ctx_.currentPar->length;
  Walk(element, walk);
  // Nothing is left to close when no field was made or the content has already ended it.
  if (!field || !ctx_.openFields.Contains(field)) return;
  TPar& paragraph = *ctx_.currentPar;
  const bool startedHere = doc_.ParCount() == startParCount;
  // Content that ended with a finished paragraph leaves an empty new one as the current paragraph.
  // The end tag then goes into the paragraph before it: after three entries of a table of contents
  // it follows the third, and the field does not reach into the text below.
  if (paragraph.length > 0 || startedHere || doc_.ParCount() < 2) {
    // A field whose content is empty gets a blank, so there is a character between its tags.
    if (startedHere && paragraph.length == startLength) ctx_.AppendChar(u' ');
    paragraph.AppendTag(kTagFieldEnd, field->Ref());
  } else {
    doc_.Pars[doc_.Pars.size() - 2]->AppendTag(kTagFieldEnd, field->Ref());
  }
  ctx_.openFields.Remove(field);
}

// ---- Notes --------------------------------------------------------------------------------

void TOdtReader::ReadNote(const TXML& element, TWalk& walk) {
  const std::u16string noteClass = OdtAttr(element, "text:note-class");
  // Notes are read only from the body; one inside another note, a header or a story of its own is
  // left out with its text.
  if (noteClass.empty() || walk.phase != 0 || (ctx_.options.loadTarget & kLoadIntoOtherStory))
    return;
  const bool endnote = noteClass != u"footnote";
  const TXML& citation = element.FindChild("text:note-citation");
  std::u16string label;
  const bool labelled = citation.GetAttrW("text:label", label);
  std::u16string citationText;
  // The mark of a labelled note is the citation's text, else its label, else "?", so it is never
  // empty. An unlabelled note ignores this text and counts automatically.
  for (const TXML* part : citation.Children()) citationText += part->Text();
  citationText += citation.Text();
  if (labelled && citationText.empty()) citationText = label;
  if (labelled && citationText.empty()) citationText = u"?";

  // The reference in the text.
  TPar& referencePar = *ctx_.currentPar;
  TField& reference = ctx_.AddDocumentField(NewFieldOfKind(kFieldNoteReference));
  reference.noteKind = endnote ? kEndnote : kFootnote;
  referencePar.AppendTag(kTagFieldStart, reference.Ref());
  const bool superscript = walk.emitted[kCharVerticalPosition] == 1;
  // Used twice, for the reference in the text and for the mark in the note. Text that is already
  // superscript gets no extra tags; otherwise the position is raised and set back to 0, so
  // walk.emitted needs no change.
  auto appendMark = [&](TPar& paragraph) {
    if (!superscript) paragraph.AppendTag(kCharVerticalPosition, 1);
    if (labelled) {
      paragraph.AppendText(citationText);
    } else {
      paragraph.AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
    }
    if (!superscript) paragraph.AppendTag(kCharVerticalPosition, 0);
  };
  if (!labelled) reference.flags |= kFieldAutoNumbered;
  appendMark(referencePar);
  referencePar.AppendTag(kTagFieldEnd, reference.Ref());

  // The note's text, in its own story.
  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  TField& text = ctx_.AddDocumentField(NewFieldOfKind(kFieldNoteText));
  text.noteKind = reference.noteKind;
  // The two fields point at each other, so the text can be reached from the reference and the
  // other way round.
  text.linked = &reference;
  reference.linked = &text;
  pars.back()->AppendTag(kTagFieldStart, text.Ref());
  {
    // While the scope lives, doc_.Pars is the note's own list, so the same reading code builds the
    // story. The block must close before pars is moved below.
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    TWalk inner;
    inner.phase = endnote ? 2 : 1;
    inner.emitted = modelDefault_;
    // The mark cannot go straight into the story, because the first paragraph sets up its format
    // only when it is read. It is written into a scratch paragraph, and ReadParagraph inserts the
    // bytes at the right moment.
    auto scratch = doc_.NewPar();
    appendMark(*scratch);
    inner.pendingNoteMark.assign(scratch->content.begin(), scratch->content.end());
    inner.pendingNoteMarkLength = scratch->length;
    Walk(element.FindChild("text:note-body"), inner);
    auto& list = doc_.Pars;
    // ReadParagraph leaves an empty paragraph behind the last finished one; it is removed, so the
    // story ends with real text.
    if (list.size() > 1 && list.back()->length == 0 && IsTerminated(*list[list.size() - 2])) {
      list.pop_back();
      ctx_.currentPar = list.back().get();
    }
    TPar& last = *list.back();
    // Reached when the last paragraph of the note was never closed. A wholly empty note gets a
    // blank, and the mark is added so the story ends like any other.
    if (!IsTerminated(last)) {
      if (list.size() == 1 && last.length == 0) ctx_.AppendChar(u' ');
      last.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    last.AppendTag(kTagFieldEnd, text.Ref());
  }
  // Story 0 collects the footnotes, 1 the endnotes and 2 the headers and footers.
  auto& story = ctx_.storyPars[endnote ? 1 : 0];
  for (auto& paragraph : pars) story.push_back(std::move(paragraph));
}

// ---- Tables, frames, sections -------------------------------------------------------------

void TOdtReader::ReadTableElement(const TXML& element, TWalk& walk) {
  std::u16string styleName;
  if (element.GetAttrW("table:style-name", styleName) && walk.phase == 0) {
    const TXML& style = content_->FindChild("office:automatic-styles")
                            .FindChildWithAttrW("style:style", "style:name", styleName);
    std::u16string master = OdtAttr(style, "style:master-page-name");
    // A table style that breaks the page without naming a master page means "Standard". The name
    // waits in the walk until BeginMasterPage takes it for the next body paragraph, as a section
    // can begin only at a paragraph.
    if (master.empty() &&
        OdtAttr(style.FindChild("style:table-properties"), "fo:break-before") == u"page")
      master = u"Standard";
    if (!master.empty()) walk.pendingMasterPage = master;
  }
  Walk(element, walk);
}

void TOdtReader::ReadFrame(const TXML& element, TWalk& walk) {
  const TXML& image = element.FindChild("draw:image");
  std::u16string width, height, href;
  if (element.GetAttrW("svg:width", width) && element.GetAttrW("svg:height", height) &&
      image.GetAttrW("xlink:href", href)) {
    if (TShape* shape = LoadPicture(href, OdtLengthToTwips(width), OdtLengthToTwips(height))) {
      TShapeProps& props = shape->props;
      props.wrapType = kWrapInline;
      std::int32_t top = -1;
      // The picture goes one above the highest shape of the document, so a later picture lies over
      // an earlier one.
      for (const auto& other : doc_.Shapes) top = std::max(top, other->props.zOrder);
      props.zOrder = top + 1;
      ctx_.currentPar->AppendTag(kTagShape, shape->Ref());
    }
  }
  const TXML& textBox = element.FindChild("draw:text-box");
  // In an open paragraph the box's paragraphs are queued by ReadParagraph and follow after it; the
  // box itself leaves no trace.
  if (!textBox.IsEmptyElement()) Walk(textBox, walk);
}

TShape* TOdtReader::LoadPicture(std::u16string_view href, std::int32_t twipsWide,
                                std::int32_t twipsHigh) {
  // Only members of the package: an address or a name above its root gives
  // no picture.
  const std::u16string member = TDocxPackage::ResolveTarget(u"", std::u16string(href));
  std::string bytes;
  bool read = false;
  if (!member.empty()) {
    try {
      read = package_.ReadMember(member, limits::kMaxOdtPictureBytes, bytes);
    } catch (const EFormatFailure&) {
      read = false;  // a damaged picture is left out; the text stays
    }
  }
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  GifAsPng(data);
  const TPictureBytesInfo info = read ? InspectPictureBytes(data) : TPictureBytesInfo{};
  if (info.kind == kGraphicNone) return nullptr;
  auto shape = std::make_unique<TShape>();
  KeepReadPicture(shape->graphic, info.kind, data, doc_.PictureBacking());
  TShapeProps& props = shape->props;
  shape->graphic.isWindowsMetafile = info.windowsMetafile ? 1 : 0;
  shape->graphic.metafileExtX = info.metafileExtX;
  shape->graphic.metafileExtY = info.metafileExtY;
  // A picture that does not tell its size takes the frame's, at least 1 twip, so the divisions
  // below never meet a zero.
  props.naturalWidth = info.widthTwips > 0 ? info.widthTwips : std::max(1, twipsWide);
  props.naturalHeight = info.heightTwips > 0 ? info.heightTwips : std::max(1, twipsHigh);
  // Percent of the natural size, held between 1 and 1000: a frame of 2880 twips around a picture
  // of 1440 gives 200. The product is formed in 64 bits, as 100 times a large width would not fit
  // in 32.
  if (twipsWide > 0)
    props.scaleX =
        std::clamp<std::int64_t>(std::int64_t{twipsWide} * 100 / props.naturalWidth, 1, 1000);
  if (twipsHigh > 0)
    props.scaleY =
        std::clamp<std::int64_t>(std::int64_t{twipsHigh} * 100 / props.naturalHeight, 1, 1000);
  doc_.Shapes.push_back(std::move(shape));
  return doc_.Shapes.back().get();
}

void TOdtReader::ReadSection(const TXML& element, TWalk& walk) {
  // Only an outermost section of the body becomes a section of its own. In a note, a header, a
  // paragraph, a table cell or another section its content is read as if the element were not
  // there.
  if (walk.phase != 0 || walk.inSection || walk.inParagraph ||
      (ctx_.options.loadTarget & (kLoadIntoOtherStory | kLoadIntoTableCell))) {
    Walk(element, walk);
    return;
  }
  const std::size_t first = doc_.Pars.size() - 1;  // the paragraph being built
  walk.inSection = true;
  Walk(element, walk);
  walk.inSection = false;
  // The content finished no paragraph, so there is nothing a section could hold.
  if (doc_.Pars.size() - 1 == first) return;
  // The text before the section is closed off first, with a continuous break, so the columns set
  // below do not reach back over it.
  if (first > 0 && !EndsWithSectionBreak(*doc_.Pars[first - 1])) {
    EndSectionAtParagraph(*doc_.Pars[first - 1]);
    doc_.Sections[doc_.Sections.size() - 2]->format.breakType = kBreakContinuous;
  }
  TSection& section = *doc_.Sections.back();
  const TXML& style =
      content_->FindChild("office:automatic-styles")
          .FindChildWithAttrW("style:style", "style:name", OdtAttr(element, "text:style-name"));
  // The section may be a copy of the one before it, so its columns are set back to one before the
  // style's are read.
  section.format.columnCount = 1;
  section.format.equalColumns = 1;
  OdtReadColumns(style.FindChild("style:section-properties"), section.format, section.pageSetup);
  TPar& last = *doc_.Pars[doc_.Pars.size() - 2];
  if (!EndsWithSectionBreak(last)) {
    EndSectionAtParagraph(last);
    TSection& ended = *doc_.Sections[doc_.Sections.size() - 2];
    ended.format.breakType = kBreakContinuous;
    TSection& next = *doc_.Sections.back();
    // The section that follows is a copy of the one just ended and must drop its columns again. It
    // takes over the recorded master page, because BeginMasterPage looks that up when a style
    // breaks the page.
    next.format.columnCount = 1;
    next.format.equalColumns = 1;
    if (sectionMasters_.contains(&ended)) sectionMasters_[&next] = sectionMasters_[&ended];
  }
}

// ---- Master pages, headers and footers ----------------------------------------------------

void TOdtReader::ApplyMasterPage(std::u16string_view name, TSection& section, TWalk& walk) {
  const TXML& master = stylesRoot_->FindChild("office:master-styles")
                           .FindChildWithAttrW("style:master-page", "style:name", name);
  if (master.IsEmptyElement()) return;
  const auto at = std::find_if(doc_.Sections.begin(), doc_.Sections.end(),
                               [&section](const auto& s) { return s.get() == &section; });
  const TSection* previous =
      at != doc_.Sections.begin() && at != doc_.Sections.end() ? (at - 1)->get() : nullptr;
  if (!(ctx_.options.loadTarget & kLoadIntoOtherStory)) {
    ReadHeaderFooter(master, "style:header", kDefaultHeader, section, previous, walk);
    ReadHeaderFooter(master, "style:header-left", kEvenHeader, section, previous, walk);
    ReadHeaderFooter(master, "style:footer", kDefaultFooter, section, previous, walk);
    ReadHeaderFooter(master, "style:footer-left", kEvenFooter, section, previous, walk);
    // Left-page headers or footers need facing pages; only the first section's page setup is given
    // the setting here.
    if (&section == doc_.Sections.front().get() &&
        (section.HeaderFooter(kEvenHeader) || section.HeaderFooter(kEvenFooter)))
      section.pageSetup.facingPages = 1;
  }
  const TXML& layout = stylesRoot_->FindChild("office:automatic-styles")
                           .FindChildWithAttrW("style:page-layout", "style:name",
                                               OdtAttr(master, "style:page-layout-name"));
  const TXML& properties = layout.FindChild("style:page-layout-properties");
  TPageParams& page = section.pageSetup;
  const std::pair<std::string_view, std::int32_t*> lengths[] = {
      {"fo:page-width", &page.pageWidth},   {"fo:page-height", &page.pageHeight},
      {"fo:margin-left", &page.leftMargin}, {"fo:margin-right", &page.rightMargin},
      {"fo:margin-top", &page.topMargin},   {"fo:margin-bottom", &page.bottomMargin}};
  for (const auto& [attr, target] : lengths) {
    std::u16string value;
    // Lengths are held between 0 and 31680 twips, which is 22 inches. A missing attribute keeps
    // the value the section had.
    if (properties.GetAttrW(attr, value)) *target = std::clamp(OdtLengthToTwips(value), 0, 31680);
  }
  std::u16string value;
  if (properties.GetAttrW("style:print-orientation", value))
    page.landscape = value == u"portrait" ? 0 : 1;
  if (properties.GetAttrW("style:num-format", value)) {
    section.pageNumberFormat = PageNumberKind(OdtNumFormatCode(value));
    // A change of the number format restarts the count at 1, as when roman front pages are
    // followed by decimal ones.
    if (previous && previous->pageNumberFormat != section.pageNumberFormat)
      section.pageNumberStart = 1;
  }
  OdtReadColumns(properties, section.format, page);
  // Here the page margin ends where the header begins, while the section wants the header's
  // distance and the margin down to the text. With a margin of 1134, a gap of 283 and a minimum
  // height of 567, the distance becomes 1134 and the margin 1134 + 567 = 1701. This must run after
  // the margins were read above.
  auto extent = [](const TXML& element, std::string_view margin, std::int32_t& distance,
                   std::int32_t& pageMargin) {
    const TXML& props = element.FindChild("style:header-footer-properties");
    std::u16string text;
    if (!props.GetAttrW(margin, text)) return;
    distance = pageMargin;
    pageMargin =
        std::clamp(pageMargin + std::max(OdtLengthToTwips(text),
                                         OdtLengthToTwips(OdtAttr(props, "fo:min-height"))),
                   0, 31680);
  };
  extent(layout.FindChild("style:header-style"), "fo:margin-bottom", page.headerDistance,
         page.topMargin);
  extent(layout.FindChild("style:footer-style"), "fo:margin-top", page.footerDistance,
         page.bottomMargin);
}

void TOdtReader::ReadHeaderFooter(const TXML& master, std::string_view tag, int slot,
                                  TSection& section, const TSection* previous, TWalk& walk) {
  (void)walk;
  // A section made by EndSectionAtParagraph shares its predecessor's headers and footers, so the
  // slot is emptied before the master page's own is read.
  section.SetHeaderFooter(slot, nullptr);
  const TXML& element = master.FindChild(tag);
  std::vector<std::unique_ptr<TPar>> pars;
  pars.push_back(NewStoryParagraph());
  // The field joins the document only at the end, so the early returns discard it together with
  // the paragraphs. Moving the pointer later leaves the object in place, and the references in the
  // tags stay valid.
  auto field = NewFieldOfKind(kFieldHeaderFooter);
  pars.back()->AppendTag(kTagFieldStart, field->Ref());
  if (element.IsEmptyElement() || OdtAttr(element, "style:display") == u"false") {
    // An empty one stops the previous section's from carrying over.
    if (!previous || !previous->HeaderFooter(slot)) return;
    pars.back()->AppendTag(kTagSpecialChar, kSpecialParMark);
    pars.back()->AppendTag(kTagFieldEnd, field->Ref());
  } else {
    TParListScope scope(ctx_, pars);
    ctx_.currentPar = doc_.Pars.back().get();
    // A fresh walk keeps the body's lists, run format and queue out of the header. Phase 3 also
    // switches off notes, bookmarks and page sections in it.
    TWalk inner;
    inner.phase = 3;
    inner.emitted = modelDefault_;
    Walk(element, inner);
    auto& list = doc_.Pars;
    if (list.size() > 1 && list.back()->length == 0 && IsTerminated(*list[list.size() - 2])) {
      list.pop_back();
      ctx_.currentPar = list.back().get();
    }
    TPar& last = *list.back();
    if (list.size() == 1 && last.length == 0) return;  // an empty header is dropped
    if (!IsTerminated(last)) last.AppendTag(kTagSpecialChar, kSpecialParMark);
    last.AppendTag(kTagFieldEnd, field->Ref());
  }
  TField& added = ctx_.AddDocumentField(std::move(field));
  section.SetHeaderFooter(slot, &added);
  auto& story = ctx_.storyPars[2];
  for (auto& paragraph : pars) story.push_back(std::move(paragraph));
}

// ---- After the walk -----------------------------------------------------------------------

void TOdtReader::DropTrailingSection() {
  auto& pars = doc_.Pars;
  if (pars.size() < 2 || pars.back()->length != 0) return;
  TPar& before = *pars[pars.size() - 2];
  if (!EndsWithSectionBreak(before) || doc_.Sections.size() < 2) return;
  TSection* carried = before.EndingSection();
  pars.pop_back();
  ctx_.currentPar = pars.back().get();
  // The break becomes a paragraph end again, and the section it carried the last one.
  const std::int32_t lastChar = before.length - 1;
  const std::size_t begin = before.CharStreamOffset(lastChar);
  const std::size_t end = before.CharStreamEnd(lastChar);
  // What follows the break, such as field end tags, is kept and put back behind the new paragraph
  // mark.
  std::vector<std::uint8_t> tail(before.content.begin() + static_cast<std::ptrdiff_t>(end),
                                 before.content.end());
  before.content.resize(begin);
  --before.length;
  before.AppendTag(kTagSpecialChar, kSpecialParMark);
  before.content.insert(before.content.end(), tail.begin(), tail.end());
  before.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  auto& sections = doc_.Sections;
  const auto at = std::find_if(sections.begin(), sections.end(),
                               [carried](const auto& s) { return s.get() == carried; });
  // The sections after the carried one have lost their paragraphs, so they go and the carried one
  // becomes the last.
  if (at != sections.end() && at + 1 != sections.end()) sections.erase(at + 1, sections.end());
  doc_.SetFlag(kFlagSectionBoundsDirty, true);
}

void TOdtReader::LinkTocEntries() {
  std::vector<const TTocLink*> links;
  for (const TTocLink& link : tocLinks_) {
    // Takes links whose location is some text followed by "|outline" and which no bookmark of the
    // document answers. They name a heading by its text, and the loop below gives them a real
    // target.
    if (link.location.size() > 8 && link.location.ends_with(u"|outline") &&
        !ctx_.bookmarkNames.contains(link.location))
      links.push_back(&link);
  }
  std::size_t next = 0;
  int number = 1;
  for (std::size_t p = 0; p < doc_.Pars.size() && next < links.size(); ++p) {
    TPar& paragraph = *doc_.Pars[p];
    const std::int32_t level = GetAttr(paragraph.format, kParOutlineLevel);
    const TTocLink& link = *links[next];
    // Links and headings are matched by order, the first link to the first paragraph that
    // qualifies. A limit of 3 accepts outline levels 0 to 2. Body text has level 9 and the limit
    // is at most 9, so it never takes a link.
    if (level == kUndefined || level >= link.levelLimit) continue;
    std::u16string name;
    // Tries h1, h2 and so on and passes over names the document already uses.
    do {
      name = u"h" + Utf8ToUtf16(std::to_string(number++));
    } while (ctx_.bookmarkNames.contains(name));
    ctx_.bookmarkNames.insert(name);
    TField& bookmark = ctx_.AddDocumentField(NewBookmarkField(name));
    // Both tags go in at position 0, the end first, so the start inserted after it comes to stand
    // in front.
    InsertFormatChange(paragraph.content, 0, kTagFieldEnd, bookmark.Ref());
    InsertFormatChange(paragraph.content, 0, kTagFieldStart, bookmark.Ref());
    paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    link.field->text = BuildHyperlinkField(u"", name, u"");
    ++next;
  }
}

// Chapter fields were read as references to "Heading n"; a document whose
// headings use styles of other names points them at the style each outline
// level uses most (a tie goes to the later style).
void TOdtReader::RetargetChapterFields() {
  const TStyleList& styles = doc_.Styles;
  // Counts the paragraphs of each style, so that only styles in use can be chosen for an outline
  // level.
  std::vector<std::int64_t> uses(static_cast<std::size_t>(styles.Count()), 0);
  for (const auto& paragraph : doc_.Pars) {
    const std::int32_t style = GetAttr(paragraph->format, kParStyle);
    if (style >= 0 && style < styles.Count()) ++uses[static_cast<std::size_t>(style)];
  }
  std::array<int, 9> chosen;
  chosen.fill(-1);
  for (int index = 0; index < styles.Count(); ++index) {
    const std::int32_t level = GetAttr(styles[index].parFormat, kParOutlineLevel);
    if (level < 0 || level > 8 || uses[static_cast<std::size_t>(index)] == 0) continue;
    int& best = chosen[static_cast<std::size_t>(level)];
    // The test with >= lets a later style replace an earlier one with the same number of uses.
    if (best < 0 || uses[static_cast<std::size_t>(index)] >= uses[static_cast<std::size_t>(best)])
      best = index;
  }
  for (const auto& field : doc_.Fields) {
    if (field->kind != 0 || field->fieldType != kFieldTypeStyleRef) continue;
    const std::vector<std::u16string> args = SplitFieldCodeArgs(field->text);
    if (args.empty() || args[0].empty() || styles.FindStyle(args[0]) < 0) continue;
    // The last character of the style name gives the level: "Heading 2" reads "2" and takes
    // chosen[1]. The field keeps its code when no used style has that level.
    const char16_t digit = args[0].back();
    if (digit < u'1' || digit > u'9') continue;
    const int target = chosen[static_cast<std::size_t>(digit - u'1')];
    if (target >= 0) field->text = u"STYLEREF \"" + QuoteFieldArg(styles[target].name) + u"\"";
  }
}

// ---- Metadata -----------------------------------------------------------------------------

void TOdtReader::ReadMeta() {
  const TXML* root = &TXML::Empty();
  try {
    root = &LoadMember(u"meta.xml");
  } catch (const EFormatFailure&) {
    // The metadata is optional: when the member cannot be loaded, the properties stay as they are
    // and the text is still read.
    return;
  }
  TDocProps& props = doc_.Props;
  for (const TXML* child : root->FindChild("office:meta").Children()) {
    std::u16string text;
    for (const TXML* part : child->Children()) text += part->Text();
    text += child->Text();
    const std::string& tag = child->Tag();
    if (tag == "dc:creator") props.LastAuthor = text;
    if (tag == "dc:date") props.Revised = Iso8601DateValue(text);
    if (tag == "meta:creation-date") props.Created = Iso8601DateValue(text);
    if (tag == "meta:print-date") props.Printed = Iso8601DateValue(text);
    if (tag == "dc:description") props.Comments = text;
    if (tag == "dc:subject") props.Subject = text;
    if (tag == "dc:title") props.Title = text;
    if (tag == "meta:initial-creator") props.Author = text;
    // Each keyword is an element of its own; they are joined with a comma and a blank, so "a" and
    // "b" give "a, b".
    if (tag == "meta:keyword") props.Keywords += (props.Keywords.empty() ? u"" : u", ") + text;
  }
}

}  // namespace qm
