// The cutting of the main text into content files.
#include "output/epub/EpubChunks.h"

#include <cstddef>

namespace qm {
namespace {

bool InnerTablePar(const TChunkPar& par) { return par.inTable && !par.tableFirst; }

// The chunks that stand as files, each with the size of everything merged
// into it.
struct TUnit {
  std::size_t chunk;
  std::int64_t size;
};

std::vector<TUnit> Units(const std::vector<TChunk>& chunks) {
  std::vector<TUnit> units;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].merged && !units.empty()) {
      units.back().size += chunks[i].size;
    } else {
      units.push_back({i, chunks[i].size});
    }
  }
  return units;
}

void MergeUnit(std::vector<TChunk>& chunks, const TUnit& unit) { chunks[unit.chunk].merged = true; }

}  // namespace

std::vector<TChunk> CutIntoChunks(const std::vector<TChunkPar>& pars, std::int64_t limit) {
  std::vector<TChunk> chunks;
  const auto n = static_cast<std::int32_t>(pars.size());
  const auto at = [&](std::int32_t i) -> const TChunkPar& { return pars[static_cast<std::size_t>(i)]; };
  for (std::int32_t p = 0; p < n;) {
    TChunk chunk;
    chunk.first = p;
    chunk.size = at(p).length;
    std::int32_t q = p + 1;
    if (at(p).cover) {
      chunk.picturePage = true;
    } else if (at(p).pageBreakOnly && q < n && at(q).cover) {
      chunk.size += at(q).length;
      chunk.picturePage = true;
      ++q;
    } else {
      while (q < n) {
        const TChunkPar& next = at(q);
        if (!InnerTablePar(next) && (next.level < kBodyLevel || next.cover || next.naturalBreak ||
                                     chunk.size + next.length > limit))
          break;
        chunk.size += next.length;
        ++q;
      }
    }
    chunk.last = q - 1;
    chunks.push_back(chunk);
    p = q;
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    chunks[i].natural = i == 0 || at(chunks[i].first).naturalBreak || chunks[i].picturePage ||
                        chunks[i - 1].picturePage;
  }
  // A subheading directly under its heading stays in the heading's file.
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    const std::int32_t first = chunks[i].first;
    if (chunks[i].natural || first == 0 || at(first).level >= kBodyLevel) continue;
    const int before = at(first - 1).level;
    if (before < at(first).level) chunks[i].merged = true;
  }
  // Files cut at natural breaks only, when every stretch between them fits.
  std::vector<TUnit> units = Units(chunks);
  bool stretchesFit = true;
  std::int64_t stretch = 0;
  for (const TUnit& unit : units) {
    if (chunks[unit.chunk].natural) stretch = 0;
    stretch += unit.size;
    stretchesFit &= stretch <= limit;
  }
  if (stretchesFit) {
    for (const TUnit& unit : units) {
      if (!chunks[unit.chunk].natural) MergeUnit(chunks, unit);
    }
  } else {
    // Otherwise each heading takes what follows up to the next natural break
    // or top-level heading: all of it when every such group fits, else as
    // much as fits.
    const auto follows = [&](const TUnit& unit) {
      const TChunk& chunk = chunks[unit.chunk];
      return !chunk.natural && at(chunk.first).level != 0;
    };
    const auto startsWithHeading = [&](const TUnit& unit) {
      return at(chunks[unit.chunk].first).level < kBodyLevel;
    };
    // Walks the groups; merges their chunks when asked (as many as fit
    // unless `whole`), and says whether every whole group fits.
    const auto groups = [&](bool merge, bool whole) {
      bool fit = true;
      for (std::size_t i = 0; i < units.size();) {
        if (!startsWithHeading(units[i])) {
          ++i;
          continue;
        }
        std::int64_t size = units[i].size;
        std::size_t j = i + 1;
        for (; j < units.size() && follows(units[j]); ++j) {
          if (merge && !whole && size + units[j].size > limit) break;
          size += units[j].size;
          if (merge) MergeUnit(chunks, units[j]);
        }
        fit &= size <= limit;
        i = j;
      }
      return fit;
    };
    groups(true, groups(false, true));
  }
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    if (InnerTablePar(at(chunks[i].first))) chunks[i].merged = true;
  }
  return chunks;
}

std::vector<TChunk> CutNotes(const std::vector<TChunkPar>& pars, std::int64_t limit) {
  std::vector<TChunk> chunks;
  const auto n = static_cast<std::int32_t>(pars.size());
  for (std::int32_t p = 0; p < n;) {
    TChunk chunk;
    chunk.first = p;
    chunk.natural = true;
    chunk.size = pars[static_cast<std::size_t>(p)].length;
    std::int32_t q = p + 1;
    for (; q < n; ++q) {
      const TChunkPar& next = pars[static_cast<std::size_t>(q)];
      if (!InnerTablePar(next) && chunk.size + next.length > limit) break;
      chunk.size += next.length;
    }
    chunk.last = q - 1;
    chunks.push_back(chunk);
    p = q;
  }
  return chunks;
}

}  // namespace qm
