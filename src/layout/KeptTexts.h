// Plain texts of long paragraphs kept for the length of a painting job, so
// that work done line by line (painting, measuring at the zoom) costs each
// line instead of refilling the whole paragraph's text for every line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "document/Paragraph.h"

namespace qm {

struct TKeptText;

// While one lives, the text of a long paragraph is filled on first use and
// read from the kept copy afterwards. Only for work that changes no
// paragraph's text: a kept copy is recognised by the paragraph's address,
// stream size and length. Scopes nest; the outermost one frees the copies.
class TKeptTexts {
 public:
  TKeptTexts();
  ~TKeptTexts();
  TKeptTexts(const TKeptTexts&) = delete;
  TKeptTexts& operator=(const TKeptTexts&) = delete;
};

// A paragraph's plain text while this lives: the kept copy when a
// TKeptTexts scope lives and the paragraph is long, else filled now.
class TPlainText {
 public:
  explicit TPlainText(const TPar& paragraph);
  ~TPlainText();
  TPlainText(const TPlainText&) = delete;
  TPlainText& operator=(const TPlainText&) = delete;

  std::u16string_view View() const { return view_; }
  std::int32_t Length() const { return static_cast<std::int32_t>(view_.size()); }
  // The unit at a character index; 0 outside the text.
  char16_t At(std::int32_t index) const {
    return index >= 0 && index < Length() ? view_[static_cast<std::size_t>(index)] : char16_t{0};
  }
  // The paragraph's base direction (see StartsRightToLeft), worked out once
  // for a kept text.
  bool StartsRightToLeft() const;

 private:
  std::optional<TParText> filled_;
  TKeptText* kept_ = nullptr;
  std::u16string_view view_;
};

}  // namespace qm
