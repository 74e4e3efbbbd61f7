// The long benchmark document of the shared folder: its path, and its bytes
// read once (empty when the shared folder does not hold it).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qm::bench {

inline std::filesystem::path LongRtfPath() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const std::filesystem::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.rtf";
}

inline const std::string& LongRtf() {
  static const std::string bytes = [] {
    std::ifstream in(LongRtfPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

}  // namespace qm::bench
