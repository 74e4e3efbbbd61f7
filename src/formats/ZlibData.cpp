// Inflating zlib streams with a cap.
#include "formats/ZlibData.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace qm {

// After a false result the output may hold the part inflated so far, so callers must go by the
// result.
bool InflateZlibCapped(std::span<const std::uint8_t> input, std::size_t cap,
                       std::vector<std::uint8_t>& output) {
  output.clear();
  // avail_in is a uInt; the cast below would cut a longer size.
  if (input.size() > std::numeric_limits<uInt>::max()) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  std::array<std::uint8_t, 0x10000> chunk;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const std::size_t produced = chunk.size() - stream.avail_out;
    // Tested before the append, so the output stays within the cap. The status set here is merely
    // one other than Z_STREAM_END, which makes the result false.
    if (output.size() + produced > cap) {
      status = Z_MEM_ERROR;
      break;
    }
    output.insert(output.end(), chunk.data(), chunk.data() + produced);
    if (status == Z_OK && produced == 0 && stream.avail_in == 0) break;  // truncated
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace qm
