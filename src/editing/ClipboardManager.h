// The one door between the program and the desktop clipboard: what can be
// pasted and in which format, snapshots that tell a new copy from the same
// one, copying a document's selection in several formats at once, plain
// text, and the clip history (recent clipboard contents kept in private
// temporary files and pasted again on request).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editing/Clipboard.h"

namespace qm {

class TDoc;
class TClippyBank;

// What the clipboard holds, as the paste sees it; pictures and files win
// over text whatever order their owner offered them in.
enum TPasteKind : int {
  kPasteKindNothing = 0,
  kPasteKindText = 1,
  kPasteKindRtf = 2,
  kPasteKindHtml = 3,
  kPasteKindPicture = 4,
  kPasteKindFiles = 5,
};

// Bits of the own-data marker besides kOwnDataTableCells.
inline constexpr std::uint16_t kOwnDataBlockSelection = 0x0001;
// Not exactly one fragment of whole words: the paste adds no smart spacing.
inline constexpr std::uint16_t kOwnDataNotWholeWords = 0x0004;

// The captions of history items that have no text of their own.
inline constexpr std::string_view kClipCaption = "Clip %d";
inline constexpr std::string_view kClipPictureCaption = "Clip %d (picture)";
// The longest caption text taken from a clip's text, before "...".
inline constexpr std::size_t kClipCaptionLength = 75;

// The options the manager reads; the program keeps them in its settings.
struct TClipboardOptions {
  // The general history length (entries of the recently-used lists); the
  // clip history keeps as many items, none at 0 or below.
  std::int32_t historyLength = 10;
  // "Copy to clipboard as:" entries that are unchecked (TClipCopyFormat bits).
  std::uint32_t formatsOff = 0;
  bool clearOnExit = false;
  bool smartCutAndPaste = true;
  // "Automatically adjust size of inserted pictures": a pasted picture
  // larger than the text area at the caret is shrunk to fit it.
  bool fitPictures = true;
  // The Daderu Vavi collects every new clipboard content (and the history
  // records none meanwhile).
  bool bankCollects = false;
  // Opens files dropped or copied as a file list as documents; true when
  // it opened something. Empty: the files are left alone.
  std::function<bool(const std::vector<std::u16string>& files)> openDroppedFiles;
};

enum TClipCopyFormat : std::uint32_t {
  kCopyHtmlOff = 1,
  kCopyRtfOff = 2,
  kCopyTextOff = 4,
  kCopyPictureOff = 8,
};

struct TGlobalDynamicOptions;
// The clipboard options as the program's settings keep them: the history
// ("Clipboard History" and the general history length), "Copy to clipboard
// as:", "Smart Cut & Paste", "Clear clipboard on exit" and the fitting of
// pasted pictures. The hooks and the
// Daderu Vavi's collecting switch are left as they are.
void ReadClipboardOptions(const TGlobalDynamicOptions& settings, TClipboardOptions& options);

// One entry of the clip history: the data of one clipboard format in a
// private temporary file (mode 0600), overwritten and deleted with the item.
class TClipHistoryItem {
 public:
  TClipHistoryItem() = default;
  ~TClipHistoryItem();
  TClipHistoryItem(const TClipHistoryItem&) = delete;
  TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;

  // The bytes kept; nullopt when the file is gone or cannot be read. Text
  // formats end at their first NUL.
  std::optional<std::string> LoadData() const;

  std::u16string FileName;
  std::string Format;  // empty when nothing could be read
  std::u16string Caption;
  std::string HtmlText;
  std::string SourceAddress;
};

class TClipboardManager {
 public:
  TClipboardManager();
  ~TClipboardManager();
  TClipboardManager(const TClipboardManager&) = delete;
  TClipboardManager& operator=(const TClipboardManager&) = delete;

  TClipboardOptions Options;

  // Lists the formats on the clipboard until Close. The desktop's clipboard
  // is never locked against us, so this always succeeds; nested calls keep
  // the first listing.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }

  // Readings of the listed formats (Open lists them when needed).
  int PasteKind();
  bool HasPasteableData() { return PasteKind() != kPasteKindNothing; }
  bool IsTextPaste() { return PasteKind() == kPasteKindText; }
  bool HasFormat(std::string_view format);
  // The format to paste or record: the text, RTF, HTML or file-list format,
  // else the picture (PNG); empty when nothing is pasteable.
  std::string BestFormat();
  // The listed format that carries Unicode text; empty when none.
  std::string TextFormat();
  std::optional<std::string> GetData(std::string_view format);
  // GetData, and when the format holds nothing, the first of text, RTF,
  // HTML and PNG that does; `format` then names the one read.
  std::optional<std::string> GetDataWithFallback(std::string& format);
  std::uint16_t GetOwnFormatValue();
  // The language of the copy; 0 when none. A primary language alone gets
  // the default sublanguage.
  std::int32_t ClipboardLocale();

  // Takes a snapshot of the best format's bytes; true unless it equals the
  // last one (a file list always counts as new).
  bool SnapshotChanged();

  // Puts the document's selection on the clipboard: HTML and RTF (unless
  // unchecked), the Unicode text, or for a single picture its PNG, the
  // own-data marker and the language. False when nothing could be written.
  bool CopyFromDoc(TDoc& document);
  // The clipboard holds what the program's last copy put there.
  bool OwnsClipboard() const;
  // Puts plain text on the clipboard; nothing for an empty text.
  void SetText(std::u16string_view text);

  // Records the clipboard content as the newest history item.
  void AddToHistory();
  const std::vector<std::unique_ptr<TClipHistoryItem>>& History() const { return history_; }
  // Trims the history to `length` items (0: clears it).
  void TrimHistory(std::int32_t length);
  // Pastes the item through `paste` (which reads HistoryItemInPaste) and
  // moves it to the front.
  void PasteFromHistory(std::size_t index, const std::function<void()>& paste);
  const TClipHistoryItem* HistoryItemInPaste() const { return itemInPaste_; }

  // The folder where HTML copies write their page and its pictures: a
  // subfolder of the private temporary folder.
  std::u16string ClipFolder() const;

  // The Daderu Vavi, created (and loaded) on first use.
  TClippyBank& GetClippyBank();
  bool HasClippyBank() const { return bank_ != nullptr; }

  // At exit: saves a modified Daderu Vavi and frees it, empties our clipboard when asked,
  // and removes the clip folder unless the clipboard still needs it.
  void Shutdown();

  // The counter of "Clip %d" captions; never reset.
  std::int32_t ClipCounter() const { return clipCounter_; }
  // The HTML block and its source address read for the last history item.
  const std::string& HtmlText() const { return htmlText_; }
  // The address of the page whose HTML is being pasted, the base of its
  // relative addresses; empty outside such a paste.
  const std::string& PasteSourceAddress() const { return pasteSourceAddress_; }
  void SetPasteSourceAddress(std::string address) { pasteSourceAddress_ = std::move(address); }

 private:
  std::optional<std::string> ReadFormat(std::string_view format) const;
  std::u16string CaptionOf(std::string_view format);
  void ReadSourceURL();

  std::string snapshotFormat_;
  std::string snapshot_;
  std::vector<std::string> formats_;
  bool open_ = false;
  std::string htmlText_;
  std::string sourceAddress_;
  std::string pasteSourceAddress_;
  std::vector<std::unique_ptr<TClipHistoryItem>> history_;
  TClipHistoryItem* itemInPaste_ = nullptr;
  std::int32_t clipCounter_ = 0;
  std::unique_ptr<TClippyBank> bank_;
  // Set by a copy: the clipboard holds what we put there.
  std::uint64_t ownedChange_ = UINT64_MAX;
};

// The manager of the process.
TClipboardManager& ClipboardManager();

// One way of pasting the clipboard that the user may choose: its name in the
// list and the format the paste reads.
struct TPasteChoice {
  std::string_view name;
  std::string format;
};
// The choices the clipboard holds now, always in this order: "Plain Text",
// "Rich Text Format", "HTML", "Bitmap", "Files". The listing is read afresh
// unless the manager is already open.
std::vector<TPasteChoice> PasteChoices(TClipboardManager& manager);

// A caption for text (UTF-16): its first line within the first 75
// characters, trimmed and quoted, with "..." when the text runs longer than
// 75; empty when that leaves nothing.
std::u16string TextClipCaption(std::u16string_view text);

// The text of a clipboard text format: UTF-8, or UTF-16 when it begins with
// a byte order mark; up to the first NUL.
std::u16string DecodeClipText(std::string_view bytes);
// The local files of a file list (text/uri-list): comment lines and
// addresses of other hosts or schemes are left out.
std::vector<std::u16string> ClipFileList(std::string_view uriList);
// The address after "SourceURL:" in an HTML block; empty when none.
std::string HtmlSourceAddress(std::string_view html);
}  // namespace qm
