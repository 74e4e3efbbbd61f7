// The desktop clipboard as the editing engine sees it: what is on it is a set
// of formats, each named by a MIME type and holding bytes; a program puts
// several formats there at once, and a change count tells that the content
// changed, whoever changed it. The program installs the desktop's clipboard;
// tests install a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The formats the program reads and writes.
inline constexpr std::string_view kClipRtf = "text/rtf";
inline constexpr std::string_view kClipRtfAlternative = "application/rtf";
inline constexpr std::string_view kClipHtml = "text/html";
inline constexpr std::string_view kClipUnicodeText = "text/plain;charset=utf-8";
inline constexpr std::string_view kClipPng = "image/png";
inline constexpr std::string_view kClipFileList = "text/uri-list";
// The program's own marker of a copy ("XQV Data"): a 16-bit little-endian
// value; bit 1 says the copy is table cells, and then its high byte holds the
// kind of table selection (0 cells, 1 whole columns, 2 whole rows, 3 a table).
inline constexpr std::string_view kClipOwnData = "application/x-quilmere-data";
// The language of copied text.
inline constexpr std::string_view kClipLocale = "application/x-quilmere-locale";

inline constexpr std::uint16_t kOwnDataTableCells = 0x0002;

struct TClipFormat {
  std::string format;  // a MIME type
  std::string bytes;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // The formats on the clipboard now, in the order their owner offered them.
  virtual std::vector<std::string> Formats() const = 0;
  // The bytes of a format; nullopt when the clipboard does not hold it.
  virtual std::optional<std::string> Data(std::string_view format) const = 0;
  // Replaces the whole content with these formats at once (none: empties it).
  virtual void SetData(std::vector<TClipFormat> formats) = 0;
  // Advances whenever the content changes, by this program or another one.
  virtual std::uint64_t ChangeCount() const = 0;

  bool HasFormat(std::string_view format) const;
};

// The installed clipboard; without one, an empty clipboard that never changes
// and forgets what is put on it.
IClipboard& Clipboard();
// Installs a clipboard and returns the previous one.
std::unique_ptr<IClipboard> SetClipboard(std::unique_ptr<IClipboard> clipboard);

// The bytes of the own-data marker for a value, and the value read back; 0
// when the clipboard does not hold the marker or holds fewer than two bytes.
std::string OwnDataBytes(std::uint16_t value);
std::uint16_t OwnDataValue(const IClipboard& clipboard);

// Kinds of formats: Unicode text under any of its names, RTF under either
// of its types, a picture of any image type.
bool IsClipTextFormat(std::string_view format);
bool IsClipRtfFormat(std::string_view format);
bool IsClipPictureFormat(std::string_view format);

// True when the clipboard holds a format that the program can paste: text,
// RTF, HTML, a picture or a list of files.
bool HoldsPasteableFormat(const IClipboard& clipboard);

}  // namespace qm
