// Office drawing records, the tree in which Word binary documents keep their
// pictures and drawn objects: every record an 8-byte header (version and
// instance, type, body length) and a body, containers holding records. The
// builder (TEscherRecord) makes trees for the writers; the views and parsers
// below read the records a file holds, each checked against its block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qm::doc {

enum TEscherType : std::uint16_t {
  kEscherDggContainer = 0xF000,
  kEscherBStoreContainer = 0xF001,
  kEscherDgContainer = 0xF002,
  kEscherSpgrContainer = 0xF003,
  kEscherSpContainer = 0xF004,
  kEscherFdgg = 0xF006,
  kEscherFbse = 0xF007,
  kEscherFspgr = 0xF009,
  kEscherFsp = 0xF00A,
  kEscherFopt = 0xF00B,
  kEscherBlipEmf = 0xF01A,
  kEscherBlipWmf = 0xF01B,
  kEscherBlipJpeg = 0xF01D,
  kEscherBlipPng = 0xF01E,
  kEscherBlipDib = 0xF01F,
  kEscherSecondaryFopt = 0xF121,
  kEscherTertiaryFopt = 0xF122,
};

inline constexpr std::size_t kEscherHeaderSize = 8;
inline constexpr std::uint16_t kEscherContainerVersion = 15;

// Property ids of the drawing format that the reader interprets itself
// (the ids it keeps are the model's shape properties).
enum TEscherProp : std::uint16_t {
  kEscherPropProtection = 127,  // booleans; bit 7 locks the aspect ratio
  kEscherPropTextId = 128,      // lTxid: the text box, in its high 16 bits
  kEscherPropBlip = 260,        // the picture-store entry, 1 for the first
};

// A record builder. Children and body are owned; the three header fields
// lie next to each other as in the file.
class TEscherRecord {
 public:
  TEscherRecord(std::uint16_t versionInstance, std::uint16_t type);
  ~TEscherRecord();
  TEscherRecord(const TEscherRecord&) = delete;
  TEscherRecord& operator=(const TEscherRecord&) = delete;

  std::uint16_t versionInstance;
  std::uint16_t type;
  std::uint32_t length = 0;  // computed by WriteTo

  std::vector<std::uint8_t>& Body() { return body_; }
  const std::vector<std::uint8_t>& Body() const { return body_; }
  const std::vector<std::unique_ptr<TEscherRecord>>& Children() const { return children_; }

  // A new record appended as the last child.
  TEscherRecord& AddChild(std::uint16_t childVersionInstance, std::uint16_t childType);
  // Appends a 6-byte property entry (16-bit id, 32-bit value): the version
  // becomes 3 and the instance counts the entries, as an FOPT's must.
  void AddProperty(std::uint16_t id, std::uint32_t value);
  // The header, the body and every child's total size.
  std::uint64_t TotalSize() const;
  // Appends the record and its children, depth first, each with the length
  // its body and children give.
  void WriteTo(std::vector<std::uint8_t>& out);

 private:
  std::vector<std::uint8_t> body_;
  std::vector<std::unique_ptr<TEscherRecord>> children_;
};

// A record as a file holds it. The body lies inside the block walked.
struct TEscherView {
  std::uint16_t versionInstance = 0;
  std::uint16_t type = 0;
  std::span<const std::uint8_t> body;
  std::size_t offset = 0;  // of the header in the block walked

  std::uint16_t Version() const { return versionInstance & 0x0F; }
  std::uint16_t Instance() const { return versionInstance >> 4; }
  bool IsContainer() const { return Version() == kEscherContainerVersion; }
  std::size_t End() const { return offset + kEscherHeaderSize + body.size(); }
};

// Walks the records of a block one after another. The walk ends at a header
// that is not whole or a body that would run past the block.
class TEscherWalker {
 public:
  explicit TEscherWalker(std::span<const std::uint8_t> block, std::size_t from = 0)
      : block_(block), at_(from) {}
  bool Next(TEscherView& record);
  std::size_t Offset() const { return at_; }

 private:
  std::span<const std::uint8_t> block_;
  std::size_t at_;
};

// One entry of an FOPT's property table with its complex data, if any.
struct TFoptEntry {
  std::uint16_t id = 0;  // bits 0-13 of the entry
  bool blipId = false;   // fBid: the value names a picture-store entry
  bool complex = false;  // the value is the length of data after the table
  std::uint32_t value = 0;
  std::span<const std::uint8_t> data;  // complex data, cut to what the body holds
};

// The entries of an FOPT body; its instance is their count. Complex data
// follow the table in the order of their entries.
std::vector<TFoptEntry> ParseFopt(const TEscherView& fopt);

// A picture-store entry (FBSE, 36 bytes and a name).
struct TFbse {
  std::uint8_t blipTypeWin32 = 0;
  std::uint8_t blipTypeMac = 0;
  std::array<std::uint8_t, 16> uid{};
  std::uint32_t size = 0;  // of the BLIP record
  std::uint32_t refCount = 0;
  std::uint32_t delayOffset = 0;  // foDelay: the BLIP's offset in the main stream
  std::uint8_t nameLength = 0;    // in UTF-16 units
  // The bytes after the entry and its name, where the BLIP record follows
  // when it is not kept in the main stream.
  std::span<const std::uint8_t> rest;
};
std::optional<TFbse> ParseFbse(std::span<const std::uint8_t> body);

// A picture record (BLIP): its type, and the picture's bytes. A metafile's
// may be deflated (a zlib stream).
struct TBlip {
  std::uint16_t type = 0;
  std::span<const std::uint8_t> data;
  bool compressed = false;
};
std::optional<TBlip> ParseBlip(const TEscherView& record);

// A floating shape's anchor in the text (FSPA, 26 bytes).
struct TFspa {
  std::int32_t spid = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // twips
  std::uint16_t flags = 0;
  std::int32_t textBoxes = 0;

  bool InHeader() const { return flags & 1; }
  int HorizontalBase() const { return (flags >> 1) & 3; }  // bx
  int VerticalBase() const { return (flags >> 3) & 3; }    // by
  int Wrap() const { return (flags >> 5) & 0x0F; }         // wr
  int WrapSide() const { return (flags >> 9) & 0x0F; }     // wrk
  bool BelowText() const { return (flags >> 14) & 1; }
};
inline constexpr std::size_t kFspaSize = 26;
TFspa ParseFspa(std::span<const std::uint8_t> bytes);

}  // namespace qm::doc
