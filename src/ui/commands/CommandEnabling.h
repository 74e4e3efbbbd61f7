// Whether a command may run now, and why not: the query that every execution,
// menu, toolbar and hint asks, with its reason codes and their texts, the
// read-only rule and the cache of selection conditions that keeps one
// user-interface update cheap.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

enum class TProgramTool : std::uint8_t;

// True when the command may run now. When it may not, the reason stays
// readable through DisabledReason until the next outermost query; a query
// made inside another one keeps the outer query's reason.
bool IsCommandEnabled(std::int32_t command);

// The reason code of the most recent outermost query: 0-111, and from 112
// on one per tool of TProgramTool that the program lacks.
std::uint8_t DisabledReason();
// Its sentence, which completes "The "%s" command is currently unavailable
// because %s." (UI texts 1645 and 1646).
std::string DisabledReasonText();
// The sentence of a code; codes 57 and 59 name the document map's heading
// level, 65 and 66 the style highlighted in the styles panel.
std::string ReasonText(std::uint8_t reason);
// The sentence of a tool the program lacks ("the ... is not part of this
// version"), for a menu that shows it in place of the tool's items.
std::string MissingToolReasonText(TProgramTool tool);

inline constexpr std::uint8_t kReasonNoDocument = 0;
inline constexpr std::uint8_t kReasonReadOnly = 110;

// The editing ranges that a document opened read-only blocks, but for the
// commands of the read-only list.
bool InEditingRanges(std::int32_t command);
bool InReadOnlyList(std::int32_t command);
bool InFormatBrushList(std::int32_t command);

// While one lives (the main window's user-interface update holds one), each
// selection condition of the command target is computed at most once;
// outside, every query computes what it needs afresh.
class TConditionCacheScope {
 public:
  TConditionCacheScope();
  ~TConditionCacheScope();
  TConditionCacheScope(const TConditionCacheScope&) = delete;
  TConditionCacheScope& operator=(const TConditionCacheScope&) = delete;
};

}  // namespace qm
