// Windows metafiles as SVG documents: enhanced metafiles through libemf2svg,
// Windows metafiles (with or without the placeable header) through libwmf's
// SVG output. Both converters see only the bytes given; input and output are
// capped so that a hostile file cannot claim unbounded memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qm::platform {

// The SVG text of an enhanced metafile in its own units; none when the
// bytes are no enhanced metafile the converter can read.
std::optional<std::string> EnhancedMetafileToSvg(std::span<const std::uint8_t> bytes);
// The SVG text of a Windows metafile; none when it cannot be read.
std::optional<std::string> WindowsMetafileToSvg(std::span<const std::uint8_t> bytes);
// Either, chosen by the signature (" EMF" at byte 40 makes an enhanced one).
std::optional<std::string> MetafileToSvg(std::span<const std::uint8_t> bytes);

}  // namespace qm::platform
