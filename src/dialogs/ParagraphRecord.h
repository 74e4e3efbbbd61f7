// The paragraph dialog's record without widgets: what each control shows of
// a paragraph format (the left box shows where the first line starts, the
// spacing boxes hundredths of a point, line spacing as an entry and a box)
// and how a change in a control is written back, mixed values untouched.
#pragma once

#include <cstdint>
#include <optional>

#include "core/FormatTypes.h"

namespace qm {

// The entries of the first-line list; kNoListEntry selects nothing (mixed).
enum TFirstLineEntry : int { kFirstLineNone = 0, kFirstLineIndent = 1, kFirstLineOutdent = 2 };
// The entries of the line-spacing list.
enum TLineSpacingEntry : int {
  kLineSingle = 0,
  kLineOneAndHalf = 1,
  kLineDouble = 2,
  kLineAtLeast = 3,
  kLineExactly = 4,
  kLineMultiple = 5,
};
inline constexpr int kNoListEntry = -1;

// The stored indents are signed 16-bit twips; the boxes keep them within
// 22 inches either way so that adding an outdent cannot wrap.
inline constexpr std::int32_t kMaxIndentTwips = 31680;
// The first-line amount when the user picks "Indent" or "Outdent" with no
// amount typed: half an inch.
inline constexpr std::int32_t kDefaultFirstLineTwips = 720;
// The spacing boxes: hundredths of a point; -1.00 pt reads as "Auto".
inline constexpr std::int32_t kAutoSpaceHundredths = -100;
inline constexpr std::int32_t kMaxSpaceHundredths = 158400;
inline constexpr std::int32_t kAutoSpaceTwips = -20;

struct TLineSpacingView {
  int entry = kNoListEntry;
  // Hundredths of a line (lines mode) or of a point; none: the box is empty.
  std::optional<std::int32_t> box;
  bool pointsMode = false;
};

class TParagraphRecord {
 public:
  explicit TParagraphRecord(const TParFormat& format);

  const TParFormat& Format() const { return format_; }
  std::int32_t Attr(int index) const;

  // kUndefined while the attribute is undefined.
  std::int32_t ShownLeftIndent() const;
  int FirstLineEntry() const;
  // The amount's magnitude; none when 0 or undefined (the box is empty).
  std::optional<std::int32_t> FirstLineAmount() const;
  // Hundredths of a point, kAutoSpaceHundredths for automatic; none when
  // undefined.
  std::optional<std::int32_t> SpaceShown(int attribute) const;
  TLineSpacingView LineSpacing() const;

  // The changes of the controls. The indent changes refuse (false, record
  // unchanged) a value whose stored left indent would leave the 22 inches.
  bool SetShownLeftIndent(std::int32_t twips);
  // The largest shown left indent that still stores within range.
  std::int32_t MaxShownLeftIndent() const;
  // `typed`: the amount box's valid number, none when it holds none.
  bool ChooseFirstLine(int entry, std::optional<std::int32_t> typed);
  bool SetFirstLineAmount(std::int32_t twips);
  // The largest amount the box accepts now (less with "Outdent", whose
  // amount also moves the left indent).
  std::int32_t MaxFirstLineAmount() const;
  void SetSpace(int attribute, std::int32_t hundredths);
  void ChooseLineSpacing(int entry);
  void SetLineSpacingBox(std::int32_t hundredths);
  // Any other attribute: alignment, outline level, right indent, switches.
  void Set(int attribute, std::int32_t value);
  // "&Clear" on a control: its attribute becomes undefined (the line-spacing
  // list also clears the spacing; the first-line controls first bring the
  // left indent back to where it shows).
  void Clear(int attribute);

  // The format the brush takes from "Copy", and "Paste" from the brush.
  TParFormat BrushCopy() const;
  void PasteFrom(const TParFormat& brush);

 private:
  void BringBackLeftIndent();
  bool LeftIndentFits(std::int32_t left) const;

  TParFormat format_;
  // The selected line-spacing entry: "Multiple" stays selected while the
  // value is one of the named multiples.
  int lineEntry_ = kNoListEntry;
};

}  // namespace qm
