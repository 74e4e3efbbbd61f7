// Where a book's main text is cut into files: at the document's own breaks,
// around cover pictures, at headings and inside text only as far as the
// size limit needs, never inside a table.
#include <gtest/gtest.h>

#include <sstream>

#include "output/epub/EpubChunks.h"

namespace qm {
namespace {

// One paragraph per word: "b" body text, "h0".."h8" a heading, "T" a
// table's first paragraph and "t" a later one, "P" a page break before,
// "C" the cover picture, "B" a paragraph holding only a page break; an
// optional ":N" gives its length (default 10).
std::vector<TChunkPar> Pars(const std::string& layout) {
  std::vector<TChunkPar> pars;
  std::istringstream words(layout);
  for (std::string word; words >> word;) {
    TChunkPar par;
    par.length = 10;
    if (const auto colon = word.find(':'); colon != std::string::npos) {
      par.length = std::stoi(word.substr(colon + 1));
      word.resize(colon);
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
      switch (word[i]) {
        case 'h': par.level = word[++i] - '0'; break;
        case 'T': par.inTable = par.tableFirst = true; break;
        case 't': par.inTable = true; break;
        case 'P': par.naturalBreak = true; break;
        case 'C': par.cover = true; break;
        case 'B': par.pageBreakOnly = true; break;
        default: break;
      }
    }
    pars.push_back(par);
  }
  return pars;
}

// "0-1 +2 3-4": each chunk's paragraphs, "+" before a merged one.
std::string Describe(const std::vector<TChunk>& chunks) {
  std::string text;
  for (const TChunk& chunk : chunks) {
    if (!text.empty()) text += ' ';
    if (chunk.merged) text += '+';
    text += std::to_string(chunk.first);
    if (chunk.last != chunk.first) text += "-" + std::to_string(chunk.last);
  }
  return text;
}

TEST(EpubChunks, FilesAreCutAtBreaksHeadingsAndTheLimit) {
  const struct {
    const char* name;
    const char* pars;
    std::int64_t limit;
    const char* chunks;
  } cases[] = {
      {"plain text is one file", "b b b", kNoChunkLimit, "0-2"},
      {"without a limit headings share the file", "h0 b h0 b", kNoChunkLimit, "0-1 +2-3"},
      {"a page break before starts a file", "h0 b Ph0 b", kNoChunkLimit, "0-1 2-3"},
      {"top-level headings first when their groups fit", "h0 b h1 b h0 b", 45, "0-1 +2-3 4-5"},
      {"then lower headings", "h0 b h1 b h0 b", 25, "0-1 2-3 4-5"},
      {"then inside text", "b:100 b:100 b:100", 150, "0 1 2"},
      {"a table is never cut", "b T:100 t:100 t:100 b", 150, "0-3 4"},
      {"a subheading stays with its heading", "b Ph0 h1 b", 1, "0 1 +2 3"},
      {"a cover picture stands alone", "C h0 b", kNoChunkLimit, "0 1-2"},
      {"a lone page break goes with the cover after it", "B C b", kNoChunkLimit, "0-1 2"},
      {"stretches between breaks that fit are not cut", "b h0 b Pb h0 b", 40, "0 +1-2 3 +4-5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(CutIntoChunks(Pars(c.pars), c.limit)), c.chunks) << c.name;
}

TEST(EpubChunks, NotesAreCutByTheLimitAlone) {
  EXPECT_EQ(Describe(CutNotes(Pars("b:60 h0:60 b:60"), 130)), "0-1 2");
  EXPECT_EQ(Describe(CutNotes(Pars("T:60 t:60 t:60 b"), 100)), "0-2 3");
  EXPECT_EQ(Describe(CutNotes(Pars("b b"), kNoChunkLimit)), "0-1");
}

}  // namespace
}  // namespace qm
