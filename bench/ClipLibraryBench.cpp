// Rescanning a Clip Library of 5,000 clip files in 100 folders (nothing
// changed, so every rescan reads the whole tree and compares it), beside
// `find -printf` listing the same tree with its modification times, in the
// same run: the library's reading should stay within a small factor of it.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/Unicode.h"
#include "support/TempFiles.h"
#include "ui/commands/ClipLibraryTree.h"

namespace qm {
namespace {

constexpr int kClipFolders = 100;
constexpr int kClipsPerFolder = 50;

// The generated tree: "Topic NN/Sub/clip NNN.rtf", half the clips one level deeper.
bool FillClipTree(const testing::TTempFolder& made) {
  for (int folder = 0; folder < kClipFolders; ++folder) {
    const std::filesystem::path topic = made / ("Topic " + std::to_string(folder));
    std::filesystem::create_directories(topic / "Sub");
    for (int clip = 0; clip < kClipsPerFolder; ++clip) {
      const std::filesystem::path where = clip % 2 ? topic / "Sub" : topic;
      std::ofstream(where / ("clip " + std::to_string(clip) + ".rtf")) << "{\\rtf1 x\\par}";
    }
  }
  return true;
}

const testing::TTempFolder& ClipTree() {
  static const testing::TTempFolder tree("qm-bench-clips-");
  [[maybe_unused]] static const bool filled = FillClipTree(tree);
  return tree;
}

void BM_ClipLibraryRescan(benchmark::State& state) {
  TClipLibrary library(Utf8ToUtf16(ClipTree().Path().string()));
  library.Rescan();
  for (auto _ : state) benchmark::DoNotOptimize(library.Rescan());
  state.SetItemsProcessed(state.iterations() * kClipFolders * kClipsPerFolder);
}
BENCHMARK(BM_ClipLibraryRescan)->Unit(benchmark::kMillisecond);

void BM_FindPrintfSameTree(benchmark::State& state) {
  const std::string command = "find '" + ClipTree().Path().string() + "' -printf '%p %T@\\n'";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("find could not be started");
      return;
    }
    char buffer[65536];
    std::size_t bytes = 0;
    while (const std::size_t got = ::fread(buffer, 1, sizeof buffer, pipe)) bytes += got;
    ::pclose(pipe);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kClipFolders * kClipsPerFolder);
}
BENCHMARK(BM_FindPrintfSameTree)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
