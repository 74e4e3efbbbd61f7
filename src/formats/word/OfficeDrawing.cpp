// Office drawing records: the builder, the walk over a block and the
// parsers of the records the Word reader uses.
#include "formats/word/OfficeDrawing.h"

#include <algorithm>

#include "core/ByteOrder.h"
#include "formats/word/WordStructures.h"

namespace qm::doc {
namespace {

// Record trees are built in memory with AddChild and AddProperty, then WriteTo turns them into
// bytes, with the lengths worked out at that moment. In the other direction TEscherWalker steps
// through a block and hands out one TEscherView at a time, which ParseFopt and ParseBlip take
// apart. The views and the data spans in the parsed results point into the caller's bytes, so
// those bytes must outlive them.
constexpr std::size_t kFbseSize = 36;
constexpr std::size_t kUidSize = 16;
constexpr std::size_t kMetafileHeaderSize = 34;
constexpr std::size_t kMetafileCompressionAt = 32;
constexpr std::uint8_t kMetafileDeflated = 0;
constexpr std::size_t kFoptEntrySize = 6;

// The instance of each picture type whose record carries one UID.
std::optional<std::uint16_t> SingleUidInstance(std::uint16_t type) {
  switch (type) {
    case kEscherBlipEmf:
      return 0x3D4;
    case kEscherBlipWmf:
      return 0x216;
    case kEscherBlipJpeg:
      return 0x46A;
    case kEscherBlipPng:
      return 0x6E0;
    case kEscherBlipDib:
      return 0x7A8;
    // ParseBlip relies on the empty result to reject a record that is not one of these picture
    // types.
    default:
      return std::nullopt;
  }
}

void AppendHeader(std::vector<std::uint8_t>& out, std::uint16_t versionInstance, std::uint16_t type,
                  std::uint32_t length) {
  PutLe16(out, versionInstance);
  PutLe16(out, type);
  PutLe32(out, length);
}

}  // namespace

TEscherRecord::TEscherRecord(std::uint16_t versionInstanceWord, std::uint16_t recordType)
    : versionInstance(versionInstanceWord), type(recordType) {}

TEscherRecord::~TEscherRecord() = default;

TEscherRecord& TEscherRecord::AddChild(std::uint16_t childVersionInstance,
                                       std::uint16_t childType) {
  // Children are held by pointer, so the returned reference stays valid when later calls make the
  // vector grow.
  children_.push_back(std::make_unique<TEscherRecord>(childVersionInstance, childType));
  return *children_.back();
}

void TEscherRecord::AddProperty(std::uint16_t id, std::uint32_t value) {
  PutLe16(body_, id);
  PutLe32(body_, value);
  // The upper twelve bits count the properties and the low four are set to 3: from 0x0003, two
  // calls give 0x0013 and then 0x0023. ParseFopt needs this count to find the end of the table.
  const auto instance = static_cast<std::uint16_t>((versionInstance >> 4) + 1);
  versionInstance = static_cast<std::uint16_t>(instance << 4 | 3);
}

std::uint64_t TEscherRecord::TotalSize() const {
  std::uint64_t total = kEscherHeaderSize + body_.size();
  for (const auto& child : children_) total += child->TotalSize();
  return total;
}

void TEscherRecord::WriteTo(std::vector<std::uint8_t>& out) {
  // The length leaves out the record's own eight header bytes but includes the full size of each
  // child, headers too. It must be set before the header is written.
  length = static_cast<std::uint32_t>(TotalSize() - kEscherHeaderSize);
  AppendHeader(out, versionInstance, type, length);
  out.insert(out.end(), body_.begin(), body_.end());
  for (const auto& child : children_) child->WriteTo(out);
}

bool TEscherWalker::Next(TEscherView& record) {
  // The test subtracts rather than adding to at_, so it can't wrap around; fewer than eight bytes
  // left end the walk.
  if (at_ > block_.size() || block_.size() - at_ < kEscherHeaderSize) return false;
  const std::uint32_t length = ReadU32(block_, at_ + 4);
  const std::size_t bodyAt = at_ + kEscherHeaderSize;
  if (length > block_.size() - bodyAt) {
    // A record that claims more than the block holds ends the walk for good, as later calls find
    // no header here.
    at_ = block_.size();
    return false;
  }
  record.versionInstance = static_cast<std::uint16_t>(ReadU16(block_, at_));
  record.type = static_cast<std::uint16_t>(ReadU16(block_, at_ + 2));
  record.body = block_.subspan(bodyAt, length);
  record.offset = at_;
  at_ = bodyAt + length;
  return true;
}

std::vector<TFoptEntry> ParseFopt(const TEscherView& fopt) {
  const std::span<const std::uint8_t> body = fopt.body;
  const std::size_t count = std::min<std::size_t>(fopt.Instance(), body.size() / kFoptEntrySize);
  std::vector<TFoptEntry> entries(count);
  // Complex data follows the whole table in entry order. With two entries it starts at 12; if the
  // first is complex with value 10, the next data starts at 22.
  std::size_t dataAt = count * kFoptEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t word = ReadU16(body, kFoptEntrySize * i);
    TFoptEntry& entry = entries[i];
    entry.id = static_cast<std::uint16_t>(word & 0x3FFF);
    entry.blipId = (word & 0x4000) != 0;
    entry.complex = (word & 0x8000) != 0;
    entry.value = ReadU32(body, kFoptEntrySize * i + 2);
    if (!entry.complex) continue;
    // For a complex entry the value is a byte count, cut to what the body still holds.
    const std::size_t length =
        std::min<std::size_t>(entry.value, body.size() - std::min(dataAt, body.size()));
    entry.data = body.subspan(std::min(dataAt, body.size()), length);
    dataAt += length;
  }
  return entries;
}

std::optional<TFbse> ParseFbse(std::span<const std::uint8_t> body) {
  if (body.size() < kFbseSize) return std::nullopt;
  TFbse entry;
  entry.blipTypeWin32 = body[0];
  entry.blipTypeMac = body[1];
  std::copy_n(body.begin() + 2, kUidSize, entry.uid.begin());
  entry.size = ReadU32(body, 20);
  entry.refCount = ReadU32(body, 24);
  entry.delayOffset = ReadU32(body, 28);
  entry.nameLength = body[33];
  const std::size_t restAt = std::min(body.size(), kFbseSize + 2 * std::size_t{entry.nameLength});
  entry.rest = body.subspan(restAt);
  return entry;
}

std::optional<TBlip> ParseBlip(const TEscherView& record) {
  const std::optional<std::uint16_t> single = SingleUidInstance(record.type);
  if (!single) return std::nullopt;
  const bool metafile = record.type == kEscherBlipEmf || record.type == kEscherBlipWmf;
  // Any instance other than the single-UID one means a second UID, so PNG data starts at 17 or 33.
  std::size_t at = kUidSize + (record.Instance() == *single ? 0 : kUidSize);
  TBlip blip;
  blip.type = record.type;
  if (metafile) {
    // This check must come before the compression byte is read.
    if (at + kMetafileHeaderSize > record.body.size()) return std::nullopt;
    blip.compressed = record.body[at + kMetafileCompressionAt] == kMetafileDeflated;
    at += kMetafileHeaderSize;
  } else {
    at += 1;  // the tag
  }
  if (at > record.body.size()) return std::nullopt;
  blip.data = record.body.subspan(at);
  return blip;
}

TFspa ParseFspa(std::span<const std::uint8_t> bytes) {
  TFspa fspa;
  fspa.spid = ReadS32(bytes, 0);
  fspa.left = ReadS32(bytes, 4);
  fspa.top = ReadS32(bytes, 8);
  fspa.right = ReadS32(bytes, 12);
  fspa.bottom = ReadS32(bytes, 16);
  // The flags take only two bytes, so the next field starts at 22, off a four-byte boundary.
  fspa.flags = static_cast<std::uint16_t>(ReadU16(bytes, 20));
  fspa.textBoxes = ReadS32(bytes, 22);
  return fspa;
}

}  // namespace qm::doc
