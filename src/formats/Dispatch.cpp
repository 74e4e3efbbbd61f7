// Writing a document by format code, into a file or a memory block.
#include "formats/Dispatch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <unordered_set>

#include "core/Errors.h"
#include "core/FileErrorReport.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "formats/FormatServices.h"
#include "formats/OutputBuffer.h"
#include "formats/text/PlainText.h"
#include "formats/rtf/RtfWriter.h"
#include "platform/base/FileIO.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// The formats 0..6 in code order.
constexpr std::array<std::string_view, 7> kShortNames = {"RTF", "DOC", "DOCX", "ODT",
                                                         "COD", "WRI", "TXT"};
// Indexed by format code like the other two tables. The entries must stay in lower case, because
// FormatOfExtension lowers the file's extension before it compares.
constexpr std::array<std::string_view, 7> kExtensions = {".rtf", ".doc", ".docx", ".odt",
                                                         ".cod", ".wri", ".txt"};
constexpr std::array<TUiText, 7> kDisplayNames = {
    kTxtFormatNameRtf, kTxtFormatNameDoc, kTxtFormatNameDocx, kTxtFormatNameOdt,
    kTxtFormatNameCod, kTxtFormatNameWri, kTxtFormatNameTxt};

// Plain text keeps these one-position objects; any other loses formatting.
constexpr std::int32_t kPlainSpecials[] = {kSpecialParMark,       kSpecialPageBreak,
                                           kSpecialTab,           kSpecialNoBreakSpace,
                                           kSpecialNoBreakHyphen, kSpecialOptionalHyphen};
// Mixed widow control loses nothing a reader of plain text would see.
constexpr int kParAttrNotCompared = kParWidowControl;
// Character attributes with codes from this number on are left out of the comparison in
// PlainTextLosesFormatting; it is also the size of its slot arrays.
constexpr int kComparedCharSlots = 22;

// Brings any code into the range of the name tables: codes above plain text count as plain text,
// negative ones as the first entry.
std::size_t FormatIndex(std::int32_t format) {
  return static_cast<std::size_t>(std::clamp(format, 0, std::int32_t{kFormatTXT}));
}

// The writers the program installed, by format.
struct TInstalledFormatWriters {
  // COD shares the RTF writer; what sets it apart is the cipher that WriteDocument puts into the
  // context for it.
  std::map<std::int32_t, TFormatWriter> writers = {
      {kFormatRTF, [](TSaveContext& context) { return WriteRTF(context); }},
      {kFormatCOD, [](TSaveContext& context) { return WriteRTF(context); }},
  };
};

std::map<std::int32_t, TFormatWriter>& Writers() {
  return ProgramState().Part<TInstalledFormatWriters>().writers;
}

// An installed writer goes first, and an empty function counts as none. Plain text then serves its
// own code and those above it except HTML, which needs an installed writer. The pointer leads into
// the map or to the static writer, so it stays usable after the call.
const TFormatWriter* WriterOf(std::int32_t format) {
  static const TFormatWriter plainText = [](TSaveContext& context) {
    return WritePlainText(context);
  };
  const auto& writers = Writers();
  const auto found = writers.find(format);
  if (found != writers.end() && found->second) return &found->second;
  if (format >= kFormatTXT && format != kFormatHTML) return &plainText;
  return nullptr;
}

// The serials of documents already told that plain text loses their formatting.
struct TWarnedDocuments {
  std::unordered_set<std::int32_t> serials;
};

std::unordered_set<std::int32_t>& WarnedDocuments() {
  return ProgramState().Part<TWarnedDocuments>().serials;
}

// The end position is outside the range.
bool InRange(const TDocRange& range, std::int32_t paragraph, std::int32_t offset) {
  return ComparePos(MakePos(paragraph, offset), range.start) >= 0 &&
         ComparePos(MakePos(paragraph, offset), range.end) < 0;
}

// Notes whose references lie in the range.
void FindNotes(TSaveContext& context) {
  // Sets the two flags to true where it finds a note and never clears them, so it expects a fresh
  // context.
  const TDoc& document = context.Doc;
  const TDocRange& range = context.Options.range;
  const TDocRange whole = WholeDocumentRange(document);
  // For the whole document the position test is skipped, so references outside the main text count
  // as well.
  const bool everything = SameRange(range, whole);
  for (const auto& field : document.Fields) {
    if (!field || field->kind != kFieldNoteReference) continue;
    if (!everything && !InRange(range, field->start.paragraph, field->start.offset)) continue;
    // The story that holds the note's text decides its kind. The kind stored in the field is asked
    // only when there is no text or it lies in no story; whatever is not an endnote counts as a
    // footnote.
    const TField* text = field->linked;
    const int story = text ? document.StoryOfPar(text->start.paragraph) : kStoryNone;
    const bool endnote =
        story == kStoryEndnotes || (story == kStoryNone && field->noteKind == kEndnote);
    (endnote ? context.HasEndnotes : context.HasFootnotes) = true;
  }
}

// Tables are written as tables unless the range lies inside one cell.
bool WritesTablesAsTables(const TDoc& document, const TDocRange& range) {
  // The flag spares documents without tables the walk over their text.
  if (!document.Flag(kFlagHoldsTables)) return false;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph && p < document.ParCount();
       ++p) {
    const TPar& paragraph = document.Par(p);
    const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
    // A range that begins outside a table cannot lie inside one cell.
    if (p == range.start.paragraph && (level == kUndefined || level <= 0)) return true;
    const TParText text = paragraph.GetText();
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to =
        p == range.end.paragraph ? std::min(range.end.offset, text.Length()) : text.Length();
    // The end offset is not included. In a cell whose text is "abc" with the cell end at offset 3,
    // the range 0 to 3 stays inside the cell, while 0 to 4 takes in the mark and makes it a table.
    for (std::int32_t i = std::max(from, 0); i < to; ++i) {
      if (text[i] == kTextCellEnd || text[i] == kTextRowEnd) return true;
    }
  }
  return false;
}

// Turns an exception from a writer into a result, so that the steps after writing in WriteFile
// still run. The failure is taken inside the handler, while the exception is current.
TFormatResult RunWriter(const TFormatWriter& writer, TSaveContext& context) {
  try {
    return writer(context);
  } catch (const std::exception&) {
    return CurrentFailure();
  }
}

// Writes the file through a temporary file renamed over it; the previous
// file stays whole until the new one is complete on disk.
std::uint8_t WriteFile(TDoc& document, TDocSavingOptions& options, const TFormatWriter& writer,
                       IDocumentCipher* cipher, const std::u16string& path) {
  // Goes round again only when the user chooses to retry after a file error.
  while (true) {
    // A new context for each attempt keeps output and flags of a failed one out of the next.
    TSaveContext context(document, options);
    context.Cipher = cipher;
    FindNotes(context);
    context.TablesAsTables = WritesTablesAsTables(document, options.range);
    ShowSaveProgress(context);
    // Refers to the caller's options, so the caller finds the result of the last attempt there.
    TFormatResult& result = options.result;
    const auto error =
        platform::WriteFileAtomically(Utf16ToUtf8(path), [&](platform::TFileSink& sink) {
          // The sink exists only during this callback, so everything that writes to it must happen
          // before the callback returns.
          context.FileSink = [&sink](const std::uint8_t* data, std::size_t size) {
            return sink.Write(data, size);
          };
          result = RunWriter(writer, context);
          if (!result.Ok()) return false;
          // The writer may leave output in the buffer. It must reach the sink here, before success
          // is reported, or the file would lack its end.
          try {
            FlushOutput(context);
          } catch (const EOutputWriteFailed&) {
            result = CurrentFailure();
          }
          return result.Ok();
        });
    // Success needs both the file operation and the writer's result.
    const bool written = !error && result.Ok();
    // Runs after failed attempts too, with false, so that the registered functions can tell the
    // outcomes apart.
    for (const auto& finish : context.WhenFinished) finish(written);
    EndSaveProgress(context, written);
    if (written) return kWriteDone;
    // A failure of the writer or a cancelled write is no file error: no retry is offered, and the
    // reason is left in the result.
    if (!error || error->errorCode == ECANCELED) return kWriteFailed;
    if (ReportFileError(path, TFileErrorKind::kWriteFile, error->errorCode) != kResultRetry) {
      return kWriteFailed;
    }
  }
}

// A save of the document itself (not a copy): it takes the format and the
// name written, and counts as saved.
void RecordSave(TDoc& document, const TDocSavingOptions& options, const std::u16string& path) {
  // A copy leaves the document's name, format and modified state alone. The clipboard bank is the
  // exception: a copy of it made as a document save is recorded as well.
  const bool copy = (options.flags & kSaveCopy) != 0;
  const bool clipboardBank = document.Flag(kFlagIsClippyBank) && options.purpose == kSaveDocument;
  if (copy && !clipboardBank) return;
  document.Format = static_cast<std::uint8_t>(FormatIndex(options.format));
  document.FileName = path;
  document.SetFlag(kFlagNeverSaved, false);
  // Read after the write, so it is the size of the new file.
  document.Props.FileSize = FileSizeByName(path);
  if (const auto& recent = FormatServices().addRecentFile) recent(path);
  document.SetModified(false);
  // The cast drops the time of day, so the statistics get a day number.
  if (!copy) {
    RecordEditingStats(path, document.EditingStats, static_cast<std::int32_t>(CurrentDateTime()));
  }
  // The saved mark is taken after the history may have been cleared, so it fits the history that
  // remains.
  if (!CurrentFormatSettings().undoAfterSave) document.ClearUndoHistory();
  document.SavedUndoIndex = document.UndoIndex;
}

}  // namespace

// Safe copies and the clipboard bank record the caret whatever the settings say; other saves need
// the setting and must not be copies.
bool SaveRecordsCaret(const TDoc& document, const TDocSavingOptions& options) {
  if (options.purpose == kSaveSafeCopy || document.Flag(kFlagIsClippyBank)) return true;
  return (CurrentFormatSettings().loadSaveFlags & kLoadSaveCursorPosition) &&
         !(options.flags & kSaveCopy);
}

// Without a target, or with the marker for no progress count, there is nothing to record.
// Otherwise just an ordinary copy, made as a document save and not of the clipboard bank, goes
// without it.
bool SaveRecordsWritingTarget(const TDoc& document, const TDocSavingOptions& options) {
  constexpr std::int32_t kNoProgressCount = 0x7FFFFFFF;
  if (document.WritingTarget == 0 || document.WritingTargetRelativeTo == kNoProgressCount)
    return false;
  return !(options.flags & kSaveCopy) || options.purpose != kSaveDocument ||
         document.Flag(kFlagIsClippyBank);
}

// While a header or footer is edited the current caret lies there, so the one kept from before is
// used.
TDocPos MainTextCaret(const TDoc& document) {
  return document.EditedHeaderFooter ? document.CaretBeforeHeaderFooter : document.Caret;
}

// Covers the main story alone, from its first paragraph to the end of its last. With a main story
// of 5 paragraphs the range ends in paragraph 4; a length of 0 is treated as 1, so paragraph 0
// must exist.
TDocRange WholeDocumentRange(const TDoc& document) {
  const std::int32_t last = std::max(document.StoryLen[kStoryMain], 1) - 1;
  TDocRange range;
  MakeRange(range, 0, 0, last, document.Par(last).length);
  return range;
}

std::string FormatDisplayName(std::int32_t format) {
  return UiText(kDisplayNames[FormatIndex(format)]);
}

std::string_view FormatShortName(std::int32_t format) { return kShortNames[FormatIndex(format)]; }

std::string_view FormatExtension(std::int32_t format) { return kExtensions[FormatIndex(format)]; }

std::int32_t FormatOfExtension(std::u16string_view fileName) {
  // Searches for the last dot in the whole path: "a.b.DOC" gives ".doc" and code 1. When only a
  // folder name has a dot, the piece found matches no entry and the result is -1.
  const std::size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string_view::npos) return -1;
  std::string extension = Utf16ToUtf8(fileName.substr(dot));
  for (char& c : extension) {
    // Lowers ASCII letters only, independent of the locale, which is enough for the extensions in
    // the table.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::size_t i = 0; i < kExtensions.size(); ++i) {
    if (kExtensions[i] == extension) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// ODT and WRI are refused even if a writer is installed for them.
bool CanWriteFormat(std::int32_t format) {
  return format != kFormatODT && format != kFormatWRI && WriterOf(format) != nullptr;
}

// Replaces a built-in writer of the same code. An empty function takes the writer away; codes that
// plain text serves then fall back to it.
void SetFormatWriter(std::int32_t format, TFormatWriter writer) {
  Writers()[format] = std::move(writer);
}

std::uint8_t WriteDocument(TDoc& document, TDocSavingOptions& options) {
  const TFormatSettings settings = CurrentFormatSettings();
  // The HTML flag overrides the format in the options.
  const bool html = (options.flags & kSaveHtml) != 0;
  const std::int32_t format = html ? kFormatHTML : options.format;
  options.result = TFormatResult::Done();
  const TFormatWriter* writer = WriterOf(format);
  if (!writer) {
    options.result = TFormatResult::Failed(TFormatFailure::kInternal, "no writer for the format");
    return kWriteFailed;
  }
  if (!settings.userName.empty()) document.Props.LastAuthor = settings.userName;

  // Writing to memory ends here: no file sink or cipher is set, no progress is shown, and the save
  // is not recorded in the document.
  if (options.target == kTargetMemory) {
    TSaveContext context(document, options);
    FindNotes(context);
    context.TablesAsTables = WritesTablesAsTables(document, options.range);
    options.result = RunWriter(*writer, context);
    return options.result.Ok() ? kWriteDone : kWriteFailed;
  }

  // Without a name in the options the document is written under its own.
  const std::u16string path = options.fileName.empty() ? document.FileName : options.fileName;
  if (path.empty()) {
    options.result = TFormatResult::Failed(TFormatFailure::kInternal, "no file name");
    return kWriteFailed;
  }
  // The new revision time is set before writing so that the writer can put it into the file; the
  // old one is kept to be restored when the write fails.
  const double revisedBefore = document.Props.Revised;
  if (!(options.flags & kSaveCopy) && options.purpose != kSaveSafeCopy)
    document.Props.Revised = CurrentDateTime();
  // Owned here because WriteFile only borrows the pointer, and uses it again for each retry.
  std::unique_ptr<IDocumentCipher> cipher;
  if (format == kFormatCOD && FormatServices().makeCipher)
    cipher = FormatServices().makeCipher(document);
  const std::uint8_t result = WriteFile(document, options, *writer, cipher.get(), path);
  if (result != kWriteDone) {
    document.Props.Revised = revisedBefore;
    return result;
  }
  // An HTML export does not become the document's own file, so name, format and modified state
  // stay as they were.
  if (!html) RecordSave(document, options, path);
  document.NotifyStateChanged();
  return kWriteDone;
}

// Looks for differences within the text, not for formatting as such: a document formatted alike
// throughout loses nothing by this test. Paragraphs at the edges of the range are examined whole,
// whatever its offsets.
bool PlainTextLosesFormatting(const TDoc& document, const TDocRange* range) {
  const TDocRange whole = WholeDocumentRange(document);
  const std::int32_t first = range ? std::max(range->start.paragraph, 0) : whole.start.paragraph;
  const std::int32_t last =
      std::min(range ? range->end.paragraph : whole.end.paragraph, document.ParCount() - 1);
  // An empty span has nothing to lose, and the test keeps the access to the first paragraph below
  // in bounds.
  if (first > last) return false;
  const TParFormat& reference = document.Par(first).format;
  std::array<std::int32_t, kComparedCharSlots> firstChar{};
  bool seenChar = false;
  for (std::int32_t p = first; p <= last; ++p) {
    const TPar& paragraph = document.Par(p);
    for (int attr = 0; attr < kParAttrCount; ++attr) {
      if (attr != kParAttrNotCompared &&
          GetAttr(paragraph.format, attr) != GetAttr(reference, attr))
        return true;
    }
    // Begins undefined in each paragraph and follows the attribute tags on the way, so it holds
    // the format of the next character.
    std::array<std::int32_t, kComparedCharSlots> current;
    current.fill(kUndefined);
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag) {
        if (IsFieldMarkCode(item.code)) return true;
        if (IsAttrCode(item.code)) {
          // Higher codes have no slot; without the test the write would pass the end of the array.
          if (item.code < kComparedCharSlots) current[item.code] = item.value;
          continue;
        }
        // An object plain text can keep goes on to the comparison below like a character; any
        // other ends the search.
        if (item.code != kTagSpecialChar ||
            std::find(std::begin(kPlainSpecials), std::end(kPlainSpecials), item.value) ==
                std::end(kPlainSpecials)) {
          return true;
        }
      }
      // The first character of the whole span is the measure for all later ones, across
      // paragraphs. With a changed attribute between "a" and "b", the "b" differs and the answer
      // is true. A tag with no character behind it has no effect.
      if (!seenChar) {
        firstChar = current;
        seenChar = true;
      } else if (current != firstChar) {
        return true;
      }
    }
  }
  return false;
}

// Returns true when the save must not go on: the format cannot be written, or the user declined to
// lose the formatting.
bool CheckSaveFormat(TDoc& document, const TDocRange* range, std::int32_t format) {
  if (format == kFormatODT || format == kFormatWRI || format == kFormatHTML ||
      !CanWriteFormat(format)) {
    UserInterface().MessageBox(
        FormatUiText(kTxtVersionDoesntSupportSavingDocuments,
                     format == kFormatHTML ? std::string("HTML") : FormatDisplayName(format)),
        TMsgKind::kInformation, kBtnOK);
    return true;
  }
  // Formats below plain text are not questioned. A document already warned about is not either,
  // even when this time only a range is saved.
  if (format < kFormatTXT || WarnedDocuments().contains(document.Serial)) return false;
  if (!PlainTextLosesFormatting(document, range)) return false;
  // Remembered before the answer is known, so the question comes once per document even after a
  // No. Saving a range does not count as the warning.
  if (!range) WarnedDocuments().insert(document.Serial);
  const std::string question = FormatUiText(
      kTxtFormattingWillBeLost, Utf16ToUtf8(document.FileName), FormatDisplayName(format));
  return UserInterface().MessageBox(question, TMsgKind::kWarning, kBtnYes | kBtnNo) == kResultNo;
}

}  // namespace qm
