// Looking into a ZIP archive for format detection: one named member,
// inflated into memory up to a cap. The probe reads the source through a
// callback at explicit offsets, checks every offset and size it takes from
// the file, and bounds the work a damaged or hostile file can ask for. It
// extracts nothing to disk; the package readers of the formats do that.
// (Compound files are opened through platform/base/CompoundFile.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/containers/ZipDirectory.h"
#include "formats/FormatResult.h"

namespace qm {

// The source begins like a ZIP archive ("PK", 3, 4).
bool StartsLikeZip(std::string_view head);

// The member of the archive whose name equals `name` (ASCII letters in any
// case): its first `maxBytes` bytes, inflated, and through `fullSize` the size
// the archive gives for it. Nothing when the archive has no such member, or
// the member is encrypted, compressed by another method than deflate, or
// damaged.
std::optional<std::string> ReadZipMember(const TSourceReader& read, std::int64_t sourceSize,
                                         std::string_view name, std::size_t maxBytes,
                                         std::uint32_t* fullSize = nullptr);

// Why an archive that no package format took cannot be opened: damaged when
// its central directory is lost, cut short or lists no members (a file
// beginning with a local header holds at least one); unsupported when it is
// whole but holds no document of a format this program reads.
TFormatResult ZipArchiveRefusal(const TSourceReader& read, std::int64_t sourceSize);

}  // namespace qm
