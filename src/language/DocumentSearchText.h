// A document as the matcher reads it: paragraph texts kept while a search
// runs, stories and the search range, tables, the search scope, and the
// format condition of a search (character format, paragraph format, style).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FormatTypes.h"
#include "document/Document.h"
#include "language/SearchMatcher.h"

namespace qm {

// A search's format condition, or the format a replacement applies.
struct TFindFormat {
  TFontFormat font;
  TParFormat par;
  std::u16string style;  // display name; empty for none
};
void ClearFindFormat(TFindFormat& format);
bool IsFindFormatEmpty(const TFindFormat& format);

// The highlight value of a condition that accepts any highlight.
inline constexpr std::int32_t kAnyHighlight = static_cast<std::int32_t>(0xFE000000u);
inline constexpr std::int32_t kNoHighlight = static_cast<std::int32_t>(0xFF000000u);

class TDocSearchText final : public ISearchText {
 public:
  // The condition, when given, must outlive this.
  TDocSearchText(TDoc& document, const TFindFormat* condition);

  // Forgets the kept texts: the document changed.
  void Invalidate();

  std::int32_t ParCount() const override { return document_.ParCount(); }
  std::u16string_view Text(std::int32_t paragraph) override;
  bool Continues(std::int32_t from, std::int32_t to) override;
  bool IsTablePar(std::int32_t paragraph) override;
  bool InScope(const TDocPos& position) override;
  bool HasConditions() const override { return hasCharCondition_ || hasParCondition_; }
  bool CharCondition(std::int32_t paragraph, std::int32_t offset) override;
  bool ParCondition(std::int32_t paragraph) override;
  bool IsFootnoteMark(std::int32_t paragraph, std::int32_t offset) override;

 private:
  TDoc& document_;
  std::vector<std::u16string> texts_;
  std::vector<bool> textKept_;
  std::int32_t searchEndPar_ = 0;
  bool wholeDocumentScope_ = true;
  bool hasCharCondition_ = false;
  bool hasParCondition_ = false;
  TFontFormat font_{};
  TParFormat par_{};
  std::int32_t style_ = -1;
  bool hasStyle_ = false;
};

}  // namespace qm
