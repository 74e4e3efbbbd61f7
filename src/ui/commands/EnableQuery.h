// One enabled-state query as the rules of the ranges see it: the command, its
// target, the context, the cached selection conditions, and tests that
// record the reason when they fail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "document/Document.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

class TEnableQuery {
 public:
  TEnableQuery(std::int32_t command, std::uint8_t& reason);

  const std::int32_t command;
  TDoc* const target;  // null when there is none
  ICommandContext& context;

  // Records the reason; false.
  bool Fail(std::uint8_t reason) {
    reason_ = reason;
    return false;
  }
  bool Require(bool passes, std::uint8_t reason) { return passes || Fail(reason); }
  // A command target exists (reason 0).
  bool Target() { return Require(target != nullptr, 0); }

  // The shared tests; each assumes a target.
  bool NoObjects() { return Require(!ObjectsSelected(*target), 104); }
  bool NoHeaderFooter() { return Require(!EditingHeaderFooter(*target), 22); }
  bool NoPrintPreview() { return Require(!context.InPrintPreview(*target), 24); }
  bool PrintLayout() { return Require(target->ViewMode == 0, 3); }
  bool NotWrapView() { return Require(target->ViewMode != 2, 26); }
  bool NoFormatBrush();
  // The program holds the tool; the reason names it.
  bool Offers(TProgramTool tool);
  bool Selection() { return Require(HasTextSelection(*target), 7); }
  bool NotDaderuVavi() { return Require(!IsDaderuVavi(), 17); }
  bool IsDaderuVavi() const;
  // Condition n must be false (or true) to pass.
  bool Without(TSelectionCondition condition, std::uint8_t reason) {
    return Require(!Cond(condition), reason);
  }
  bool With(TSelectionCondition condition, std::uint8_t reason) {
    return Require(Cond(condition), reason);
  }

  bool Cond(TSelectionCondition condition);
  const TSelectionMarks& Marks();

 private:
  std::uint8_t& reason_;
  std::array<std::int8_t, kSelectionConditionCount> conditions_;
  std::optional<TSelectionMarks> marks_;
};

// The rules of the ranges: each returns the enabled state and leaves the
// reason in the query when the command is disabled.
bool EnableFileCommand(TEnableQuery& query);
bool EnableViewCommand(TEnableQuery& query);
bool EnableWindowCommand(TEnableQuery& query);
bool EnableValuedCommand(TEnableQuery& query);
bool EnableEditingCommand(TEnableQuery& query);
bool EnableParagraphCommand(TEnableQuery& query);
bool EnableCharacterCommand(TEnableQuery& query);
bool EnableObjectCommand(TEnableQuery& query);

// The rules more than one range uses.
inline bool Always(TEnableQuery&) { return true; }
// The program has the tool; else the reason names what is missing.
bool Offered(TEnableQuery& q, TProgramTool tool);
// The same for a tool whose presence the caller knows (a seam it installs).
bool OfferedWhen(TEnableQuery& q, TProgramTool tool, bool present);
inline bool NeedsTarget(TEnableQuery& q) { return q.Target(); }

// A row of a range's rule table: the numbers first to last share the rule.
// The first row that holds the number decides.
struct TRuleRow {
  std::int32_t first;
  std::int32_t last;
  bool (*rule)(TEnableQuery&);
};

template <std::size_t N>
bool ApplyRuleTable(const TRuleRow (&rows)[N], TEnableQuery& query,
                    bool (*otherwise)(TEnableQuery&)) {
  for (const TRuleRow& row : rows) {
    if (query.command >= row.first && query.command <= row.last) return row.rule(query);
  }
  return otherwise(query);
}

}  // namespace qm
