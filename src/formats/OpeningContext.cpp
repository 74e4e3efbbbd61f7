// The opening context: opening the source read-only (or a copy of it), the
// source buffer, and the services shared by readers.
#include "formats/OpeningContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text/AsciiText.h"
#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "core/containers/ZipDirectory.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "platform/base/CompoundFile.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Both constants mark a style property as the opposite of what its base style gives: 129 among
// character properties, 127 among paragraph attributes. FixStyleChains replaces them by plain 0 or
// 1.
constexpr std::int32_t kCharToggle = 129;
constexpr std::int32_t kParToggle = 127;

// The slots in which FixStyleChains accepts nothing but undefined, 0, 1 or the toggle mark. A
// property missing here keeps an unresolved 129 after reading.
constexpr int kToggleCharSlots[] = {kCharBold,      kCharItalic,  kCharStrike, kCharDoubleStrike,
                                    kCharSmallCaps, kCharAllCaps, kCharShadow, kCharOutline,
                                    kCharEmboss,    kCharEngrave};
constexpr int kToggleParAttrs[] = {kParKeepWithNext,     kParKeepTogether,
                                   kParPageBreakBefore,  kParNoHyphenation,
                                   kParNoSpaceSameStyle, kParSuppressLineNumbers};

// The English words of the general switches, by the index FieldSwitchNames gives.
constexpr std::u16string_view kEnglishSwitchWords[] = {
    u"alphabetic", u"ALPHABETIC", u"Arabic", u"Caps", u"FirstCap", u"MERGEFORMAT"};

// Everything from "a" upwards counts, so accented and non-Latin letters of localised switch words
// belong to the word. Digits, blanks, quotes and the backslash end it.
bool IsSwitchWordChar(char16_t c) { return (c >= u'A' && c <= u'Z') || c >= u'a'; }

// Trimmed of blanks, every control character but the tab removed.
std::u16string CleanInstruction(std::u16string_view instruction) {
  std::u16string text;
  text.reserve(instruction.size());
  for (const char16_t c : instruction) {
    if (c >= 0x20 || c == u'\t') text.push_back(c);
  }
  const auto first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  const auto last = text.find_last_not_of(u" \t");
  return text.substr(first, last - first + 1);
}

// Localised switch words outside double quotes become their English words.
std::u16string EnglishSwitchWords(const std::u16string& code) {
  // The text is copied run by run: characters that cannot be in a word go over one at a time and
  // flip the quote state, whole words are looked up. Nothing but a word found in the table
  // changes.
  std::u16string out;
  out.reserve(code.size());
  bool inQuotes = false;
  std::size_t i = 0;
  while (i < code.size()) {
    const char16_t c = code[i];
    if (!IsSwitchWordChar(c)) {
      if (c == u'"') inQuotes = !inQuotes;
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < code.size() && IsSwitchWordChar(code[end])) ++end;
    const std::u16string_view word(code.data() + i, end - i);
    // The word at position 0 is the field's type name, which AddFieldFromCode has already settled,
    // so it is never looked up as a switch. A word directly behind a quote is left alone too.
    const bool replaceable = !inQuotes && i > 0 && code[i - 1] != u'"';
    const int index = replaceable ? FieldSwitchNames().NumberOf(Utf16ToUtf8(word)) : -1;
    // The name table may know more words than there are English ones here, so an index beyond the
    // array leaves the word as it stands.
    if (index >= 0 && index < static_cast<int>(std::size(kEnglishSwitchWords))) {
      out.append(kEnglishSwitchWords[index]);
    } else {
      out.append(word);
    }
    i = end;
  }
  return out;
}

// Copies the bytes of one file into another, existing one.
bool CopyFileContents(const std::string& source, const std::string& target) {
  platform::TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  // There is no O_CREAT, so the target must exist already, and O_NOFOLLOW makes the call fail if
  // its last path component is a symbolic link.
  platform::TFileDescriptor out(
      ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (in.Get() < 0 || out.Get() < 0) return false;
  std::vector<char> chunk(1 << 16);
  while (true) {
    const ssize_t n = ::read(in.Get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!platform::WriteAll(out.Get(), std::string_view(chunk.data(), static_cast<std::size_t>(n))))
      return false;
  }
  // A full disk or a write error may show up only at the sync or the close, so both must succeed
  // before the copy counts as complete.
  return ::fsync(out.Get()) == 0 && out.Close();
}

// The opposite of an inherited toggle: its low seven bits, the lowest inverted.
std::int32_t OppositeToggle(std::int32_t inherited) { return (inherited & 0x7F) ^ 1; }

}  // namespace

// The block is borrowed, not copied: ReadSourceAt reads from this pointer for as long as the
// source is in use, so the caller must keep it alive until then.
void InitOpeningOptions(TDocOpeningOptions& options, const std::uint8_t* data, std::uint32_t size) {
  options.sourceKind = kSourceMemory;
  options.format = kFormatRTF;
  options.blockSize = size;
  options.block = data;
}

// ---- Open fields ---------------------------------------------------------------

void TOpenFieldList::Push(TField* field) {
  // A field is held at most once, because where_ can store a single position for it. A second push
  // leaves the first position in force.
  if (where_.contains(field)) return;
  where_.emplace(field, fields_.size());
  fields_.push_back(field);
}

bool TOpenFieldList::Remove(TField* field) {
  const auto found = where_.find(field);
  if (found == where_.end()) return false;
  // The slot is emptied instead of erased, so that the positions kept in where_ for later fields
  // stay right. Empty slots at the end are then dropped: with A, B, C open, removing B leaves A,
  // null, C, and removing C afterwards leaves just A.
  fields_[found->second] = nullptr;
  where_.erase(found);
  while (!fields_.empty() && fields_.back() == nullptr) fields_.pop_back();
  return true;
}

// Remove trims empty slots from the end, so the last slot of a list that is not empty holds an
// open field.
TField* TOpenFieldList::Last() const { return fields_.empty() ? nullptr : fields_.back(); }

// The result is a copy, innermost field first, so a caller can remove fields from the list while
// going through it, as CloseOpenFields does.
std::vector<TField*> TOpenFieldList::FromLast() const {
  std::vector<TField*> open;
  for (auto at = fields_.rbegin(); at != fields_.rend(); ++at) {
    if (*at) open.push_back(*at);
  }
  return open;
}

// ---- Story lists -----------------------------------------------------------

TParListScope::TParListScope(TDocOpeningContext& context, std::vector<std::unique_ptr<TPar>>& list)
    : context_(context), list_(list) {
  // While the scope lives, document.Pars is the story's own list, and everything that appends
  // paragraphs to the document fills that story. currentPar is not touched here and still points
  // into the list swapped out until a paragraph is appended or the caller sets it.
  std::swap(context_.document.Pars, list_);
}

// Swapping a second time puts both lists back, and reading goes on in the last paragraph of the
// restored list, which must therefore not be empty.
TParListScope::~TParListScope() {
  std::swap(context_.document.Pars, list_);
  context_.currentPar = context_.document.Pars.back().get();
}

// Drops text and formatting but carries over the field marks in their order, so that a field which
// starts or ends in this paragraph keeps its partner elsewhere. The marks take no room in the
// text, hence the length of 0.
void KeepOnlyFieldMarks(TPar& paragraph) {
  TByteBuffer kept;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsFieldMarkCode(item.code)) AddFormatChange(kept, item.code, item.value);
  }
  paragraph.content = std::move(kept);
  paragraph.length = 0;
}

char16_t SymbolFontCode(char16_t c, TFontRef font) {
  // Symbol fonts have their 8-bit codes mapped to the private use range from 0xF020 to 0xF0FF. For
  // such a font 0xF0B7 becomes 0xB7; with any other font, or one that is not registered, the
  // character stays.
  if (c < 0xF020 || c > 0xF0FF) return c;
  const TRegFont* record = RegFontByRef(font);
  return record && record->symbol ? static_cast<char16_t>(c - 0xF000) : c;
}

void KeepSymbolFontCodes(TListLevel& level) {
  for (char16_t& c : level.levelText) c = SymbolFontCode(c, level.charFormat[kCharFont]);
}

// ---- Context -------------------------------------------------------------------

TDocOpeningContext::TDocOpeningContext(TDoc& doc, TDocOpeningOptions& opening)
    : document(doc), options(opening), charStyles(&doc) {}

// The temporary copy belongs to the context and is deleted with it, as is the extraction folder.
// The user's own file is merely closed, since copyMade is set solely for a copy made here.
TDocOpeningContext::~TDocOpeningContext() {
  CloseFile();
  if (copyMade) ::unlink(Utf16ToUtf8(copyPath).c_str());
  if (!tempFolder.empty()) platform::RemoveTree(Utf16ToUtf8(tempFolder));
}

void TDocOpeningContext::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TDocOpeningContext::CloseSource() { CloseFile(); }

// Opens the path for reading only: nothing the opening does can change the
// file. Only regular files are sources; non-blocking, so that a pipe given
// by mistake does not wait for a writer.
bool TDocOpeningContext::OpenPath(const std::u16string& path) {
  CloseFile();
  fd_ = ::open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat facts;
  if (::fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    CloseFile();
    // Set after CloseFile, because close may itself change errno. The one code stands for every
    // source that is not a regular file.
    errno = EISDIR;
    return false;
  }
  sourceSize = facts.st_size;
  pathOpened = path;
  return true;
}

// Another program holds a write lock on the file: it is writing it, so what
// is read now may be half written.
bool TDocOpeningContext::WriteLockedByOther() const {
  struct flock probe {};
  // Asking whether a read lock could be placed finds write locks alone, since read locks do not
  // conflict with each other. The zero length left by the initialisation covers the file to its
  // end.
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (::fcntl(fd_, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  // The probe is filled in again before the older query, which serves systems where the first one
  // is refused at run time. If that query fails as well, the file counts as not locked.
  probe = {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
#endif
  return ::fcntl(fd_, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Opens the file, asking again for as long as the user chooses to retry, then checks for a writer,
// and reads the first block last. The lock must be looked at before any byte is used; when a copy
// is made, OpenPath has already replaced the descriptor and RestartSource fills the buffer from
// the copy.
bool TDocOpeningContext::OpenSourceFile() {
  const std::string name = Utf16ToUtf8(options.fileName);
  while (!OpenPath(options.fileName)) {
    if (UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, name), TMsgKind::kError,
                                   kBtnRetry | kBtnCancel) != kResultRetry) {
      return false;
    }
  }
  // Asked of the file the user named, before a copy can take its place, so the answer describes
  // the original and not the temporary file.
  options.openedReadOnly = ::access(name.c_str(), W_OK) != 0;
  if (WriteLockedByOther()) {
    const bool copy =
        (options.mode & kOpenCopyWithoutAsking) != 0 ||
        UserInterface().MessageBox(FormatUiText(kTxtFileUsedMakeCopy, name),
                                   TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes;
    if (!copy || !MakeCopyOfLockedFile()) {
      CloseFile();
      return false;
    }
  }
  return RestartSource();
}

bool TDocOpeningContext::MakeCopyOfLockedFile() {
  const std::string source = Utf16ToUtf8(options.fileName);
  while (true) {
    // CopyFileContents does not create its target, so the name must come back with a file behind
    // it. Each failed attempt deletes that file before the user is asked, and a retry starts with
    // a new name.
    const std::u16string copy = TempFileName(kTempPlain);
    if (!copy.empty() && CopyFileContents(source, Utf16ToUtf8(copy)) && OpenPath(copy)) {
      copyPath = copy;
      copyMade = true;
      return true;
    }
    if (!copy.empty()) ::unlink(Utf16ToUtf8(copy).c_str());
    if (UserInterface().MessageBox(FormatUiText(kTxtErrorMakingCopyFile, source), TMsgKind::kError,
                                   kBtnRetry | kBtnCancel) != kResultRetry) {
      return false;
    }
  }
}

bool TDocOpeningContext::ReadSourceAt(std::int64_t offset, void* data, std::size_t size) {
  // The size is compared with what remains behind the offset instead of adding the two, so a huge
  // offset taken from a damaged file cannot overflow the sum.
  if (offset < 0 || offset > sourceSize || static_cast<std::int64_t>(size) > sourceSize - offset) {
    return false;
  }
  if (options.sourceKind == kSourceMemory) {
    if (size > 0) std::memcpy(data, options.block + offset, size);
    return true;
  }
  if (fd_ < 0) return false;
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  while (got < size) {
    // pread leaves the file position alone, so a reader may jump about here without disturbing the
    // sequential reads of ReadNextBlock. These bytes come as they are in the file: the decipher is
    // not applied to them.
    const ssize_t n = ::pread(fd_, out + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes inside the checked range mean that the file has become shorter. The call then
    // fails, though part of the caller's memory may already be filled.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool TDocOpeningContext::RestartSource() {
  if (options.sourceKind == kSourceMemory) {
    // The whole block sits in the buffer from OpenSourceMemory on, so going back to the start
    // needs no more than the read position.
    readPos = 0;
    return true;
  }
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
  buffer_.assign(kBufferSize + kLookAhead, 0);
  readPos = dataEnd = refillMark = 0;
  bytesBeforeBuffer = 0;
  endOfSource = false;
  try {
    // A read error here is turned into a stored result and false. Later calls of ReadNextBlock
    // made by a reader let the exception through.
    ReadNextBlock();
  } catch (const EFormatFailure& failure) {
    sourceFailure = failure.Result();
    return false;
  }
  return true;
}

void TDocOpeningContext::SetDecipher(std::unique_ptr<IDocumentDecipher> decipher) {
  // Takes effect with the next block read; bytes already in the buffer stay as they are.
  decipher_ = std::move(decipher);
}

void TDocOpeningContext::OpenSourceMemory() {
  CloseFile();
  const std::size_t size = options.block ? options.blockSize : 0;
  // The zeros behind the data let a reader look a few bytes ahead at the very end without leaving
  // the buffer.
  buffer_.assign(size + kLookAhead, 0);
  if (size > 0) std::memcpy(buffer_.data(), options.block, size);
  readPos = 0;
  dataEnd = size;
  refillMark = size;
  bytesBeforeBuffer = 0;
  sourceSize = static_cast<std::int64_t>(size);
  // Marks the source as fully read, which makes ReadNextBlock return at once and keeps it from
  // moving the buffer.
  endOfSource = true;
}

// Moves the unread tail to the front of the buffer and appends the next piece of the file. The
// file position of the next byte, bytesBeforeBuffer plus readPos, is the same before and after. It
// must not be called while pointers into the buffer are held, because the bytes move.
void TDocOpeningContext::ReadNextBlock() {
  if (endOfSource || fd_ < 0) return;
  // A reader may have run past the data into the zeros. With dataEnd 100 and readPos 103, 100
  // bytes are dropped, nothing is kept and readPos becomes 3, so the overshoot is carried over.
  // With readPos 90, the last 10 bytes move to the front and readPos becomes 0.
  const std::size_t consumed = std::min(readPos, dataEnd);
  const std::size_t kept = dataEnd - consumed;
  bytesBeforeBuffer += static_cast<std::int64_t>(consumed);
  std::memmove(buffer_.data(), buffer_.data() + consumed, kept);
  readPos -= consumed;
  const std::int64_t unread = sourceSize - bytesBeforeBuffer - static_cast<std::int64_t>(kept);
  const std::size_t room = kBufferSize - kept;
  // Limited three ways: by the block size, by the room behind the kept bytes, and by what the file
  // still holds. The last is held at zero or above, since it would otherwise turn into a huge
  // unsigned number.
  std::size_t block = std::min<std::size_t>(
      std::min(kBlockSize, room), static_cast<std::size_t>(std::max<std::int64_t>(unread, 0)));
  std::size_t got = 0;
  while (got < block) {
    const ssize_t n = ::read(fd_, buffer_.data() + kept + got, block - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw EFormatFailure(TFormatFailure::kInputOutput, "the file could not be read",
                           bytesBeforeBuffer + static_cast<std::int64_t>(kept + got));
    }
    if (n == 0) {
      // The file became shorter while it was read: what is there is all.
      sourceSize = bytesBeforeBuffer + static_cast<std::int64_t>(kept + got);
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // Format detection has to see the bytes as stored, so nothing is deciphered while it runs. The
  // kept bytes went through the decipher with their own block and are left out, so each byte
  // passes once and in file order.
  if (decipher_ && !detecting) {
    // The 42-byte header of an encrypted document is not enciphered.
    const std::int64_t fileOffset = bytesBeforeBuffer + static_cast<std::int64_t>(kept);
    // The first block starts at offset 0 and skips the 42 header bytes; a block starting at 42 or
    // later skips none. If a read brings fewer bytes than the header still has, all of them are
    // skipped.
    const std::size_t skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
        kEncryptedHeaderSize - fileOffset, 0, static_cast<std::int64_t>(got)));
    decipher_->Decipher(buffer_.data() + kept + skip, got - skip);
  }
  dataEnd = kept + got;
  // Old bytes from the previous block may lie behind the new end, so the look-ahead zone is
  // cleared after every read.
  std::memset(buffer_.data() + dataEnd, 0, kLookAhead);
  refillMark = dataEnd > kRefillDistance ? dataEnd - kRefillDistance : 0;
  // A file that shrank has had its sourceSize lowered above, so this also ends the reading of a
  // truncated file. With nothing more to fetch, the refill mark moves to the end of the data.
  endOfSource = bytesBeforeBuffer + static_cast<std::int64_t>(dataEnd) >= sourceSize;
  if (endOfSource) refillMark = dataEnd;
  if (showsProgress) UserInterface().ProgressStep(bytesBeforeBuffer);
}

// ---- Building state -----------------------------------------------------------------

void TDocOpeningContext::BeginReading() {
  SetDefaultParFormat(defaultParFormat);
  SetDefaultCharFormatWithFont(defaultCharFormat);
  for (auto& story : storyPars) story.clear();
  formatToAdopt = kNone;
  currentPar = &document.Par(0);
  caretPar = 0;
  caretOffset = 0;
  openFields = TOpenFieldList();
  fieldsToRemove.clear();
  listDefsRead.clear();
  tabs.clear();
  pendingTabAlignment = pendingTabLeader = 0;
  InitBorderSet(borderSet);
  // Both lookup tables are rebuilt from what the document already holds, so that fields and lists
  // present before reading can be found and removed like those read later.
  fieldIndex_.clear();
  for (std::size_t i = 0; i < document.Fields.size(); ++i) {
    fieldIndex_.emplace(document.Fields[i].get(), i);
  }
  listByOverride_.clear();
  for (const auto& list : document.ListDefs) {
    for (const std::int32_t number : list->overrideNumbers) listByOverride_[number] = list.get();
  }
  document.SetFlag(kFlagLoading, true);
}

void TDocOpeningContext::HandOverStories() {
  // The main length must be taken before the other stories are appended. With 10 main paragraphs
  // and stories of 2, 0 and 3, the lengths are 10, 2, 0 and 3 and the document ends with 15
  // paragraphs in one list.
  document.StoryLen[kStoryMain] = document.ParCount();
  for (int story = 0; story < 3; ++story) {
    auto& pars = storyPars[static_cast<std::size_t>(story)];
    document.StoryLen[static_cast<std::size_t>(story + 1)] = static_cast<std::int32_t>(pars.size());
    for (auto& par : pars) document.Pars.push_back(std::move(par));
    pars.clear();
  }
  // Paragraphs of the side stories were numbered within their own lists, if at all, so the indexes
  // are set anew once all are in place.
  for (std::int32_t i = 0; i < document.ParCount(); ++i) document.Par(i).cachedIndex = i;
  for (const int flag : {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty, kFlagFieldListDirty,
                         kFlagDocMapDirty, kFlagListNumbersDirty}) {
    document.SetFlag(flag, true);
  }
  document.SetFlag(kFlagLoading, false);
  options.parCount = document.ParCount();
}

// ---- Services -----------------------------------------------------------------------

void TDocOpeningContext::AppendChar(char16_t character) {
  if (character != 0) currentPar->AppendText(std::u16string_view(&character, 1));
}

void TDocOpeningContext::AppendText(std::u16string_view text) {
  if (!text.empty()) currentPar->AppendText(text);
}

void TDocOpeningContext::AppendSpecial(std::int32_t kind) {
  currentPar->AppendTag(kTagSpecialChar, kind);
}

// False means that the character has no special kind and nothing was appended; the caller still
// has to add it as text.
bool TDocOpeningContext::AppendSpecialChar(char16_t character) {
  const int kind = SpecialCharKind(character);
  if (kind == 0) return false;
  AppendSpecial(kind);
  return true;
}

// True when nothing but formatting and other field marks comes before the field's start in the
// current paragraph. Text or another kind of tag in front ends the search with false.
bool TDocOpeningContext::FieldStartsParagraph(const TField& field) const {
  TContentWalker walker(currentPar->content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag) return false;
    if (item.code == kTagFieldStart && item.value == field.Ref()) return true;
    if (!IsAttrCode(item.code) && !IsFieldMarkCode(item.code)) return false;
  }
  return false;
}

void TDocOpeningContext::CloseOpenFields() {
  // The field opened last is ended first, so that the end marks nest properly within the
  // paragraph.
  for (TField* field : openFields.FromLast()) {
    currentPar->AppendTag(kTagFieldEnd, field->Ref());
    openFields.Remove(field);
  }
  if (!fieldsRemoved_) return;
  auto& fields = document.Fields;
  // RemoveDocumentField leaves empty slots in the field list. They are squeezed out here in one
  // pass, and since that shifts positions, the index is built again.
  fields.erase(std::remove(fields.begin(), fields.end(), nullptr), fields.end());
  fieldIndex_.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex_.emplace(fields[i].get(), i);
  fieldsRemoved_ = false;
}

bool TDocOpeningContext::AddListOverride(std::int32_t listId, std::int32_t overrideNumber) {
  // The search runs from the newest list back, so when two lists carry the same file identifier,
  // the one read last receives the override.
  for (auto at = document.ListDefs.rbegin(); at != document.ListDefs.rend(); ++at) {
    TAutoList& list = **at;
    if (list.fileListId != listId) continue;
    list.overrideNumbers.push_back(overrideNumber);
    listByOverride_[overrideNumber] = &list;
    return true;
  }
  return false;
}

TAutoList* TDocOpeningContext::ListOfOverride(std::int32_t overrideNumber) const {
  const auto found = listByOverride_.find(overrideNumber);
  return found == listByOverride_.end() ? nullptr : found->second;
}

// The document owns the list and holds it by pointer, so the returned reference and the entries of
// listByOverride_ stay valid when more lists are added. An override number used before now leads
// to this list.
TAutoList& TDocOpeningContext::AddDocumentList(std::unique_ptr<TAutoList> list) {
  TAutoList& added = *list;
  document.ListDefs.push_back(std::move(list));
  for (const std::int32_t number : added.overrideNumbers) listByOverride_[number] = &added;
  return added;
}

// Numbers from 1 to 255 are bare primary languages and get the default sublanguage by adding 1024:
// 7 becomes 1031 and 9 becomes 1033. Full identifiers from 1024 up pass unchanged, 0 gives the
// default language, and negative numbers and 256 to 1023 give 1024.
std::int32_t TDocOpeningContext::LanguageFromNumber(std::int32_t number) {
  if (number == 0) return DefaultCharFormat()[kCharLanguage];
  if (number >= 1 && number <= 255) return number + 1024;
  if (number >= 1024) return number;
  return 1024;
}

std::u16string TDocOpeningContext::ZipPathToFilePath(std::u16string_view memberPath) {
  std::u16string path = SafeZipMemberPath(memberPath);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

// Joins the folder and the member's path with forward slashes, undoing the backslashes of
// ZipPathToFilePath. An empty result means that the member has no usable path or there is no
// folder, and must not be written to.
std::u16string TDocOpeningContext::MemberExtractionPath(std::u16string_view folder,
                                                        std::u16string_view memberPath) {
  std::u16string relative = ZipPathToFilePath(memberPath);
  if (relative.empty() || folder.empty()) return {};
  for (char16_t& c : relative) {
    if (c == u'\\') c = u'/';
  }
  std::u16string path(folder);
  if (path.back() != u'/') path.push_back(u'/');
  return path + relative;
}

// Fills up a row that has more cell ends than cell definitions. A row with one cell ending at 2000
// that needs 3 cells gets edges at 2720 and 3440; a row without cells starts from its left edge.
// The count stops at kMaxCellsPerRow even if more are asked for.
void TDocOpeningContext::ExtendRowCells(TRowFormat& row, std::int32_t cellEnds) {
  constexpr std::int64_t kNewCellWidth = 720;
  while (row.cellCount < cellEnds && row.cellCount < kMaxCellsPerRow) {
    TCellFormat cell;
    ResetCellRecord(cell);
    const std::int32_t previous =
        row.cellCount == 0 ? row.leftEdge
                           : row.cells[static_cast<std::size_t>(row.cellCount - 1)].rightEdge;
    // The sum is made in 64 bits and clamped, since an edge read from a file may lie close to the
    // limits of 32 bits.
    cell.rightEdge =
        static_cast<std::int32_t>(std::clamp(std::int64_t{previous} + kNewCellWidth,
                                             std::int64_t{-0x7FFFFFFF}, std::int64_t{0x7FFFFFFF}));
    row.cells[static_cast<std::size_t>(row.cellCount++)] = cell;
  }
}

void TDocOpeningContext::ResetCellRecord(TCellFormat& cell) {
  // Clearing alone is not enough: zero would be a real edge, margin or colour, so these fields get
  // their own markers for "not given". ExtendRowCells sets the right edge afterwards.
  cell = TCellFormat{};
  cell.rightEdge = kUndefined;
  cell.margins.fill(kUndefined);
  cell.patternColor = kNoPatternColor;
  cell.shading = kNoShading;
  for (TBorder& border : cell.borders) border.color = kAutoColor;
  cell.shadingPercentage = -1;
  cell.scratch[0] = 1;
}

// Character and paragraph toggles use different marks, so 129 becomes 127 and other values pass.
// An untranslated 129 in a paragraph attribute would be cleared by FixStyleChains as an unknown
// value.
std::int32_t TDocOpeningContext::ToggleToParValue(std::int32_t value) {
  return value == kCharToggle ? kParToggle : value;
}

int TDocOpeningContext::StyleIndexOfId(const TStyleList& list, std::int32_t identifier) {
  // Of several styles with the same file number the last one wins, as in LinkNextStyles. An
  // unknown number gives style 0.
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (list[i].fileNumber == identifier) return i;
  }
  return 0;
}

void TDocOpeningContext::LinkNextStyles() {
  TStyleList& styles = document.Styles;
  // Turns the file's style numbers into indexes. With styles numbered 0, 15 and 16, a next style
  // of 16 becomes index 2; a missing entry points to the style itself and an unknown number to
  // style 0. It must run once only, since a second run would take indexes for file numbers.
  std::unordered_map<std::int32_t, int> byNumber;
  for (int i = 0; i < styles.Count(); ++i) byNumber[styles[i].fileNumber] = i;
  for (int i = 0; i < styles.Count(); ++i) {
    TStyle& style = styles[i];
    if (style.nextStyle == kNone) {
      style.nextStyle = i;
      continue;
    }
    const auto found = byNumber.find(style.nextStyle);
    style.nextStyle = found == byNumber.end() ? 0 : found->second;
  }
}

void TDocOpeningContext::FixStyleChains() {
  TStyleList& styles = document.Styles;
  styles.FixDuplicateNames();
  const int count = styles.Count();
  // Each chain is walked once: a style reached again on the chain being
  // walked closes a cycle, whose last link is cut; a style whose chain was
  // walked before ends the walk.
  enum : std::uint8_t { kUnseen, kOnChain, kDone };
  std::vector<std::uint8_t> state(static_cast<std::size_t>(count), kUnseen);
  std::vector<int> chain;
  for (int i = 0; i < count; ++i) {
    chain.clear();
    for (int at = i; state[static_cast<std::size_t>(at)] == kUnseen;) {
      state[static_cast<std::size_t>(at)] = kOnChain;
      chain.push_back(at);
      TStyle& style = styles[at];
      const int base = style.basedOn;
      if (base < 0) break;
      // With 0 based on 1, 1 on 2 and 2 on 0, the walk from 0 reaches 2, finds its base still on
      // the chain and makes style 2 a root. A style based on itself and a base index beyond the
      // list are cut the same way.
      if (base >= count || state[static_cast<std::size_t>(base)] == kOnChain) {
        style.basedOn = -1;
        break;
      }
      at = base;
    }
    for (const int at : chain) state[static_cast<std::size_t>(at)] = kDone;
  }
  // Bases first, so that every inherited value is already resolved.
  std::vector<bool> resolved(static_cast<std::size_t>(count), false);
  // Works with a list instead of recursion, so a very long chain in a file cannot exhaust the
  // stack. It ends only because the pass above has removed every cycle.
  auto resolve = [&](int index) {
    std::vector<int> unresolved;  // the style and its unresolved bases, root last
    for (int at = index; at >= 0 && !resolved[static_cast<std::size_t>(at)];
         at = styles[at].basedOn) {
      unresolved.push_back(at);
    }
    for (auto it = unresolved.rbegin(); it != unresolved.rend(); ++it) {
      TStyle& style = styles[*it];
      const TStyle* base = style.basedOn >= 0 ? &styles[style.basedOn] : nullptr;
      for (const int slot : kToggleCharSlots) {
        std::int32_t& value = style.charFormat[slot];
        if (value == kUndefined || value == 0 || value == 1) continue;
        if (value == kCharToggle) {
          std::int32_t inherited = base ? base->charFormat[slot] : kUndefined;
          if (inherited == kUndefined) inherited = defaultCharFormat[slot];
          value = OppositeToggle(inherited);
        } else {
          // A value that is neither 0, 1 nor the toggle mark has no meaning for these properties
          // and is treated as not given.
          value = kUndefined;
        }
      }
      for (const int attr : kToggleParAttrs) {
        const std::int32_t value = GetAttr(style.parFormat, attr);
        if (value == kUndefined || value == 0 || value == 1) continue;
        if (value == kParToggle) {
          std::int32_t inherited = base ? GetAttr(base->parFormat, attr) : kUndefined;
          if (inherited == kUndefined) inherited = GetAttr(defaultParFormat, attr);
          SetAttr(style.parFormat, attr, OppositeToggle(inherited));
        } else {
          ClearAttr(style.parFormat, attr);
        }
      }
      resolved[static_cast<std::size_t>(*it)] = true;
    }
  };
  for (int i = 0; i < count; ++i) resolve(i);
}

void TDocOpeningContext::EndOpenBookmark(TField& bookmark) {
  if (!openFields.Contains(&bookmark)) return;
  TPar* target = currentPar;
  // When reading has just moved on to a new, empty paragraph, the bookmark ends in the paragraph
  // before it and so does not take in the paragraph break. If the bookmark started in this
  // paragraph, the end must stay here, or it would come before its own start.
  if (target->length == 0 && !FieldStartsParagraph(bookmark) && document.ParCount() > 1)
    target = document.Pars[document.Pars.size() - 2].get();
  target->AppendTag(kTagFieldEnd, bookmark.Ref());
  openFields.Remove(&bookmark);
}

std::unique_ptr<TPar> TDocOpeningContext::NewCountedParagraph() {
  // Counts every paragraph made, whichever story it goes to, and refuses before allocating, so a
  // damaged or hostile file cannot grow the document without bound.
  if (++paragraphsMade > limits::kMaxReadParagraphs)
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many paragraphs");
  auto paragraph = document.NewPar();
  paragraph->format = defaultParFormat;
  SetAttr(paragraph->format, kParStyle, 0);
  return paragraph;
}

void TDocOpeningContext::AppendCountedParagraph() {
  auto paragraph = NewCountedParagraph();
  // Taken before the paragraph is added, when the count equals its index to be. Inside a
  // TParListScope that is the index within the story's list.
  paragraph->cachedIndex = document.ParCount();
  document.Pars.push_back(std::move(paragraph));
  currentPar = document.Pars.back().get();
}

// The position is noted before the field is added. The field itself stays at its address when the
// list grows, so the reference and the pointers in openFields remain valid.
TField& TDocOpeningContext::AddDocumentField(std::unique_ptr<TField> field) {
  TField& added = *field;
  fieldIndex_.emplace(&added, document.Fields.size());
  document.Fields.push_back(std::move(field));
  document.SetFlag(kFlagFieldListDirty, true);
  return added;
}

void TDocOpeningContext::RemoveDocumentField(TField* field) {
  // The pointer must leave both lists before the field is destroyed below, or CloseOpenFields
  // would later use a deleted field.
  openFields.Remove(field);
  std::erase(fieldsToRemove, field);
  const auto found = fieldIndex_.find(field);
  if (found == fieldIndex_.end()) return;
  // The slot stays empty so that the positions in fieldIndex_ remain right; until CloseOpenFields
  // runs, the field list may contain null entries.
  document.Fields[found->second].reset();
  fieldIndex_.erase(found);
  fieldsRemoved_ = true;
}

// Cleans the instruction, settles the field's type, puts the English names in and opens the field
// at the end of the current paragraph. Null means that no field was made and nothing was appended,
// so the caller must not expect a field to close.
TField* TDocOpeningContext::AddFieldFromCode(std::u16string_view instruction,
                                             std::uint8_t fieldType, bool dropIndex) {
  std::u16string code = CleanInstruction(instruction);
  if (code.empty()) return nullptr;
  // 255 stands for a type the reader does not know; it is then looked up from the first word of
  // the instruction, and an unknown word gives no field.
  if (fieldType == 255) {
    const std::size_t blank = code.find_first_of(u" \t");
    const std::u16string_view name(code.data(),
                                   blank == std::u16string::npos ? code.size() : blank);
    const int number = FieldTypeNames().NumberOf(Utf16ToUtf8(name));
    if (number < 0 || number > 255) return nullptr;
    fieldType = static_cast<std::uint8_t>(number);
  }
  if ((dropIndex || (options.loadTarget & kLoadIntoHeaderFooter)) &&
      (fieldType == kFieldTypeXE || fieldType == kFieldTypeTOC)) {
    return nullptr;
  }
  const std::string_view typeName = FieldTypeNames().NameOf(fieldType);
  if (!typeName.empty() && typeName != "?") {
    std::size_t letters = 0;
    while (letters < code.size() && IsAsciiLetter(code[letters])) ++letters;
    // The leading letters, perhaps a type name in another case or language, give way to the
    // table's name for the type; the switches behind them stay.
    code.replace(0, letters, Utf8ToUtf16(typeName));
  }
  code = EnglishSwitchWords(code);

  TField& field = AddDocumentField(NewFieldOfType(fieldType));
  field.text = std::move(code);
  openFields.Push(&field);
  if (fieldType == kFieldTypeShape) fieldsToRemove.push_back(&field);
  // The start is taken before the mark is appended. It names the last paragraph of the list, so
  // currentPar has to be that paragraph.
  field.start = MakePos(document.ParCount() - 1, currentPar->length);
  currentPar->AppendTag(kTagFieldStart, field.Ref());
  return &field;
}

}  // namespace qm
