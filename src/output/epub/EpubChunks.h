// Cutting a book's main text into content files: at headings, at the
// breaks the document itself makes, around cover pictures, and within a
// size limit, then merging back what the limit does not need apart.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

inline constexpr std::int32_t kNoChunkLimit = 0x7FFFFFFF;
inline constexpr int kBodyLevel = 9;

// What the cutting needs to know of one paragraph.
struct TChunkPar {
  std::int32_t length = 1;  // character positions, the paragraph mark included
  int level = kBodyLevel;   // heading level relative to the highest present; 9 body text
  bool inTable = false;
  bool tableFirst = false;     // the first paragraph of its table
  bool naturalBreak = false;   // the document starts a new page or column here
  bool cover = false;          // outside tables, starts with the cover picture
  bool pageBreakOnly = false;  // holds a page break and nothing else
};

struct TChunk {
  std::int32_t first = 0;  // paragraph index into the list given
  std::int32_t last = 0;
  std::int64_t size = 0;
  bool natural = false;  // starts at a natural break (the first always does)
  bool merged = false;   // written inside the file of the chunk before it
  bool picturePage = false;
};

std::vector<TChunk> CutIntoChunks(const std::vector<TChunkPar>& pars, std::int64_t limit);

// The notes stories are cut by the size limit alone; a table is never cut.
std::vector<TChunk> CutNotes(const std::vector<TChunkPar>& pars, std::int64_t limit);

}  // namespace qm
