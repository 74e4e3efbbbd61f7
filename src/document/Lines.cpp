#include "document/Lines.h"

#include <memory>

namespace qm {
namespace {

std::vector<std::unique_ptr<TLine>>& Pool() {
  static std::vector<std::unique_ptr<TLine>> pool;
  return pool;
}

}  // namespace

TLine* NewPooledLine() {
  auto& pool = Pool();
  if (pool.empty()) return new TLine();
  TLine* line = pool.back().release();
  pool.pop_back();
  *line = TLine{};
  return line;
}

void ReleaseLine(TLine* line) {
  if (!line) return;
  line->box = nullptr;
  Pool().emplace_back(line);
}

void ReleaseLines(TLineList& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) ReleaseLine(lines[i]);
  if (from < lines.size()) lines.resize(from);
}

int PooledLineCount() { return static_cast<int>(Pool().size()); }

}  // namespace qm
