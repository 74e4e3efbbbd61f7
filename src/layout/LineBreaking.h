// The line breaker: measures a paragraph's content character by character
// with the running character format and breaks it into lines (at spaces,
// hyphens, CJK characters, hyphenation points and break characters, with
// tabs, kerning and wrap bands), then aligns and justifies each line and
// gives it its height. Paragraph layout drives it through ILineBreaker.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/FormatTypes.h"
#include "document/LineBreakerInterface.h"
#include "layout/LineLayout.h"
#include "layout/RunFont.h"

namespace qm {

// The unit at a character index of a paragraph's plain text; 0 outside it.
inline char16_t TextUnitAt(std::u16string_view text, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < text.size()
             ? text[static_cast<std::size_t>(index)]
             : char16_t{0};
}

class TLineBreaker final : public ILineBreaker {
 public:
  // The running state that continues from one line to the next.
  struct TRunning {
    TFontFormat format{};
    bool symbolActive = false;  // a SYMBOL field's font applies to the next character
    std::int32_t symbolSavedFont = 0;
  };

  void SetRunningFormat(const TPar& paragraph, const TFontFormat& format) override;
  TFontFormat RunningFormat() const override { return running_.format; }
  TFontFormat ParCharFormatAt(TPar& paragraph, std::int32_t charIndex) override;
  void BreakLine(TLine& line, TLineCursor& cursor, const TParText& text,
                 TWrapContext* context) override;
  void ApplyAlignment(TLine& line, const TParText& text) override;
  void SetDropCapMeasuring(TDoc& document, bool on) override;
  std::int32_t MeasuredWidth(const TLine& line) override;
  std::int32_t PositionAt(const TLine& line, std::int32_t i) override;
  void SetPositionAt(const TLine& line, std::int32_t i, std::int32_t x) override;

  // BreakLine into a given record, reading the paragraph's plain text;
  // `startX` replaces the line's start position (the widths cache measures
  // a copy of a laid-out line).
  void BreakLineInto(TLine& line, TLineLayout& layout, TLineCursor& cursor,
                     std::u16string_view text, TWrapContext* context,
                     std::optional<std::int32_t> startX = std::nullopt);
  void ApplyAlignmentTo(TLine& line, TLineLayout& layout, std::u16string_view text);

  const TRunning& Running() const { return running_; }
  void SetRunning(const TRunning& running) { running_ = running; }
  const TRunFont& RunFont() const { return runFont_; }
  void SetRunFont(const TRunFont& font) {
    runFont_ = font;
    runFontDirty_ = false;
  }

 private:
  friend class TLineWalk;
  TRunning running_;
  TRunFont runFont_;
  bool runFontDirty_ = false;
};

// The process's breaker.
TLineBreaker& TheLineBreaker();
// Installs it as the breaker paragraphs lay out with.
void InstallLineBreaker();

// The format in effect at a character of the paragraph: the default
// character format changed by the attribute switches before it; kToTheEnd
// for the format after the last character.
TFontFormat CharFormatAt(const TPar& paragraph, std::int32_t charIndex);

// The language a run is broken, hyphenated and capitalised in: its own, or
// US English when it names none or the neutral language.
std::int32_t RunLanguage(const TFontFormat& format);

// Pictures are held to these sizes however a file scales them.
inline constexpr std::int32_t kMaxPictureTwips = 1 << 24;  // far beyond any page
inline constexpr std::int32_t kMaxPictureScale = 100000;   // percent

// Line-breaking character classes.
bool IsSpaceChar(char16_t c);          // breaking and nonbreaking spaces
bool IsBreakingSpaceChar(char16_t c);  // spaces that break, and the tab
bool IsHyphenChar(char16_t c);

}  // namespace qm
