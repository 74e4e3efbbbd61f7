/*
 * Breaks one line at a time out of a paragraph's content stream. The walk begins at the cursor
 * with the breaker's running format, measures item by item and tests each candidate end against a
 * plain width or a wrap context's segments and obstacles. Copies of its state, taken at the line's
 * start and at the last break opportunity, let it go back when something does not fit. Finishing
 * writes the line, advances the cursor and hands the running format on, so a paragraph's lines
 * must be broken in order, after SetRunningFormat.
 */
#include "layout/LineBreaking.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/BorderGroups.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "layout/Hyphenation.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// A hyphen does not offer a break when one of these follows it.
constexpr std::u16string_view kNoBreakAfterHyphen = u"!,.:;?";
// Apostrophes that French and Italian words keep inside them.

constexpr char16_t kParMarkGlyph = 0x00B6;
constexpr char16_t kCellMarkGlyph = 0x00A4;
constexpr std::int32_t kManualBreakPixels = 11;
constexpr std::int32_t kBreakMarkMinPixels = 150;
constexpr std::int32_t kBreakMarkHalfPoints = 16;
// Counted without optional hyphens; longer words are not hyphenated.
constexpr std::int32_t kMaxHyphenatedWord = 48;
// Text in this language is measured as if in the fallback language and is not hyphenated.
constexpr std::int32_t kNeutralLanguage = 1024;
constexpr std::int32_t kFallbackLanguage = 1033;

bool IsLineEndingBreak(char16_t c) {
  return c == kTextSectionBreak || c == kSpecialColumnBreak || c == kSpecialLineBreak ||
         c == kSpecialPageBreak;
}

// The character's upper-case form in the language; itself when it has none.
char16_t UpperCaseOf(char16_t c, std::int32_t language) {
  // Turkish and Azeri write the capital of i with a dot; u_toupper knows no language and would
  // give a plain I.
  const std::int32_t primary = language & 0x3FF;
  if (primary == platform::kPrimaryTurkish || primary == platform::kPrimaryAzeri) {
    if (c == u'i') return 0x0130;
    if (c == 0x0131) return u'I';
  }
  if (IsHighSurrogate(c) || IsLowSurrogate(c)) return c;
  const UChar32 upper = u_toupper(c);
  // A capital outside the 16-bit range would not fit one text unit, so the character then stays as
  // it is.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

// "A1" counts as capitals, "123" does not: at least one upper-case letter is needed.
bool IsAllCaps(std::u16string_view word) {
  bool anyLetter = false;
  for (char16_t c : word) {
    if (u_islower(c)) return false;
    anyLetter = anyLetter || u_isupper(c);
  }
  return anyLetter;
}

bool IsWordChar(char16_t c, bool apostrophesInWords) {
  // An optional hyphen stands inside a word, so it must not split the word when its ends are
  // looked for.
  if (c == kSpecialOptionalHyphen) return true;
  if (apostrophesInWords && kApostrophes.find(c) != std::u16string_view::npos) return true;
  return IsNonWordChar(c) == kWordChar;
}

// The English forms a hyphenation dictionary knows: "dog's" is "dog",
// "runnin'" is "running".
void TrimEnglishApostrophe(std::u16string& word) {
  const auto isApostrophe = [](char16_t c) {
    return kApostrophes.find(c) != std::u16string_view::npos;
  };
  if (word.size() >= 2 && isApostrophe(word[word.size() - 2]) &&
      (word.back() == u's' || word.back() == u'S')) {
    word.resize(word.size() - 2);
  } else if (!word.empty() && isApostrophe(word.back())) {
    // Of the other endings, "dogs'" becomes "dogs". Changes are made at the word's end alone, so
    // points found in the result still count correctly from the word's first character.
    const bool afterN =
        word.size() >= 2 && (word[word.size() - 2] == u'n' || word[word.size() - 2] == u'N');
    if (afterN) {
      word.back() = u'g';
    } else {
      word.pop_back();
    }
  }
}

bool IsPointInList(const std::vector<std::int32_t>& points, std::int32_t n) {
  return std::find(points.begin(), points.end(), n) != points.end();
}

}  // namespace

// ---- One run of the breaker over one line ---------------------------------------------

// The walk's state has a named namespace: the walk, the breaker's friend,
// cannot live in the anonymous one, and it holds the state as fields.
namespace line_walk {

// A centred, right or decimal tab, whose width depends on the text after it. It is placed with no
// width, and FinishTab moves that text once its end is known; distance is the way from the tab's
// start to its stop.
struct TPendingTab {
  bool active = false;
  std::int32_t index = 0;  // the tab's character on the line
  std::int32_t distance = 0;
  int alignment = kTabLeft;
};

// Everything the walk changes, so that it can go back to the line's start or
// to a break opportunity and go on from there.
struct TWalkState {
  std::int32_t count = 0;
  std::size_t walked = 0;  // content bytes from the line's start
  // The character format in force, with the font saved while a SYMBOL field replaces it.
  TLineBreaker::TRunning running;
  bool fontDirty = false;
  std::int32_t ascent = 0, textAscent = 0, descent = 0;
  char16_t previousCode = 0;  // the measured code before, for kerning; 0 none
  TPendingTab tab;
  TField* footnoteRef = nullptr;
  TField* endnoteRef = nullptr;
  std::uint32_t flags = 0;  // line flags gathered
  bool overflowed = false;  // a space hangs past the width
  bool oversize = false;    // a character wider than the line was placed
  // A horizontal rule or fitted picture is on the line; whatever is added next ends the line.
  bool ruleOrFittedMet = false;
  // Tells NoteOpportunity whether the last opportunity was a space, which decides about a hyphen
  // directly after it.
  bool opportunityWasSpace = false;
};

}  // namespace line_walk

namespace {

// The flags the walk decides itself: cleared at the start and written at the commit. Other flags
// on the line stay as the caller set them, apart from the widths-valid flag, which the start
// clears.
constexpr std::uint32_t kBreakerFlags = kLineHyphenBreak | kLineFittedPicture | kLineRuleLine |
                                        kLineSectionBreakLine | kLineHighlighted |
                                        kLineBreakBeforeEnd;

// To continue means that an item was taken or the walk went back to a snapshot; to stop means that
// the line has been committed.
enum class TStep { kContinue, kStop };

}  // namespace

std::int32_t RunLanguage(const TFontFormat& format) {
  const std::int32_t language = format[kCharLanguage];
  if (language == kUndefined || language == 0 || language == kNeutralLanguage) {
    return kFallbackLanguage;
  }
  return language;
}

// Serves one line and one run. It holds references and a view of the paragraph's text, so these
// must outlive it and the text must not change meanwhile.
class TLineWalk {
  using TPendingTab = line_walk::TPendingTab;
  using TWalkState = line_walk::TWalkState;

 public:
  TLineWalk(TLineBreaker& breaker, TLine& line, TLineLayout& layout, TLineCursor& cursor,
            std::u16string_view text, TWrapContext* context, std::optional<std::int32_t> startX)
      : breaker_(breaker),
        line_(line),
        layout_(layout),
        cursor_(cursor),
        text_(text),
        context_(context),
        par_(*line.paragraph),
        doc_(*line.paragraph->document),
        startX_(startX) {}

  // The loop ends because each step either consumes content or goes back with newly found
  // hyphenation points, and the latter can happen just once per line.
  void Run() {
    Start();
    while (Walk() == TStep::kContinue) {
    }
  }

 private:
  TLineBreaker& breaker_;
  TLine& line_;
  TLineLayout& layout_;
  TLineCursor& cursor_;
  std::u16string_view text_;
  TWrapContext* context_;
  TPar& par_;
  TDoc& doc_;
  std::optional<std::int32_t> startX_;

  TWalkState state_;
  TWalkState start_;
  // The state directly after the last character that allows a break; empty until one is met.
  std::optional<TWalkState> opportunity_;
  // Kerning between the last placed character and the one being added. It moves the former's end,
  // but not before the latter is really placed.
  std::int32_t pendingKerning_ = 0;
  // The band's height is still to be computed for this line; set for the first segment of a band.
  bool recomputeBand_ = false;
  // The last failed fit test met an obstacle rather than the right limit, so the text may go on
  // beyond it.
  bool blockedByObstacle_ = false;
  std::optional<std::int32_t> widthLimit_;
  // Hyphenation points of the word at the line's end, once known.
  bool pointsKnown_ = false;
  std::vector<std::int32_t> points_;
  // The word's first character, as an index in the paragraph; the points count from here.
  std::int32_t wordStart_ = 0;

  std::vector<std::int32_t>& Positions() { return layout_.positions; }
  std::int32_t Last() const { return layout_.positions.back(); }
  // The paragraph index of the next character to be placed.
  std::int32_t CharIndex() const { return line_.firstChar + state_.count; }
  // The end of the line's text without the spaces and the paragraph mark at
  // its end, which may hang past the width.
  std::int32_t RightOfText() const {
    std::int32_t k = state_.count;
    const auto hangs = [this](std::int32_t index) {
      const char16_t c = TextAt(index);
      return IsBreakingSpaceChar(c) || c == kSpecialParMark;
    };
    while (k > 0 && hangs(line_.firstChar + k - 1)) --k;
    return layout_.positions[static_cast<std::size_t>(k)];
  }
  char16_t TextAt(std::int32_t index) const {
    return TextUnitAt(text_, index);
  }
  const TRunFont& Font() { return breaker_.runFont_; }

  // ---- Start and the walk ---------------------------------------------------------

  void Start() {
    line_.flags &= ~(kBreakerFlags | kLineWidthsValid);
    line_.charCount = 0;
    line_.streamLength = 0;
    layout_.positions.clear();
    layout_.positions.reserve(
        static_cast<std::size_t>(std::clamp(par_.length - line_.firstChar, 0, 80)) + 1);
    layout_.positions.push_back(startX_ ? *startX_ : LineStartX());
    layout_.footnoteRef = layout_.endnoteRef = nullptr;
    line_.lineNumber = 0;

    state_.running = breaker_.running_;
    // The font is selected anew when the breaker's font may not match the running format, and also
    // on the line after a drop cap.
    state_.fontDirty = breaker_.runFontDirty_ || !Font().Valid() ||
                       (line_.index == 1 && (par_.flags & kParStartsWithDropCap) != 0);
    // A later segment of a band shares its row with the line before, so it starts from that line's
    // metrics and can only raise them.
    if (context_ && !(line_.flags & kLineBandStart) && line_.index > 0) {
      const TLine& previous = *par_.lines[static_cast<std::size_t>(line_.index - 1)];
      state_.ascent = previous.ascent;
      state_.textAscent = previous.textAscent;
      state_.descent = previous.descent;
    }
    recomputeBand_ = (line_.flags & kLineBandStart) != 0;
    // A highlight begun on an earlier line has no attribute on this one, so it is taken from the
    // running format.
    if (IsHighlightSet(state_.running.format[kCharHighlight])) state_.flags |= kLineHighlighted;
    // Taken last, so that going back to the start also brings back the inherited metrics and the
    // highlight flag.
    start_ = state_;
  }

  TStep Walk() {
    // The cursor's remaining bytes limit the walk, not the end of the stream; a negative rest
    // counts as none.
    if (state_.walked >= static_cast<std::size_t>(std::max(cursor_.bytesLeft, 0))) {
      FinishLine();
      return TStep::kStop;
    }
    TStreamItem item;
    TContentWalker walker(par_.content, cursor_.position + state_.walked);
    if (!walker.Next(item)) {
      FinishLine();
      return TStep::kStop;
    }
    // Attributes and field marks add bytes but no character and no position.
    if (item.isTag && IsAttrCode(item.code)) {
      ApplyAttribute(item.code, item.value);
      state_.walked += item.Size();
      return TStep::kContinue;
    }
    if (item.isTag && IsFieldMarkCode(item.code)) {
      if (item.code == kTagFieldStart) {
        FieldStart(item.value);
      } else {
        FieldEnd(item.value);
      }
      state_.walked += item.Size();
      return TStep::kContinue;
    }
    return Character(PlainTextUnit(item), item);
  }

  TStep Character(char16_t c, const TStreamItem& item) {
    if (IsLineEndingBreak(c)) return LineEndingBreak(c, item);
    switch (c) {
      case kSpecialParMark:
      case kTextCellEnd:
      case kTextRowEnd: {
        // The mark ends the text a pending tab aligns, so the tab is settled before the mark adds
        // its own width. The mark is then placed without a fit test and may hang past the line's
        // width.
        FinishTab();
        EnsureFont();
        const std::int32_t advance =
            Font().font->CharWidth(c == kSpecialParMark ? kParMarkGlyph : kCellMarkGlyph);
        Place(c, advance, Font().ascent, Font().descent, Font().ascent, item.Size());
        state_.previousCode = 0;
        return TStep::kContinue;
      }
      case kSpecialTab:
        return Tab(item);
      case kTextPicture:
        return Picture(item);
      default:
        return TextCharacter(c, item);
    }
  }

  // ---- Running format and font ------------------------------------------------------

  void EnsureFont() {
    // The font is selected when something has to be measured, so a series of attributes costs one
    // selection.
    if (!state_.fontDirty && Font().Valid()) return;
    breaker_.runFont_ = SelectRunFont(doc_, state_.running.format, kMeasuringRunFontFlags);
    state_.fontDirty = false;
  }

  void ApplyAttribute(int code, std::int32_t value) {
    TFontFormat& format = state_.running.format;
    // While a SYMBOL field's font is in force, a font attribute goes to the saved font and takes
    // effect after the symbol.
    if (code == kCharFont && state_.running.symbolActive) {
      state_.running.symbolSavedFont = value;
      return;
    }
    if (format[code] == value) return;
    format[code] = value;
    // Colour, style and language do not change the font.
    if (code != kCharColor && code != kCharStyle && code != kCharLanguage) state_.fontDirty = true;
  }

  void FieldStart(std::int32_t value) {
    const TField* field = ObjectFromRef<TField>(value);
    if (!field || field->kind != kFieldField || field->fieldType != kFieldTypeSymbol) return;
    std::u16string fontName;
    ParseSymbolField(field->text, fontName);
    if (fontName.empty()) return;
    TLineBreaker::TRunning& running = state_.running;
    // A second SYMBOL field before the character must not save the first one's font as the text's
    // font.
    if (!running.symbolActive) running.symbolSavedFont = running.format[kCharFont];
    running.format[kCharFont] = FindOrAddFont(fontName).ref;
    running.symbolActive = true;
    state_.fontDirty = true;
  }

  void FieldEnd(std::int32_t value) {
    TField* field = ObjectFromRef<TField>(value);
    if (!field || field->kind != kFieldNoteReference) return;
    // A reference without a linked note is recorded as a footnote. When a line has several
    // references of a kind, the last one is kept.
    const bool endnote = field->linked && field->linked->noteKind == kEndnote;
    (endnote ? state_.endnoteRef : state_.footnoteRef) = field;
  }

  // The per-character font table names another font for this character.
  void ApplyCharFont(std::int32_t index) {
    const auto& fonts = par_.charFonts;
    if (fonts.empty() || index < 0 || static_cast<std::size_t>(index) >= fonts.size()) return;
    const TFontRef font = fonts[static_cast<std::size_t>(index)];
    // Zero means that the table names no font here. A font that is taken stays in the running
    // format for the characters after it.
    if (font == 0 || state_.running.symbolActive) return;
    if (state_.running.format[kCharFont] != font) {
      state_.running.format[kCharFont] = font;
      state_.fontDirty = true;
    }
  }

  // ---- Text characters ---------------------------------------------------------

  std::int32_t SpacingUnits() const {
    const std::int32_t spacing = state_.running.format[kCharSpacing];
    if (spacing == kUndefined || spacing == 0) return 0;
    return TwipsToSixteenthsX(spacing, doc_);
  }

  // The note's mark text: of the note reference whose end mark follows, or "?".
  std::int32_t NoteMarkWidth(const TStreamItem& item) {
    const std::u16string* mark = nullptr;
    TContentWalker walker(par_.content, item.End());
    TStreamItem next;
    if (walker.Next(next) && next.isTag && next.code == kTagFieldEnd) {
      const TField* field = ObjectFromRef<TField>(next.value);
      if (field && (field->kind == kFieldNoteReference || field->kind == kFieldNoteMark)) {
        mark = &field->markText;
      }
    }
    if (!mark || mark->empty()) return Font().font->CharWidth(u'?');
    std::int32_t width = 0;
    for (char16_t c : *mark) width += Font().font->CharWidth(c);
    return width;
  }

  TStep TextCharacter(char16_t c, const TStreamItem& item) {
    const std::int32_t index = CharIndex();
    // The second half of a surrogate pair was measured with the first.
    if (IsLowSurrogate(c) && IsHighSurrogate(TextAt(index - 1)) && state_.count > 0) {
      // The second half still gets an entry of no width, because there must be one position for
      // each text unit.
      Place(c, 0, 0, 0, 0, item.Size());
      return TStep::kContinue;
    }
    // Must come before the font is selected, since it may change the font.
    ApplyCharFont(index);
    EnsureFont();
    const TFontFormat& format = state_.running.format;
    const std::int32_t language = RunLanguage(format);
    const bool capitals = format[kCharAllCaps] == 1 || format[kCharSmallCaps] == 1;

    char16_t measured = c;
    if (c == kSpecialNoBreakSpace) measured = u' ';
    if (c == kSpecialNoBreakHyphen || c == kSpecialOptionalHyphen) measured = u'-';
    if (capitals) measured = UpperCaseOf(measured, language);

    // Small capitals: a character without an upper-case form keeps its full size.
    if (format[kCharSmallCaps] == 1 && UpperCaseOf(c, language) == c) {
      // The full-size font goes into the breaker without touching the running format. Marking the
      // font dirty makes the next character select the reduced one again.
      TFontFormat fullSize = format;
      fullSize[kCharSmallCaps] = 0;
      breaker_.runFont_ = SelectRunFont(doc_, fullSize, kMeasuringRunFontFlags);
      state_.fontDirty = true;
    }

    std::int32_t advance = 0;
    if (c == kSpecialNoteRefMark) {
      advance = NoteMarkWidth(item);
    } else if (IsHighSurrogate(c) && IsLowSurrogate(TextAt(index + 1))) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const char32_t code = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (TextAt(index + 1) - 0xDC00);
      advance = Font().font->CharWidth(code);
    } else {
      advance = Font().font->CharWidth(measured);
    }
    pendingKerning_ = 0;
    if (state_.count > 0 && state_.previousCode != 0 && Font().kerning) {
      pendingKerning_ = KerningAmount(Font().kerning, state_.previousCode, measured);
    }
    advance += SpacingUnits();
    const std::int32_t ascent = Font().ascent, descent = Font().descent;
    const TStep step = AddCharacter(c, advance, ascent, descent, ascent, item.Size(), false);
    // The walk may have gone back instead of placing the character. The restored state then holds
    // its own previous code and symbol font, and changing them here would spoil the second pass.
    if (step == TStep::kStop || CharIndex() != index + 1) return step;
    state_.previousCode = measured;
    // A SYMBOL field's font served this one character.
    if (state_.running.symbolActive) {
      state_.running.format[kCharFont] = state_.running.symbolSavedFont;
      state_.running.symbolActive = false;
      state_.fontDirty = true;
    }
    return step;
  }

  // ---- Adding a character -------------------------------------------------------

  std::int32_t HyphenWidth() {
    EnsureFont();
    return Font().font->CharWidth(u'-');
  }

  // The character at the index is a hyphenation point of the known word.
  bool IsHyphenationPoint(char16_t c, std::int32_t index) {
    if (!pointsKnown_ || c == kSpecialOptionalHyphen || index < wordStart_) return false;
    std::int32_t n = 0;
    // Optional hyphens are skipped, as they were when the word was looked up. In "window" starting
    // at index 40, a point of 3 is met at index 42, after "win".
    for (std::int32_t i = wordStart_; i <= index; ++i) n += TextAt(i) != kSpecialOptionalHyphen;
    if (!IsPointInList(points_, n)) return false;
    const std::int32_t zone = doc_.Hyphenation.HyphenationZone;
    if (zone == 0) return true;
    const std::int32_t opportunityX =
        Positions()[static_cast<std::size_t>(opportunity_ ? opportunity_->count : 0)];
    // Hyphenates just when breaking at the last opportunity would leave a gap wider than the zone.
    // With a width of 9000 twips and a zone of 360, an opportunity at 8800 leaves 200 and the word
    // stays whole; one at 8500 leaves 500 and it is divided.
    return line_.width - SixteenthsToTwipsX(opportunityX, doc_) > zone;
  }

  // Under such spacing raised and lowered text does not change the line's ascent and descent.
  bool ExactSpacing() const {
    return GetAttrOr(par_.format, kParLineSpacingMultiple, 1) != 1 &&
           GetAttrOr(par_.format, kParLineSpacing, 0) < 0;
  }

  // Adds a character that takes part in the fit test; `objectForcesBreak`
  // for a horizontal rule or a picture fitted to the page.
  TStep AddCharacter(char16_t c, std::int32_t advance, std::int32_t ascent, std::int32_t descent,
                     std::int32_t textAscent, std::size_t size, bool objectForcesBreak) {
    const std::int32_t index = CharIndex();
    const bool hyphenationPoint = IsHyphenationPoint(c, index);
    // At a hyphenation point the character must fit together with the hyphen that would follow it.
    const std::int32_t reserved = hyphenationPoint ? HyphenWidth() : 0;

    // A rule or fitted picture does not share its line: it starts a new one, and what follows it
    // does too.
    if (state_.count > 0 && (state_.ruleOrFittedMet || objectForcesBreak)) {
      FinishLine();
      return TStep::kStop;
    }
    // Spaces do not add to the height; a line of nothing else gets its metrics when it is
    // finished.
    if (IsSpaceChar(c)) ascent = descent = textAscent = 0;
    const std::int32_t raise = state_.running.format[kCharVerticalOffset];
    if (raise != 0 && raise != kUndefined && !ExactSpacing() && !(line_.flags & kLineDropCapLine)) {
      const std::int32_t units = TwipsToSixteenthsY(VerticalOffsetTwips(raise), doc_);
      // With ascent 200 and descent 50, raising by 60 gives 260 and 0, and lowering by 60 gives
      // 140 and 110.
      ascent += units;
      descent = std::max(0, descent - units);
    }

    const std::int64_t end = std::int64_t{Last()} + advance + reserved + pendingKerning_;
    if (Fits(end, ascent, descent, textAscent)) {
      Place(c, advance, ascent, descent, textAscent, size);
    } else if (IsBreakingSpaceChar(c) && !(c == kSpecialTab && state_.overflowed)) {
      // A space that does not fit hangs past the width instead of starting the next line. A tab
      // may do so too, unless a space hangs already; then it begins the next line.
      Place(c, advance, ascent, descent, textAscent, size);
      state_.overflowed = true;
    } else if (c == kSpecialTab) {
      FinishLine();
      return TStep::kStop;
    } else {
      // Where the row is free of obstacles, the line ends right here if a space hangs, an
      // oversized character was placed or there is no opportunity to go back to. Otherwise it ends
      // at the last opportunity.
      const bool simple = SimpleBand();
      const bool noOpportunity = !opportunity_;
      if (simple && (state_.overflowed || state_.oversize || (state_.count > 0 && noOpportunity))) {
        return EndBefore();
      }
      if (!context_ && state_.count == 0) {
        // Without a wrap context the first character is taken even when it is too wide. Otherwise
        // the line would stay empty and breaking would not advance. With a context the line is
        // left empty instead.
        Place(c, advance, ascent, descent, textAscent, size);
        state_.oversize = true;
      } else {
        return EndAtOpportunity();
      }
    }
    NoteOpportunity(c, index, hyphenationPoint);
    return TStep::kContinue;
  }

  // Appends the character's end position without a fit test.
  void Place(char16_t c, std::int32_t advance, std::int32_t ascent, std::int32_t descent,
             std::int32_t textAscent, std::size_t size) {
    auto& positions = Positions();
    positions.back() += pendingKerning_;
    pendingKerning_ = 0;
    // An optional hyphen takes no width inside the line; AddHyphen gives it one when it ends the
    // line.
    const std::int32_t width = (c == kSpecialOptionalHyphen || advance < 0) ? 0 : advance;
    positions.push_back(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{positions.back()} + width, INT32_MIN, INT32_MAX)));
    // The line's first character sets the metrics. In a later segment of a band it can only raise
    // those inherited from the line before.
    if (state_.count == 0 && !(context_ && !(line_.flags & kLineBandStart))) {
      state_.ascent = ascent;
      state_.descent = descent;
      state_.textAscent = textAscent;
    } else {
      state_.ascent = std::max(state_.ascent, ascent);
      state_.descent = std::max(state_.descent, descent);
      state_.textAscent = std::max(state_.textAscent, textAscent);
    }
    ++state_.count;
    state_.walked += size;
    if (IsHighlightSet(state_.running.format[kCharHighlight])) state_.flags |= kLineHighlighted;
  }

  void NoteOpportunity(char16_t c, std::int32_t index, bool hyphenationPoint) {
    const bool directlyAfter = opportunity_ && opportunity_->count == state_.count - 1;
    bool breaks = hyphenationPoint || IsBreakingSpaceChar(c);
    if (!breaks && IsHyphenChar(c) && c != kSpecialNoBreakHyphen) {
      // In "--" the second hyphen allows a break again, as the first did. In " -5" the hyphen
      // follows a space and allows none, so the sign stays with its number. Elsewhere the
      // character after the hyphen decides: "a-b" may break, "a-," may not.
      breaks = directlyAfter
                   ? !opportunity_->opportunityWasSpace
                   : kNoBreakAfterHyphen.find(TextAt(index + 1)) == std::u16string_view::npos;
    }
    if (!breaks && c >= 0x2E80 && IsCJKChar(c)) breaks = true;
    if (!breaks) return;
    // Set before the state is copied, so that the snapshot describes its own opportunity.
    state_.opportunityWasSpace = IsBreakingSpaceChar(c);
    opportunity_ = state_;
    // The flag goes into the snapshot alone: the line is hyphenated if it ends here, not if the
    // walk gets further.
    if (hyphenationPoint) opportunity_->flags |= kLineHyphenBreak;
  }

  // ---- Fit tests ------------------------------------------------------------------

  // The largest x (layout units) whose twips are not above the line's width.
  std::int32_t WidthLimitUnits() const {
    // Converts the width to units and then corrects for rounding step by step, so that the fit
    // test becomes one comparison. At 192 dpi a width of 1440 twips gives 3072, but 3073 still
    // rounds to 1440 and 3074 to 1441, so the limit is 3073. The steps also bridge the difference
    // while measuring at zoom, where units are whole pixels.
    const std::int64_t dpi = std::max(doc_.DpiX, 1);
    std::int64_t x = std::int64_t{line_.width} * dpi * 16 / 1440;
    while (x < INT32_MAX &&
           SixteenthsToTwipsX(static_cast<std::int32_t>(x + 1), doc_) <= line_.width)
      ++x;
    while (x > INT32_MIN && SixteenthsToTwipsX(static_cast<std::int32_t>(x), doc_) > line_.width)
      --x;
    return static_cast<std::int32_t>(x);
  }

  bool Fits(std::int64_t end, std::int32_t ascent, std::int32_t descent, std::int32_t textAscent) {
    if (NoWidthLimit(&doc_)) return true;
    if (!context_) {
      // Computed once per walk; the line's width does not change during it.
      if (!widthLimit_) widthLimit_ = WidthLimitUnits();
      return end <= *widthLimit_;
    }
    const auto x = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, INT32_MIN, INT32_MAX));
    const std::int32_t twips = SixteenthsToTwipsX(x, doc_);
    return SegmentFits(twips, std::max(state_.ascent, ascent), std::max(state_.descent, descent),
                       std::max(state_.textAscent, textAscent));
  }

  bool AnyObstacleMeets(const TWrapRect& rect) const {
    return std::any_of(context_->obstacles.begin(), context_->obstacles.end(),
                       [&](const TWrapRect& o) { return Intersects(rect, o); });
  }

  // The band is one segment and meets no obstacle across the whole width.
  bool SimpleBand() const {
    if (!context_) return true;
    const TWrapContext& c = *context_;
    if (c.segments.size() != 1 || blockedByObstacle_) return false;
    // Before a height is known, one twip is tested, so the rectangle is not empty.
    const std::int32_t bottom = c.rowTop + std::max(c.probeHeight, 1);
    return !AnyObstacleMeets({0, c.rowTop, c.rightLimit, bottom});
  }

  // Twips from the line's top to its text and below it, as the line's
  // height would come out with these metrics.
  std::int32_t BandHeight(std::int32_t ascent, std::int32_t descent, std::int32_t textAscent,
                          bool withBottomBorder) {
    // A list label may be taller than the text, so its ascent counts here as it does in
    // ApplyAlignmentTo. The two must agree, or text would be fitted around obstacles at another
    // height than it gets.
    if (IsNumberingLine(line_) && par_.HasListLabel() && !par_.listLabel->lines.empty()) {
      const TLine& label = *par_.listLabel->lines.front();
      ascent = std::max(ascent, label.ascent);
      textAscent = std::max(textAscent, label.textAscent);
    }
    std::int32_t height =
        LineHeightTwips(par_, doc_, ascent, descent, textAscent) + SpaceAbove(line_);
    if (withBottomBorder) height += par_.BottomBorderSpace();
    return height;
  }

  // The wrap-band fit test for a candidate right end (twips; the limit when
  // undefined) with the line's metrics including the candidate.
  bool SegmentFits(std::int32_t right, std::int32_t ascent, std::int32_t descent,
                   std::int32_t textAscent) {
    // On success the context's segments are left with the new right end and height. On failure its
    // x tells how far the row is used up: the right limit, the place behind the obstacle met, or
    // the largest value when an earlier segment of the row no longer fits.
    TWrapContext& c = *context_;
    if (right == kUndefined) right = c.rightLimit;
    // Copied before the changes, so that a candidate refused because of an obstacle leaves the
    // segments as they were.
    const std::vector<TWrapRect> saved = c.segments;
    TWrapRect& segment = c.segments.back();
    c.probeWidth = std::max(1, right - segment.left);
    bool reachesLimit = false;
    if (right > c.rightLimit) {
      reachesLimit = true;
      // Once the height is known, passing the limit refuses the candidate at once. Before that the
      // test goes on, because it still has to find the height.
      if (c.probeHeight > 0) {
        c.x = c.rightLimit;
        blockedByObstacle_ = false;
        return false;
      }
    }
    const std::int32_t index = CharIndex();
    const bool last = index == par_.length - 1;
    const bool bordered = GetAttrOr(par_.format, kParBorderSet, 0) > 0;
    const bool lastButOne = index == par_.length - 2 && !IsLineEndingBreak(TextAt(index));
    // The height is computed at the start of a band and again near the paragraph's end, where a
    // bottom border adds to it. It can only grow.
    if (recomputeBand_ || last || (lastButOne && bordered)) {
      c.probeHeight = std::max(c.probeHeight, BandHeight(ascent, descent, textAscent, last));
      recomputeBand_ = false;
    }
    const std::int32_t bottom = c.rowTop + std::max(c.probeHeight, 1);
    for (TWrapRect& s : c.segments) {
      s.top = c.rowTop;
      s.bottom = bottom;
    }
    segment.right = right;
    for (std::size_t i = 0; i + 1 < c.segments.size(); ++i) {
      // A grown height may push segments already filled into an obstacle below them. Then the row
      // as a whole has failed, not just this segment.
      if (AnyObstacleMeets(c.segments[i])) {
        c.x = INT32_MAX;
        c.segments = saved;
        blockedByObstacle_ = true;
        return false;
      }
    }
    const TWrapRect current{reachesLimit ? 0 : segment.left, c.rowTop, right, bottom};
    for (const TWrapRect& o : c.obstacles) {
      if (!Intersects(current, o)) continue;
      // Looks for the first free place to the right. With obstacles from 1000 to 3000 and from
      // 2500 to 4000, the search moves to 3000, finds that inside the second and ends at 4000. It
      // ends because each move goes further right.
      std::int32_t next = o.right;
      for (bool moved = true; moved;) {
        moved = false;
        for (const TWrapRect& other : c.obstacles) {
          if (Intersects({next, c.rowTop, next + 1, bottom}, other)) {
            next = other.right;
            moved = true;
          }
        }
      }
      c.x = next;
      c.segments = saved;
      blockedByObstacle_ = true;
      return false;
    }
    return true;
  }

  // ---- Ending the line --------------------------------------------------------------

  void Restore(const TWalkState& snapshot) {
    state_ = snapshot;
    // The breaker's font is not part of the snapshot and may belong to text further on, so it must
    // be selected again.
    state_.fontDirty = true;
    Positions().resize(static_cast<std::size_t>(snapshot.count) + 1);
    pendingKerning_ = 0;
  }

  // Ends the line before the character being added (step 5).
  TStep EndBefore() {
    // Without an opportunity the whole line is walked again, now with the points known, so that it
    // can break inside its single word.
    if (!opportunity_ && TryHyphenation()) {
      Restore(start_);
      opportunity_.reset();
      return TStep::kContinue;
    }
    FinishLine();
    return TStep::kStop;
  }

  // Ends the line at its last break opportunity (step 6), or goes on from
  // there when the word after it has hyphenation points.
  TStep EndAtOpportunity() {
    // Must come before going back: it reads the place where the text stopped fitting and the
    // opportunity before it.
    const bool hyphenated = TryHyphenation();
    if (!opportunity_) {
      if (hyphenated) {
        Restore(start_);
        return TStep::kContinue;
      }
      EmptyLine();
      return TStep::kStop;
    }
    Restore(*opportunity_);
    if (hyphenated) return TStep::kContinue;
    FinishLine();
    return TStep::kStop;
  }

  void AddHyphen() {
    const bool optionalHyphenLast =
        state_.count > 0 && TextAt(CharIndex() - 1) == kSpecialOptionalHyphen;
    // Neither kind of hyphen has width yet: a hyphenation point has no character of its own, and
    // an optional hyphen was placed with none.
    if ((state_.flags & kLineHyphenBreak) || optionalHyphenLast)
      Positions().back() += HyphenWidth();
  }

  void FinishLine() {
    // The tab is settled first, so the hyphen's width does not count in the text it aligns.
    FinishTab();
    AddHyphen();
    EnsureFont();
    // An empty line or one of spaces alone would have no height; it takes the current font's.
    if (state_.ascent == 0 && state_.descent == 0) {
      state_.ascent = state_.textAscent = Font().ascent;
      state_.descent = Font().descent;
    }
    if (context_ && state_.count > 0) {
      // The segment is tested once more without the spaces and paragraph mark that may hang, which
      // also sets its final right end.
      const std::int32_t right = SixteenthsToTwipsX(RightOfText(), doc_);
      if (!SegmentFits(right, state_.ascent, state_.descent, state_.textAscent)) {
        EmptyLine();
        return;
      }
    }
    Commit(state_);
    // The cursor advances here alone, so a line left empty leaves it where it was and the same
    // content can be tried elsewhere.
    cursor_.position += static_cast<std::uint32_t>(state_.walked);
    cursor_.bytesLeft -= static_cast<std::int32_t>(state_.walked);
  }

  // Nothing fitted in the segment: the line takes nothing, and the caller
  // tries the next place.
  void EmptyLine() {
    Restore(start_);
    Commit(start_);
  }

  void Commit(const TWalkState& state) {
    line_.charCount = state.count;
    line_.streamLength = static_cast<std::uint32_t>(state.walked);
    line_.ascent = state.ascent;
    line_.textAscent = state.textAscent;
    line_.descent = state.descent;
    line_.flags = (line_.flags & ~kBreakerFlags) | state.flags;
    layout_.footnoteRef = state.footnoteRef;
    layout_.endnoteRef = state.endnoteRef;
    // The next line continues with this format. For an empty line it is the format the walk
    // started with.
    breaker_.running_ = state.running;
    // Temporary fonts (full-size small capitals, break marks) leave the
    // run font different from the running format's.
    breaker_.runFontDirty_ = true;
  }

  // ---- Tabs ----------------------------------------------------------------------

  void FinishTab() {
    // Must run before the next tab, a break, an end mark or the line's end, since each of these
    // closes the text that the tab aligns.
    TPendingTab& tab = state_.tab;
    if (!tab.active) return;
    tab.active = false;
    auto& positions = Positions();
    const auto tabEnd = static_cast<std::size_t>(tab.index) + 1;
    const std::int32_t width = positions.back() - positions[tabEnd];
    std::int32_t shift = 0;
    switch (tab.alignment) {
      case kTabCentre:
        // For a stop 100 units away and text 60 wide the shift is 70, so the text runs from 70 to
        // 130, centred on the stop. Text too wide to centre starts right at the tab.
        if (width < 2 * tab.distance) shift = (2 * tab.distance - width) / 2;
        break;
      case kTabDecimal: {
        const char16_t separator = LayoutOptions().decimalSeparator;
        // The first separator after the tab is put on the stop: 30 units into the text with the
        // stop 100 away, it shifts the text by 70. Text without one is aligned to the right.
        std::int32_t found = -1;
        for (std::int32_t k = tab.index + 1; k < state_.count && found < 0; ++k) {
          if (TextAt(line_.firstChar + k) == separator) found = k;
        }
        if (found >= 0) {
          shift = std::max(
              0, tab.distance - (positions[static_cast<std::size_t>(found)] - positions[tabEnd]));
          break;
        }
        [[fallthrough]];
      }
      case kTabRight:
        // With the same 100 and 60 the shift is 40, and the text ends at the stop.
        if (width < tab.distance) shift = tab.distance - width;
        break;
      default:
        break;
    }
    // The tab's own end moves along, which gives the tab its width.
    for (std::size_t k = tabEnd; k < positions.size(); ++k) positions[k] += shift;
  }

  // True for a stop from the paragraph's own table; table 0 means that it has none.
  bool IsOwnStop(std::int32_t position) const {
    const std::int32_t table = GetAttrOr(par_.format, kParTabTable, 0);
    const TTabManager& tabs = SharedTabManager();
    return table > 0 && table < tabs.Count() && TabListContains(tabs.Table(table), position);
  }

  // The left indent in layout units: the indent of a line that does not
  // start the paragraph.
  std::int32_t LeftIndentUnits() const {
    const std::int32_t leftTwips = GetAttrOr(par_.format, kParLeftIndent, 0);
    return TwipsToSixteenthsX(leftTwips, doc_);
  }

  void StoreTabResolution(const TStreamItem& item, int alignment, int leader) {
    // Alignment and leader are packed into one byte of the tab's item, the leader in the upper
    // half: alignment 2 with leader 3 is stored as 0x32. The content changes but not its size. A
    // tab stored as a plain character has no such byte.
    if (!item.isTag) return;
    par_.content[item.offset + 4] =
        static_cast<std::uint8_t>((alignment & 0xF) | ((leader & 0xF) << 4));
  }

  TStep Tab(const TStreamItem& item) {
    FinishTab();
    EnsureFont();
    const std::int32_t x = Last();
    const TTabStop stop = UnpackTabStop(
        NextTabAfter(SharedTabManager().WorkingTable(), SixteenthsToTwipsX(x + 1, doc_)));
    std::int32_t stopUnits = TwipsToSixteenthsX(stop.position, doc_);
    int alignment = stop.alignment;
    int leader = stop.leader;
    const bool firstLine = line_.firstChar == 0 || par_.OnlyBreaksBefore(line_.firstChar);
    const bool hanging = GetAttrOr(par_.format, kParFirstIndent, 0) < 0;
    const std::int32_t leftIndent = LeftIndentUnits();
    // In the first line of a hanging indent, the left indent acts as a tab stop. With an indent at
    // 720 twips and the next stop at 1440, the tab goes to 720; one of the paragraph's own stops
    // at 360 would be kept.
    if (firstLine && hanging && x < leftIndent) {
      const std::int32_t leftTwips = GetAttrOr(par_.format, kParLeftIndent, 0);
      if (!(stop.position <= leftTwips && IsOwnStop(stop.position))) {
        stopUnits = leftIndent;
        alignment = kTabLeft;
        leader = kLeaderNone;
      }
    }
    if (par_.flags & kParIsListLabel) alignment = kTabLeft;
    // Stored after the hanging indent and the list label have had their say, so the stream holds
    // what was really used.
    StoreTabResolution(item, alignment, leader);
    const std::int32_t distance = std::max(0, stopUnits - x);
    const std::int32_t ascent = Font().ascent, descent = Font().descent;
    state_.previousCode = 0;
    if (alignment == kTabLeft) {
      return AddCharacter(kSpecialTab, distance, ascent, descent, ascent, item.Size(), false);
    }
    const std::int32_t index = state_.count;
    // Placed with no width for now; the text after it is fitted as if it began at the tab's start.
    const TStep step = AddCharacter(kSpecialTab, 0, ascent, descent, ascent, item.Size(), false);
    if (step == TStep::kContinue && state_.count == index + 1) {
      state_.tab = {true, index, distance, alignment};
      // Placing the tab made it a break opportunity before it was marked as pending. The snapshot
      // needs the mark too, or going back there would lose the alignment.
      if (opportunity_ && opportunity_->count == state_.count) opportunity_->tab = state_.tab;
    }
    return step;
  }

  // ---- Breaks --------------------------------------------------------------------

  bool LastOfStory() const {
    const std::int32_t index = par_.Index();
    // A paragraph that is not in the document counts as the last one.
    return index < 0 || index >= doc_.StoryEnd(doc_.StoryOfPar(index));
  }

  TStep LineEndingBreak(char16_t c, const TStreamItem& item) {
    FinishTab();
    const std::int32_t index = CharIndex();
    const bool pageLayout = doc_.ViewMode == 0;
    // In page layout, a page break directly before the paragraph mark keeps the mark on its own
    // line, so that no empty line is left for the next page. The story's last paragraph is
    // excepted.
    const bool beforeEnd =
        c == kSpecialPageBreak && index == par_.length - 2 && pageLayout && !LastOfStory();
    if (beforeEnd) state_.flags |= kLineBreakBeforeEnd;
    // Outside page layout, a section, column or page break begins a line of its own: the text
    // before it ends here, and the next line starts with the break.
    if (!pageLayout && state_.count > 0 && c != kSpecialLineBreak) {
      FinishLine();
      return TStep::kStop;
    }
    EnsureFont();
    std::int32_t advance = 0, ascent = Font().ascent, descent = Font().descent;
    if (c == kSpecialLineBreak) {
      advance = PixelsToSixteenthsX(kManualBreakPixels, doc_);
    } else {
      TFontFormat mark;
      SetDefaultCharFormatWithFont(mark);
      mark[kCharSize] = kBreakMarkHalfPoints;
      const TRunFont& markFont = SelectRunFont(doc_, mark, 0);
      ascent = markFont.ascent;
      descent = markFont.descent;
      breaker_.runFont_ = markFont;
      state_.fontDirty = true;
      const int alignment = GetAttrOr(par_.format, kParAlignment, 0);
      // In left-aligned and justified text the mark fills the rest of the line. Otherwise it keeps
      // the minimum width, so that aligning can still move it.
      if ((alignment == 0 || alignment == 3) && !beforeEnd) {
        advance = std::max(0, TwipsToSixteenthsX(line_.width, doc_) - Last());
      }
      // At the zoom a unit is a whole pixel, so the minimum is used as it stands and is not
      // scaled.
      const std::int32_t minimum = MeasuringAtZoom(&doc_)
                                       ? kBreakMarkMinPixels
                                       : PixelsToSixteenthsX(kBreakMarkMinPixels, doc_);
      advance = std::max(advance, minimum);
      if (c == kTextSectionBreak) state_.flags |= kLineSectionBreakLine;
    }
    // An optional hyphen just before the break becomes visible, so it gets its width before the
    // break's position is added.
    AddHyphen();
    Place(c, advance, ascent, descent, ascent, item.Size());
    state_.previousCode = 0;
    JoinFieldEnds();
    if (beforeEnd) return TStep::kContinue;
    FinishLine();
    if (context_ && line_.charCount > 0 &&
        SegmentFits(kUndefined, line_.ascent, line_.descent, line_.textAscent)) {
      context_->x = context_->rightLimit;
    }
    return TStep::kStop;
  }

  // Field-end marks directly after a break stay on its line.
  void JoinFieldEnds() {
    const auto end = static_cast<std::size_t>(std::max(cursor_.bytesLeft, 0));
    while (state_.walked < end) {
      TContentWalker walker(par_.content, cursor_.position + state_.walked);
      TStreamItem item;
      if (!walker.Next(item) || !item.isTag || item.code != kTagFieldEnd) return;
      // Read here as well, so that a note reference ending after the break is recorded for this
      // line.
      FieldEnd(item.value);
      state_.walked += item.Size();
    }
  }

  // ---- Inline pictures -----------------------------------------------------------

  std::int32_t AvailablePictureHeight() {
    const TPageParams& page = doc_.SectionOfPar(std::max(par_.Index(), 0)).pageSetup;
    std::int32_t height = page.pageHeight - page.topMargin - page.bottomMargin;
    if (doc_.StoryOfPar(par_.Index()) == kStoryHeadersFooters) {
      // In headers and footers a third of the page is the most: a page of 15840 twips with both
      // distances 720 gives 5280 - 1440 = 3840.
      height = std::min(height, page.pageHeight / 3 - page.headerDistance - page.footerDistance);
    }
    return std::max(height, 0);
  }

  TStep Picture(const TStreamItem& item) {
    EnsureFont();
    TShape* shape = ObjectFromRef<TShape>(item.value);
    TInlinePicture picture = shape ? InlinePictureOf(*shape) : TInlinePicture{};
    // Sizes and scales come from files: keep their products within 64 bits.
    picture.width = std::clamp(picture.width, 0, kMaxPictureTwips);
    picture.height = std::clamp(picture.height, 0, kMaxPictureTwips);
    const bool rule = shape && shape->IsHorizontalLine();
    std::int32_t scaleX = picture.scaleX > 0 ? std::min(picture.scaleX, kMaxPictureScale) : 100;
    std::int32_t scaleY = picture.scaleY > 0 ? std::min(picture.scaleY, kMaxPictureScale) : 100;
    // A picture used as a list label takes the label's scale in place of its own.
    if (par_.flags & kParIsListLabel) {
      scaleX = scaleY =
          std::clamp(static_cast<const TAutoListPar&>(par_).pictureScale, 0, kMaxPictureScale);
    }
    bool fitted = false;
    if (rule && !NoWidthLimit(&doc_)) {
      const std::int32_t available =
          std::max(0, line_.width - SixteenthsToTwipsX(Positions()[0], doc_));
      const std::int32_t relative = shape->props.Get(kPropPctHR, 0);
      if (relative >= 10 && relative <= 1000) {
        // The relative width is in tenths of a percent: 500 of an available 9000 twips gives 4500.
        picture.width = static_cast<std::int32_t>(std::int64_t{available} * relative / 1000);
      } else {
        picture.width = shape->props.Get(kPropWidthHR, 0);
        // A fixed width under one percent of the available width, or above it, is replaced by the
        // whole of it.
        if (picture.width < available / 100 || picture.width > available) picture.width = available;
      }
      const std::int32_t height = shape->props.Get(kPropHeightHR, 30);
      picture.height = (height >= 2 && height <= 31680 ? height : 30) + 100;
      scaleX = scaleY = 100;
    } else if (shape && picture.fitToPage && picture.width > 0 && picture.height > 0) {
      const std::int64_t byWidth = std::int64_t{line_.width} * 100 / picture.width;
      const std::int64_t byHeight = std::int64_t{AvailablePictureHeight()} * 100 / picture.height;
      scaleX = scaleY = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(std::min(byWidth, byHeight), 0, kMaxPictureScale));
      RecordFittedScale(*shape, scaleX);
      fitted = true;
    }
    // Goes through whole pixels first, so that the room on the line matches the picture's size in
    // pixels.
    const std::int32_t width =
        PixelsToSixteenthsX(ZoomedTwipsToPixelsX(doc_, picture.width, scaleX), doc_);
    const std::int32_t height =
        PixelsToSixteenthsY(ZoomedTwipsToPixelsY(doc_, picture.height, scaleY), doc_);
    state_.previousCode = 0;
    const std::int32_t before = state_.count;
    // The picture stands on the baseline: its height is all ascent, while the text's ascent stays
    // the font's.
    const TStep step =
        AddCharacter(kTextPicture, width, height, 0, Font().ascent, item.Size(), rule || fitted);
    if (state_.count == before) return step;
    if (fitted) state_.flags |= kLineFittedPicture;
    if (rule) {
      state_.ascent = state_.textAscent = height;
      state_.descent = 0;
      state_.flags |= kLineRuleLine;
    }
    state_.ruleOrFittedMet = state_.ruleOrFittedMet || rule || fitted;
    return step;
  }

  // ---- Hyphenation -----------------------------------------------------------------

  std::int32_t HyphenatedLinesBefore() const {
    // Counts back from the line before until one without a hyphen, so it depends on the earlier
    // lines being broken already.
    std::int32_t count = 0;
    for (std::int32_t i = line_.index - 1; i >= 0 && i < par_.LineCount(); --i) {
      if (!(par_.lines[static_cast<std::size_t>(i)]->flags & kLineHyphenBreak)) break;
      ++count;
    }
    return count;
  }

  // Looks for hyphenation points of the word that the line's end cuts; true
  // when it found some and the walk should go again with them.
  bool TryHyphenation() {
    const THyphenationSettings& settings = doc_.Hyphenation;
    // Points are looked up once per line; this also keeps the walk from going back without end.
    if (pointsKnown_ || !settings.AutoHyphenate) return false;
    if (GetAttrOr(par_.format, kParNoHyphenation, 0) == 1) return false;
    if (settings.MaxConsecutiveHyphens > 0 &&
        HyphenatedLinesBefore() >= settings.MaxConsecutiveHyphens) {
      return false;
    }
    THyphManager* manager = GetHyphManager();
    if (!manager) return false;
    // In "a window" cut at the d, the text stops at index 5 and the opportunity ends at 2. The
    // word found runs from 2 to 8, and a point of 3 then allows "win-" on this line.
    const std::int32_t breakAt = CharIndex();
    const std::int32_t afterOpportunity =
        line_.firstChar + (opportunity_ ? opportunity_->count : 0);
    for (std::int32_t search = breakAt - 1; search >= line_.firstChar;) {
      const bool apostrophes = IsFrenchOrItalian(CharFormatAt(par_, search)[kCharLanguage]);
      if (!IsWordChar(TextAt(search), apostrophes)) {
        // Punctuation after a word: the word before it is the one to hyphenate.
        if (search < afterOpportunity) return false;
        while (search >= line_.firstChar && !IsWordChar(TextAt(search), apostrophes)) --search;
        continue;
      }
      std::int32_t start = search, end = search + 1;
      while (start > 0 && IsWordChar(TextAt(start - 1), apostrophes)) --start;
      while (end < static_cast<std::int32_t>(text_.size()) && IsWordChar(TextAt(end), apostrophes)) ++end;
      if (FindPoints(start, end, breakAt, afterOpportunity)) return true;
      // A word that began before the last opportunity, or the paragraph's first word, leaves
      // nothing further back to try.
      if (start < afterOpportunity || start == 0) return false;
      search = start - 1;
    }
    return false;
  }

  bool FindPoints(std::int32_t start, std::int32_t end, std::int32_t breakAt,
                  std::int32_t afterOpportunity) {
    // The word must have two characters or more, begin before the place where the text stopped
    // fitting and reach past the last opportunity.
    if (end - start <= 1 || start >= breakAt || end <= afterOpportunity) return false;
    for (std::int32_t i = start; i < breakAt; ++i) {
      // A word that already has an optional hyphen on the fitting side is divided there, not by
      // the dictionary.
      if (TextAt(i) == kSpecialOptionalHyphen) return false;
    }
    const std::int32_t language = CharFormatAt(par_, start)[kCharLanguage];
    if (language == kNeutralLanguage || language == kUndefined) return false;
    std::u16string word;
    for (std::int32_t i = start; i < end; ++i) {
      if (TextAt(i) != kSpecialOptionalHyphen) word.push_back(TextAt(i));
    }
    if ((language & 0x3FF) == platform::kPrimaryEnglish) TrimEnglishApostrophe(word);
    if (word.empty() || static_cast<std::int32_t>(word.size()) > kMaxHyphenatedWord) return false;
    if (!doc_.Hyphenation.HyphenateCaps && IsAllCaps(word)) return false;
    const TLangHyphData* data = GetHyphManager()->DataForLang(language);
    if (!data || !data->HasPatterns()) return false;
    std::vector<std::int32_t> points;
    data->GetHyphenPoints(word, points);
    const auto size = static_cast<std::int32_t>(word.size());
    // A point at either end would leave an empty part, so points outside 1 to length - 1 are
    // dropped.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [size](std::int32_t p) { return p <= 0 || p >= size; }),
                 points.end());
    if (points.empty()) return false;
    points_ = std::move(points);
    wordStart_ = start;
    // Set together with the points and the word's start, on success alone; a failed search leaves
    // the walk unchanged.
    pointsKnown_ = true;
    return true;
  }

  // ---- The line's start ------------------------------------------------------------

  std::int32_t LineStartX() {
    if (line_.flags & kLineDropCapLine) return 0;
    std::int32_t x = 0;
    const bool laterSegment = context_ && !(line_.flags & kLineBandStart);
    if (context_ && !context_->segments.empty()) {
      x = TwipsToSixteenthsX(context_->segments.back().left, doc_);
    }
    if (!laterSegment) {
      std::int32_t indent = par_.IndentAtChar(line_.firstChar);
      // The indent comes in layout units: 768 of them at a zoom of 150 are 768 × 150 ÷ 1600 = 72
      // pixels.
      if (MeasuringAtZoom(&doc_)) indent = MulDivHalfUp(indent, LayoutZoom(doc_), 1600);
      // Beside an obstacle the indent is not added to the segment's left edge; the one further
      // right counts.
      x = context_ ? std::max(x, indent) : indent;
    }
    const char16_t first = TextAt(line_.firstChar);
    // No room is made for the list number on a line that begins with a column or page break.
    if (par_.HasListLabel() && IsNumberingLine(line_) && first != kSpecialColumnBreak &&
        first != kSpecialPageBreak) {
      x += ListLabelWidth();
    }
    return x;
  }

  std::int32_t ListLabelWidth() const {
    const TAutoListPar& label = *par_.listLabel;
    if (label.lines.empty()) return 0;
    // The label is laid out from the same indent as the line and, when its
    // number is centred or right-aligned, moved left of it by its offset:
    // the text starts where the label's line ends.
    const TLine& first = *label.lines.front();
    const std::int32_t width =
        LinePosition(first, first.charCount) - LinePosition(first, 0) - label.labelOffset;
    if (MeasuringAtZoom(&doc_)) return MulDivHalfUp(width, LayoutZoom(doc_), 1600);
    return width;
  }
};

// ---- TLineBreaker --------------------------------------------------------------------

// The sets are searched only above ASCII: these tests run for every character.
bool IsSpaceChar(char16_t c) {
  if (c < 0x80) return c == u' ' || c == kSpecialNoBreakSpace;
  return WhiteSpaceChars().Contains(c);
}

// A tab counts here but not in IsSpaceChar, so it offers a break and still adds its font's height
// to the line.
bool IsBreakingSpaceChar(char16_t c) {
  if (c < 0x80) return c == u' ' || c == kSpecialTab;
  return IsSpaceChar(c) && !SpecialSpaceChars().Contains(c);
}

bool IsHyphenChar(char16_t c) {
  if (c < 0x80) return c == u'-' || c == kSpecialNoBreakHyphen || c == kSpecialOptionalHyphen;
  return DashChars().Contains(c);
}

TFontFormat CharFormatAt(const TPar& paragraph, std::int32_t charIndex) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  std::int32_t seen = 0;
  // Replays the attributes from the paragraph's start, so the cost grows with the index.
  // Attributes directly before the character count; an index past the end gives the format at the
  // end.
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      if (charIndex != kToTheEnd && seen >= charIndex) break;
      ++seen;
      continue;
    }
    if (item.isTag && IsAttrCode(item.code)) format[item.code] = item.value;
  }
  return format;
}

// Starts a paragraph, or a line in its middle, with a known format and forgets an open SYMBOL
// font. Without a document no font can be selected, so that waits for the first character.
void TLineBreaker::SetRunningFormat(const TPar& paragraph, const TFontFormat& format) {
  running_ = TRunning{};
  running_.format = format;
  runFontDirty_ = true;
  if (paragraph.document) {
    runFont_ = SelectRunFont(*paragraph.document, format, kMeasuringRunFontFlags);
    runFontDirty_ = false;
  }
}

TFontFormat TLineBreaker::ParCharFormatAt(TPar& paragraph, std::int32_t charIndex) {
  return CharFormatAt(paragraph, charIndex);
}

void TLineBreaker::BreakLine(TLine& line, TLineCursor& cursor, const TParText& text,
                             TWrapContext* context) {
  BreakLineInto(line, LineLayoutOf(line), cursor, text.View(), context);
}

void TLineBreaker::BreakLineInto(TLine& line, TLineLayout& layout, TLineCursor& cursor,
                                 std::u16string_view text, TWrapContext* context,
                                 std::optional<std::int32_t> startX) {
  // The layout record may be another than the line's own, but the line, the cursor and the running
  // format are changed all the same. A given start replaces the computed one, list number
  // included.
  TLineWalk(*this, line, layout, cursor, text, context, startX).Run();
}

void TLineBreaker::ApplyAlignment(TLine& line, const TParText& text) {
  ApplyAlignmentTo(line, LineLayoutOf(line), text.View());
}

void TLineBreaker::SetDropCapMeasuring(TDoc& document, bool on) {
  // Switching off clears the mode for whichever document had it.
  SetNoWidthLimit(on ? &document : nullptr);
}

std::int32_t TLineBreaker::MeasuredWidth(const TLine& line) {
  // The record is keyed by the line; one that does not match the line's
  // characters was left by another line and says nothing of this one.
  const TLineLayout& layout = LineLayoutOf(line);
  if (layout.positions.size() != static_cast<std::size_t>(line.charCount) + 1) return 0;
  // The difference is taken before converting, so the line's indent does not affect the result.
  const std::int32_t units = layout.positions.back() - layout.positions.front();
  return std::max(0, SixteenthsToTwipsX(units, *line.paragraph->document));
}

std::int32_t TLineBreaker::PositionAt(const TLine& line, std::int32_t i) {
  return LinePosition(line, i);
}

void TLineBreaker::SetPositionAt(const TLine& line, std::int32_t i, std::int32_t x) {
  std::vector<std::int32_t>& positions = LineLayoutOf(line).positions;
  // Moves this one position and leaves its neighbours; an index outside the line's record is
  // ignored.
  if (i >= 0 && static_cast<std::size_t>(i) < positions.size())
    positions[static_cast<std::size_t>(i)] = x;
}

// The breaker keeps the run font it selected, which belongs to the font
// manager of the same state.
TLineBreaker& TheLineBreaker() { return ProgramState().Part<TLineBreaker>(); }

// The breaker is handed over by address. It lives in the program state, so the pointer stays good
// after this call for as long as that state does.
void InstallLineBreaker() {
  SetLineBreaker(&TheLineBreaker());
  SetBorderGroupLookup(BorderGroupOfPar);
}

}  // namespace qm
