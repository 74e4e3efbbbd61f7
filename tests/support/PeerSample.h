// The corpus files a comparison with other programs takes. Each comparison
// names its usual stride: every Nth file of a folder in name order. On a
// small machine CI thins it with QUILMERE_PEER_THINNING=K (every N*Kth
// file) where the comparison allows it; QUILMERE_FULL_CORPUS takes every file. The same files run every
// time, and their names are printed, so a result always says what it covers.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace qm::testing {

// A comparison that asserts a share over its whole sample keeps its usual
// sample on every machine: fewer files would move the figure, not the code.
enum class TThinning { kAllowed, kNever };

inline std::size_t PeerThinning() {
  const char* value = std::getenv("QUILMERE_PEER_THINNING");
  const long thinning = value ? std::strtol(value, nullptr, 10) : 1;
  return thinning > 1 ? static_cast<std::size_t>(thinning) : 1;
}

// The stride a comparison takes when it usually takes every `usual`th file.
inline std::size_t PeerStride(std::size_t usual, TThinning thinning) {
  if (std::getenv("QUILMERE_FULL_CORPUS")) return 1;
  return (usual > 0 ? usual : 1) * (thinning == TThinning::kAllowed ? PeerThinning() : 1);
}

// Every PeerStride(usual)th of `sorted`, printed under `what`.
inline std::vector<std::filesystem::path> PeerSample(const std::vector<std::filesystem::path>& sorted,
                                                     std::size_t usual, std::string_view what,
                                                     TThinning thinning = TThinning::kAllowed) {
  const std::size_t stride = PeerStride(usual, thinning);
  std::vector<std::filesystem::path> picked;
  for (std::size_t i = 0; i < sorted.size(); i += stride) picked.push_back(sorted[i]);
  std::cout << what << ": " << picked.size() << " of " << sorted.size() << " files (every "
            << stride << "):";
  for (const auto& file : picked)
    std::cout << " " << file.parent_path().filename().string() << "/" << file.filename().string();
  std::cout << "\n";
  return picked;
}

}  // namespace qm::testing
