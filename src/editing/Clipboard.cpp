// The installed clipboard, the empty one used before any is installed, and the
// readings of the formats that the command layer needs.
#include "editing/Clipboard.h"

#include <algorithm>
#include <array>

#include "core/ProgramState.h"

namespace qm {

namespace {

// Stands in while nothing is installed, so callers of Clipboard() need no null check.
class TNoClipboard final : public IClipboard {
 public:
  std::vector<std::string> Formats() const override { return {}; }
  std::optional<std::string> Data(std::string_view) const override { return std::nullopt; }
  void SetData(std::vector<TClipFormat>) override {}
  std::uint64_t ChangeCount() const override { return 0; }
};

struct TInstalledClipboard {
  std::unique_ptr<IClipboard> clipboard = std::make_unique<TNoClipboard>();
};

// Hands out the owning pointer itself, not the clipboard, because SetClipboard exchanges it in
// place.
std::unique_ptr<IClipboard>& Installed() {
  return ProgramState().Part<TInstalledClipboard>().clipboard;
}

// Text formats may carry a charset parameter ("text/plain;charset=utf-8");
// pictures come in whatever image type the owner offered.
bool IsPasteable(std::string_view format) {
  static constexpr std::array<std::string_view, 6> kExact = {
      kClipRtf, kClipRtfAlternative, kClipHtml, kClipFileList, "text/plain", "UTF8_STRING"};
  if (std::find(kExact.begin(), kExact.end(), format) != kExact.end()) return true;
  // The semicolon belongs to the prefix: "text/plain;charset=utf-8" passes, while a longer type
  // name such as "text/plainer" does not.
  return format.starts_with("text/plain;") || format.starts_with("image/");
}

}  // namespace

bool IsClipTextFormat(std::string_view format) {
  return format == "text/plain" || format.starts_with("text/plain;") || format == "UTF8_STRING";
}
bool IsClipRtfFormat(std::string_view format) {
  return format == kClipRtf || format == kClipRtfAlternative;
}
bool IsClipPictureFormat(std::string_view format) { return format.starts_with("image/"); }

bool IClipboard::HasFormat(std::string_view format) const {
  // Formats() returns a fresh vector on each call, so it is kept in a local; begin and end must
  // come from the same one.
  const std::vector<std::string> formats = Formats();
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

IClipboard& Clipboard() { return *Installed(); }

std::unique_ptr<IClipboard> SetClipboard(std::unique_ptr<IClipboard> clipboard) {
  // A null argument uninstalls: the pointer behind Clipboard() is dereferenced unchecked and must
  // not become null.
  if (!clipboard) clipboard = std::make_unique<TNoClipboard>();
  // After the swap the parameter holds the previous clipboard, whose ownership passes to the
  // caller. References obtained from Clipboard() earlier live only as long as that pointer.
  std::swap(Installed(), clipboard);
  return clipboard;
}

// Low byte first: 0x0302 becomes the bytes 02 03, which OwnDataValue joins again.
std::string OwnDataBytes(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::uint16_t OwnDataValue(const IClipboard& clipboard) {
  const std::optional<std::string> bytes = clipboard.Data(kClipOwnData);
  if (!bytes || bytes->size() < 2) return 0;
  // The casts to unsigned char matter where char is signed: a low byte of 0x80 would otherwise
  // extend to a negative number and overwrite the high byte.
  return static_cast<std::uint16_t>(static_cast<unsigned char>((*bytes)[0]) |
                                    static_cast<unsigned char>((*bytes)[1]) << 8);
}

bool HoldsPasteableFormat(const IClipboard& clipboard) {
  const std::vector<std::string> formats = clipboard.Formats();
  return std::any_of(formats.begin(), formats.end(),
                     [](const std::string& format) { return IsPasteable(format); });
}

}  // namespace qm
