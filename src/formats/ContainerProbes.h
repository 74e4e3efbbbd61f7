// Looking into the two containers that format detection must see through: a
// ZIP archive (one named member, inflated into memory up to a cap) and an OLE
// compound file (the first bytes of one named stream). Both read the source
// through a callback at explicit offsets, check every offset and size they
// take from the file, and bound the work a damaged or hostile file can ask
// for. They extract nothing to disk; the package and storage readers of the
// format readers do that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ZipDirectory.h"

namespace qm {

// The source begins like a ZIP archive ("PK", 3, 4).
bool StartsLikeZip(std::string_view head);
// The source begins with the compound-file signature.
bool StartsLikeCompoundFile(std::string_view head);

// The member of the archive whose name equals `name` (ASCII letters in any
// case): its first `maxBytes` bytes, inflated, and through `fullSize` the size
// the archive gives for it. Nothing when the archive has no such member, or
// the member is encrypted, compressed by another method than deflate, or
// damaged.
std::optional<std::string> ReadZipMember(const TSourceReader& read, std::int64_t sourceSize,
                                         std::string_view name, std::size_t maxBytes,
                                         std::uint32_t* fullSize = nullptr);

// The first `count` bytes of the compound file's stream of that name (found
// anywhere in the directory, compared ignoring ASCII case), fewer when the
// stream is shorter. Nothing when there is no such stream or the file is
// damaged.
std::optional<std::string> ReadCompoundStreamHead(const TSourceReader& read,
                                                  std::int64_t sourceSize,
                                                  std::u16string_view streamName,
                                                  std::size_t count);

}  // namespace qm
