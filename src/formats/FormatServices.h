// What opening and saving documents need of the program around them (the
// options, the dialogs, the template documents, the encryption support,
// picture files), as hooks the program's start installs (their progress and
// prompts go through the user-interface service). Every hook is optional:
// its comment says what happens when it is left empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Limits.h"

namespace qm {

class TDoc;
class TShape;
class TDocOpeningContext;
class IDocumentCipher;
struct TTextConvInfo;

// Plain-text encodings: 0 UTF-8, 1 UTF-8 with byte-order mark, 2 UTF-16
// little-endian, 3 UTF-16 big-endian, 4..11 the code pages 1250..1257.
enum TTextEncoding : std::int32_t {
  kEncodingUtf8 = 0,
  kEncodingUtf8Bom = 1,
  kEncodingUtf16LE = 2,
  kEncodingUtf16BE = 3,
  kEncoding1250 = 4,
  kEncoding1252 = 6,
  kEncoding1257 = 11,
};
inline constexpr int kEncodingCount = 12;
constexpr int CodePageOfEncoding(std::int32_t encoding) { return encoding + 1246; }

// Line-break styles of plain text.
enum TLineBreakStyle : std::uint8_t {
  kBreakCrLf = 0,
  kBreakCr = 1,
  kBreakLf = 2,
  kBreakLfCr = 3,
};

// LoadSave option bits of the settings that opening and saving read.
enum TLoadSaveFlag : std::uint32_t {
  kLoadSaveCompactRtf = 0x01,
  kLoadSaveCursorPosition = 0x08,
  kLoadSaveOpenLinksInProgram = 0x100,
  kLoadSaveDownloadImages = 0x200,
};

// The option values opening and saving read.
struct TFormatSettings {
  std::uint32_t loadSaveFlags = 0;
  // Show the "File Conversion" dialog for every plain-text file, not only
  // for those in a code page.
  bool showTextConversionDialog = false;
  // The encoding that breaks a tie of the letter statistics: the system's
  // code page when it is one of 1250..1257, else Windows-1252.
  std::int32_t defaultTextEncoding = kEncoding1252;
  // "Undo &after save": the undo history survives a save.
  bool undoAfterSave = false;
  // The user name that a save records as the last author.
  std::u16string userName;
  // No progress display and no prompts of the save path.
  bool silent = false;
  // "Colla&psible headings": 0 enabled and saved to document files, 1 enabled
  // but not saved, 2 disabled. Only 0 writes collapsed headings into RTF.
  std::int32_t collapsibleHeadings = 0;
  // A zoom setting for loaded documents: a positive value is a percentage,
  // a negative one a zoom-fit mode, 0 leaves the document's own.
  std::int32_t defaultZoom = 0;
};

// The encoding the system's locale implies: its language's code page among
// 1250..1257, else Windows-1252.
std::int32_t SystemTextEncoding();

// Deciphers the body of an encrypted document while it is read. The
// encryption support makes one per opening.
class IDocumentDecipher {
 public:
  virtual ~IDocumentDecipher() = default;
  // Finds the document's password (asking the user as needed) and proves it
  // against the whole file before anything is read; false abandons the
  // opening without a further message. `header` is the file's first 42 bytes.
  virtual bool Begin(TDocOpeningContext& context, const std::uint8_t* header) = 0;
  // Deciphers the next bytes of the body in place, in file order.
  virtual void Decipher(std::uint8_t* bytes, std::size_t count) = 0;
};

struct TFormatServices {
  // The option values. Empty: the defaults of TFormatSettings.
  std::function<TFormatSettings()> settings;
  // The path shortened to fit the status bar. Empty: the path as it is.
  std::function<std::u16string(std::u16string_view path)> shortenForStatus;
  // Runs the "File Conversion" dialog on the record; false when cancelled.
  // Empty: the encoding found stands, as if confirmed.
  std::function<bool(TTextConvInfo& info)> showTextConvDialog;
  // The default template document for plain text (6) or Windows Write (5)
  // files, loaded without a window; nullptr when there is none. Empty: none.
  std::function<std::unique_ptr<TDoc>(std::int32_t format)> loadTemplate;
  // True when the path lies in the templates folder. Empty: never.
  std::function<bool(std::u16string_view path)> isInTemplatesFolder;
  bool IsInTemplatesFolder(std::u16string_view path) const {
    return isInTemplatesFolder ? isInTemplatesFolder(path) : false;
  }
  // Corrects a bookmark name (characters not allowed, a leading digit);
  // true when it changed. Empty: names stay as read.
  std::function<bool(std::u16string& name)> makeBookmarkName;
  // The decipher for an encrypted document. Empty: encrypted documents are
  // recognised but refused with "Error opening document".
  std::function<std::unique_ptr<IDocumentDecipher>()> makeDecipher;
  // The cipher that writing an encrypted document enciphers its body with.
  // Empty: none (the writer of encrypted documents installs it).
  std::function<std::unique_ptr<IDocumentCipher>(TDoc& document)> makeCipher;
  // Loads a picture file as a new shape of the document, not yet placed in
  // the text; nullptr when the file holds no picture. Empty: linked pictures
  // stay fields.
  std::function<TShape*(TDoc& document, const std::u16string& file)> insertPictureFile;
  // Downloads an http or https address into the file within the time limit
  // (seconds) and the size cap (bytes); false on failure. Asked only while
  // the option "Download images from the Web" is on (WebPictures.h); then a
  // missing one is our own mistake.
  std::function<bool(const std::string& address, const std::u16string& file, long seconds,
                     std::int64_t maxBytes)>
      downloadFile;
  // The caps of those downloads: each picture within its size and time, all
  // of one opening or paste within the time of the pass.
  struct TWebPictureCaps {
    std::int64_t maxBytes = limits::kMaxWebPictureBytes;
    long pictureSeconds = limits::kWebPictureSeconds;
    long passSeconds = limits::kWebPicturePassSeconds;
  } webPictureCaps;
  // The source address of the HTML last pasted from the clipboard, the base
  // of relative addresses. Empty: none.
  std::function<std::u16string()> clipboardSourceAddress;
  // Puts a written file at the top of the recent-files list. Empty: nothing.
  std::function<void(const std::u16string& path)> addRecentFile;
};

const TFormatServices& FormatServices();
void SetFormatServices(TFormatServices services);
// The settings through the hook, or the defaults.
TFormatSettings CurrentFormatSettings();

}  // namespace qm
