/*
 * Turns the dialog's choices into the code that follows a field's name, and reads such a code back
 * to find its entry, its argument or its case item. The entry table serves both directions: an
 * entry's flags decide which choices BuildFieldCode looks at, and its extra switch is what
 * EntryForField searches for. The functions keep no state between calls, so what is to survive an
 * edit must come in through the old code.
 */
#include "dialogs/FieldDialogRecord.h"

#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"

namespace qm {

namespace {

// In the order of kCaseItems, since the list row is used as the index here. "Original case" is row
// 0 and has no switch, hence the empty name.
constexpr std::array<std::u16string_view, 5> kCaseSwitches{u"", u"Upper", u"Lower", u"FirstCap",
                                                           u"Caps"};
// In the order of kNumberItems. "Use Default Numbering" is row 5, one past the end, so it finds no
// switch here.
constexpr std::array<std::u16string_view, 5> kNumberSwitches{u"Arabic", u"alphabetic",
                                                             u"ALPHABETIC", u"roman", u"ROMAN"};
// Counted in UTF-16 units, before the "..." and the page are appended.
constexpr std::size_t kLongestNoteItem = 24;

std::u16string Quoted(std::u16string_view text) { return u"\"" + QuoteFieldArg(text) + u"\""; }

// An empty part adds nothing, not even a space, so an entry without an extra switch can be passed
// straight in.
void Add(std::u16string& code, std::u16string_view part) {
  if (part.empty()) return;
  if (!code.empty()) code += u' ';
  code += part;
}

// The chosen name, else the old code's own; nothing when neither has one.
void AddName(std::u16string& code, const std::u16string& chosen, std::u16string_view oldCode) {
  const std::u16string name = chosen.empty() ? FieldCodeArgument(oldCode) : chosen;
  if (!name.empty()) Add(code, Quoted(name));
}

// The value after one of these is an argument of its own. Unless it is skipped, "Upper" in \*
// Upper would be taken for a style or bookmark name.
bool SwitchTakesValue(std::u16string_view arg) {
  return arg == u"\\*" || arg == u"\\@" || arg == u"\\#";
}

}  // namespace

// The position in this table is what TFieldChoices::entry holds and EntryForField returns, so the
// list must show the rows in this order. Rows left out would be filled with null texts, so
// kFieldEntryCount has to change along with the table.
const std::array<TFieldEntry, kFieldEntryCount> kFieldEntries{{
    {kFieldTypeTitle, 0, u"", "Document Title",
     "The document title as found in the \"File | Properties...\" dialog"},
    {kFieldTypeSubject, 0, u"", "Document Subject",
     "The document subject as found in the \"File | Properties...\" dialog"},
    {kFieldTypeComments, 0, u"", "Document Comments",
     "The comments found in the \"File | Properties...\" dialog"},
    {kFieldTypeKeywords, 0, u"", "Document Keywords",
     "The keywords found in the \"File | Properties...\" dialog"},
    {kFieldTypeAuthor, 0, u"", "Document Author",
     "The author's name as found in the \"File | Properties...\" dialog"},
    {kFieldTypeLastSavedBy, 0, u"", "Last Saved By",
     "The name of the user who last saved the document"},
    {kFieldTypeFileName, 0, u"", "Document Filename", "The document filename (not including path)"},
    {kFieldTypeFileName, 0, u"\\p", "Document Filename (including path)",
     "The document filename (including path)"},
    {kFieldTypeFileSize, kEntryNumberFormat, u"", "Document File Size (in bytes)",
     "The document size in bytes"},
    {kFieldTypeFileSize, kEntryNumberFormat, u"\\k", "Document File Size (in kilobytes)",
     "The document size in kilobytes"},
    {kFieldTypeCreateDate, kEntryDateFormat, u"", "Creation Date",
     "The date and time when the document was first saved (\"Created\" item in the \"Tools | Word "
     "Count...\" dialog)"},
    {kFieldTypeSaveDate, kEntryDateFormat, u"", "Last Save Date",
     "The date and time when the document was last saved (\"Modified\" item in the \"Tools | Word "
     "Count...\" dialog)"},
    {kFieldTypePrintDate, kEntryDateFormat, u"", "Print Date",
     "The date and time when the document was last printed (\"Last printed\" item in the \"Tools "
     "| Word Count...\" dialog)"},
    {kFieldTypeDate, kEntryDateFormat, u"", "Current Date", "The system current date"},
    {kFieldTypeTime, kEntryTimeFormat, u"", "Current Time", "The system current time"},
    {kFieldTypeNumPages, kEntryNumberFormat, u"", "Page Count",
     "The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypeNumWords, kEntryNumberFormat, u"", "Word Count",
     "The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypeNumChars, kEntryNumberFormat, u"", "Character Count",
     "The document total number of characters (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypePage, kEntryNumberFormat, u"", "Current Page Number",
     "The number of the corresponding page"},
    {kFieldTypeSection, kEntryNumberFormat, u"", "Number of Current Section",
     "The number of the corresponding section"},
    {kFieldTypeSectionPages, kEntryNumberFormat, u"", "Section Page Count",
     "The total number of pages in the current section"},
    {kFieldTypePageRef, kEntryNoCase | kEntryNumberFormat | kEntryBookmark, u"", "Page Reference",
     "Number of the page containing the bookmark specified below"},
    {kFieldTypeStyleRef, kEntryStyle | kEntrySearchDirection, u"",
     "Style Reference (without numbering)",
     "Contents of the closest paragraph with style as specified below (without its automatic "
     "number, if any)"},
    {kFieldTypeStyleRef, kEntryStyle | kEntrySearchDirection, u"\\n",
     "Style Reference (numbering only)",
     "Number of the closest paragraph with style as specified below (without its trailing "
     "periods, if any)"},
    {kFieldTypeNoteRef, kEntryNoCase, u"", "Note Reference", "Number of a footnote or endnote"},
}};

bool OffersDefaultNumbering(std::uint8_t fieldType) {
  return fieldType == kFieldTypePage || fieldType == kFieldTypePageRef;
}

int EntryForField(std::uint8_t fieldType, std::u16string_view code, int fallback) {
  // These are the types with two rows, told apart by an extra switch; for the others the first row
  // found is the answer.
  const bool switchable = fieldType == kFieldTypeStyleRef || fieldType == kFieldTypeFileName ||
                          fieldType == kFieldTypeFileSize;
  // The code comes without its field name, so X takes that place for the splitter.
  const std::u16string full = u"X " + std::u16string(code);
  const std::vector<std::u16string> args = SplitFieldCodeArgs(full);
  for (int i = 0; i < kFieldEntryCount; ++i) {
    const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(i)];
    if (entry.type != fieldType) continue;
    if (!switchable) return i;
    const bool wanted = !entry.extraSwitch.empty();
    // A row without an extra switch is recognized by the absence of its sibling's, so that one is
    // looked for instead. For FILENAME with \p in the code, row 6 wants it absent and fails, row 7
    // wants it present and is returned.
    const std::u16string_view which = wanted ? entry.extraSwitch
                                      : fieldType == kFieldTypeStyleRef ? u"\\n"
                                      : fieldType == kFieldTypeFileName ? u"\\p"
                                                                        : u"\\k";
    bool present = false;
    for (const std::u16string& arg : args) present = present || arg == which;
    if (present == wanted) return i;
  }
  // A type that has two rows cannot get here, since one of them wants the switch and the other
  // wants it missing.
  return fallback;
}

std::u16string FieldCodeArgument(std::u16string_view code) {
  const std::vector<std::u16string> args = SplitFieldCodeArgs(u"X " + std::u16string(code));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].starts_with(u'\\')) {
      // In \* Upper Intro this step lands on Upper and the loop's own step on Intro, which is
      // returned.
      if (SwitchTakesValue(args[i])) ++i;
      continue;
    }
    return args[i];
  }
  return {};
}

int CaseItemOfCode(std::u16string_view code) {
  // Starts at 1 because the empty name at 0 would be found in any code.
  for (std::size_t i = 1; i < kCaseSwitches.size(); ++i) {
    if (code.find(kCaseSwitches[i]) != std::u16string_view::npos) return static_cast<int>(i);
  }
  return 0;
}

std::u16string BuildFieldCode(const TFieldChoices& choices, std::u16string_view oldCode) {
  const TFieldEntry& entry = kFieldEntries[static_cast<std::size_t>(choices.entry)];
  std::u16string code;
  Add(code, entry.extraSwitch);
  // Names go between quotation marks escaped: a quotation mark in a style
  // or bookmark name must not end the argument.
  if (entry.flags & kEntryStyle) {
    AddName(code, choices.style, oldCode);
  }
  if ((entry.flags & kEntrySearchDirection) && choices.fromBottom) Add(code, u"\\l");
  if (entry.flags & kEntryBookmark) {
    AddName(code, choices.bookmark, oldCode);
  }
  if (entry.type == kFieldTypePageRef) {
    if (choices.hyperlink) Add(code, u"\\h");
    if (choices.relativePosition) Add(code, u"\\p");
  }
  if (entry.flags & (kEntryDateFormat | kEntryTimeFormat)) {
    // Quoted because a format may hold spaces. Unlike a name, it is not taken from the old code
    // when none is chosen.
    Add(code, u"\\@ " + Quoted(ExpandDateTimeFormat(choices.dateTimeFormat)));
  }
  if (!(entry.flags & kEntryNoCase) && choices.caseItem > 0 &&
      choices.caseItem < static_cast<int>(kCaseSwitches.size())) {
    Add(code, u"\\* " + std::u16string(kCaseSwitches[static_cast<std::size_t>(choices.caseItem)]));
  }
  // Number item 5 fails the upper bound, so default numbering is expressed by leaving the switch
  // out.
  if ((entry.flags & kEntryNumberFormat) && choices.numberItem >= 0 &&
      choices.numberItem < static_cast<int>(kNumberSwitches.size())) {
    Add(code,
        u"\\* " + std::u16string(kNumberSwitches[static_cast<std::size_t>(choices.numberItem)]));
  }
  if (entry.type == kFieldTypeNoteRef) {
    AddName(code, choices.noteBookmark, oldCode);
    if (choices.formatted) Add(code, u"\\f");
    if (choices.hyperlink) Add(code, u"\\h");
  }
  // Added for all entries, so the code is not empty even when nothing was chosen.
  Add(code, u"\\* MERGEFORMAT");
  return code;
}

std::u16string NoteItemText(std::u16string_view firstParagraph, std::u16string_view customMark,
                            int page) {
  std::u16string text(firstParagraph);
  // The mark goes in before trimming and cutting, so it counts towards the 24 characters. "See the
  // appendix for the full list" with mark * on page 3 becomes "[*]See the appendix for ... (page
  // 3)".
  if (!customMark.empty()) text = u"[" + std::u16string(customMark) + u"]" + text;
  const std::size_t first = text.find_first_not_of(u' ');
  // A text of nothing but spaces becomes empty here, which leaves just the page, if there is one.
  text = first == std::u16string::npos ? std::u16string() : text.substr(first);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  if (text.size() > kLongestNoteItem) text = text.substr(0, kLongestNoteItem) + u"...";
  if (page > 0) text += u" (page " + Utf8ToUtf16(std::to_string(page)) + u")";
  return text;
}

}  // namespace qm
