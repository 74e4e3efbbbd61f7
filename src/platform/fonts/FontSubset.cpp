/*
 * Opens one face of a font file and returns bytes fit for embedding, either a HarfBuzz subset or
 * the whole face rebuilt table by table. Both public functions start at OpenFace and use
 * FaceToFile for a whole face, so a collection member comes out as a single font. The smart
 * pointers release the HarfBuzz objects on each return path, after the bytes have been copied into
 * vectors.
 */
#include "platform/fonts/FontSubset.h"

#include <hb-subset.h>

#include <algorithm>
#include <array>
#include <memory>

namespace qm::platform {
namespace {

struct TBlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct TFaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct TInputDeleter {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using TBlob = std::unique_ptr<hb_blob_t, TBlobDeleter>;
using TFace = std::unique_ptr<hb_face_t, TFaceDeleter>;
using TInput = std::unique_ptr<hb_subset_input_t, TInputDeleter>;

// Tables a PDF reader never looks at: shaping, colour, kerning and
// variations are done before the text reaches the page.
constexpr std::array<hb_tag_t, 12> kDroppedTables = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
    HB_TAG('M', 'A', 'T', 'H'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('m', 'o', 'r', 'x'),
    HB_TAG('V', 'O', 'R', 'G'), HB_TAG('h', 'd', 'm', 'x'), HB_TAG('L', 'T', 'S', 'H')};

std::vector<std::uint8_t> BytesOf(hb_blob_t* blob) {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (!data) return {};
  return {reinterpret_cast<const std::uint8_t*>(data),
          reinterpret_cast<const std::uint8_t*>(data) + length};
}

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  const TBlob table(hb_face_reference_table(face, tag));
  return hb_blob_get_length(table.get()) > 0;
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutBe16(out, value >> 16);
  PutBe16(out, value & 0xFFFF);
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow, with a short tail filled up
// by zeros: the bytes 00 01 00 00 80 give 0x00010000 + 0x80000000 = 0x80010000.
std::uint32_t TableChecksum(const std::vector<std::uint8_t>& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

TFace OpenFace(const std::string& path, int faceIndex) {
  const TBlob file(hb_blob_create_from_file_or_fail(path.c_str()));
  if (!file || faceIndex < 0) return nullptr;
  // The face holds its own reference to the blob, so `file` may be released when this function
  // returns.
  TFace face(hb_face_create(file.get(), static_cast<unsigned>(faceIndex)));
  // For data it cannot parse HarfBuzz hands back a face without glyphs rather than null, hence the
  // glyph count.
  if (!face || hb_face_get_glyph_count(face.get()) == 0) return nullptr;
  return face;
}

std::vector<std::uint8_t> FaceToFile(hb_face_t* face) {
  std::array<hb_tag_t, 64> tags{};
  std::vector<hb_tag_t> all;
  for (unsigned start = 0;;) {
    unsigned count = tags.size();
    hb_face_get_table_tags(face, start, &count, tags.data());
    all.insert(all.end(), tags.begin(), tags.begin() + count);
    // `count` comes back as the number of tags written. A full batch may have more behind it, so a
    // face of exactly 64 tables costs one more call that yields none.
    if (count < tags.size()) break;
    start += count;
  }
  // Readers may search the directory by bisection, so its records must ascend by tag. `tables` is
  // filled from the sorted list, which keeps index i on the same table in both vectors.
  std::sort(all.begin(), all.end());
  std::vector<std::vector<std::uint8_t>> tables;
  for (hb_tag_t tag : all) {
    const TBlob table(hb_face_reference_table(face, tag));
    tables.push_back(BytesOf(table.get()));
  }
  const auto count = static_cast<std::uint32_t>(all.size());
  // The largest power of two not above the count, and its exponent. Ten tables give 8 and 3, and
  // the header fields after the count become 128, 3 and 32.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  std::vector<std::uint8_t> out;
  PutBe32(out,
          HasTable(face, HB_TAG('C', 'F', 'F', ' ')) ? HB_TAG('O', 'T', 'T', 'O') : 0x00010000);
  PutBe16(out, count);
  PutBe16(out, power * 16);
  PutBe16(out, log2);
  PutBe16(out, count * 16 - power * 16);
  std::uint32_t offset = 12 + 16 * count;
  for (std::size_t i = 0; i < all.size(); ++i) {
    PutBe32(out, all[i]);
    PutBe32(out, TableChecksum(tables[i]));
    PutBe32(out, offset);
    PutBe32(out, static_cast<std::uint32_t>(tables[i].size()));
    // The record keeps the true length while the next offset is rounded up to four: 5 bytes move
    // it by 8. The padding of `out` below must follow the same rule, or the offsets miss their
    // tables.
    offset += (static_cast<std::uint32_t>(tables[i].size()) + 3) & ~3u;
  }
  for (const auto& table : tables) {
    out.insert(out.end(), table.begin(), table.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> StandaloneFace(const std::string& path, int faceIndex) {
  const TFace face = OpenFace(path, faceIndex);
  return face ? FaceToFile(face.get()) : std::vector<std::uint8_t>{};
}

TFontProgram SubsetFontFile(const TFaceSource& file, std::span<const std::uint32_t> glyphs) {
  TFontProgram program;
  const TFace face = OpenFace(file.path, file.faceIndex);
  if (!face) return program;
  if (HasTable(face.get(), HB_TAG('C', 'F', 'F', ' '))) {
    program.outlines = TFontProgram::TOutlines::kCff;
  }
  TInput input(hb_subset_input_create_or_fail());
  if (input) {
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    for (std::uint32_t glyph : glyphs) hb_set_add(kept, glyph);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : kDroppedTables) hb_set_add(dropped, tag);
    // Without this flag the kept glyphs would be numbered afresh: of 0, 5 and 900, the last would
    // become 2, and ids a writer uses as character ids would show other glyphs.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    const TFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (subset) {
      const TBlob blob(hb_face_reference_blob(subset.get()));
      program.data = BytesOf(blob.get());
      // Stays false when the input, the subset or its bytes could not be had, and the whole face
      // is then used below.
      program.subset = !program.data.empty();
    }
  }
  // A collection must never go in whole: readers take its first face.
  if (!program.subset) program.data = FaceToFile(face.get());
  return program;
}

}  // namespace qm::platform
