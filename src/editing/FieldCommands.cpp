// Field, hyperlink and index-entry commands.
#include "editing/FieldCommands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/ProgramState.h"
#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/FormattingWorkers.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Carries out the field, link and index-entry commands as edits of the document's range objects.
// The workers at the end check the command's arguments and hand them to the public functions,
// which insert, rewrite or remove fields through suboperations. The two functions for marked links
// read MarkedHyperlinks, so their workers call CollectMarks first. Functions that depend on field
// places refresh FieldList beforehand, because an earlier edit may have left it out of date. The
// caret and selection that remain after a step are set through PostActions or SavePostSelection.
constexpr int kBrokenLinksQuestionId = 31;

// The look the settings give hyperlinks.
struct THyperlinkLook {
  TFontFormat format;
  THyperlinkLook() {
    ClearCharFormat(format);
    format[kCharUnderline] = 0;
    // The byte order of a colour reference is 0x00BBGGRR, so the high byte FF here means blue and
    // not red.
    format[kCharColor] = 0xFF0000;  // blue, as a colour reference
  }
};

// The look is a part of the program state, so all documents share one; the reference lets
// SetHyperlinkFormat change it in place.
TFontFormat& LinkLook() { return ProgramState().Part<THyperlinkLook>().format; }

// The caller owns the field until it passes the pointer on to InsertRangeObject. The code is
// stored as given, even when its type is 0.
std::unique_ptr<TField> FieldWithCode(std::uint8_t fieldType, std::u16string code) {
  auto field = NewFieldOfType(fieldType);
  field->text = std::move(code);
  return field;
}

// The type named by the code's first word; 0 for an unknown name.
std::uint8_t TypeOfCode(std::u16string_view code) {
  // Both searches yield npos when they find nothing, so they are cut to the code's length. "  PAGE
  // x" gives 2 and 6, hence "PAGE"; an empty or blank code gives an empty word instead of an
  // exception from substr.
  const std::size_t begin = std::min(code.find_first_not_of(u" \t"), code.size());
  const std::size_t end = std::min(code.find_first_of(u" \t", begin), code.size());
  const int number = FieldTypeNames().NumberOf(Utf16ToUtf8(code.substr(begin, end - begin)));
  // The range is checked before the cast, since a larger number would be cut to a byte and could
  // pass for some other type.
  return number > 0 && number < kFieldTypeCount ? static_cast<std::uint8_t>(number) : 0;
}

// No selection after the step; the caret stays where it is.
void ClearPostSelection(TDoc& doc) {
  TPostActions& post = doc.PostActions();
  post.Caret = doc.Caret;
  post.Selection.SetCount(1);
  post.Selection.Range(0) = {doc.Caret, doc.Caret};
}

// Returns copies, with empty ranges dropped, and at least one entry: without selected text that is
// the empty range at the caret.
std::vector<TDocRange> SelectedRangesOrCaret(TDoc& doc) {
  std::vector<TDocRange> ranges;
  for (const TDocRange& range : doc.Selection.Ranges()) {
    if (ComparePos(range.start, range.end) != 0) ranges.push_back(range);
  }
  if (ranges.empty()) ranges.push_back({doc.Caret, doc.Caret});
  return ranges;
}

// The underline and colour a link's text takes back when the link goes:
// those of its paragraph's style when it is the whole paragraph, else of
// the text after it when it starts a paragraph, else of the text before it.
TFontFormat SurroundingLook(TDoc& doc, const TDocRange& range) {
  TFontFormat format;
  const TPar& last = doc.Par(range.end.paragraph);
  if (range.start.offset == 0 && range.end.offset >= last.length) {
    const std::int32_t style = GetAttrOr(doc.Par(range.start.paragraph).format, kParStyle, 0);
    ClearCharFormat(format);
    // A style number outside the list leaves the format cleared, and CompleteCharFormat then fills
    // it from the defaults.
    if (style >= 0 && style < doc.Styles.Count()) {
      ResolveStyleFormat(doc.Styles[style], &format, nullptr, 0);
    }
    CompleteCharFormat(format, DefaultCharFormat());
  } else if (range.start.offset == 0) {
    // Places lie between characters while formats are read by character number, so the character
    // after place 4 is number 5, and the one before place 7 is number 7.
    format = ParCharFormatAt(doc, range.end.paragraph, range.end.offset + 1);
  } else {
    format = ParCharFormatAt(doc, range.start.paragraph, range.start.offset);
  }
  // Just two attributes are handed back, so that applying the result leaves the font, size and
  // other formats of the link's text alone.
  TFontFormat look;
  ClearCharFormat(look);
  look[kCharUnderline] = format[kCharUnderline];
  look[kCharColor] = format[kCharColor];
  return look;
}

// The word must not be empty, because front and back are read. A side is checked for a word
// boundary only where the word itself has a letter or digit there: "C++" matches in "C++x" but not
// in "aC++".
bool MatchesAt(std::u16string_view text, std::size_t at, std::u16string_view word) {
  if (text.substr(at, word.size()) != word) return false;
  if (IsCharAlphaNumeric(word.front()) && at > 0 && IsCharAlphaNumeric(text[at - 1])) return false;
  const std::size_t after = at + word.size();
  return !(IsCharAlphaNumeric(word.back()) && after < text.size() &&
           IsCharAlphaNumeric(text[after]));
}

// An entry with the same code, an index or a table of contents already
// lies at the place.
bool IndexMarkedAt(TDoc& doc, const TDocPos& place, const std::u16string& code) {
  TFlagScope inclusive(doc, kFlagInclusiveFieldLookup);
  // An entry with a different code does not count, so one place can be marked for two index terms.
  const TField* entry = FieldWithTypeAt(doc, place, kFieldTypeXE);
  return (entry && entry->text == code) || FieldWithTypeAt(doc, place, kFieldTypeIndex) ||
         FieldWithTypeAt(doc, place, kFieldTypeTOC);
}

}  // namespace

const TFontFormat& HyperlinkFormat() { return LinkLook(); }

void SetHyperlinkFormat(std::int32_t underline, std::int32_t color) {
  TFontFormat& look = LinkLook();
  ClearCharFormat(look);
  look[kCharUnderline] = underline;
  look[kCharColor] = color;
}

void RemoveField(TDoc& document, TField& field) {
  RefreshFieldList(document);
  RemoveRangeObject(document, field);
  document.SavePostSelection();
}

void RemoveFieldWithInnerLinks(TDoc& document, TField& field) {
  RefreshFieldList(document);
  // The range is copied while the field still has its marks. It stays usable after their removal,
  // because places count characters and marks take up none.
  const TDocRange range = field.Range();
  RemoveField(document, field);
  RefreshFieldList(document);
  // The links are gathered first and removed afterwards, since RemoveField refreshes the very list
  // this loop walks.
  std::vector<TField*> links;
  for (auto it = document.FieldList.rbegin(); it != document.FieldList.rend(); ++it) {
    TField* inner = *it;
    if (inner->kind != kFieldField) continue;
    if (inner->fieldType != kFieldTypePageRef && inner->fieldType != kFieldTypeHyperlink) continue;
    // The range is half open: a link starting exactly where the field ended lies behind it and is
    // kept.
    if (ComparePos(inner->start, range.start) >= 0 && ComparePos(inner->start, range.end) < 0) {
      links.push_back(inner);
    }
  }
  for (TField* link : links) RemoveField(document, *link);
}

// Serves bookmarks as well as fields, as both keep their string in text. The list is merely
// flagged as out of date here; functions that need it current call RefreshFieldList themselves.
void SetFieldText(TDoc& document, TField& field, const std::u16string& text) {
  TSubOperation::Execute(std::make_unique<TEditFieldOperation>(document, field, text));
  document.SetFlag(kFlagFieldListDirty, true);
  document.SavePostSelection();
}

void DeactivateHyperlink(TDoc& document, TField& link) {
  RefreshFieldList(document);
  // Taken before the marks go, because the formatting below still needs to know where the link's
  // text was.
  const TDocRange range = link.Range();
  RemoveRangeObject(document, link);
  document.SetFlag(kFlagFieldListDirty, true);
  // A link without text has nothing to format, so just its marks are removed.
  if (ComparePos(range.start, range.end) < 0) {
    FormatFont(document, nullptr, &range, SurroundingLook(document, range));
  }
  ClearPostSelection(document);
}

void DeactivateHyperlinks(TDoc& document) {
  // Selection and caret are saved because each DeactivateHyperlink call sets the post-step
  // selection to an empty range at the caret.
  TCompoundFragment selection;
  selection.Assign(document.Selection);
  const TDocPos caret = document.Caret;
  // Works on a copy, so changes to MarkedHyperlinks during the edits cannot upset the loop.
  const std::vector<TField*> links = document.MarkedHyperlinks;
  for (auto it = links.rbegin(); it != links.rend(); ++it) DeactivateHyperlink(document, **it);
  // Must come after the loop: written earlier, these values would be replaced by the next link's
  // ClearPostSelection.
  TPostActions& post = document.PostActions();
  post.Selection.Assign(selection);
  post.Caret = caret;
}

void ConvertHyperlinksToUrl(TDoc& document) {
  const std::vector<TField*> links = document.MarkedHyperlinks;
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    // Refreshed in every round, since the replacement made for the previous link may have changed
    // the length of the text and with it the places of other links.
    RefreshFieldList(document);
    TField& link = **it;
    const THyperlinkParts parts = ParseHyperlinkField(link.text);
    std::u16string address = parts.address;
    // A link to page.htm with the location top thus shows page.htm#top.
    AppendLocationRef(address, parts.location);
    const TDocRange range = link.Range();
    if (RangeIncludesNoteEnd(document, range)) {
      UserInterface().MessageBox(UiText(kTxtOperationNotPossibleWhenSelection),
                                 TMsgKind::kInformation, kBtnOK);
      continue;
    }
    // Nothing is edited when there is no address to show or the text already equals it, so running
    // the command again leaves such links alone.
    if (address.empty() || FragmentText(document, range, 0) == address) continue;
    TFlagScope language(document, kFlagKeepCallerLanguage);
    TFlagScope keepLink(document, kFlagKeepReplacedHyperlink);
    // The replaced range is the link's whole text, a case in which DetachFieldMarksInRange removes
    // the field unless this flag is set. The three scopes end with the loop round, so the flags do
    // not reach the next link's checks.
    TFlagScope replacing(document, kFlagReplacingFieldText);
    ReplaceRangeText(document, range.start, range.end, 0, address);
  }
}

bool SelectBrokenHyperlinks(TDoc& document) {
  RefreshFieldList(document);
  std::vector<TDocRange> broken;
  for (const TField* field : document.FieldList) {
    if (field->kind != kFieldField || field->fieldType != kFieldTypeHyperlink) continue;
    if (document.StoryOfPar(field->start.paragraph) == kStoryHeadersFooters) continue;
    const THyperlinkParts parts = ParseHyperlinkField(field->text);
    // A link with an address leads out of the document and one without a location names no
    // bookmark, so neither can be broken in this sense.
    if (!parts.address.empty() || parts.location.empty()) continue;
    if (!FindBookmark(document, parts.location)) broken.push_back(field->Range());
  }
  if (broken.empty()) return false;
  if (UserInterface().OptionalMessage(kBrokenLinksQuestionId, UiText(kTxtSelectBrokenHyperlinks),
                                      TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return false;
  }
  // Links in headers and footers were passed over above, so header and footer editing is left
  // before the selection is set to ranges outside it.
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
  document.Selection.SetCount(0);
  for (const TDocRange& range : broken) {
    document.Selection.Insert(document.Selection.Count(), range);
  }
  // Normalizing comes before the caret is set, which relies on range 0. The list is not empty at
  // this point, so that range exists.
  document.Selection.Normalize();
  // The caret goes to the start of the paragraph, not of the link: a first link at paragraph 5,
  // offset 12 puts it at offset 0 of paragraph 5.
  document.Caret = MakePos(document.Selection.Range(0).start.paragraph, 0);
  SelectionChanged(document);
  if (WindowOf(document)) ScrollToCaret(document, 0);
  Repaint(document);
  document.NotifyStateChanged();
  return true;
}

// Start and end are the same place, so the field has no result text. The marks take up no
// characters, which is why the old caret is still right afterwards.
TField* InsertFieldAtCaret(TDoc& document, const std::u16string& code) {
  const TDocPos caret = document.Caret;
  TField* field = InsertRangeObject(document, FieldWithCode(TypeOfCode(code), code), caret, caret,
                                    kAfterAllMarks, kBeforeAllMarks);
  document.PostActions().Caret = caret;
  return field;
}

TField* InsertFieldOfType(TDoc& document, std::uint8_t fieldType, const std::u16string* argument) {
  const TCompoundFragment& selection = document.Selection;
  const bool selected =
      selection.Count() > 0 && ComparePos(selection.Range(0).start, selection.Range(0).end) != 0;
  // Read before TypeText runs, because typing replaces the selection; the placeholder lands at the
  // start of the first range.
  TDocPos caret = selected ? selection.Range(0).start : document.Caret;
  TypeText(document, fieldType == kFieldTypeNumWords ? u"a" : u"?", 0);
  // The placeholder went where the caret or the selection was.
  caret.offset += 1;
  // Caret and selection are set behind the placeholder by hand. Typed at offset 4, it leaves the
  // caret at 5, and the field is then laid around the text from 4 to 5.
  document.Caret = caret;
  document.Selection.SetCount(1);
  document.Selection.Range(0) = {caret, caret};
  // A null argument leaves the bare type name as the code; otherwise one space separates the two.
  std::u16string code = Utf8ToUtf16(FieldTypeNames().NameOf(fieldType));
  if (argument) code += u" " + *argument;
  const TDocPos start = MakePos(caret.paragraph, std::max(caret.offset - 1, 0));
  TField* field = InsertRangeObject(document, FieldWithCode(fieldType, std::move(code)), start,
                                    caret, kAfterAllMarks, kBeforeAllMarks);
  document.PostActions().Caret = caret;
  return field;
}

void MarkIndexEntry(TDoc& document, const std::u16string& code) {
  // Inserting an entry adds no characters, so the places of the ranges still to come stay valid.
  // Each range gets a field of its own with the same code.
  for (const TDocRange& range : SelectedRangesOrCaret(document)) {
    InsertRangeObject(document, FieldWithCode(kFieldTypeXE, code), range.start, range.start,
                      kBeforeAllMarks, kAfterAllMarks);
  }
  document.SavePostSelection();
}

std::int32_t MarkAllIndexEntries(TDoc& document, const std::vector<std::u16string>& texts,
                                 const std::vector<std::u16string>& codes) {
  std::int32_t made = 0;
  const std::int32_t last = SearchRange(document).end.paragraph;
  // Texts and codes are paired by index; surplus entries of the longer list are ignored.
  for (std::size_t t = 0; t < texts.size() && t < codes.size(); ++t) {
    const std::u16string& word = texts[t];
    if (word.empty()) continue;
    const auto length = static_cast<std::int32_t>(word.size());
    for (std::int32_t p = 0; p <= last && p < document.ParCount(); ++p) {
      // A match never covers the paragraph's mark, which counts in its length.
      if (document.Par(p).length <= length) continue;
      std::optional<std::int32_t> found;
      {
        // The inner block ends the life of the text and its view before InsertRangeObject changes
        // the paragraph they were read from.
        const TParText text = document.Par(p).GetText();
        const std::u16string_view view = text.View();
        // The strict comparison keeps the paragraph mark out of a match. For "cat" in a paragraph
        // of length 4, i = 0 passes (3 < 4) and i = 1 does not.
        for (std::int32_t i = 0; i + length < text.Length() && !found; ++i) {
          if (MatchesAt(view, static_cast<std::size_t>(i), word)) found = i;
        }
      }
      if (!found) continue;
      const TDocPos place = MakePos(p, *found);
      // If the first occurrence is already marked, the paragraph is passed over and its later
      // occurrences are not tried. A second run therefore adds no further entries to it.
      if (IndexMarkedAt(document, place, codes[t])) continue;
      InsertRangeObject(document, FieldWithCode(kFieldTypeXE, codes[t]), place, place,
                        kBeforeAllMarks, kAfterAllMarks);
      ++made;
    }
  }
  document.SavePostSelection();
  return made;
}

namespace {

// The cast is unchecked: the command has to carry a TField pointer in data, or null where the
// worker allows it.
TField* FieldArg(const TCommandArgs& args) { return static_cast<TField*>(args.data); }

std::uint32_t EditFieldWorker(TDoc& document, const TCommandArgs& args) {
  const auto* text = ArgPointer<const std::u16string>(args.a);
  Check(FieldArg(args) && text, "a field edit without its field or text");
  SetFieldText(document, *FieldArg(args), *text);
  return 0;
}

std::uint32_t RemoveHyperlinkWorker(TDoc& document, const TCommandArgs& args) {
  Check(FieldArg(args) != nullptr, "hyperlink removal without a link");
  DeactivateHyperlink(document, *FieldArg(args));
  return 0;
}

std::uint32_t DeactivateHyperlinksWorker(TDoc& document, const TCommandArgs&) {
  // Has to run first, as it fills MarkedHyperlinks, the list that DeactivateHyperlinks takes its
  // links from.
  CollectMarks(document, kAnyFieldType);
  DeactivateHyperlinks(document);
  return 0;
}

std::uint32_t FormatHyperlinksWorker(TDoc& document, const TCommandArgs&) {
  CollectMarks(document, kAnyFieldType);
  ConvertHyperlinksToUrl(document);
  return 0;
}

std::uint32_t RemoveFieldsWorker(TDoc& document, const TCommandArgs& args) {
  TField* field = FieldArg(args);
  // A command without a field means the current table of contents. When there is none either, the
  // worker changes nothing and still returns 0.
  if (!field) field = DispatcherServices().currentTableOfContents.Call(document).value_or(nullptr);
  if (field) RemoveFieldWithInnerLinks(document, *field);
  return 0;
}

std::uint32_t InsertFieldAtCaretWorker(TDoc& document, const TCommandArgs& args) {
  const auto* code = static_cast<const std::u16string*>(args.data);
  Check(code != nullptr, "an empty field without a code");
  // The worker's return value is 0 in any case, so the new field is passed on through
  // ReportInsertedField.
  ReportInsertedField(InsertFieldAtCaret(document, *code));
  return 0;
}

std::uint32_t InsertFieldWorker(TDoc& document, const TCommandArgs& args) {
  const auto type = static_cast<std::uint8_t>(DataValue(args));
  // The argument may be null here and is not checked, since InsertFieldOfType takes null as no
  // argument.
  ReportInsertedField(InsertFieldOfType(document, type, ArgPointer<const std::u16string>(args.a)));
  return 0;
}

std::uint32_t MarkIndexEntryWorker(TDoc& document, const TCommandArgs& args) {
  const auto* code = static_cast<const std::u16string*>(args.data);
  Check(code != nullptr, "an index entry without a code");
  MarkIndexEntry(document, *code);
  return 0;
}

std::uint32_t MarkAllIndexEntriesWorker(TDoc& document, const TCommandArgs& args) {
  const auto* texts = static_cast<const std::vector<std::u16string>*>(args.data);
  const auto* codes = ArgPointer<const std::vector<std::u16string>>(args.a);
  Check(texts && codes, "index entries without texts or codes");
  // The number of entries made is dropped; code that needs it has to call MarkAllIndexEntries
  // directly.
  MarkAllIndexEntries(document, *texts, *codes);
  return 0;
}

}  // namespace

void InstallFieldCommandWorkers() {
  SetCommandWorker(dcEditField, EditFieldWorker);
  SetCommandWorker(dcRemoveHyperlink, RemoveHyperlinkWorker);
  SetCommandWorker(dcDeactivateHyperlinks, DeactivateHyperlinksWorker);
  SetCommandWorker(dcFormatHyperlinks, FormatHyperlinksWorker);
  SetCommandWorker(dcRemoveFields, RemoveFieldsWorker);
  SetCommandWorker(dcInsertFieldAtCaret, InsertFieldAtCaretWorker);
  SetCommandWorker(dcInsertField, InsertFieldWorker);
  SetCommandWorker(dcMarkIndexEntry, MarkIndexEntryWorker);
  SetCommandWorker(dcMarkAllIndexEntries, MarkAllIndexEntriesWorker);
}

}  // namespace qm
