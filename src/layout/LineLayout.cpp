/*
 * Keeps layout data in one map keyed by the line's address, built at first use. An entry outlives
 * its line until ForgetLineLayout erases it, and a reference to it survives the adding of other
 * entries. Reading through FindLineLayout or LinePosition adds no entry.
 */
#include "layout/LineLayout.h"

#include <unordered_map>

namespace qm {
namespace {

std::unordered_map<const TLine*, TLineLayout>& LayoutStore() {
  static std::unordered_map<const TLine*, TLineLayout> store;
  return store;
}

}  // namespace

TLineLayout& LineLayoutOf(const TLine& line) { return LayoutStore()[&line]; }

const TLineLayout* FindLineLayout(const TLine& line) {
  const auto& store = LayoutStore();
  const auto found = store.find(&line);
  return found == store.end() ? nullptr : &found->second;
}

std::int32_t LinePosition(const TLine& line, std::int32_t i) {
  const TLineLayout* layout = FindLineLayout(line);
  if (!layout || i < 0 || static_cast<std::size_t>(i) >= layout->positions.size()) return 0;
  return layout->positions[static_cast<std::size_t>(i)];
}

void ForgetLineLayout(const TLine& line) { LayoutStore().erase(&line); }

std::size_t LineLayoutCount() { return LayoutStore().size(); }

}  // namespace qm
