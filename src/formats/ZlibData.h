// Zlib streams inside documents (compressed pictures), inflated with a cap
// on what a few hostile bytes may claim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// Inflates a zlib stream; false when it is damaged, ends early or inflates
// beyond `cap` bytes.
bool InflateZlibCapped(std::span<const std::uint8_t> input, std::size_t cap,
                       std::vector<std::uint8_t>& output);

}  // namespace qm
