// The clipboard manager: classifying the clipboard's formats, snapshots,
// copying a selection, plain text, the clip history and the tidying at exit.
#include "editing/ClipboardManager.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/settings/ConfigMan.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "editing/ClippyBank.h"
#include "editing/EditingSession.h"
#include "editing/CopyAndPaste.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm {

namespace {

// Replaces the first "%d" by hand rather than passing the pattern to a printf function; "Clip %d"
// with 3 gives "Clip 3", and a pattern without "%d" comes back unchanged.
std::u16string FormatCount(std::string_view pattern, std::int32_t number) {
  std::string text(pattern);
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return Utf8ToUtf16(text);
}

// Letters, digits, blanks and the punctuation an address may hold.
bool IsAddressChar(unsigned char c) {
  if (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    return true;
  }
  // The ranges leave out control characters, quoting marks such as ^ and `, braces and bytes from
  // 128 up, so a scan for an address ends at the line break at the latest.
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 93) || c == 95 ||
         c == 126;
}

// The clip folder's name inside the private temporary folder.
constexpr std::u16string_view kClipFolderName = u"QlmClip";

}  // namespace

// ---- Texts of clips -------------------------------------------------------------------------

std::u16string DecodeClipText(std::string_view bytes) {
  // Without a UTF-16 byte order mark the bytes are taken as UTF-8. Either way the result ends
  // before the first NUL, since clipboard owners may include a terminator.
  std::u16string text;
  const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (utf16) {
    // Starts behind the two mark bytes and takes whole pairs only, so an odd last byte is dropped:
    // FF FE 41 00 42 yields "A".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text = Utf8ToUtf16(bytes);
  }
  if (const std::size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  return text;
}

// Builds the quoted caption for a text clip. An empty result means the text has nothing to show,
// and CaptionOf then falls back to a numbered caption.
std::u16string TextClipCaption(std::u16string_view text) {
  if (const std::size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) {
    text = text.substr(0, nul);
  }
  // "..." marks a text cut at the length, not one that merely fills it.
  const bool longer = text.size() > kClipCaptionLength;
  // The cut comes before the trimming, so leading blanks count towards the length. It also limits
  // the work below to a short piece, however long the clip is.
  std::u16string_view caption = text.substr(0, kClipCaptionLength);
  while (!caption.empty() && caption.front() <= 32) caption.remove_prefix(1);
  std::size_t lineEnd = caption.find(u'\r');
  if (lineEnd == std::u16string_view::npos) lineEnd = caption.find(u'\n');
  if (lineEnd != std::u16string_view::npos) caption = caption.substr(0, lineEnd);
  while (!caption.empty() && caption.back() <= 32) caption.remove_suffix(1);
  // Text made only of blanks and control characters ends here, before an empty pair of quotes
  // could be built.
  if (caption.empty()) return {};
  std::u16string quoted = u"\"";
  quoted += caption;
  if (longer) quoted += u"...";
  quoted += u'"';
  return quoted;
}

// Reads a text/uri-list: one address a line, with "#" starting a comment line. Entries that
// FileURLToPath cannot turn into a path are left out, so the result can be shorter than the list
// or empty.
std::vector<std::u16string> ClipFileList(std::string_view uriList) {
  std::vector<std::u16string> files;
  while (!uriList.empty()) {
    const std::size_t end = uriList.find('\n');
    std::string_view line = uriList.substr(0, end);
    // The rest is advanced before the line is examined, so the continue below cannot loop forever.
    // A last line without a line break gives npos and leaves the rest empty.
    uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (std::optional<std::u16string> path = FileURLToPath(Utf8ToUtf16(line))) {
      files.push_back(std::move(*path));
    }
  }
  return files;
}

// Looks for the source line that some clipboard HTML carries in a header before the markup.
// "SourceURL: about:blank" followed by a line break gives "about:blank"; without the key the
// result is empty.
std::string HtmlSourceAddress(std::string_view html) {
  static constexpr std::string_view kKey = "SourceURL:";
  const std::size_t at = html.find(kKey);
  if (at == std::string_view::npos) return {};
  // Blanks count as address characters, so the scan passes the one after the colon; those at both
  // ends are trimmed afterwards.
  std::size_t end = at + kKey.size();
  while (end < html.size() && IsAddressChar(static_cast<unsigned char>(html[end]))) ++end;
  std::string_view address = html.substr(at + kKey.size(), end - at - kKey.size());
  while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
  while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
  return std::string(address);
}

// ---- History items --------------------------------------------------------------------------

TClipHistoryItem::~TClipHistoryItem() {
  // The item owns its file, so dropping an item from the history also wipes the data on disk. Two
  // items must therefore not share a FileName.
  if (!FileName.empty()) WipeFile(FileName);
}

std::optional<std::string> TClipHistoryItem::LoadData() const {
  std::string bytes;
  // ReadWholeFile returns a true value on failure, so a missing name, a failed read and a failure
  // at the size limit all end in nullopt.
  if (FileName.empty() ||
      platform::ReadWholeFile(Utf16ToUtf8(FileName), limits::kMaxClipboardBytes, bytes)) {
    return std::nullopt;
  }
  // Only non-picture data ends at a NUL; image bytes contain zeros as ordinary data and would be
  // cut short.
  if (!IsClipPictureFormat(Format)) {
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  }
  return bytes;
}

// ---- The manager ----------------------------------------------------------------------------

TClipboardManager::TClipboardManager() = default;
TClipboardManager::~TClipboardManager() = default;

TClipboardManager& ClipboardManager() { return EditingSession().clipboard; }

// Takes the list of formats once, so that a series of questions gets consistent answers. A second
// call keeps the existing list; Close must come first for a fresh one. The data themselves are not
// held here: ReadFormat asks the clipboard each time.
bool TClipboardManager::Open() {
  if (open_) return true;
  formats_ = Clipboard().Formats();
  open_ = true;
  return true;
}

void TClipboardManager::Close() {
  open_ = false;
  formats_.clear();
}

namespace {
// Lists the formats for one reading when the caller did not open the manager.
struct TOpenForReading {
  // Opened is true only for the guard that did the opening, so guards nest: when PasteKind calls
  // HasFormat, the inner guard leaves the list alone. Were it to close the manager, formats_ would
  // be emptied while the outer method still needs it.
  explicit TOpenForReading(TClipboardManager& reader)
      : manager(reader), opened(!reader.IsOpen() && reader.Open()) {}
  ~TOpenForReading() {
    if (opened) manager.Close();
  }
  TClipboardManager& manager;
  bool opened;
};
}  // namespace

bool TClipboardManager::HasFormat(std::string_view format) {
  const TOpenForReading open(*this);
  return std::find(formats_.begin(), formats_.end(), format) != formats_.end();
}

// Ranks what is held: RTF anywhere in the list wins, then HTML, then whichever of a picture or
// file list was offered first, and text last. With "text/plain" and "image/png" the answer is the
// picture, because text is only remembered until the loop ends.
int TClipboardManager::PasteKind() {
  const TOpenForReading open(*this);
  bool text = false;
  for (const std::string& format : formats_) {
    if (IsClipRtfFormat(format)) return kPasteKindRtf;
  }
  if (HasFormat(kClipHtml)) return kPasteKindHtml;
  for (const std::string& format : formats_) {
    if (IsClipPictureFormat(format)) return kPasteKindPicture;
    if (format == kClipFileList) return kPasteKindFiles;
    text = text || IsClipTextFormat(format);
  }
  return text ? kPasteKindText : kPasteKindNothing;
}

std::string TClipboardManager::TextFormat() {
  const TOpenForReading open(*this);
  // Our own UTF-8 type first: a bare "text/plain" may be in a local encoding.
  if (HasFormat(kClipUnicodeText)) return std::string(kClipUnicodeText);
  // Otherwise the first text type in the owner's order is taken, under the exact name it was
  // offered by, because Data() needs that name.
  for (const std::string& format : formats_) {
    if (IsClipTextFormat(format)) return format;
  }
  return {};
}

// Lists the formats the user can choose between, in a fixed order that does not depend on the
// clipboard's. The guard keeps one list of formats for all the questions asked here.
std::vector<TPasteChoice> PasteChoices(TClipboardManager& manager) {
  const TOpenForReading open(manager);
  std::vector<TPasteChoice> choices;
  // An empty format name means "not held", so the helpers can pass their result straight in and
  // absent formats add no choice.
  const auto offer = [&](std::string_view name, std::string format) {
    if (!format.empty()) choices.push_back({name, std::move(format)});
  };
  const auto held = [&](std::string_view format) {
    return manager.HasFormat(format) ? std::string(format) : std::string();
  };
  offer("Plain Text", manager.TextFormat());
  // Both RTF types share one entry; the alternative is used only when the main one is absent.
  offer("Rich Text Format", manager.HasFormat(kClipRtf) ? std::string(kClipRtf)
                                                          : held(kClipRtfAlternative));
  offer("HTML", held(kClipHtml));
  // The desktop clipboard hands any picture it holds over as PNG.
  offer("Bitmap", held(kClipPng));
  offer("Files", held(kClipFileList));
  return choices;
}

// Turns the kind from PasteKind into the name of one format to read. The guard makes PasteKind and
// the questions after it work on the same list; an empty name means nothing can be pasted.
std::string TClipboardManager::BestFormat() {
  const TOpenForReading open(*this);
  switch (PasteKind()) {
    case kPasteKindText:
      return TextFormat();
    case kPasteKindRtf:
      return HasFormat(kClipRtf) ? std::string(kClipRtf) : std::string(kClipRtfAlternative);
    case kPasteKindHtml:
      return std::string(kClipHtml);
    case kPasteKindFiles:
      return std::string(kClipFileList);
    case kPasteKindPicture:
      // The desktop clipboard converts any picture it holds to PNG for us.
      return std::string(kClipPng);
    default:
      return {};
  }
}

std::optional<std::string> TClipboardManager::ReadFormat(std::string_view format) const {
  std::optional<std::string> bytes = Clipboard().Data(format);
  // Data beyond the limit are refused whole, not cut, since half a picture or RTF text would be of
  // no use.
  if (bytes && bytes->size() > limits::kMaxClipboardBytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> TClipboardManager::GetData(std::string_view format) {
  if (format.empty()) return std::nullopt;
  const TOpenForReading open(*this);
  return ReadFormat(format);
}

// The format is both input and output: it is rewritten only when a fallback supplied the data, so
// the caller must read it again afterwards. When everything fails it keeps its old value.
std::optional<std::string> TClipboardManager::GetDataWithFallback(std::string& format) {
  const TOpenForReading open(*this);
  if (std::optional<std::string> bytes = GetData(format); bytes && !bytes->empty()) return bytes;
  // Text comes first here, unlike in PasteKind. TextFormat() may be empty, which the loop skips.
  const std::array<std::string, 4> fallbacks = {TextFormat(), std::string(kClipRtf),
                                                std::string(kClipHtml), std::string(kClipPng)};
  for (const std::string& fallback : fallbacks) {
    if (fallback.empty() || !HasFormat(fallback)) continue;
    std::optional<std::string> bytes = GetData(fallback);
    // Empty data count as missing, so a format that is offered but delivers nothing does not end
    // the search.
    if (!bytes || bytes->empty()) continue;
    format = fallback;
    return bytes;
  }
  return std::nullopt;
}

std::uint16_t TClipboardManager::GetOwnFormatValue() { return OwnDataValue(Clipboard()); }

std::int32_t TClipboardManager::ClipboardLocale() {
  const std::optional<std::string> bytes = GetData(kClipLocale);
  // Zero is returned only when the marker is missing or too short; a stored zero comes back as
  // 1024 through the last step.
  if (!bytes || bytes->size() < 4) return 0;
  std::uint32_t value = 0;
  // Reads four little-endian bytes from the highest down: 09 04 00 00 gives 0x0409, or 1033.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>((*bytes)[i]);
  const auto language = static_cast<std::int32_t>(value & 0x7FFFFFFF);
  // Values below 1024 get bit 0x400 added: 9 becomes 1033, the same result as a stored 1033.
  return language < 1024 ? (language | 0x400) : language;
}

// Compares the content with what the previous call saw and then stores the new state, so asking
// twice without a change answers false the second time, except for files. It compares the data
// rather than the change count, so copying the same text again is no change.
bool TClipboardManager::SnapshotChanged() {
  const TOpenForReading open(*this);
  std::string format = BestFormat();
  std::string bytes;
  if (std::optional<std::string> data = GetDataWithFallback(format)) bytes = std::move(*data);
  if (IsClipTextFormat(format)) {
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  }
  // A file list always counts as changed, even with equal bytes. The comparison must precede the
  // moves below, which replace the old snapshot.
  const bool changed = format != snapshotFormat_ || format == kClipFileList || bytes != snapshot_;
  snapshotFormat_ = std::move(format);
  snapshot_ = std::move(bytes);
  return changed;
}

// ---- Clip history ----------------------------------------------------------------------------

void TClipboardManager::ReadSourceURL() {
  // Both fields are cleared first, so a clip without HTML cannot inherit the address of an earlier
  // one.
  sourceAddress_.clear();
  htmlText_.clear();
  if (!HasFormat(kClipHtml)) return;
  if (std::optional<std::string> html = GetData(kClipHtml)) htmlText_ = std::move(*html);
  sourceAddress_ = HtmlSourceAddress(htmlText_);
}

// Prefers the clip's own text, whatever format is being stored. The counter advances only when
// there is none, so numbered captions run on without gaps for text clips.
std::u16string TClipboardManager::CaptionOf(std::string_view format) {
  std::u16string caption;
  if (const std::string text = TextFormat(); !text.empty()) {
    if (const std::optional<std::string> bytes = GetData(text)) {
      caption = TextClipCaption(DecodeClipText(*bytes));
    }
  }
  if (!caption.empty()) return caption;
  ++clipCounter_;
  const bool picture = IsClipPictureFormat(format) || HasFormat(kClipPng);
  return FormatCount(picture ? kClipPictureCaption : kClipCaption, clipCounter_);
}

void TClipboardManager::AddToHistory() {
  // A length of zero is how ReadClipboardOptions switches the history off; while the bank
  // collects, clips are not stored here either.
  if (Options.historyLength <= 0 || Options.bankCollects) return;
  const TOpenForReading open(*this);
  std::string format = BestFormat();
  std::optional<std::string> data = GetDataWithFallback(format);
  if (!data) return;
  auto item = std::make_unique<TClipHistoryItem>();
  // A private file (0600) in the private temporary folder: the data are
  // another program's, perhaps a password.
  item->FileName = TempName(u".tmp");
  if (item->FileName.empty() || platform::WriteFileAtomically(Utf16ToUtf8(item->FileName), *data)) {
    return;
  }
  // The caption is made only after the file is written, so a failed write uses up no number. On
  // that failure the unfinished item is destroyed and its destructor wipes whatever bears its
  // name.
  item->Format = format;
  item->Caption = CaptionOf(format);
  ReadSourceURL();
  item->HtmlText = std::move(htmlText_);
  item->SourceAddress = std::move(sourceAddress_);
  // A moved-from string has an unspecified value, so both are cleared explicitly.
  htmlText_.clear();
  sourceAddress_.clear();
  // Newest first: TrimHistory cuts from the end and so drops the oldest clips.
  history_.insert(history_.begin(), std::move(item));
  TrimHistory(Options.historyLength);
}

void TClipboardManager::TrimHistory(std::int32_t length) {
  const auto keep = static_cast<std::size_t>(std::max(length, 0));
  // The size check lets resize only shrink; growing would add null items that PasteFromHistory
  // could hand out. Items cut off wipe their files as they are destroyed.
  if (history_.size() > keep) history_.resize(keep);
}

// Runs the paste with itemInPaste_ pointing at the chosen clip, then moves that clip to the front.
// An index past the end does nothing.
void TClipboardManager::PasteFromHistory(std::size_t index, const std::function<void()>& paste) {
  if (index >= history_.size()) return;
  itemInPaste_ = history_[index].get();
  // Clears the pointer on every way out, including an exception from the callback, so it cannot
  // outlast the paste.
  struct TCleared {
    TClipHistoryItem*& item;
    ~TCleared() { item = nullptr; }
  } cleared{itemInPaste_};
  if (paste) paste();
  // Rotates only the part up to the chosen item: with A B C D and index 2 the result is C A B D.
  // The others keep their order.
  std::rotate(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(index),
              history_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

// ---- Copying ---------------------------------------------------------------------------------

void TClipboardManager::SetText(std::u16string_view text) {
  if (text.empty()) return;
  Clipboard().SetData({{std::string(kClipUnicodeText), Utf16ToUtf8(text)}});
  // Must be read directly after SetData: this count is what OwnsClipboard compares with, and any
  // later change to the clipboard moves it on and ends the ownership.
  ownedChange_ = Clipboard().ChangeCount();
}

bool TClipboardManager::CopyFromDoc(TDoc& document) {
  std::vector<TClipFormat> formats = RenderSelection(document, Options.formatsOff);
  // When the selection renders to nothing, the clipboard keeps its present content.
  if (formats.empty()) return false;
  Clipboard().SetData(std::move(formats));
  ownedChange_ = Clipboard().ChangeCount();
  return true;
}

bool TClipboardManager::OwnsClipboard() const { return Clipboard().ChangeCount() == ownedChange_; }

// ---- Clip folder, bank and exit --------------------------------------------------------------

std::u16string TClipboardManager::ClipFolder() const {
  const std::u16string temp = GetTempFolder();
  if (temp.empty()) return {};
  std::u16string folder = temp;
  if (folder.back() != u'/') folder += u'/';
  return folder + std::u16string(kClipFolderName);
}

TClippyBank& TClipboardManager::GetClippyBank() {
  // Loaded at first use. The reference is valid until Shutdown releases the bank; a call after
  // that would load it again.
  if (!bank_) bank_ = LoadGlobalClippyBank();
  return *bank_;
}

void TClipboardManager::Shutdown() {
  // The bank goes now, its window with it, while the frame that holds
  // that window still stands.
  if (bank_) SaveGlobalClippyBank(*bank_);
  bank_.reset();
  bool emptied = false;
  // The ownership test keeps the exit from emptying what another program has put there since.
  if (OwnsClipboard() && Options.clearOnExit) {
    Clipboard().SetData({});
    emptied = true;
  }
  const std::u16string folder = ClipFolder();
  // Without a temporary folder ClipFolder is empty, and the removal below must not run on an empty
  // path.
  if (folder.empty() || !platform::PathExists(Utf16ToUtf8(folder))) return;
  // While the clipboard still holds our HTML, its pictures stay beside it.
  // The folder is removed as a tree that never follows a symbolic link.
  if (emptied || FolderHasNoFiles(folder)) platform::RemoveTree(Utf16ToUtf8(folder));
}

// Translates the saved flag words into the options the manager works with. The constants are bit
// positions within different words, so each must be tested against its own one.
void ReadClipboardOptions(const TGlobalDynamicOptions& settings, TClipboardOptions& options) {
  constexpr std::uint32_t kSmartCutAndPaste = 1u << 5;
  constexpr std::uint32_t kClipboardHistory = 1u << 11;
  constexpr std::uint32_t kClearClipboardOnExit = 1u << 12;
  constexpr std::uint32_t kFitInsertedPictures = 1u << 16;
  const auto editFlags = static_cast<std::uint32_t>(settings.editing.flags);
  options.historyLength = (editFlags & kClipboardHistory) ? settings.general.historyLength : 0;
  options.smartCutAndPaste = (editFlags & kSmartCutAndPaste) != 0;
  options.fitPictures =
      (static_cast<std::uint32_t>(settings.general.flagsDefaultOn) & kFitInsertedPictures) != 0;
  options.clearOnExit =
      (static_cast<std::uint32_t>(settings.general.flagsDefaultOff) & kClearClipboardOnExit) != 0;
  // The settings list the formats in the order of their check list.
  constexpr TClipCopyFormat kListOrder[] = {kCopyRtfOff, kCopyHtmlOff, kCopyTextOff,
                                            kCopyPictureOff};
  const auto unchecked = static_cast<std::uint32_t>(settings.editing.clipboardFormats);
  // Reset first, since the loop only adds bits and the options may hold an earlier reading.
  options.formatsOff = 0;
  for (std::uint32_t bit = 0; bit < 4; ++bit) {
    // A set bit means the format is off. A value of 5 has bits 0 and 2 set and gives kCopyRtfOff
    // and kCopyTextOff.
    if (unchecked & (1u << bit)) options.formatsOff |= kListOrder[bit];
  }
}

}  // namespace qm
