/*
 * Corrects the text in front of a document position, either after a character is typed or when a
 * command asks for one rule. AutoCorrectTyped runs the wanted rules in ascending order over one
 * shared position; a rule reads the paragraph afresh, finds the word or mark before the position,
 * edits the document and shifts the position with the text, so later rules see the results of
 * earlier ones. The caller's rule mask, the user's answers, the global switches and the language's
 * flags decide which rules run. The record of the last change lives in the program state, is
 * cleared when a run starts and is then filled by the rules that change something. Typing arrives
 * through AutocorrectAfterTyped and a command worker that picks rules by character and places the
 * caret afterwards, so the workers have to be installed first.
 */
#include "language/AutocorrectRules.h"

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/text/AsciiText.h"
#include "core/text/CharClasses.h"
#include "core/settings/ConfigMan.h"
#include "core/Formats.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/text/WebAddress.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/AutocorrectMarkup.h"
#include "editing/Bookmarks.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/TableCommands.h"
#include "editing/TextConversion.h"
#include "editing/Typing.h"
#include "formats/CssValues.h"
#include "formats/DefaultTableFormat.h"
#include "language/AutocorrectOptions.h"
#include "language/SpellingText.h"
#include "core/AttrAccess.h"
#include "core/TabStops.h"
#include "core/text/Unicode.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {

namespace {

// The writable services, one set per program state. Callers outside get the const view from
// AutocorrectServices and can replace the set as a whole through SetAutocorrectServices.
TAutocorrectServices& MutableAutocorrectServices() {
  return ProgramState().Part<TAutocorrectServices>();
}

// Primary language numbers, compared with TRuleContext::language after the region bits are masked
// off: the identifier 0x40C & 0x3FF gives 12, so the regional forms of French share one set of
// rules.
constexpr std::int32_t kFrenchLanguage = 12;
constexpr std::int32_t kSpanishLanguage = 10;
constexpr std::int32_t kEnglishLanguage = 9;

// The option bit of "Flags" that switches each rule; 0 for rules that
// always run (quotes, decided by the language) and the language rules.
constexpr std::uint16_t kRuleSwitch[kAcRuleCount] = {
    kAcReplaceText,   kAcTwoInitialCaps, kAcCapsLock,   kAcSentenceCaps,   0,
    kAcSmartSpaces,   kAcSmartSpaces,    kAcSmartSpaces, kAcOrdinals,      kAcFractions,
    kAcHyperlinks,    kAcAutoLists,      0,              0,                0,
    kAcMatchTables,   kAcHorizontalLines};

// Quote characters by style: double opening, double closing, single
// opening, single closing.
constexpr char16_t kQuotes[4][4] = {{u'\u201C', u'\u201D', u'\u2018', u'\u2019'},
                                    {u'\u00AB', u'\u00BB', u'\u2018', u'\u2019'},
                                    {u'\u201E', u'\u201C', u'\u2018', u'\u2019'},
                                    {u'\u00BB', u'\u00AB', u'\u2018', u'\u2019'}};

// What a rule gets to work with. `pos` refers to the caller's position, so a shift made in one
// rule is seen by the next rule and by the caller when the run ends. The context owns nothing and
// must not outlive the run.
struct TRuleContext {
  TDoc& doc;
  TDocPos& pos;
  TAutocorrectLangOptions& options;
  std::int32_t language;  // primary
  std::uint32_t mode;
  bool typing() const { return (mode & kAcModeTyping) != 0; }
};

// The paragraph's text without its mark.
std::u16string ParString(TDoc& doc, std::int32_t paragraph) {
  // The last character of a paragraph is its mark, hence the length less one. The result is a
  // copy: after an edit it shows the old text, and a rule that keeps using it must reckon with the
  // old offsets.
  const TParText text = doc.Par(paragraph).GetText();
  return std::u16string(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
}

bool IsQuoteLike(char16_t c) {
  return c == u'\'' || c == u'`' || c == u'\u2018' || c == u'\u2019';
}

// The special no-break and optional hyphen codes count as dashes here, so RuleLines accepts them
// in a drawn line and IsBreakTyped lets them end an address.
bool IsDash(char16_t c) {
  return c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\u2013' || c == u'\u2014' ||
         c == u'\u2015' || c == kSpecialNoBreakHyphen || c == kSpecialOptionalHyphen;
}

// A tab is not a space here, so callers that want tabs test for them separately. The zero-width
// characters U+200B and U+FEFF do count.
bool IsSpaceChar(char16_t c) {
  return c == kSpecialNoBreakSpace || c == u' ' || c == u'\u00A0' || c == u'\u1680' ||
         (c >= u'\u2000' && c <= u'\u200B') || c == u'\u202F' || c == u'\u205F' ||
         c == u'\u3000' || c == u'\uFEFF';
}

// A word of the paragraph: its start and end offsets.
struct TWordSpan {
  std::int32_t start = 0, end = 0;
  bool empty() const { return end <= start; }
};

// The word that ends at the position, or the word before the punctuation
// and the one blank just typed after it.
TWordSpan WordBeforePosition(const std::u16string& text, std::int32_t position) {
  // For "teh, " with position 5, the blank takes end to 4, the comma takes it to 3 and the word is
  // 0 to 3. One blank is skipped at most: with two blanks after the word the second one stops the
  // search and the span comes out empty. Codes below 32 stop it as well, so it does not cross
  // breaks or tabs.
  std::int32_t end = std::clamp<std::int32_t>(position, 0, static_cast<std::int32_t>(text.size()));
  if (end > 0 && IsSpaceChar(text[static_cast<std::size_t>(end - 1)])) --end;
  while (end > 0 && text[static_cast<std::size_t>(end - 1)] >= 32 &&
         !IsSpaceChar(text[static_cast<std::size_t>(end - 1)]) &&
         !IsWordChar(text[static_cast<std::size_t>(end - 1)])) {
    --end;
  }
  std::int32_t start = end;
  while (start > 0 && IsWordChar(text[static_cast<std::size_t>(start - 1)])) --start;
  return {start, end};
}

std::u16string_view Slice(const std::u16string& text, TWordSpan span) {
  return std::u16string_view(text).substr(static_cast<std::size_t>(span.start),
                                          static_cast<std::size_t>(span.end - span.start));
}

// The word is in the language's "Don't correct" list: equal to an entry, or
// to the entry in lower case, or to the entry in capitals.
bool IsExceptionWord(const TAutocorrectLangOptions& options, std::u16string_view word) {
  // The binary search relies on the list being sorted by CompareNoCase, the same order that the
  // comparison here uses.
  const auto& list = options.OtherExceptions();
  const auto found = std::lower_bound(
      list.begin(), list.end(), word,
      [](const std::u16string& entry, std::u16string_view w) { return CompareNoCase(entry, w) < 0; });
  if (found == list.end() || !EqualNoCase(*found, word)) return false;
  // An entry "eBook" covers "eBook", "ebook" and "EBOOK" but not "Ebook", so a word with other
  // capitals is still open to correction.
  return *found == word || ToLower(*found) == word || ToUpper(*found) == word;
}

bool IsCorrectlySpelt(std::u16string_view word, std::int32_t language) {
  // Without an answer from a spelling service the word counts as not correctly spelt, so the
  // capitals rules go ahead with their correction instead of holding back.
  return MutableAutocorrectServices().isCorrectlySpelt.Call(word, language).value_or(false);
}

bool InField(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  return FindFieldAt(doc, MakePos(paragraph, offset), nullptr, nullptr, kAnyFieldType,
                     kFieldField) != nullptr;
}

// The paragraph holds SYMBOL fields and the character at the offset is in
// a symbol font.
bool InSymbolFontField(TDoc& doc, std::int32_t paragraph, std::int32_t offset) {
  if (!FieldWithTypeAt(doc, MakePos(paragraph, offset), kFieldTypeSymbol)) return false;
  // CharFormatAt is given the position behind a character to get that character's format, hence
  // offset + 1 for the character at `offset`. ApplyFormatIfDifferent asks in the same way.
  const TFontFormat format = CharFormatAt(doc, MakePos(paragraph, offset + 1));
  const TRegFont* font = RegFontByRef(static_cast<TFontRef>(format[kCharFont]));
  return font && font->symbol;
}

// Applies the defined slots of the format over the range where the range
// does not already have them throughout; true when something changed.
bool ApplyFormatIfDifferent(TDoc& doc, std::int32_t paragraph, std::int32_t start,
                            std::int32_t end, const TFontFormat& change) {
  // Looks at the characters one by one and stops at the first that differs in a defined slot;
  // undefined slots of `change` are ignored. An empty range or a range already formatted returns
  // false, which lets RuleOrdinals and RuleFractions report no change when they meet the same word
  // again.
  bool differs = false;
  for (std::int32_t i = start; i < end && !differs; ++i) {
    const TFontFormat have = CharFormatAt(doc, MakePos(paragraph, i + 1));
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      if (change[slot] != kUndefined && have[slot] != change[slot]) differs = true;
    }
  }
  if (!differs) return false;
  const TDocRange range{MakePos(paragraph, start), MakePos(paragraph, end)};
  FormatFont(doc, nullptr, &range, change, kFormatFontClearSelection);
  return true;
}

TFontFormat OneSlot(int slot, std::int32_t value) {
  // The other slots stay undefined, so applying the result alters one property and leaves the rest
  // of the character format alone.
  TFontFormat format = AllUndefinedCharFormat();
  format[slot] = value;
  return format;
}

// The slot and value of a markup run, fonts and colours included.
std::optional<std::pair<int, std::int32_t>> MarkupFormat(const TMarkupRun& run) {
  // Simple tags are settled first; the rest need their value read. A run that yields nothing, such
  // as a font tag without a name or a colour that cannot be parsed, is skipped by RuleReplace
  // while its text is still inserted.
  if (auto simple = SimpleMarkupFormat(run)) return simple;
  if (run.tag == u"font") {
    if (run.value.empty()) return std::nullopt;
    // The font is added to the program's fonts when it is not there yet, since the format slot
    // holds a font reference and not a name.
    return std::pair{static_cast<int>(kCharFont), static_cast<std::int32_t>(FindOrAddFont(run.value).ref)};
  }
  const bool colour = run.tag == u"color" || run.tag == u"highlight" || run.tag == u"ucolor";
  if (colour) {
    // The undefined value serves as the sign of failure: if parsing leaves it untouched, the run
    // has no usable colour.
    std::int32_t value = kUndefined;
    const std::string text = Utf16ToUtf8(run.tag == u"ucolor" ? ToLower(run.value) : run.value);
    ParseCssColor(text, value);
    if (value == kUndefined) return std::nullopt;
    const int slot = run.tag == u"color" ? kCharColor
                     : run.tag == u"highlight" ? kCharHighlight
                                               : kCharUnderlineColor;
    return std::pair{slot, value};
  }
  if (run.tag == u"u") {
    // The kind in force when the underline tag carries no value.
    std::int32_t kind = 1;
    if (!run.value.empty()) ParseCssUnderlineStyle(Utf16ToUtf8(run.value), kind);
    return std::pair{static_cast<int>(kCharUnderline), kind};
  }
  return std::nullopt;
}

void NoteChange(int rule, std::int32_t paragraph, std::int32_t start, std::int32_t end,
                std::u16string word) {
  TAutocorrectChange& change = LastAutocorrectChange();
  // Starts from an empty record so that details of an earlier rule, such as its quote or
  // spacesEnd, do not linger. Rules that add details of their own therefore have to set them after
  // this call.
  change = TAutocorrectChange{};
  change.rule = rule;
  change.paragraph = paragraph;
  change.start = start;
  change.end = end;
  change.word = std::move(word);
}

void Convert(TDoc& doc, std::int32_t paragraph, std::int32_t start, std::int32_t end,
             TConvertMode mode) {
  const TDocRange range{MakePos(paragraph, start), MakePos(paragraph, end)};
  ConvertText(doc, nullptr, &range, mode, 0, nullptr);
}

// Replaces part of the paragraph's text and moves the position with it.
void ReplaceText(TRuleContext& c, std::int32_t start, std::int32_t end, std::u16string_view text) {
  const std::int32_t p = c.pos.paragraph;
  ReplaceRangeText(c.doc, MakePos(p, start), MakePos(p, end), 0, text);
  // A position at or behind the replaced part moves by the difference in length: with position 4,
  // putting five characters in place of 0 to 3 gives 4 + 5 - 3 = 6. A position before the end of
  // the part keeps its number.
  if (c.pos.offset >= end) {
    c.pos.offset += static_cast<std::int32_t>(text.size()) - (end - start);
  }
}

// The paragraph of the rule's position, and the word before the position.
struct TWordBefore {
  std::int32_t paragraph;
  std::u16string text;
  TWordSpan span;
  std::u16string word;
};
// The word and the paragraph text are copies taken before an edit, while the span holds offsets
// into that text. They fit the document until the rule makes its first change.
TWordBefore WordBefore(const TRuleContext& c) {
  TWordBefore found{c.pos.paragraph, ParString(c.doc, c.pos.paragraph), {}, {}};
  found.span = WordBeforePosition(found.text, c.pos.offset);
  found.word = std::u16string(Slice(found.text, found.span));
  return found;
}

// Replaces the word by its rewritten form and notes the change.
void RewriteWord(TRuleContext& c, TWordSpan span, std::u16string_view rewritten, int rule,
                 std::u16string word) {
  // The start of the span is unaffected by the replacement, so the noted range runs from it over
  // the length of the rewritten word; `word` keeps the form before the change.
  ReplaceText(c, span.start, span.end, rewritten);
  NoteChange(rule, c.pos.paragraph, span.start,
             span.start + static_cast<std::int32_t>(rewritten.size()), std::move(word));
}

// ---- Rule 0: the replace list ----

void RuleReplace(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  // Two characters more than the longest "from": one for the character that ended the word and one
  // in front, so that even the longest entry can be tested for starting a word. With a longest
  // entry of 10 and position 30 the window starts at 18 and such an entry at 19.
  const std::int32_t span = static_cast<std::int32_t>(c.options.LongestFrom()) + 2;
  const std::int32_t from = std::max(0, c.pos.offset - span);
  // The apostrophe's class is a shared setting, switched for the search so that entries containing
  // one are matched as words. It is put back right after the search, before the first return; a
  // return placed in between would leave it switched for other code.
  SetApostropheWordClass(kApostropheWord);
  // The search sees the window alone, so it has to be told whether the window's first character
  // can begin a word.
  const bool boundary = from == 0 || !IsCharAlphaNumeric(par[static_cast<std::size_t>(from - 1)]);
  const std::optional<TReplaceHit> hit =
      FindReplacementFor(std::u16string_view(par).substr(
                             static_cast<std::size_t>(from),
                             static_cast<std::size_t>(std::max(0, c.pos.offset - from))),
                         c.options, boundary);
  SetApostropheWordClass(kApostropheFromOption);
  if (!hit) return;
  // The position stands behind the ending character, which belongs to the match but is not
  // replaced. For "teh " and position 4 the hit has length 3 and `after` 1, so the start is 0 and
  // the blank stays.
  const std::int32_t start =
      c.pos.offset - static_cast<std::int32_t>(hit->length + hit->after);
  const std::u16string replaced(
      std::u16string_view(par).substr(static_cast<std::size_t>(start), hit->length));
  // The user's answer for this very text counts while typing; a run by command goes on regardless.
  if (c.typing() && c.options.DecisionFor(replaced) == kAcAlwaysReject) return;
  if (InSymbolFontField(c.doc, p, start)) return;
  const auto [entryFrom, entryWith] = c.options.GetPair(static_cast<std::size_t>(hit->entry));
  const TParsedReplacement parsed = ParseReplacementMarkup(entryWith);
  std::u16string text = hit->replacement;
  // French spacing: a no-break space of the list takes the kind the
  // following mark asks for.
  if (c.language == kFrenchLanguage && (c.options.spacingFlags & kAcNoBreakSpaces)) {
    // The last character is left out because no mark follows it within the text. One character is
    // exchanged for one, so the markup runs, which are offsets into this text, still fit.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == u'\u00A0') text[i] = c.options.NonBreakingSpaceFor(text[i + 1]);
    }
  }
  const std::int32_t end = start + static_cast<std::int32_t>(hit->length);
  // An entry may add nothing but formatting. The text is then left as it is and just the runs
  // below are applied.
  if (replaced != text) ReplaceText(c, start, end, text);
  for (const TMarkupRun& run : parsed.runs) {
    if (run.length == 0) continue;
    const auto format = MarkupFormat(run);
    if (!format) continue;
    const std::int32_t runStart = start + static_cast<std::int32_t>(run.start);
    ApplyFormatIfDifferent(c.doc, p, runStart, runStart + static_cast<std::int32_t>(run.length),
                           OneSlot(format->first, format->second));
  }
  NoteChange(kAcRuleReplace, p, start, start + static_cast<std::int32_t>(text.size()), replaced);
  // Fetched after NoteChange, which has emptied the record; set earlier, these four values would
  // be lost.
  TAutocorrectChange& change = LastAutocorrectChange();
  change.from = entryFrom;
  change.with = entryWith;
  change.replaced = replaced;
  change.applied = text;
}

// ---- Rules 1 to 3: capitals ----

void RuleTwoCapitals(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const TWordSpan span = WordBeforePosition(par, c.pos.offset);
  // "THe" becomes "The": two capitals followed by nothing but small letters, so at least three
  // characters are needed. The test is made on the normalised word, while the exceptions are
  // looked up with the word as it stands in the text.
  if (span.end - span.start < 3) return;
  std::u16string word(Slice(par, span));
  std::u16string normal = word;
  NormalizeSpellingWord(normal, c.language, false);
  if (normal.size() < 3 || !IsUpperChar(normal[0]) || !IsUpperChar(normal[1])) return;
  // An ordinal can have capitals in front of a small ending, which looks the same as the mistake
  // this rule is after.
  if (c.options.FindOrdinalSuffix(normal)) return;
  for (std::size_t i = 2; i < normal.size(); ++i) {
    if (!IsLowerChar(normal[i])) return;
  }
  if (IsExceptionWord(c.options, word) || IsCorrectlySpelt(normal, c.language)) return;
  if (InSymbolFontField(c.doc, p, span.start) || InField(c.doc, p, span.start)) return;
  // Just the second character is converted, so the length and the position stay as they are.
  Convert(c.doc, p, span.start + 1, span.start + 2, kConvertLower);
  NoteChange(kAcRuleTwoCapitals, p, span.start, span.end, word);
}

void RuleCapsLock(TRuleContext& c) {
  // While typing, "hELLO" is taken for a mistake when the Caps Lock key is on. By command the
  // key's present state says nothing about how the text was typed, so the shape of the word alone
  // decides.
  if (c.typing()) {
    // Caps Lock that cannot be read counts as off, as does no reader at all.
    const std::optional<bool> on = MutableAutocorrectServices().capsLockOn.Call().value_or(false);
    if (!on.value_or(false)) return;
  }
  const auto [p, par, span, word] = WordBefore(c);
  // Apostrophes have no case and would fail the test for capitals, so they are dropped for the
  // test; the conversion below still covers the whole word.
  std::u16string bare;
  for (char16_t ch : word) {
    if (!IsApostrophe(ch)) bare.push_back(ch);
  }
  // The first character must be small and not also pass as a capital, which rules out characters
  // that answer to both tests. A single letter is too little to go by.
  if (bare.size() < 2 || !IsLowerChar(bare[0]) || IsUpperChar(bare[0])) return;
  for (std::size_t i = 1; i < bare.size(); ++i) {
    if (!IsUpperChar(bare[i])) return;
  }
  if (IsExceptionWord(c.options, word) || IsCorrectlySpelt(bare, c.language)) return;
  if (InSymbolFontField(c.doc, p, span.start) || InField(c.doc, p, span.start)) return;
  // Inverting the case turns "hELLO" into "Hello", both parts being wrong in opposite ways.
  Convert(c.doc, p, span.start, span.end, kConvertInvert);
  NoteChange(kAcRuleCapsLock, p, span.start, span.end, word);
  // With the key left on, the next word would come out inverted too. Done after the correction and
  // while typing only, since a command run did not look at the key.
  if (c.typing()) MutableAutocorrectServices().switchCapsLockOff.Call();
}

void RuleSentenceStart(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const TWordSpan span = WordBeforePosition(par, c.pos.offset);
  // The empty word is ruled out before `word[0]` is read further down.
  if (span.empty()) return;
  const std::u16string word(Slice(par, span));
  if (InField(c.doc, p, span.start) || !IsAllLower(word) || !IsCharAlpha(word[0])) return;
  const TParSpan wordSpan{MakePos(p, span.start), span.end - span.start};
  if (IsListMarkerWord(c.doc, wordSpan) || IsExceptionWord(c.options, word)) return;
  // RuleHyperlinks finds addresses with the same call. Where it finds something at the word, the
  // small first letter may belong to an address and is kept.
  if (WordAtEx(c.doc, MakePos(p, span.start)).count > 0) return;
  if (!IsSentenceStart(c.doc, MakePos(p, span.start))) return;
  if (InSymbolFontField(c.doc, p, span.start)) return;
  Convert(c.doc, p, span.start, span.start + 1, kConvertUpper);
  NoteChange(kAcRuleSentenceStart, p, span.start, span.end, word);
}

// ---- Rule 4: smart quotes ----

std::uint8_t ClassBefore(TRuleContext& c, std::int32_t offset) {
  // Reads the document itself and not the caller's copy of the text, so the offset must fit the
  // document's present state.
  return JointCharClasses(c.doc, c.pos.paragraph, offset, SpacingRulesFor(c.language)).left;
}

// Whether the quotation mark at `index` closes a quotation.
bool QuoteCloses(TRuleContext& c, std::int32_t index, const std::u16string& text) {
  // The tests go from the surest sign to the weakest, and their order matters. In `say "hi"` the
  // first mark follows a blank and opens; the second follows a word character and closes at the
  // first class test. When none of the tests decides, the mark opens.
  const char16_t mark = text[static_cast<std::size_t>(index)];
  const char16_t before = index > 0 ? text[static_cast<std::size_t>(index - 1)] : u'\0';
  // In French a quotation can start straight after an elision, as in l'"autre", where the word in
  // front would otherwise make the mark a closing one. The grave accent is not an elision and is
  // left out.
  if (c.language == kFrenchLanguage && IsQuoteLike(before) && before != u'`') return false;
  if (index > 0) {
    const std::uint8_t cls = ClassBefore(c, index);
    if (cls == kJointClosing || cls == kJointOther || cls == kJointWord) return true;
    if (before == mark) return true;
  }
  // A single opening mark that has not been closed yet makes this one its partner. This comes
  // before the test for blanks, so the mark closes even when a blank was typed in front of it.
  if (mark == u'\'') {
    for (std::int32_t i = index - 1; i >= 0; --i) {
      const char16_t ch = text[static_cast<std::size_t>(i)];
      if (ch == u'\u2019') break;
      if (ch == u'\u2018') return true;
    }
  }
  if (index == 0 || before == u' ' || before == u'(' || before == u'[' || before == u'{' ||
      IsSpaceChar(before) || before == u'\t') {
    return false;
  }
  // Reached after a character such as a dash, which says nothing by itself. The nearest quotation
  // mark to the left decides: after a closing one a new quotation starts, after an opening one
  // this mark ends it. The single opening mark is passed over, the loop above having dealt with
  // it.
  for (std::int32_t i = index - 1; i >= 0; --i) {
    const char16_t ch = text[static_cast<std::size_t>(i)];
    if (c.options.IsClosingQuote(ch)) return false;
    if (c.options.IsOpeningQuote(ch) && ch != u'\u2018') return true;
  }
  return false;
}

void RuleQuotes(TRuleContext& c) {
  // The quotes rule has no global switch in kRuleSwitch, so this flag of the language is what
  // turns it on.
  if (!(c.options.spacingFlags & kAcStraightQuotes)) return;
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  // '99 and 'em: the apostrophe before a number or "em" stands for left-out
  // letters.
  TWordSpan span = WordBeforePosition(par, c.pos.offset);
  // The mark belongs to the word when apostrophes count as word characters.
  if (!span.empty() && (par[static_cast<std::size_t>(span.start)] == u'\'' ||
                        par[static_cast<std::size_t>(span.start)] == u'\u2018')) {
    ++span.start;
  }
  // For "'99" the step above brings the start to 1 if the apostrophe was part of the word, and it
  // is 1 already if not, so the mark is at `start - 1` either way. A word at the paragraph's very
  // start has no mark in front.
  if (!span.empty() && span.start > 0) {
    const std::int32_t at = span.start - 1;
    const char16_t opener = par[static_cast<std::size_t>(at)];
    const std::u16string word(Slice(par, span));
    // A further mark between the word and the position means a quotation such as '99', which the
    // general part below has to pair up.
    const bool closedAfter = std::any_of(par.begin() + span.end, par.begin() + c.pos.offset,
                                         [](char16_t ch) { return ch == u'\'' || ch == u'\u2019'; });
    const bool number = std::all_of(word.begin(), word.end(), IsAsciiDigit);
    if ((opener == u'\'' || opener == u'\u2018') && !closedAfter &&
        (number || (c.language == kEnglishLanguage && EqualNoCase(word, u"em")))) {
      ReplaceText(c, at, at + 1, u"\u2019");
      NoteChange(kAcRuleQuotes, p, at, at + 1, word);
      LastAutocorrectChange().quote = opener;
      LastAutocorrectChange().quoteReplacement = u'\u2019';
      return;
    }
  }
  // From here on the rule deals with the mark just typed, the character directly before the
  // position.
  const std::int32_t at = c.pos.offset - 1;
  if (at < 0 || at >= static_cast<std::int32_t>(par.size())) return;
  const char16_t mark = par[static_cast<std::size_t>(at)];
  if (mark != u'"' && mark != u'\'') return;
  const bool closes = QuoteCloses(c, at, par);
  const int style = std::min<int>(c.options.quoteStyle, 3);
  // The row is the style and the column adds 2 for a single mark and 1 for a closing one: a
  // closing double mark in style 1 is column 1, », and an opening single mark is column 2. The
  // style is capped at 3 to stay inside the table.
  const char16_t replacement = kQuotes[style][(mark == u'\'' ? 2 : 0) + (closes ? 1 : 0)];
  std::u16string text(1, replacement);
  // Smart spacing gives a double mark the space its language asks for
  // inside the quotation (French « text »), unless the language's no-space
  // lists name the mark. A mark that closes in one style and opens in
  // another is looked up in its closing role: » of style 3 as «, and the
  // German closing “ as ”, which the lists name as closing.
  const bool smartSpaces = (GetAutocorrectManager().Switches().flags & kAcSmartSpaces) != 0;
  char16_t spacing = replacement;
  if (style == 3 && (replacement == u'\u00AB' || replacement == u'\u00BB')) {
    spacing = replacement == u'\u00AB' ? u'\u00BB' : u'\u00AB';
  } else if (style == 2 && closes) {
    spacing = u'\u201D';
  }
  const char16_t space = c.options.NonBreakingSpaceFor(spacing);
  // A plain blank from NonBreakingSpaceFor means that the language wants no special space at this
  // mark. Single marks get none in this rule at all.
  if (smartSpaces && mark == u'"' && space != u' ') {
    // The space goes behind an opening mark and in front of a closing one, and is left out when a
    // space is already there, so a typed blank is not doubled.
    if (!closes && c.options.noSpaceAfter.find(spacing) == std::u16string::npos &&
        (at + 1 >= static_cast<std::int32_t>(par.size()) ||
         !IsSpaceChar(par[static_cast<std::size_t>(at + 1)]))) {
      text.push_back(space);
    } else if (closes && c.options.noSpaceBefore.find(spacing) == std::u16string::npos && at > 0 &&
               !IsSpaceChar(par[static_cast<std::size_t>(at - 1)])) {
      text.insert(text.begin(), space);
    }
  }
  // The position is behind the mark, so it moves past an added space as well: when the mark
  // becomes a mark and a space, it goes from at + 1 to at + 2.
  ReplaceText(c, at, at + 1, text);
  NoteChange(kAcRuleQuotes, p, at, at + static_cast<std::int32_t>(text.size()), {});
  LastAutocorrectChange().quote = mark;
  LastAutocorrectChange().quoteReplacement = replacement;
}


// ---- Rules 5 to 7: spacing ----

// Deletes part of the paragraph and moves the position with it.
void DeleteText(TRuleContext& c, std::int32_t start, std::int32_t end) {
  const std::int32_t p = c.pos.paragraph;
  DeleteRange(c.doc, nullptr, MakePos(p, start), MakePos(p, end), kDeleteWithinParagraph);
  // Three cases: after deleting 3 to 6, a position of 8 becomes 5, a position of 4 falls back to
  // 3, and a position of 2 stays.
  if (c.pos.offset >= end) {
    c.pos.offset -= end - start;
  } else if (c.pos.offset > start) {
    c.pos.offset = start;
  }
}

// RuleSpareSpaces treats blanks in front of these codes like blanks at the end of the paragraph.
bool IsBreakCode(char16_t c) { return c >= 2 && c <= 8; }

void RuleSpareSpaces(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const auto size = static_cast<std::int32_t>(par.size());
  const std::int32_t at = std::min(c.pos.offset, size);
  auto blankOrTab = [&](std::int32_t i) {
    const char16_t ch = par[static_cast<std::size_t>(i)];
    return IsSpaceChar(ch) || ch == u'\t' || ch == kSpecialOptionalHyphen;
  };
  std::int32_t start = at;
  std::int32_t end = at;
  // At the end of the paragraph or in front of a break, trailing blanks, tabs and optional hyphens
  // are removed with none kept. Elsewhere the run of blanks around the position is taken, and tabs
  // are left alone because they can stand for an indent or a column.
  if (at == size || IsBreakCode(par[static_cast<std::size_t>(at)])) {
    while (start > 0 && blankOrTab(start - 1)) --start;
  } else {
    while (start > 0 && IsSpaceChar(par[static_cast<std::size_t>(start - 1)])) --start;
    while (end < size && IsSpaceChar(par[static_cast<std::size_t>(end)])) ++end;
    if (end == start || (end < size && IsBreakCode(par[static_cast<std::size_t>(end)]))) return;
    const auto rules = SpacingRulesFor(c.language);
    const std::uint8_t before = JointCharClasses(c.doc, p, start, rules).left;
    const std::uint8_t after = JointCharClasses(c.doc, p, end, rules).right;
    // One blank is kept between two pieces that need separating: "a   b" loses 2 of its 3 blanks.
    // After an opening bracket, before a closing one or at the paragraph's start this is false and
    // the whole run goes.
    const bool keepOne = start > 0 && end < size &&
                         (before == kJointClosing || before == kJointOther ||
                          before == kJointWord) &&
                         (after == kJointOpening || after == kJointOther || after == kJointWord);
    // Has to come before the start is moved for the kept blank, as it needs the full width of the
    // run and the character in front of it. Two blanks after a full stop stay where the language
    // allows them; three are still cut down.
    if (end - start == 2 && start > 0 && (c.options.spacingFlags & kAcDoubleSpaceAllowed)) {
      const char16_t mark = par[static_cast<std::size_t>(start - 1)];
      if (mark == u'.' || mark == u'!' || mark == u'?') return;
    }
    if (keepOne) ++start;
  }
  if (end <= start) return;
  DeleteText(c, start, end);
  // The noted range is empty because the blanks are gone; spacesEnd, set next, holds where the run
  // ended before the deletion, so the number removed is spacesEnd less start.
  NoteChange(kAcRuleSpareSpaces, p, start, start, {});
  LastAutocorrectChange().spacesEnd = end;
}

// Digit, separator, digit: "3,5", "3.5", "1/2".
bool IsNumberWithSeparator(const std::u16string& text, std::int32_t index) {
  // A digit is needed on both sides, so a separator at either end of the text does not count: the
  // comma in "3,5" is part of a number, the one in "3," is not.
  if (index <= 0 || index + 1 >= static_cast<std::int32_t>(text.size())) return false;
  const char16_t mark = text[static_cast<std::size_t>(index)];
  return IsAsciiDigit(text[static_cast<std::size_t>(index - 1)]) &&
         IsAsciiDigit(text[static_cast<std::size_t>(index + 1)]) &&
         (mark == u',' || mark == u'.' || mark == u'/');
}

void RuleMissingSpaces(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const std::int32_t at = c.pos.offset - 1;
  // The mark needs a character before it, so one at the very start of the paragraph is left alone.
  if (at < 1 || at >= static_cast<std::int32_t>(par.size())) return;
  const char16_t mark = par[static_cast<std::size_t>(at)];
  if (IsWordChar(mark) || IsApostrophe(mark) || IsSpaceChar(mark) || mark < 32) return;
  if (IsNumberWithSeparator(par, at)) return;
  const auto rules = SpacingRulesFor(c.language);
  // Two pairs of classes, one for the joint in front of the mark and one for the joint behind it.
  // The mark is the right side of the first pair, its left neighbour the left side, and its right
  // neighbour the right side of the second pair.
  const TJointClasses left = JointCharClasses(c.doc, p, at, rules);
  const TJointClasses right = JointCharClasses(c.doc, p, at + 1, rules);
  // The classes as JointCharClasses numbers them (4 a letter or digit).
  const std::uint8_t markClass = left.right;
  std::u16string before, after;
  // Handles a mark run up against the word in front, as in "word(". An optional ending in
  // brackets, as in "word(s)", belongs to the word and gets no space.
  if ((left.left == kJointClosing || left.left == kJointWord) &&
      (markClass == kJointOpening || markClass == kJointWord) &&
      !(mark == u'(' && IsParenthesizedEnding(par, static_cast<std::size_t>(at + 1),
                                              0, c.language))) {
    const char16_t space = c.options.NonBreakingSpaceFor(mark);
    before.push_back(!c.options.IsOpeningQuoteOrBracket(mark) &&
                             c.options.noSpaceBefore.find(mark) == std::u16string::npos
                         ? space
                         : u' ');
  }
  // Handles a word run up against the mark, as in "one,two" with the position behind the comma.
  // The space is added when a word character already follows, so typing a comma at the end of the
  // text adds nothing.
  if (at + 1 < static_cast<std::int32_t>(par.size()) &&
      IsWordChar(par[static_cast<std::size_t>(at + 1)]) &&
      (markClass == kJointClosing || markClass == kJointWord) &&
      (right.right == kJointOpening || right.right == kJointWord)) {
    after.push_back(c.options.IsOpeningQuoteOrBracket(mark) ? c.options.NonBreakingSpaceFor(mark)
                                                            : u' ');
  }
  if (before.empty() && after.empty()) return;
  // The later place is served first: inserting in front of the mark would move it and make at + 1
  // wrong.
  if (!after.empty()) InsertText(c.doc, after, MakePos(p, at + 1), 0);
  if (!before.empty()) {
    InsertText(c.doc, before, MakePos(p, at), 0);
    // The space in front pushes the position along with the mark. The one behind is inserted at
    // the position itself, which stays directly after the mark.
    ++c.pos.offset;
  }
  NoteChange(kAcRuleMissingSpaces, p, at, at + 1, {});
  LastAutocorrectChange().spaceAdded = !after.empty();
}

void RuleNoBreakSpace(TRuleContext& c) {
  if (!(c.options.spacingFlags & kAcNoBreakSpaces)) return;
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const std::int32_t at = c.pos.offset - 1;
  if (at < 0 || at >= static_cast<std::int32_t>(par.size())) return;
  const char16_t space = par[static_cast<std::size_t>(at)];
  // Works on a single existing space just before the position and changes its kind; it does not
  // add or remove one.
  if (space != u' ' && space != u'\u00A0' && space != u'\u202F') return;
  const char16_t before = at > 0 ? par[static_cast<std::size_t>(at - 1)] : u'\0';
  const char16_t after =
      at + 1 < static_cast<std::int32_t>(par.size()) ? par[static_cast<std::size_t>(at + 1)] : 0;
  char16_t wanted = 0;
  // An opening mark on the left takes precedence over whatever follows the space, so the right
  // side is looked at only without one.
  if (before && c.options.IsOpeningQuoteOrBracket(before)) {
    wanted = c.options.NonBreakingSpaceFor(before);
  } else if (after && (c.options.IsClosingQuoteOrBracket(after) ||
                       (!IsWordChar(after) && !IsSpaceChar(after) && after >= 32 &&
                        c.options.noSpaceBefore.find(after) == std::u16string::npos))) {
    wanted = c.options.NonBreakingSpaceFor(after);
  }
  // Zero means that neither neighbour has a say. The wanted kind can also be a plain blank, in
  // which case a no-break space is turned back into an ordinary one.
  if (!wanted || wanted == space) return;
  ReplaceText(c, at, at + 1, std::u16string(1, wanted));
  NoteChange(kAcRuleNoBreakSpace, p, at, at + 1, {});
}

// ---- Rules 8 to 10 ----

void RuleOrdinals(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const TWordSpan span = WordBeforePosition(par, c.pos.offset);
  if (span.empty()) return;
  const std::u16string word(Slice(par, span));
  const auto suffix = c.options.FindOrdinalSuffix(word);
  if (!suffix || InSymbolFontField(c.doc, p, span.start)) return;
  // The suffix is counted from the start of the word: "21st" at offset 10 has the suffix (2, 2),
  // so the characters 12 and 13 are formatted. They get the same vertical position as the upper
  // figure in RuleFractions.
  const std::int32_t start = span.start + static_cast<std::int32_t>(suffix->first);
  if (ApplyFormatIfDifferent(c.doc, p, start, start + static_cast<std::int32_t>(suffix->second),
                             OneSlot(kCharVerticalPosition, 1))) {
    NoteChange(kAcRuleOrdinals, p, span.start, span.end, word);
  }
}

void RuleFractions(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  std::int32_t end = std::min<std::int32_t>(c.pos.offset, static_cast<std::int32_t>(par.size()));
  // Steps over the one character that ended the fraction: for "1/2 " and position 4 the end
  // becomes 3 and the start 0. With the position directly behind the 2 nothing is skipped.
  if (end > 0 && !IsWordChar(par[static_cast<std::size_t>(end - 1)])) --end;
  const std::int32_t start = end - 3;
  if (start < 0) return;
  auto digit = [&](std::int32_t i) {
    const char16_t ch = par[static_cast<std::size_t>(i)];
    return ch >= u'1' && ch <= u'9';
  };
  if (!digit(start) || par[static_cast<std::size_t>(start + 1)] != u'/' || !digit(start + 2)) return;
  // "/" counts as a word character: 1/10 and 11/2 are not fractions.
  auto joins = [&](std::int32_t i) {
    if (i < 0 || i >= static_cast<std::int32_t>(par.size())) return false;
    const char16_t ch = par[static_cast<std::size_t>(i)];
    return IsWordChar(ch) || ch == u'/';
  };
  // The neighbours on both sides are checked because the three characters could be cut out of a
  // longer number: in 11/2 the last three look like 1/2, but the 1 in front joins them.
  if (joins(start - 1) || joins(end)) return;
  const std::u16string word = par.substr(static_cast<std::size_t>(start), 3);
  if (IsExceptionWord(c.options, word)) return;
  bool changed = ApplyFormatIfDifferent(c.doc, p, start, start + 1, OneSlot(kCharVerticalPosition, 1));
  // The three characters stay in the text and are formatted one by one. `|=` evaluates its right
  // side in any case, so a part that already has its format does not keep the others from getting
  // theirs.
  changed |= ApplyFormatIfDifferent(c.doc, p, start + 1, start + 2, OneSlot(kCharVerticalOffset, 1));
  changed |=
      ApplyFormatIfDifferent(c.doc, p, start + 2, start + 3, OneSlot(kCharVerticalPosition, 2));
  if (changed) NoteChange(kAcRuleFractions, p, start, end, word);
}

bool StartsWithEqualNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The address as the link's target: "www." and bare host names get "http://".
std::u16string LinkTarget(std::u16string_view address) {
  if (StartsWithEqualNoCase(address, u"www.")) return u"http://" + std::u16string(address);
  if (HasURLPrefix(address) || address.find(u'@') != std::u16string_view::npos) {
    return std::u16string(address);
  }
  // Names that begin with a scheme's word and a dot are left as typed, without the added prefix.
  for (std::u16string_view scheme : {u"ftp.", u"http.", u"https.", u"mailto.", u"file."}) {
    if (StartsWithEqualNoCase(address, scheme)) return std::u16string(address);
  }
  return u"http://" + std::u16string(address);
}

void RuleHyperlinks(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  std::int32_t end = std::min<std::int32_t>(c.pos.offset, static_cast<std::int32_t>(par.size()));
  // Steps back over blanks and control codes so that end - 1 is the last character of the address.
  // Unlike the word search it skips as many as there are, but no punctuation.
  while (end > 0 && (IsSpaceChar(par[static_cast<std::size_t>(end - 1)]) ||
                     par[static_cast<std::size_t>(end - 1)] < 32)) {
    --end;
  }
  if (end == 0) return;
  const TParSpan found = WordAtEx(c.doc, MakePos(p, end - 1));
  if (found.count <= 0 || found.pos.paragraph != p) return;
  const std::int32_t start = found.pos.offset;
  const std::u16string address = par.substr(static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(found.count));
  if (!LooksLikeURL(address) || IsExceptionWord(c.options, address)) return;
  if (InSymbolFontField(c.doc, p, start)) return;
  const TDocPos at = MakePos(p, start);
  // An address that is already a link, or sits in a table of contents, gets no second field around
  // it. This also keeps a repeated run from nesting links.
  if (FieldWithTypeAt(c.doc, at, kFieldTypeTOC) || FieldWithTypeAt(c.doc, at, kFieldTypeHyperlink)) {
    return;
  }
  const TDocRange link{at, MakePos(p, start + found.count)};
  // InsertHyperlink works on the document's selection, so the address is selected for the call,
  // and the user's selection and caret are put back afterwards. The rule leaves `c.pos` alone; the
  // typing worker makes up for the field's length from the growth of the paragraph.
  TCompoundFragment kept;
  kept.Assign(c.doc.Selection);
  const TDocPos caret = c.doc.Caret;
  c.doc.Selection.SetCount(0);
  c.doc.Selection.Insert(0, link);
  InsertHyperlink(c.doc, BuildHyperlinkField(LinkTarget(address), u"", u""), nullptr);
  c.doc.Selection.Assign(kept);
  c.doc.Caret = caret;
  NoteChange(kAcRuleHyperlinks, p, start, start + found.count, address);
}

// ---- Rule 11: automatic lists (the list gallery decides the list) ----

void RuleLists(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const auto& start = MutableAutocorrectServices().startAutoList;
  // The rule depends wholly on a service that recognises and starts the list; without one it does
  // nothing.
  if (!start.Present()) return;
  // A list starts from a paragraph just completed, so the position must be directly before the
  // paragraph mark.
  if (c.pos.offset != static_cast<std::int32_t>(ParString(c.doc, p).size())) return;
  if (FieldWithTypeAt(c.doc, c.pos, kFieldTypeTOC)) return;
  const std::int32_t before = c.doc.Par(p).length;
  if (!start.Call(c.doc, p).value_or(false)) return;
  // Starting the list may change the paragraph's text. The position follows the change in length:
  // if a marker of two characters is taken out, it goes back by 2, though not below 0.
  c.pos.offset = std::max(0, c.pos.offset + c.doc.Par(p).length - before);
  NoteChange(kAcRuleLists, p, 0, c.pos.offset, {});
}

// ---- Rules 12 to 14: French and Spanish ----

void FrenchLigatures(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const TWordSpan span = WordBeforePosition(par, c.pos.offset);
  // Looks for an address as RuleSentenceStart does; letters inside one must not be joined.
  if (span.empty() || WordAtEx(c.doc, MakePos(p, span.start)).count > 0) return;
  const std::u16string word(Slice(par, span));
  if (IsExceptionWord(c.options, word)) return;
  const std::u16string ligatured = c.options.ApplyLigatures(word);
  if (ligatured == word) return;
  RewriteWord(c, span, ligatured, kAcRuleLanguage1, word);
}

void FrenchThousands(TRuleContext& c) {
  const auto [p, par, span, word] = WordBefore(c);
  // Numbers of up to four digits stay ungrouped, so 1234 is not changed.
  if (word.size() <= 4 || !std::all_of(word.begin(), word.end(), IsAsciiDigit)) return;
  if (IsExceptionWord(c.options, word)) return;
  std::u16string grouped;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // A space goes in wherever the number of digits still to come is a multiple of three: "12345"
    // gets it at i = 2, where 3 are left, and becomes 12 345. The test for i > 0 keeps a number of
    // six digits from starting with a space.
    if (i > 0 && (word.size() - i) % 3 == 0) grouped.push_back(u'\u00A0');
    grouped.push_back(word[i]);
  }
  RewriteWord(c, span, grouped, kAcRuleLanguage2, word);
}

void SpanishOrdinals(TRuleContext& c) {
  const auto [p, par, span, word] = WordBefore(c);
  TOrdinalParts parts;
  if (!SplitOrdinal(word, false, parts) || parts.isRoman) return;
  if (parts.ending != u"a" && parts.ending != u"o") return;
  const std::u16string sign(1, parts.ending == u"a" ? u'\u00AA' : u'\u00BA');
  // The ending is exactly one letter, so the last character of the word is the one to change: "1a"
  // becomes "1ª". One character replaces one, so the span stays valid for the note.
  ReplaceText(c, span.end - 1, span.end, sign);
  NoteChange(kAcRuleLanguage1, p, span.start, span.end, word);
}

void SpanishInvertedMarks(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const std::int32_t at = c.pos.offset - 1;
  if (at < 0 || at >= static_cast<std::int32_t>(par.size())) return;
  const char16_t mark = par[static_cast<std::size_t>(at)];
  if (mark != u'!' && mark != u'?') return;
  // A mark at the start of the paragraph is treated as if a blank stood before it. There, after a
  // blank or after a line break, it begins a sentence and is inverted; the mark in "hola!" follows
  // a letter and stays.
  const char16_t before = at > 0 ? par[static_cast<std::size_t>(at - 1)] : u' ';
  if (!IsSpaceChar(before) && before != kSpecialLineBreak) return;
  ReplaceText(c, at, at + 1, mark == u'!' ? u"\u00A1" : u"\u00BF");
  NoteChange(kAcRuleLanguage2, p, at, at + 1, {});
}

void RuleLanguage(TRuleContext& c, int rule) {
  // The same rule numbers mean different things in French and Spanish. Other languages do not get
  // here from AutoCorrectTyped, as LanguageRuleOn fails for them.
  if (c.language == kFrenchLanguage) {
    if (rule == kAcRuleLanguage1) FrenchLigatures(c);
    if (rule == kAcRuleLanguage2) FrenchThousands(c);
    // The third French rule is a spelling option.
  } else if (c.language == kSpanishLanguage) {
    if (rule == kAcRuleLanguage1) SpanishOrdinals(c);
    if (rule == kAcRuleLanguage2) SpanishInvertedMarks(c);
  }
}

// ---- Rule 15: a table drawn with "+" and "|" ----

// The cells' right edges of a paragraph such as "+\t\t+\t+", or none.
std::optional<std::vector<std::int32_t>> DrawnTableEdges(TDoc& doc, std::int32_t paragraph,
                                                         const std::u16string& text) {
  auto edge = [](char16_t ch) { return ch == u'+' || ch == u'|'; };
  if (text.size() < 3 || !edge(text[0]) || !edge(text.back())) return std::nullopt;
  std::vector<int> groups;
  int tabs = 0;
  // Counts the tabs between edge characters: "+\t\t+\t+" gives the groups 2 and 1, so two cells.
  // Two edges side by side or another character mean that this is no drawing. The text is known to
  // end in an edge, so the last group is closed when the loop ends.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'\t') {
      ++tabs;
    } else if (edge(text[i]) && tabs > 0) {
      groups.push_back(tabs);
      tabs = 0;
    } else {
      return std::nullopt;
    }
  }
  if (groups.empty() || groups.size() > static_cast<std::size_t>(kMaxCellsPerRow)) {
    return std::nullopt;
  }
  const TParFormat& format = doc.Par(paragraph).format;
  TTabManager& stops = SharedTabManager();
  // The tab manager is shared, so it has to be set to this paragraph's stops before WorkingTable
  // is read.
  stops.SelectParTabs(format, doc.DefaultTabWidth);
  std::int32_t x = GetAttr(format, kParLeftIndent) + GetAttr(format, kParFirstIndent);
  std::vector<std::int32_t> edges;
  for (int count : groups) {
    for (int i = 0; i < count; ++i) {
      const TPackedTab next = NextTabAfter(stops.WorkingTable(), x);
      // Each tab goes to the next stop, as it did on screen, or 180 further where there is none.
      // With x at 0, no stops and the groups 2 and 1, the edges are 360 and 540.
      x = TabPosition(next) == kNoTabPosition ? x + 180 : TabPosition(next);
    }
    edges.push_back(x);
  }
  return edges;
}

// The cells take the cell properties of the default table's first row, their
// own edges kept: the first cell its first, the last its last, the others
// its second onward up to its second-to-last.
void TakeDefaultCellProperties(TRowFormat& row) {
  std::optional<std::vector<TRowFormat>> installed =
      AutocorrectServices().defaultTableFormat.Call();
  const std::vector<TRowFormat> defaults =
      installed ? std::move(*installed) : LoadDefaultTableFormat(nullptr);
  if (defaults.empty() || defaults.front().cellCount <= 0 || row.cellCount <= 0) return;
  const TRowFormat& model = defaults.front();
  const std::int32_t last = row.cellCount - 1;
  const std::int32_t modelLast = model.cellCount - 1;
  for (std::int32_t i = 0; i <= last; ++i) {
    // With 3 cells in the model and 5 in the row, the cells take the model's cells 0, 1, 1, 1 and
    // 2. The test for the last cell comes after the one for the first, so a row of one cell takes
    // the model's last; the final `min` covers a model with a single cell.
    std::int32_t from = std::clamp(i, 1, std::max(modelLast - 1, 1));
    if (i == 0) from = 0;
    if (i == last) from = modelLast;
    from = std::min(from, modelLast);
    TCellFormat& cell = row.Cells()[static_cast<std::size_t>(i)];
    // The whole cell is overwritten by the model's, so the edge worked out from the drawing is
    // saved and put back.
    const std::int32_t edge = cell.rightEdge;
    cell = model.Cells()[static_cast<std::size_t>(from)];
    cell.rightEdge = edge;
  }
}

bool RuleTables(TRuleContext& c) {
  if (!c.typing()) return false;
  const std::int32_t p = c.pos.paragraph;
  if (IsTablePar(c.doc, p)) return false;
  const std::u16string par = ParString(c.doc, p);
  // The edges have to be worked out while the drawing and its paragraph are untouched, because
  // they depend on the text, the indents and the tab stops.
  const auto edges = DrawnTableEdges(c.doc, p, par);
  if (!edges) return false;
  TRowFormat row;
  row.cellCount = static_cast<std::int32_t>(edges->size());
  // Borders, margins and shading for the case that no default table is found; otherwise
  // TakeDefaultCellProperties replaces them.
  const TBorder border{10, 1, kAutoColor, 0};
  for (std::size_t i = 0; i < edges->size(); ++i) {
    TCellFormat& cell = row.Cells()[i];
    cell.rightEdge = (*edges)[i];
    cell.margins = {kUndefined, kUndefined, kUndefined, kUndefined};
    cell.shading = static_cast<std::uint32_t>(kAutoColor);
    for (TBorder& side : cell.borders) side = border;
  }
  DeleteText(c, 0, static_cast<std::int32_t>(par.size()));
  TakeDefaultCellProperties(row);
  const TDocPos caret = c.doc.Caret;
  // InsertTable inserts at the document's caret, so the caret is lent to it and put back; the
  // typing worker then sends the caret to the first cell.
  c.doc.Caret = MakePos(p, 0);
  const std::vector<TRowFormat> formats{row};
  InsertTable(c.doc, row.cellCount, 1, 0, &formats);
  c.doc.Caret = caret;
  // The drawing's indent went into the cell edges; the table's own
  // paragraphs start at the cells' margins.
  auto indents = std::make_unique<TFormatParsOperation>(c.doc);
  // Covers the paragraphs of the cells and the one after them: for two cells at p these are p, p +
  // 1 and p + 2.
  for (std::int32_t q = p; q <= p + row.cellCount && q < c.doc.ParCount(); ++q) {
    const TParFormat& format = c.doc.Par(q).format;
    for (const int attribute : {kParFirstIndent, kParLeftIndent, kParRightIndent}) {
      if (GetAttr(format, attribute) != 0) indents->Add(q, attribute, 0);
    }
  }
  // Paragraphs that have no indents add nothing, and an operation without content is not executed.
  if (!indents->Empty()) TSubOperation::Execute(std::move(indents));
  c.pos = MakePos(p, 0);
  NoteChange(kAcRuleTables, p, 0, 0, par);
  return true;
}

// ---- Rule 16: a horizontal line from dashes ----

void RuleLines(TRuleContext& c) {
  const std::int32_t p = c.pos.paragraph;
  const std::u16string par = ParString(c.doc, p);
  const bool three = par.size() >= 3 && IsDash(par[0]) && IsDash(par[1]) && IsDash(par[2]);
  // Two dashes are enough when they are the whole paragraph and the first is not a plain hyphen:
  // two en dashes make a line, while "--" does not.
  const bool two = par.size() == 2 && IsDash(par[0]) && IsDash(par[1]) && par[0] != u'-';
  if (!three && !two) return;
  DeleteText(c, 0, static_cast<std::int32_t>(par.size()));
  TPasteRequest request;
  request.source = kPasteFromMemory;
  request.command = kPasteCommand;
  request.clipInsertion = true;
  // The properties are either complete groups with balanced braces or empty, so the braces written
  // here close what they open.
  request.memory = "{\\rtf1\\ansi{\\pict{\\*\\picprop" + HorizontalLineProperties() +
                   "{\\sp{\\sn fHorizRule}{\\sv 1}}}}}";
  const TDocPos caret = c.doc.Caret;
  c.doc.Caret = MakePos(p, 0);
  Paste(c.doc, request);
  c.doc.Caret = caret;
  // Behind the pasted line, directly before the paragraph mark.
  c.pos = MakePos(p, std::max(0, c.doc.Par(p).length - 1));
  NoteChange(kAcRuleLines, p, 0, c.pos.offset, par);
}

bool LanguageRuleOn(const TAutocorrectLangOptions& options, int rule) {
  const auto [index, count] = AutocorrectLangRules(options.Language());
  // The rule's number within its language picks the bit: the second Spanish rule has n = 1 and bit
  // 2, which is kAcSpanishInvertedMarks. The count keeps a rule that the language lacks from
  // passing, even though the default flags have its bit set.
  const int n = rule - kAcRuleLanguage1;
  return index >= 0 && n < count && (options.languageFlags & (1u << n)) != 0;
}

// What AutoCorrect remembers between runs: the user's answers for each rule
// and what the last run changed.
struct TAutocorrectMemory {
  std::array<std::uint8_t, kAcRuleCount> answers{};
  TAutocorrectChange lastChange;
  bool tableMade = false;
};

TAutocorrectMemory& AutocorrectMemory() { return ProgramState().Part<TAutocorrectMemory>(); }

bool& TableMade() { return AutocorrectMemory().tableMade; }

}  // namespace

// The user's horizontal-line properties from the settings: a run of
// "{\\sp{\\sn name}{\\sv value}}" groups. Anything else would steer the
// pasted RTF, so it is left out and the line takes the built-in look.
std::string HorizontalLineProperties() {
  static const std::regex kProperties(R"((\{\\sp\{\\sn [A-Za-z0-9]+\}\{\\sv [^{}\\]*\}\})*)");
  // A value from the services takes precedence over the stored option. The pattern must match the
  // text from end to end, and an empty text passes as zero groups.
  const std::string properties = AutocorrectServices().horizontalLineProperties.Call().value_or(
      GetConfigMan().Options().general.horizontalLineProperties);
  return std::regex_match(properties, kProperties) ? properties : std::string();
}

std::array<std::uint8_t, kAcRuleCount>& AutocorrectAnswers() { return AutocorrectMemory().answers; }

TAutocorrectChange& LastAutocorrectChange() { return AutocorrectMemory().lastChange; }

char16_t QuoteOfStyle(int style, int which) {
  return kQuotes[std::clamp(style, 0, 3)][std::clamp(which, 0, 3)];
}

const TAutocorrectServices& AutocorrectServices() { return MutableAutocorrectServices(); }
void SetAutocorrectServices(TAutocorrectServices services) {
  MutableAutocorrectServices() = std::move(services);
}

// Tries ever longer endings of the text, each as it is and, if it ends in something other than a
// letter or digit, also without that last character. The first fitting entry wins. For "teh " the
// full four characters match nothing, then "teh" does, giving length 3 and `after` 1.
std::optional<TReplaceHit> FindReplacementFor(std::u16string_view original,
                                              TAutocorrectLangOptions& options,
                                              bool startsAtWordBoundary) {
  std::u16string text(original);
  // Entries are looked up with a straight apostrophe. One character is exchanged for one, so
  // offsets in this copy also hold in `original`.
  for (char16_t& ch : text) {
    if (ch == u'`' || ch == u'\u2018' || ch == u'\u2019') ch = u'\'';
  }
  const std::size_t n = text.size();
  if (n == 0) return std::nullopt;
  const bool endsOpen = !IsCharAlphaNumeric(text.back());
  std::size_t run = n;
  if (!endsOpen) {
    // A text ending in a word is tried from that word's start, as shorter pieces would begin
    // inside it. The walk also stops between a number and what stands in front of it: in "abc12"
    // it ends at the 1.
    while (run > 0 && IsCharAlphaNumeric(text[run - 1])) {
      if (run < n && IsAsciiDigit(text[run]) && !IsAsciiDigit(text[run - 1])) break;
      --run;
    }
  }
  const bool smartQuotes = (options.spacingFlags & kAcStraightQuotes) != 0;
  for (std::size_t length = std::max<std::size_t>(n - run, 1); length <= n; ++length) {
    const std::size_t from = n - length;
    for (const bool shortened : {false, true}) {
      if (shortened && (!endsOpen || length < 2)) continue;
      const std::u16string candidate = text.substr(from, length - (shortened ? 1 : 0));
      // A word is replaced whole: the candidate starts at a word's start.
      const bool atStart = from == 0 ? startsAtWordBoundary
                                     : !IsCharAlphaNumeric(text[from - 1]) ||
                                           !IsCharAlphaNumeric(candidate[0]);
      if (!atStart) continue;
      // An exception ends the whole search, so a longer entry that ends in this word is not tried
      // either.
      if (IsExceptionWord(options, candidate)) return std::nullopt;
      const std::int64_t entry = options.FindReplacement(candidate);
      if (entry < 0) continue;
      const auto [entryFrom, entryWith] = options.GetPair(static_cast<std::size_t>(entry));
      const bool capitals = IsAllUpper(candidate) && !IsAllLower(candidate);
      // An entry in small letters matches other capitalisations too, so "Teh" finds "teh". An
      // entry with capitals of its own needs the exact spelling or a text in capitals throughout.
      const bool hit = candidate == entryFrom || IsAllLower(entryFrom) ||
                       (capitals && (!shortened || IsCharAlphaNumeric(candidate.back())));
      if (!hit || entryFrom == entryWith) continue;
      const TParsedReplacement parsed = ParseReplacementMarkup(entryWith);
      std::u16string replacement = parsed.text;
      // The replacement follows the text's capitals: "TEH" gives "THE" and "Teh" gives "The". If
      // the entry itself is in capitals they are part of its spelling, and the replacement is used
      // as listed.
      if (capitals && !(IsAllUpper(entryFrom) && !IsAllLower(entryFrom))) {
        replacement = ToUpper(replacement);
      } else if (!replacement.empty() && IsUpperChar(candidate[0]) && !IsLowerChar(candidate[0])) {
        replacement[0] = UpperChar(replacement[0]);
      }
      if (smartQuotes) std::replace(replacement.begin(), replacement.end(), u'\'', u'\u2019');
      // Compared with the text as typed, not with the copy that has straight apostrophes, so a
      // change of the apostrophe alone still counts. Without markup and with equal text there is
      // nothing to do, and the search goes on.
      if (parsed.runs.empty() && replacement == std::u16string_view(original).substr(from, candidate.size())) {
        continue;
      }
      TReplaceHit result;
      result.length = candidate.size();
      result.after = length - candidate.size();
      result.replacement = std::move(replacement);
      result.entry = entry;
      result.hasMarkup = !parsed.runs.empty();
      return result;
    }
  }
  return std::nullopt;
}

void AutoCorrectTyped(TDoc& document, TDocPos& position, std::uint32_t rules,
                      std::int32_t language, std::uint32_t mode) {
  TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(language);
  const std::uint16_t flags = GetAutocorrectManager().Switches().flags;
  TRuleContext context{document, position, options, language & 0x3FF, mode};
  // Cleared before the rules are looked at, so a run in which none applies leaves an empty record
  // and not that of the previous run.
  LastAutocorrectChange() = TAutocorrectChange{};
  TableMade() = false;
  const auto& answers = AutocorrectAnswers();
  for (int rule = 0; rule < kAcRuleCount; ++rule) {
    if (!(rules & (1u << rule)) || answers[static_cast<std::size_t>(rule)] == kAcAlwaysReject) {
      continue;
    }
    // A zero switch lets the rule pass here: the quotes rule checks its own flag, and the language
    // rules are checked next.
    if (kRuleSwitch[rule] && !(flags & kRuleSwitch[rule])) continue;
    if (rule >= kAcRuleLanguage1 && rule <= kAcRuleLanguage3 && !LanguageRuleOn(options, rule)) {
      continue;
    }
    // Tested before each rule, because an earlier one may have changed the document's paragraphs
    // and the position with them.
    if (position.paragraph < 0 || position.paragraph >= document.ParCount()) return;
    switch (rule) {
      case kAcRuleReplace: RuleReplace(context); break;
      case kAcRuleTwoCapitals: RuleTwoCapitals(context); break;
      case kAcRuleCapsLock: RuleCapsLock(context); break;
      case kAcRuleSentenceStart: RuleSentenceStart(context); break;
      case kAcRuleQuotes: RuleQuotes(context); break;
      case kAcRuleSpareSpaces: RuleSpareSpaces(context); break;
      case kAcRuleMissingSpaces: RuleMissingSpaces(context); break;
      case kAcRuleNoBreakSpace: RuleNoBreakSpace(context); break;
      case kAcRuleOrdinals: RuleOrdinals(context); break;
      case kAcRuleFractions: RuleFractions(context); break;
      case kAcRuleHyperlinks: RuleHyperlinks(context); break;
      case kAcRuleLists: RuleLists(context); break;
      case kAcRuleTables: TableMade() |= RuleTables(context); break;
      case kAcRuleLines: RuleLines(context); break;
      default: RuleLanguage(context, rule); break;
    }
    // The record may still be that of an earlier rule, so the language is added just when the rule
    // that ran is the one noted.
    if (LastAutocorrectChange().rule == rule) LastAutocorrectChange().language = context.language;
  }
}

bool EndsWordForAutocorrect(char32_t character) {
  // Characters beyond 16 bits do not fit the tests on single units below and do not trigger a
  // correction.
  if (character >= 0x10000) return false;
  const auto unit = static_cast<char16_t>(character);
  // Quotation marks and apostrophes are named one by one because an apostrophe can count as a word
  // character, and the quotes rule has to run on it all the same.
  return unit == u'"' || IsQuoteLike(unit) || unit == 13 || unit == 11 ||
         IsNonWordChar(unit) != kWordChar;
}

void AutocorrectAfterTyped(TDoc& document, char32_t character) {
  if (!(GetAutocorrectManager().Switches().flags & kAcAsYouType)) return;
  if (!EndsWordForAutocorrect(character) || HasSelection(document)) return;
  // Expects the character to be in the text already, with the caret behind it. The command gets a
  // local copy of the caret; the worker reads it and puts the new caret into the document's post
  // actions.
  TDocPos caret = document.Caret;
  PerformCommand(document, dcAutoCorrectTyped, &caret, static_cast<std::intptr_t>(character));
}

namespace {

bool IsBreakTyped(char32_t ch) {
  return ch == u'\t' || ch == 11 || ch == 12 || ch == 13 || ch == 15 || ch == u' ' ||
         (ch < 0x10000 && IsDash(static_cast<char16_t>(ch)));
}

// Enter split the paragraph before AutoCorrect listed it, so the new one
// copied a format without the list. It takes the list now, as a paragraph
// made by Enter inside a list does.
void CarryListIntoNewParagraph(TDoc& document, std::int32_t ended, std::int32_t made) {
  const TPar& source = document.Par(ended);
  // Acts only where the ended paragraph has a list by now and the new one has none, so a list that
  // the new paragraph already carries is left as it is.
  if (!source.HasList() || document.Par(made).HasList()) return;
  // Everything but the list, its level and the two indents stays undefined, and so keeps its value
  // in the new paragraph.
  TParFormat change = AllUndefinedParFormat();
  for (const int attribute : {kParList, kParListLevel, kParLeftIndent, kParFirstIndent}) {
    CopyAttr(change, attribute, source.format);
  }
  const TDocRange range{MakePos(made, 0), MakePos(made, document.Par(made).length)};
  FormatPars(document, nullptr, &range, change);
}

// 25: typed character = A, caret = data.
std::uint32_t AutoCorrectTypedWorker(TDoc& document, const TCommandArgs& args) {
  const auto character = static_cast<char32_t>(args.a);
  const TDocPos caret = args.data ? *static_cast<const TDocPos*>(args.data) : document.Caret;
  // Leaves out bits 3 and 5 to 7: the start of a sentence, which gets a run of its own below, and
  // the three spacing rules. The lines below take out the link rule unless a break was typed, and
  // lists, tables and lines unless Enter was.
  std::uint32_t rules = 0x1FF17;
  if (!IsBreakTyped(character)) rules &= ~(1u << kAcRuleHyperlinks);
  if (character != 13) {
    rules &= ~((1u << kAcRuleLists) | (1u << kAcRuleTables) | (1u << kAcRuleLines));
  }
  // A paragraph break leaves the caret in the new paragraph; the rules look
  // at the end of the one it ended.
  TDocPos position = caret;
  if (character == 13 && caret.offset == 0 && caret.paragraph > 0) {
    position = MakePos(caret.paragraph - 1, document.Par(caret.paragraph - 1).length - 1);
  }
  const std::u16string par = ParString(document, position.paragraph);
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(position.offset), par.size());
  // Finds the piece of text since the last blank or tab before the position. With a blank just
  // typed the piece is empty; without a blank, or with the position at 0, it starts at 0.
  std::size_t lastSpace = par.find_last_of(u" \t", end == 0 ? 0 : end - 1);
  lastSpace = lastSpace == std::u16string::npos || lastSpace >= end ? 0 : lastSpace + 1;
  const bool addressLike = HasURLPrefix(std::u16string_view(par).substr(lastSpace, end - lastSpace));
  const std::int32_t language = SelLanguage(document);
  // The counts and lengths are taken before the run, as the caret and the typing animation are
  // adjusted by comparing with them. After Enter the caret's paragraph and the corrected one
  // differ, hence the two lengths.
  const std::int32_t parsBefore = document.ParCount();
  const std::int32_t lengthBefore = document.Par(caret.paragraph).length;
  const std::int32_t correctedBefore = document.Par(position.paragraph).length;
  const bool splitOffUnlisted =
      position.paragraph != caret.paragraph && !document.Par(position.paragraph).HasList();
  AutoCorrectTyped(document, position, rules, language, kAcModeTyping);
  // An unchanged number of paragraphs means that none was added, as a table would do, so both
  // numbers still point to the paragraphs on either side of the break.
  if (splitOffUnlisted && document.ParCount() == parsBefore) {
    CarryListIntoNewParagraph(document, position.paragraph, caret.paragraph);
  }
  // The animated character's place is gone once the text around it moved;
  // an animation not drawn yet is dropped as well.
  if (position.paragraph < document.ParCount() &&
      document.Par(position.paragraph).length != correctedBefore) {
    EndTypingAnimation(document);
    ViewOf(document).TypingAnimation.State = 0;
  }
  // Read before the second run, which resets the mark when it starts.
  const bool tableMade = TableMade();
  // A word that begins like an address keeps its small letter, as does one that an @ was just
  // typed behind. The run works on a copy, so `position` still refers to the result of the first
  // run below.
  if (!addressLike && character != u'@' && !tableMade) {
    TDocPos sentence = position;
    AutoCorrectTyped(document, sentence, 1u << kAcRuleSentenceStart, language, kAcModeTyping);
  }
  TDocPos after = caret;
  // Added paragraphs push the caret down. In the same paragraph it moves with the change in
  // length: caret 4 in a paragraph that went from 5 to 7 becomes 6. After a table the caret goes
  // to its first cell instead.
  after.paragraph += document.ParCount() - parsBefore;
  if (tableMade) {
    after = MakePos(position.paragraph, 0);
  } else if (after.paragraph == caret.paragraph) {
    after.offset = std::max(0, caret.offset + document.Par(caret.paragraph).length - lengthBefore);
  }
  document.PostActions().Caret = after;
  ClearFragment(document.PostActions().Selection);
  return 0;
}

// 26: position = data, rule = A.
std::uint32_t AutoCorrectWordWorker(TDoc& document, const TCommandArgs& args) {
  TDocPos position = *static_cast<const TDocPos*>(args.data);
  const int rule = static_cast<int>(args.a);
  // Must come before the shift 1u << rule and before the answers are indexed with the rule.
  if (rule < 0 || rule >= kAcRuleCount) return 0;
  const std::int32_t language = CharFormatAt(document, position)[kCharLanguage];
  // In command mode the conditions of typing fall away: RuleCapsLock does not ask for the key,
  // RuleReplace ignores earlier decisions and RuleTables does nothing. The shifted position goes
  // back to the caller through `data`, so a run over the text can carry on from there.
  AutoCorrectTyped(document, position, 1u << rule, language, kAcModeCommand);
  document.PostActions().Caret = position;
  ClearFragment(document.PostActions().Selection);
  *static_cast<TDocPos*>(args.data) = position;
  return 0;
}

}  // namespace

// Has to run before the two commands are used: AutocorrectAfterTyped reaches its worker only by
// way of the dispatcher.
void InstallAutocorrectWorkers() {
  SetCommandWorker(dcAutoCorrectTyped, AutoCorrectTypedWorker);
  SetCommandWorker(dcAutoCorrectWord, AutoCorrectWordWorker);
}

}  // namespace qm
