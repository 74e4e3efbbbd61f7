/*
 * Keeps named find and replace searches and runs batches of them over documents. The searches live
 * in one program-wide list, read from an RTF string in the options on first use and written back
 * by an explicit store call after a change; the RTF holds the texts and flags as paragraphs and
 * the formats as styles. Batches are lines in the options that refer to searches by name, so a
 * renamed or deleted search is noticed when a batch is checked or run. Running a batch borrows the
 * live find and replace state: each search is loaded into it in turn, and the user's own settings
 * are put back at the end.
 */
#include "ui/commands/SavedSearches.h"

#include <algorithm>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/InsertDelete.h"
#include "language/SearchCommands.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "platform/base/Locale.h"
#include "program/OptionHooks.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/commands/SettingRtf.h"
#include "ui/commands/StrEditDialog.h"

namespace qm {

namespace {

// In order: flags with the name, the text to find, its style name, the replacement, and its style
// name. Reader and writer both depend on this order.
constexpr int kParsPerSearch = 5;
// The number of flags written in front of the name. The reader takes 4 to 9 and skips flags it
// does not know, so the name is still found behind a longer row.
constexpr char16_t kFlagCount = u'4';
constexpr std::int32_t kLeaveHeaderFooterCommand = 7200;

struct TProgramSavedSearches {
  // Tells a list not read yet from one that was read and is empty, so an empty option is not
  // parsed again on each call.
  bool loaded = false;
  TSavedSearchList list;
};

// Uses the same comparison as SortSavedSearches, so names that match here also sort next to each
// other.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return platform::CompareIgnoringCase(platform::UserDefaultLocale(), a, b) == 0;
}

bool SameFindFormat(const TFindFormat& a, const TFindFormat& b) {
  return SameCharFormat(a.font, b.font) && SameParFormat(a.par, b.par) && a.style == b.style;
}

// The range stops one short of the paragraph's length to leave out its closing character; an empty
// paragraph gives an empty string.
std::u16string ParagraphText(TDoc& document, std::int32_t paragraph) {
  const std::int32_t length = document.Par(paragraph).length;
  return FragmentText(document, {MakePos(paragraph, 0), MakePos(paragraph, length - 1)}, 0);
}

// For example "f3" for the find format of the third search and "r3" for its replacement format.
std::u16string StyleNameOf(char16_t kind, std::size_t number) {
  return kind + Utf8ToUtf16(std::to_string(number));
}

// The format travels as a style: its character and paragraph formats, the
// style naming itself and no list.
void AddFormatStyle(TDoc& document, const TFindFormat& format, char16_t kind, std::size_t number) {
  // A format that consists of a style name alone needs no style here, because that name travels in
  // its own paragraph.
  if (IsCharFormatEmpty(format.font) && IsParFormatEmpty(format.par)) return;
  std::unique_ptr<TStyle> style = document.Styles.NewStyle();
  style->name = StyleNameOf(kind, number);
  style->displayName = style->name;
  style->charFormat = format.font;
  style->parFormat = format.par;
  TStyle& added = document.Styles.Add(std::move(style));
  // The style's index is known only once it is in the document's list, so these attributes are set
  // on the added style rather than before.
  SetAttr(added.parFormat, kParStyle, added.Index());
  SetAttr(added.parFormat, kParList, 0);
}

void ReadFormatStyle(const TDoc& document, char16_t kind, std::size_t number,
                     TFindFormat& format) {
  const int index = document.Styles.IndexOfName(StyleNameOf(kind, number));
  // No such style means the search had no font or paragraph format; the caller's cleared format is
  // left alone.
  if (index < 0) return;
  const TStyle& style = document.Styles[index];
  format.font = style.charFormat;
  format.par = style.parFormat;
  // Removes the style and list values that AddFormatStyle put in for the transport. Left in, they
  // would read as conditions of the search.
  SetAttr(format.par, kParList, kUndefined);
  SetAttr(format.par, kParStyle, kUndefined);
}

std::string Line(TUiText text, const std::string& argument) {
  return FormatUiText(text, argument);
}

}  // namespace

// SavedSearchesFromRtf relies on the cleared formats, since it fills in just those for which a
// style was stored.
TSavedSearch::TSavedSearch() {
  ClearFindFormat(findFormat);
  ClearFindFormat(replaceFormat);
}

// The name is left out on purpose: SaveCurrentSearchAs compares a search that has no name yet, to
// find it under whatever name it was saved.
bool TSavedSearch::SameSearch(const TSavedSearch& other) const {
  return replace == other.replace && options == other.options && findText == other.findText &&
         replaceText == other.replaceText && SameFindFormat(findFormat, other.findFormat) &&
         SameFindFormat(replaceFormat, other.replaceFormat);
}

TSavedSearchList SavedSearchesFromRtf(std::string_view rtf) {
  TSavedSearchList searches;
  if (rtf.empty()) return searches;
  bool loaded = false;
  std::unique_ptr<TDoc> document = ReadRtfKeepingStyleNames(rtf, loaded);
  if (!loaded) return searches;
  const std::int32_t count = document->ParCount();
  // A count that does not divide by five means the groups cannot be told apart, so nothing is
  // read.
  if (count % kParsPerSearch != 0) return searches;
  for (std::int32_t first = 0; first < count; first += kParsPerSearch) {
    const std::u16string head = ParagraphText(*document, first);
    // Six characters are the least possible: the digit, four flags and one character of name. A
    // bad head ends the reading but keeps the searches before it.
    if (head.size() < 6 || head[0] < u'4' || head[0] > u'9') break;
    // The digit counts the flags that follow; the name comes after them and
    // may not begin past the paragraph's end.
    const std::size_t nameStart = 1 + static_cast<std::size_t>(head[0] - u'0');
    if (nameStart >= head.size()) break;
    TSavedSearch search;
    // "41001Dates" reads as exact match on, whole words off, wildcards off, replace on, and the
    // name "Dates" from position 5.
    if (head[1] == u'1') search.options |= kSavedExact;
    if (head[2] == u'1') search.options |= kSavedWholeWords;
    if (head[3] == u'1') search.options |= kSavedWildcards;
    search.replace = head[4] == u'1';
    search.name = head.substr(nameStart);
    search.findText = ParagraphText(*document, first + 1);
    search.findFormat.style = ParagraphText(*document, first + 2);
    search.replaceText = ParagraphText(*document, first + 3);
    search.replaceFormat.style = ParagraphText(*document, first + 4);
    // Styles are numbered from 1 in stored order. As a bad group ends the loop rather than being
    // skipped, the size of the list still matches that numbering.
    const std::size_t number = searches.size() + 1;
    ReadFormatStyle(*document, u'f', number, search.findFormat);
    ReadFormatStyle(*document, u'r', number, search.replaceFormat);
    searches.push_back(std::move(search));
  }
  // Sorting has to wait until all formats are read, because the style numbers follow the stored
  // order.
  SortSavedSearches(searches);
  return searches;
}

std::string SavedSearchesToRtf(const TSavedSearchList& searches) {
  if (searches.empty()) return {};
  auto document = std::make_unique<TDoc>(false);
  document->InitNewDocument();
  document->Styles.AddDefaultStyles();
  std::u16string text;
  const auto flag = [](bool on) { return on ? u'1' : u'0'; };
  for (std::size_t k = 0; k < searches.size(); ++k) {
    const TSavedSearch& search = searches[k];
    // Returns stand between paragraphs and not after the last one. Two searches give 9 returns and
    // so 10 paragraphs; one more would break the multiple of five the reader insists on.
    if (k > 0) text += u'\r';
    text += kFlagCount;
    text += flag((search.options & kSavedExact) != 0);
    text += flag((search.options & kSavedWholeWords) != 0);
    text += flag((search.options & kSavedWildcards) != 0);
    text += flag(search.replace);
    text += search.name + u'\r' + search.findText + u'\r' + search.findFormat.style + u'\r' +
            search.replaceText + u'\r' + search.replaceFormat.style;
    // Numbered from 1 to match the reader, and added even when earlier searches had no format, so
    // gaps in the style numbers are normal.
    AddFormatStyle(*document, search.findFormat, u'f', k + 1);
    AddFormatStyle(*document, search.replaceFormat, u'r', k + 1);
  }
  InsertText(*document, text, MakePos(0, 0), 0);
  return OneLineRtfOf(*document);
}

void SortSavedSearches(TSavedSearchList& searches) {
  const platform::Lcid locale = platform::UserDefaultLocale();
  // Stable, so names that differ only in case keep their relative order.
  std::stable_sort(searches.begin(), searches.end(),
                   [locale](const TSavedSearch& a, const TSavedSearch& b) {
                     return platform::CompareIgnoringCase(locale, a.name, b.name) < 0;
                   });
}

int IndexOfSavedSearch(const TSavedSearchList& searches, std::u16string_view name) {
  for (std::size_t k = 0; k < searches.size(); ++k) {
    if (SameNameIgnoringCase(searches[k].name, name)) return static_cast<int>(k);
  }
  return -1;
}

// Returns the live list. Changes to it last for the session and reach the options only through
// StoreSavedSearches.
TSavedSearchList& SavedSearches() {
  TProgramSavedSearches& program = ProgramState().Part<TProgramSavedSearches>();
  if (!program.loaded) {
    program.list = SavedSearchesFromRtf(GetConfigMan().Options().general.savedSearches);
    program.loaded = true;
  }
  return program.list;
}

void StoreSavedSearches() {
  GetConfigMan().Options().general.savedSearches = SavedSearchesToRtf(SavedSearches());
}

// The pointer leads into the shared list and holds only until that list is changed; RunBatch
// copies the search for this reason. Null when no name matches.
const TSavedSearch* FindSavedSearch(std::u16string_view name) {
  const TSavedSearchList& searches = SavedSearches();
  const int index = IndexOfSavedSearch(searches, name);
  return index >= 0 ? &searches[static_cast<std::size_t>(index)] : nullptr;
}

std::vector<std::string> DescribeFindFormat(const TFindFormat& format, bool replace) {
  std::vector<std::string> lines;
  const TStyleDescriptionServices services = OptionsStyleDescription();
  TFontFormat font = format.font;
  // The language is taken out of the font format so that it gets a line of its own and does not
  // make an otherwise empty format look filled.
  const std::int32_t language = font[kCharLanguage];
  font[kCharLanguage] = kUndefined;
  if (!IsCharFormatEmpty(font) && services.describeFormat) {
    lines.push_back(Line(replace ? kTxtFormatFoundTextWith : kTxtSearchForFormat,
                         services.describeFormat(&font, nullptr, ", ", 0)));
  }
  if (language != kUndefined) {
    lines.push_back(Line(replace ? kTxtMarkFoundTextLanguage : kTxtSearchTextMarkedLanguage,
                         GetLanguageName(language)));
  }
  TParFormat par = format.par;
  // These attributes are kept out of the description; the style is reported by its name further
  // down instead.
  for (const int attribute : {kParStyle, kParList, kParListLevel, kParTableLevel, kParCollapsed})
    SetAttr(par, attribute, kUndefined);
  if (!IsParFormatEmpty(par) && services.describeFormat) {
    lines.push_back(Line(replace ? kTxtFormatFoundTextWith : kTxtSearchForFormat,
                         services.describeFormat(nullptr, &par, ", ", 0)));
  }
  if (!format.style.empty()) {
    lines.push_back(
        Line(replace ? kTxtApplyStyleFoundText : kTxtSearchForStyle, Utf16ToUtf8(format.style)));
  }
  return lines;
}

std::string DescribeSearch(const TSavedSearch& search) {
  std::vector<std::string> lines;
  // Separates sections with an empty line, but not before the first one, so a search without a
  // text to find does not start with a gap.
  const auto blank = [&] {
    if (!lines.empty()) lines.emplace_back();
  };
  const auto formatLines = [&](const TFindFormat& format, bool replace) {
    const std::vector<std::string> parts = DescribeFindFormat(format, replace);
    if (parts.empty()) return;
    blank();
    for (const std::string& part : parts) lines.push_back(part + ".");
  };
  if (!search.findText.empty()) {
    lines.push_back(UiText(kTxtFindWhatHeading));
    lines.push_back(Utf16ToUtf8(search.findText));
  }
  formatLines(search.findFormat, false);
  if (!search.replaceText.empty()) {
    blank();
    lines.push_back(UiText(kTxtReplaceWithHeading));
    lines.push_back(Utf16ToUtf8(search.replaceText));
  }
  formatLines(search.replaceFormat, true);
  std::vector<std::string> options;
  // Whole words is not listed together with wildcards, even when both bits are set.
  if ((search.options & kSavedWholeWords) != 0 && (search.options & kSavedWildcards) == 0)
    options.push_back(UiText(kTxtOptionWholeWords));
  if ((search.options & kSavedExact) != 0) options.push_back(UiText(kTxtOptionExactMatch));
  if ((search.options & kSavedWildcards) != 0) options.push_back(UiText(kTxtOptionUseWildcards));
  if (!options.empty()) {
    std::string list;
    for (const std::string& option : options) list += (list.empty() ? "" : ", ") + option;
    blank();
    lines.push_back(FormatUiText(kTxtSearchOptionsList, list));
  }
  std::string text;
  // After joining, trailing characters below 32 are dropped. The cast to unsigned matters there:
  // where char is signed, UTF-8 bytes from 128 up would be negative and be cut off as well.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
  return text;
}

// An empty result accepts the name. `except` is the index of the entry that may keep its own name,
// or -1 for a new one; a bar is refused because it separates the names in a batch line.
std::string SavedSearchNameRefusal(const TSavedSearchList& searches, std::u16string_view name,
                                   int except) {
  if (name.empty()) return UiText(kTxtValueCannotBeBlank);
  if (name.find(u'|') != std::u16string_view::npos) return UiText(kTxtBarNotAllowed);
  const int index = IndexOfSavedSearch(searches, name);
  if (index >= 0 && index != except) return UiText(kTxtNameUsedByAnotherSavedSearch);
  return {};
}

TSavedSearch CurrentSearch(const TFindReplace& search) {
  TSavedSearch saved;
  saved.replace = search.moreShown;
  saved.options = static_cast<std::uint8_t>(search.OptionBits() & kSavedOptionMask);
  saved.findText = search.findWhat;
  // A format whose box is not checked is left out, and so is the replacement when the replace part
  // is hidden. The result is therefore not a full copy of the dialog's state, which RunBatch has
  // to allow for.
  if (search.findFormatChecked) saved.findFormat = search.findFormat;
  if (saved.replace) {
    saved.replaceText = search.replaceWith;
    if (search.replaceFormatChecked) saved.replaceFormat = search.replaceFormat;
  }
  return saved;
}

void ApplySavedSearch(TFindReplace& search, const TSavedSearch& saved) {
  search.moreShown = saved.replace;
  // Replaces the option bits a saved search covers and keeps the others as they are.
  search.SetOptionBits(static_cast<std::uint8_t>((search.OptionBits() & ~kSavedOptionMask) |
                                                 (saved.options & kSavedOptionMask)));
  search.findWhat = saved.findText;
  search.replaceWith = saved.replaceText;
  search.findFormat = saved.findFormat;
  search.replaceFormat = saved.replaceFormat;
  // The check boxes follow from the formats, so a format that is not empty takes effect at once.
  search.findFormatChecked = !IsFindFormatEmpty(saved.findFormat);
  search.replaceFormatChecked = !IsFindFormatEmpty(saved.replaceFormat);
}

bool SaveCurrentSearchAs(const TFindReplace& search) {
  TSavedSearch current = CurrentSearch(search);
  TSavedSearchList& searches = SavedSearches();
  // Looks for the same search under any name, and asks before a second copy is stored.
  const auto same = std::find_if(searches.begin(), searches.end(), [&current](const TSavedSearch& s) {
    return s.SameSearch(current);
  });
  if (same != searches.end() &&
      UserInterface().MessageBox(
          FormatUiText(kTxtCurrentSearchAlreadySavedSave, Utf16ToUtf8(same->name)),
          TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return false;
  }
  // The text to find is offered as the name.
  std::u16string name = current.findText;
  const bool ok = ExecStrEditDialog(
      UiText(kTxtSaveSearchAsTitle), name, 0, [&searches](const std::u16string& typed) {
        const std::u16string_view trimmed = TrimBlanks(typed);
        // The batches name their searches between bars: such a name could
        // never be run in one.
        const std::string refusal = SavedSearchNameRefusal(searches, trimmed, -1);
        // A name in use is the one refusal the user may overrule, so it is recognized by its text
        // and becomes a question. The others show a warning and reject the name.
        if (refusal == UiText(kTxtNameUsedByAnotherSavedSearch)) {
          return UserInterface().MessageBox(UiText(kTxtNameAlreadyUsedAnotherSaved),
                                            TMsgKind::kConfirmation,
                                            kBtnYes | kBtnNo) == kResultYes;
        }
        if (refusal.empty()) return true;
        UserInterface().MessageBox(refusal, TMsgKind::kWarning, kBtnOK);
        return false;
      });
  if (!ok) return false;
  // The check saw the name without its surrounding blanks, while the dialog hands back what was
  // typed, so it is trimmed again.
  current.name = std::u16string(TrimBlanks(name));
  // A name found here was confirmed for replacement in the dialog, so the old search goes and
  // names stay unique.
  const int taken = IndexOfSavedSearch(searches, current.name);
  if (taken >= 0) searches.erase(searches.begin() + taken);
  searches.push_back(std::move(current));
  SortSavedSearches(searches);
  StoreSavedSearches();
  return true;
}

// ---- Batches --------------------------------------------------------------------

std::vector<std::u16string> BatchLines() {
  std::vector<std::u16string> lines;
  const std::u16string& text = GetConfigMan().Options().general.batchNames;
  std::size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line and empty lines are dropped, so "\r\n" does not produce an
    // extra entry: "A|x\r\n\r\nB|y" gives two lines.
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void SetBatchLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += (text.empty() ? u"" : u"\r\n") + line;
  GetConfigMan().Options().general.batchNames = text;
}

// A line without a bar is all name, because substr accepts the "not found" value as a length.
std::u16string BatchName(std::u16string_view line) {
  return std::u16string(line.substr(0, line.find(u'|')));
}

// "Tidy|a|b" gives "a" and "b". A line without a bar gives no items, while one that ends in a bar
// gives an empty last item.
std::vector<std::u16string> BatchItems(std::u16string_view line) {
  std::vector<std::u16string> items;
  std::size_t bar = line.find(u'|');
  while (bar != std::u16string_view::npos) {
    const std::size_t next = line.find(u'|', bar + 1);
    items.emplace_back(line.substr(bar + 1, next == std::u16string_view::npos
                                                ? std::u16string_view::npos
                                                : next - bar - 1));
    bar = next;
  }
  return items;
}

// The reverse of BatchName and BatchItems; it relies on names without bars, which the refusal
// functions see to.
std::u16string BatchLine(std::u16string_view name, const std::vector<std::u16string>& items) {
  std::u16string line(name);
  for (const std::u16string& item : items) line += u'|' + item;
  return line;
}

std::string BatchNameRefusal(const std::vector<std::u16string>& lines, std::u16string_view name,
                             int except) {
  if (name.empty()) return UiText(kTxtValueCannotBeBlank);
  if (name.find(u'|') != std::u16string_view::npos) return UiText(kTxtBarNotAllowed);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (static_cast<int>(k) != except && SameNameIgnoringCase(BatchName(lines[k]), name))
      return UiText(kTxtBatchNameExists);
  }
  return {};
}

// Reports the first problem with the index of its line and item, the item being -1 when the batch
// has no searches. The default result means none was found.
TBatchProblem CheckBatches(const std::vector<std::u16string>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::u16string> items = BatchItems(lines[k]);
    if (items.empty()) return {UiText(kTxtBatchMustIncludeSearches), static_cast<int>(k), -1};
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!FindSavedSearch(items[i])) {
        return {FormatUiText(kTxtNoSavedSearchNamed, Utf16ToUtf8(items[i])), static_cast<int>(k),
                static_cast<int>(i)};
      }
    }
  }
  return {};
}

TBatchRun RunBatch(TFindReplace& search, std::u16string_view line,
                   const std::vector<TDoc*>& documents) {
  TBatchRun run;
  const std::vector<std::u16string> items = BatchItems(line);
  std::vector<TSavedSearch> batch;
  // All names are looked up before a document is touched, so a missing search leaves every
  // document unchanged.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TSavedSearch* saved = FindSavedSearch(items[i]);
    if (!saved) {
      run.missing = items[i];
      run.missingItem = static_cast<int>(i);
      UserInterface().MessageBox(FormatUiText(kTxtNoSavedSearchNamed, Utf16ToUtf8(items[i])),
                                 TMsgKind::kWarning, kBtnOK);
      return run;
    }
    batch.push_back(*saved);
  }
  // CurrentSearch leaves out unchecked formats and a hidden replacement, so these and the check
  // boxes are kept separately as well.
  const TSavedSearch kept = CurrentSearch(search);
  const std::uint8_t keptOptions = search.OptionBits();
  const bool keptFindChecked = search.findFormatChecked;
  const bool keptReplaceChecked = search.replaceFormatChecked;
  const TFindFormat keptFindFormat = search.findFormat;
  const TFindFormat keptReplaceFormat = search.replaceFormat;
  const std::u16string keptReplace = search.replaceWith;
  bool stopped = false;
  // Goes from last to first because each document is brought to the front; the first in the list
  // is then the one that ends up there.
  for (auto document = documents.rbegin(); document != documents.rend() && !stopped;
       ++document) {
    TDoc& doc = **document;
    // The batch replaces in the document the user sees, in its text rather
    // than a header or footer being edited.
    BringToFront(doc);
    if (EditingHeaderFooter(doc)) {
      // The command acts on the current target, so the target is set to this document while it
      // runs.
      TCommandTargetScope target(&doc);
      ExecuteCommand(kLeaveHeaderFooterCommand);
    }
    const std::int32_t undoBefore = doc.UndoIndex;
    for (const TSavedSearch& saved : batch) {
      ApplySavedSearch(search, saved);
      // Each search starts at the beginning of the range, so it has to run forward to cover the
      // text.
      search.options.backward = false;
      doc.Selection.SetCount(0);
      doc.Caret = SearchRange(doc).start;
      doc.SelectionAnchor = doc.Caret;
      SelectionChanged(doc);
      // The scope is worked out after the caret and selection have been reset, not from where the
      // previous search left them.
      search.UpdateSearchScope(doc);
      std::int32_t count = 0;
      if (!search.SelectOrReplaceAll(doc, true, true, count)) {
        // Ends the remaining searches and documents too. Replacements already made stay, and those
        // of completed searches remain in the total.
        stopped = true;
        break;
      }
      run.total += count;
    }
    // The whole batch is undone in one step in this document.
    if (!stopped) {
      // The first new step stays unlinked so that the batch does not join the step before it. With
      // the index at 4 before and 7 after, steps 6 and 7 are linked and 5 is not.
      for (std::int32_t k = std::max(undoBefore + 2, 1); k <= doc.UndoIndex; ++k)
        doc.UndoList[static_cast<std::size_t>(k)]->Flags |= kOpFlagLinked;
    }
  }
  // This goes first because it derives the formats, check boxes and options from the incomplete
  // copy; the lines after it then set the exact values.
  ApplySavedSearch(search, kept);
  search.SetOptionBits(keptOptions);
  search.replaceWith = keptReplace;
  search.findFormat = keptFindFormat;
  search.replaceFormat = keptReplaceFormat;
  search.findFormatChecked = keptFindChecked;
  search.replaceFormatChecked = keptReplaceChecked;
  run.completed = !stopped;
  if (!stopped) {
    UserInterface().MessageBox(FormatUiText(kTxtSearchCompleteReplacedOccurrence, run.total),
                               TMsgKind::kInformation, kBtnOK);
  }
  return run;
}

}  // namespace qm
