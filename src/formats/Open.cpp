// The open routine, its reader dispatch, and the passes that restore the
// program's state from reserved bookmarks.
#include "formats/Open.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_set>
#include <utility>

#include "core/text/AsciiText.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/Dispatch.h"
#include "formats/text/PlainText.h"
#include "formats/PostLoad.h"
#include "formats/rtf/RtfReader.h"
#include "formats/WebPictures.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// UniqueNameBase recognises this same infix in front of a number, so a name renamed once is
// numbered afresh instead of growing a second suffix.
constexpr std::u16string_view kUniqueInfix = u"_xqv";
// RenameClashingBookmarks shortens the base, not the suffix, to stay within this length, because
// the number is what makes the name unique.
constexpr std::size_t kMaxBookmarkName = 40;

// The message of each kind of failure: a text of the UI table filled with
// the file name, and under it what the reader found there (its detail and
// byte) in a line of its own; no line when the reader said nothing more.
struct TFailureMessage {
  TFormatFailure failure;
  TUiText text;
  std::string_view detailLead;
};
// A kind without a row here, such as kCancelled, shows no message. A row with an empty lead shows
// its UI text alone, even when the result carries a detail.
constexpr TFailureMessage kFailureMessages[] = {
    {TFormatFailure::kDamaged, kTxtErrorOpeningDocument, "The file is damaged: "},
    {TFormatFailure::kTooLarge, kTxtErrorOpeningDocument, "The document is too large: "},
    {TFormatFailure::kUnsupportedVersion, kTxtErrorOpeningDocument,
     "Documents of this version cannot be read: "},
    {TFormatFailure::kUnsupportedFormat, kTxtErrorOpeningDocument,
     "This kind of file cannot be opened as a document: "},
    {TFormatFailure::kEncrypted, kTxtDocumentCannotOpenedBecauseDoesnt, {}},
    {TFormatFailure::kInputOutput, kTxtErrorReadingFile, {}},
    {TFormatFailure::kInternal, kTxtErrorOpeningDocument, "Internal error: "},
};

// The readers the program installed, by format.
struct TInstalledFormatReaders {
  // Encrypted documents share the RTF reader: LoadFromFile puts a decipher on the source before
  // this reader runs.
  std::map<std::int32_t, TFormatReader> readers = {
      {kFormatRTF, [](TDocOpeningContext& context) { return ReadRTF(context); }},
      {kFormatCOD, [](TDocOpeningContext& context) { return ReadRTF(context); }},
  };
};

std::map<std::int32_t, TFormatReader>& Readers() {
  return ProgramState().Part<TInstalledFormatReaders>().readers;
}

// An installed reader wins; an entry holding an empty function counts as none. Without one,
// formats from kFormatTXT up fall back to plain text, except HTML, which gives nullptr. The
// pointer looks into the map, so replacing that format's reader changes what it points to.
const TFormatReader* ReaderOf(std::int32_t format) {
  static const TFormatReader plainText = [](TDocOpeningContext& context) {
    return ReadPlainText(context);
  };
  const auto& readers = Readers();
  const auto found = readers.find(format);
  if (found != readers.end() && found->second) return &found->second;
  if (format >= kFormatTXT && format != kFormatHTML) return &plainText;
  return nullptr;
}

// Keeps the document marked as loading while the opening runs.
class TLoadingMark {
 public:
  explicit TLoadingMark(TDoc& document) : document_(document) {
    document_.SetFlag(kFlagLoading, true);
  }
  // Clears the flag rather than restoring an earlier value, so loads of the same document must not
  // be nested.
  ~TLoadingMark() { document_.SetFlag(kFlagLoading, false); }
  TLoadingMark(const TLoadingMark&) = delete;
  TLoadingMark& operator=(const TLoadingMark&) = delete;

 private:
  TDoc& document_;
};

// The status-bar progress of a load, ended on every way out.
class TLoadProgress {
 public:
  void Start(TDocOpeningContext& context) {
    const TFormatServices& services = FormatServices();
    // A silent load leaves active_ false, so the destructor does not end a progress display that
    // was never started.
    if (CurrentFormatSettings().silent) return;
    std::u16string name = context.options.fileName;
    if (services.shortenForStatus) name = services.shortenForStatus(name);
    UserInterface().ProgressStart(FormatUiText(kTxtLoadingDocument, Utf16ToUtf8(name)),
                                  context.sourceSize);
    context.showsProgress = true;
    active_ = true;
  }
  ~TLoadProgress() {
    if (active_) UserInterface().ProgressEnd(succeeded);
  }
  // Stays false until the very end of LoadFromFile, so an early return or an exception ends the
  // display as a failure.
  bool succeeded = false;

 private:
  bool active_ = false;
};

// Tells the user why the document was not read; a cancelled reading has
// been answered already.
void ReportFailure(const TDocOpeningOptions& options, const TFormatResult& result) {
  // The encryption message names Word documents; an encrypted OpenDocument
  // package says what it is instead.
  if (result.failure == TFormatFailure::kEncrypted && options.format == kFormatODT) {
    UserInterface().MessageBox(
        FormatUiText(kTxtErrorOpeningDocument, Utf16ToUtf8(options.fileName)) +
            "\r\rThe document is encrypted with a password, which this program cannot read.",
        TMsgKind::kError, kBtnOK);
    return;
  }
  const auto message =
      std::find_if(std::begin(kFailureMessages), std::end(kFailureMessages),
                   [&](const TFailureMessage& m) { return m.failure == result.failure; });
  // A cancellation leaves here, as it has no row in the table.
  if (message == std::end(kFailureMessages)) return;
  std::string text = FormatUiText(message->text, Utf16ToUtf8(options.fileName));
  // With the detail "bad table" and offset 120, a damaged file adds the line "The file is damaged:
  // bad table at byte 120." A negative offset means the place is unknown and is left out.
  if (!message->detailLead.empty() && !result.detail.empty()) {
    text += "\r\r";
    text += message->detailLead;
    text += result.detail;
    if (result.offset >= 0) text += " at byte " + std::to_string(result.offset);
    text += '.';
  }
  UserInterface().MessageBox(text, TMsgKind::kError, kBtnOK);
}

// The document opened, but only the part before some damage was read.
void ReportPartialRead(const TDocOpeningOptions& options) {
  std::string text = FormatUiText(kTxtErrorOpeningDocument, Utf16ToUtf8(options.fileName));
  text += "\r\rThe file is damaged: ";
  text += options.partialRead.detail;
  text += ". Only the part before the damage was read.";
  UserInterface().MessageBox(text, TMsgKind::kWarning, kBtnOK);
}

// The format becomes -1 so that a caller does not take the requested or detected format for one
// that was read.
bool Fail(TDocOpeningOptions& options, TOpenFailure failure, TFormatResult result = {}) {
  options.failure = failure;
  options.readResult = std::move(result);
  options.format = -1;
  return false;
}

// Reports the failure to a file source's user, then fails the opening.
bool FailReported(TDocOpeningOptions& options, TOpenFailure failure, TFormatResult result) {
  // The report must come first: Fail overwrites options.format, which ReportFailure compares with
  // kFormatODT, and takes over the result. Memory sources fail without a message, leaving the
  // caller to act on options.
  if (options.sourceKind == kSourceFile) ReportFailure(options, result);
  return Fail(options, failure, std::move(result));
}

// The format to read: detected, or the named one after its test.
std::int32_t ChooseFormat(TDocOpeningContext& context) {
  TDocOpeningOptions& options = context.options;
  // Bytes in memory are taken to be in the format the caller names; no test or detection is made.
  if (options.sourceKind == kSourceMemory) return options.format;
  // A value above kFormatTXT is no named format but a request to detect one.
  if (options.format > kFormatTXT) return context.DetectFormat();
  if (context.TestFormat(options.format)) return options.format;
  // Without leave to ask, or when inserting into another document, a file that fails the test of
  // its named format is refused instead of being detected.
  if ((options.mode & kOpenNoFormatQuestion) || options.insertionTarget) return -1;
  const std::string question = FormatUiText(
      kTxtFileNotValidFileFormat, Utf16ToUtf8(options.fileName), FormatDisplayName(options.format));
  if (UserInterface().MessageBox(question, TMsgKind::kWarning, kBtnYes | kBtnNo) != kResultYes)
    return -1;
  return context.DetectFormat();
}

// Encrypted documents are read through the decipher of the encryption support.
bool BeginDecryption(TDocOpeningContext& context) {
  const auto& make = FormatServices().makeDecipher;
  if (!make) {
    return FailReported(context.options, TOpenFailure::kEncryptedNotSupported,
                        TFormatResult::Failed(TFormatFailure::kInternal));
  }
  std::unique_ptr<IDocumentDecipher> decipher = make();
  std::uint8_t header[TDocOpeningContext::kEncryptedHeaderSize];
  if (!decipher) {
    return FailReported(context.options, TOpenFailure::kReaderFailed,
                        TFormatResult::Failed(TFormatFailure::kInternal));
  }
  if (!context.ReadSourceAt(0, header, sizeof header)) {
    return FailReported(context.options, TOpenFailure::kReaderFailed,
                        TFormatResult::Failed(TFormatFailure::kInputOutput));
  }
  // Begin returns false when the user gives up, so this is recorded as a cancellation through
  // Fail, without a message.
  if (!decipher->Begin(context, header)) {
    return Fail(context.options, TOpenFailure::kReaderFailed,
                TFormatResult::Failed(TFormatFailure::kCancelled));
  }
  context.SetDecipher(std::move(decipher));
  // Proving the password can take the source through the whole file, so it is started over before
  // the reader gets its first byte.
  if (!context.RestartSource())
    return FailReported(context.options, TOpenFailure::kCannotOpen, context.sourceFailure);
  return true;
}

// Styles, first section and zoom of the default template of plain text and
// Windows Write files.
std::unique_ptr<TDoc> TakeTemplate(TDoc& document, const TDocOpeningOptions& options,
                                   std::int32_t format) {
  const TFormatServices& services = FormatServices();
  // Memory sources, such as fragments, take no template; neither do formats below kFormatTXT other
  // than Windows Write.
  if (options.sourceKind != kSourceFile || (format != kFormatWRI && format < kFormatTXT) ||
      !services.loadTemplate) {
    return nullptr;
  }
  // A file in the templates folder takes nothing from the default template, so opening that
  // template does not draw on itself.
  if (services.IsInTemplatesFolder(options.fileName)) return nullptr;
  std::unique_ptr<TDoc> templ = services.loadTemplate(format >= kFormatTXT ? kFormatTXT : format);
  if (!templ) return nullptr;
  // This runs before the reader, so whatever the file itself sets later stands over the template's
  // values.
  document.Styles.Assign(templ->Styles);
  TSection& section = *document.Sections.front();
  const TSection& source = *templ->Sections.front();
  section.pageSetup = source.pageSetup;
  section.format = source.format;
  document.SavedView.zoom = templ->SavedView.zoom;
  document.SavedView.zoomFit = templ->SavedView.zoomFit;
  // The caller must keep the returned document alive while reading, because the context holds a
  // plain pointer to it.
  return templ;
}

// Removes the last one-position object of a paragraph.
void RemoveLastObject(TPar& paragraph) {
  // The content's size serves as "none found". The stream is walked from the front because its
  // items differ in length, so the start of the last one cannot be told from the end.
  std::size_t at = paragraph.content.size();
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) at = item.offset;
  }
  if (at == paragraph.content.size()) return;
  const bool isTag = IsTagAt(paragraph.content.data(), paragraph.content.size(), at);
  // A tag takes kFormatChangeSize bytes, a plain character 2. Format changes that follow the
  // object stay in the content.
  const std::size_t size = isTag ? kFormatChangeSize : 2;
  paragraph.content.erase(paragraph.content.begin() + static_cast<std::ptrdiff_t>(at),
                          paragraph.content.begin() + static_cast<std::ptrdiff_t>(at + size));
  --paragraph.length;
  // The length counts characters and tags, not bytes, so it falls by one whatever was erased. The
  // resolved formats describe the old content and must be worked out again.
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

// The document-wide page settings of the first section, the trailing empty
// paragraph, the final paragraph mark, and the stories after the main text.
void AssembleStories(TDocOpeningContext& context, std::int32_t format) {
  TDoc& document = context.document;
  TDocOpeningOptions& options = context.options;
  // The first section decides for the whole document. The loop visits that section too, where the
  // copies change nothing but negative margins still become 0.
  const TPageParams& first = document.Sections.front()->pageSetup;
  for (const auto& section : document.Sections) {
    TPageParams& page = section->pageSetup;
    page.mirrorMargins = first.mirrorMargins;
    page.facingPages = first.facingPages;
    page.suppressEndnotes = first.suppressEndnotes;
    for (std::int32_t* margin :
         {&page.leftMargin, &page.rightMargin, &page.topMargin, &page.bottomMargin})
      *margin = std::max(*margin, 0);
  }

  // An empty last paragraph can still hold format changes, so its content moves to the paragraph
  // before it. After a section break it stays, since it is then the only paragraph of the new
  // section.
  if (document.Pars.back()->length == 0 && document.ParCount() >= 2) {
    TPar& before = document.Par(document.ParCount() - 2);
    if (before.LastChar() != kTextSectionBreak) {
      TPar& empty = *document.Pars.back();
      before.content.insert(before.content.end(), empty.content.begin(), empty.content.end());
      before.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
      document.Pars.pop_back();
      // The context may still point at the paragraph just destroyed, so it is moved to the
      // surviving one.
      context.currentPar = &before;
    }
  }

  std::int32_t parCount = document.ParCount();
  TPar& last = *document.Pars.back();
  const char16_t lastChar = last.length > 0 ? last.LastChar() : 0;
  const bool cellEndAllowed = (options.loadTarget & kLoadIntoTableCell) != 0;
  // A closing paragraph mark or row end finishes the text; a cell end does so only when the load
  // goes into a table cell.
  const bool terminated = lastChar == kSpecialParMark || lastChar == kTextRowEnd ||
                          (cellEndAllowed && lastChar == kTextCellEnd);
  if (!terminated) {
    if (document.ForEditing() || (options.mode & kOpenComplete)) {
      // A document for editing, or a complete one, must end in a paragraph mark, so a section
      // break in last place gives way to it.
      if (lastChar == kTextSectionBreak) RemoveLastObject(last);
      last.AppendTag(kTagSpecialChar, kSpecialParMark);
      // The final paragraph lies outside tables, even if the text broke off inside one.
      SetAttr(last.format, kParTableLevel, 0);
    } else if (lastChar != kTextSectionBreak) {
      // The unfinished paragraph stays in Pars but is not counted as a whole one. A closing
      // section break does count.
      --parCount;
    }
  }
  // A fragment gives up its last mark, so pasted text can run on into the paragraph that receives
  // it. Two paragraphs "a" and "b", each with its mark, leave a count of 1 and "b" unmarked. This
  // cannot follow the decrement above, which happens only when there is no mark.
  if ((options.mode & kOpenFragment) && !(options.mode & kOpenTemplate) && format < kFormatTXT &&
      last.length > 0 && last.LastChar() == kSpecialParMark) {
    RemoveLastObject(last);
    --parCount;
  }
  if (format != kFormatWord) context.HandOverStories();
  // The count was settled before HandOverStories ran, so anything that call adds is not in it.
  options.parCount = std::max(parCount, 0);
}

void RemoveListedFields(TDocOpeningContext& context) {
  TDoc& document = context.document;
  if (context.fieldsToRemove.empty()) return;
  // An earlier pass may already have destroyed a listed field, so the pointers are first compared
  // with those the document still owns and are followed only when found.
  std::unordered_set<const TField*> live;
  for (const auto& field : document.Fields) live.insert(field.get());
  RefreshFieldPlaces(document);
  for (TField* field : context.fieldsToRemove) {
    if (live.contains(field)) RemoveLoadedField(document, *field);
  }
  context.fieldsToRemove.clear();
}

void PlaceCaret(TDocOpeningContext& context) {
  TDoc& document = context.document;
  std::int32_t paragraph = 0, offset = 0;
  // Without the option the caret goes to the start of the document; a document flagged
  // kFlagIsClippyBank keeps its position regardless.
  const bool keep = (CurrentFormatSettings().loadSaveFlags & kLoadSaveCursorPosition) ||
                    document.Flag(kFlagIsClippyBank);
  if (keep) {
    // The caret is held within the main text: with 10 main paragraphs, a saved paragraph 50
    // becomes 9. The offset stops at the paragraph's last position, and an empty paragraph gives
    // 0.
    const std::int32_t mainEnd = std::max(document.StoryLen[kStoryMain], 1) - 1;
    paragraph = std::clamp(context.caretPar, 0, mainEnd);
    offset = std::clamp(context.caretOffset, 0, std::max(document.Par(paragraph).length - 1, 0));
  }
  document.Caret = MakePos(paragraph, offset);
  document.SelectionAnchor = document.Caret;
  document.Selection.SetRange(paragraph, offset, paragraph, offset);
}

void ApplyReadSettings(TDocOpeningContext& context) {
  TDoc& document = context.document;
  const TReadDocSettings& settings = context.settings;
  // Must run after RunPasses, because RestoreSavedPositions puts a writing target found in a
  // bookmark into these settings.
  document.WidowControl = settings.widowControl;
  document.WritingTargetKind = settings.writingTargetKind;
  document.WritingTarget = settings.writingTarget;
  document.WritingTargetRelativeTo = settings.writingTargetRelativeTo;
  // 255 is a kind of its own (the copy held no table selection), which a
  // paste must see as such rather than as plain cells.
  if (settings.tableSelectionKind >= 0)
    document.TableSelectionKind = static_cast<std::uint8_t>(settings.tableSelectionKind);
}

void RecordFile(TDocOpeningContext& context, std::int32_t format) {
  TDoc& document = context.document;
  const TDocOpeningOptions& options = context.options;
  const bool restoring = (options.mode & kOpenRestoringSafeCopy) != 0;
  // A restored safe copy keeps the name the document already has, not that of the copy it was read
  // from; a nameless document gets a default name.
  if (!restoring) {
    document.FileName = options.fileName;
  } else if (document.FileName.empty()) {
    document.Format = static_cast<std::uint8_t>(std::min(format, std::int32_t{kFormatTXT}));
    document.FileName = document.MakeDefaultFileName();
  }
  // The size is recorded only when the named file itself was read; in the other cases 0 stands for
  // unknown.
  document.Props.FileSize = context.copyMade || restoring ? 0 : context.sourceSize;
  // A creation date that the reader found in the document wins over the file system's.
  if (document.Props.Created == 0) document.Props.Created = GetFileCreated(options.fileName);
  const bool readOnly = options.openedReadOnly || (options.mode & kOpenReadOnly);
  document.SetFlag(kFlagOpenedReadOnly, readOnly);
  // The restored text may differ from the file the document is named after, so it starts as
  // modified.
  if (restoring) document.SetModified(true);
}

// The order matters. Reserved bookmarks are used up first, because RenameClashingBookmarks may
// change the names by which they are found. Listed fields go after that, before styles, lists and
// linked pictures are put in order.
void RunPasses(TDocOpeningContext& context, std::int32_t format) {
  TDoc& document = context.document;
  RefreshFieldPlaces(document);
  RestorePictureBullets(document);
  if (format == kFormatWord) RestoreSavedPositions(context);
  RenameClashingBookmarks(context);
  RemoveListedFields(context);
  NormalizeStyles(context, format);
  const bool listFormat = format == kFormatRTF || format == kFormatWord || format == kFormatCOD;
  // Lists are merged only for these formats, and only when the reader did not meet a list table.
  if (listFormat && !document.ListDefs.empty() && !context.listTableRead) MergeLists(document);
  CompleteListIndents(document);
  ResolveLinkedPictures(document);
  ApplyNoteReferenceStyles(context);
  // A safe copy may be stored in another format than the document it saves; the document then
  // takes its own format back. The range check keeps the value within the formats up to
  // kFormatTXT.
  if ((context.options.mode & kOpenRestoringSafeCopy) && context.formatToAdopt != kNone &&
      context.formatToAdopt >= 0 && context.formatToAdopt <= kFormatTXT) {
    document.Format = static_cast<std::uint8_t>(context.formatToAdopt);
  }
}

bool HoldsTables(const TDoc& document) {
  // The flag spares the scan over all paragraphs. Without it, one paragraph with a table level
  // above 0 is enough; an undefined level counts as outside.
  if (document.Flag(kFlagHoldsTables)) return true;
  return std::any_of(document.Pars.begin(), document.Pars.end(), [](const auto& paragraph) {
    const std::int32_t level = GetAttr(paragraph->format, kParTableLevel);
    return level != kUndefined && level > 0;
  });
}

// ---- Bookmark names -------------------------------------------------------------------------

std::u16string FoldName(std::u16string_view name) {
  // Folds A to Z only, so "Intro" and "INTRO" clash while accented letters still differ by case.
  // Every lookup of a bookmark name must use this same folding.
  std::u16string folded(name);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

// Empty parts are kept, so "_x_12_5" gives "", "x", "12" and "5"; a leading underscore thus puts
// the first number in parts[2]. The views look into the caller's string, which must outlive them.
std::vector<std::u16string_view> SplitName(std::u16string_view name) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find(u'_', start);
    parts.push_back(name.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The whole text must be a number in range: "12" and "-3" pass, while "12a", "+3" and an empty
// text fail. A failed call may already have changed the value ("12a" leaves 12), so callers use it
// only after true.
bool ParseNumber(std::u16string_view text, std::int32_t& value) {
  const std::string digits = Utf16ToUtf8(text);
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return result.ec == std::errc() && result.ptr == digits.data() + digits.size() && !digits.empty();
}

// The base a clashing name is numbered from: without a "_xqv" number it
// already carries.
std::u16string UniqueNameBase(const std::u16string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
  std::int32_t number = 0;
  // In "Intro_xqv3" the digits start at 9 and the infix at 5, which leaves "Intro". Requiring at
  // least 5 characters before the digits keeps the subtraction from wrapping and the base from
  // being empty, so "_xqv3" stays whole. A number of 0 or one too large for 32 bits also leaves
  // the name as it is.
  const bool numbered =
      digits < name.size() && ParseNumber(std::u16string_view(name).substr(digits), number) &&
      number > 0 && digits >= 5 &&
      std::u16string_view(name).substr(digits - kUniqueInfix.size(), kUniqueInfix.size()) ==
          kUniqueInfix;
  return numbered ? name.substr(0, digits - kUniqueInfix.size()) : name;
}

void UpdateReferences(TDoc& document, const std::map<std::u16string, std::u16string>& renamed) {
  for (const auto& owned : document.Fields) {
    TField* field = owned.get();
    if (!field || field->kind != kFieldField) continue;
    if (field->fieldType == kFieldTypePageRef || field->fieldType == kFieldTypeNoteRef) {
      const std::vector<std::u16string> args = SplitFieldCodeArgs(field->text);
      if (args.empty()) continue;
      const auto found = renamed.find(FoldName(args.front()));
      if (found == renamed.end()) continue;
      std::u16string& code = field->text;
      // The name may also occur inside the field's keyword: in "PAGEREF REF" the first match for
      // "REF" follows an E and is passed over. The first match after a space or quote is replaced,
      // and the search stops there.
      for (std::size_t at = code.find(args.front()); at != std::u16string::npos;
           at = code.find(args.front(), at + 1)) {
        if (at > 0 && (code[at - 1] == u' ' || code[at - 1] == u'"')) {
          code.replace(at, args.front().size(), found->second);
          break;
        }
      }
    } else if (field->fieldType == kFieldTypeHyperlink) {
      const THyperlinkParts parts = ParseHyperlinkField(field->text);
      // A link with an address points into another document, whose bookmarks were not renamed.
      if (!parts.address.empty()) continue;
      const auto found = renamed.find(FoldName(parts.location));
      if (found != renamed.end()) field->text = BuildHyperlinkField(u"", found->second, parts.tip);
    }
  }
}

}  // namespace

// Returns the reader that was installed before, or an empty function, so a caller can put it back.
// Setting an empty reader brings back the fallback of ReaderOf.
TFormatReader SetFormatReader(std::int32_t format, TFormatReader reader) {
  return std::exchange(Readers()[format], std::move(reader));
}

bool HasFormatReader(std::int32_t format) { return ReaderOf(format) != nullptr; }

// Runs in stages: open the source, choose the format, refuse what cannot be read, set up the
// decipher and template, read, then complete the document. Each false return has gone through
// Fail, so options holds the reason and a format of -1. By then the document may already be partly
// filled, and the caller must not use it as loaded.
bool LoadFromFile(TDoc& document, TDocOpeningOptions& options) {
  // The pictures the document or page links on the web are fetched within
  // one time for the whole opening, and their failures told once.
  const TWebPicturePass webPictures;
  // Locals go in reverse order: the progress ends first, then the context goes, then the loading
  // flag is cleared, and the web picture pass closes last.
  TLoadingMark loading(document);
  // The options may come from an earlier call, so the fields that carry results are reset before
  // anything can fail.
  options.failure = TOpenFailure::kNothing;
  options.openedReadOnly = false;
  options.parCount = 0;
  options.readResult = TFormatResult::Done();
  options.partialRead = TFormatResult::Done();
  TDocOpeningContext context(document, options);
  TLoadProgress progress;
  const bool fileSource = options.sourceKind == kSourceFile;
  if (fileSource) {
    // A file that cannot be opened has been reported with Retry and Cancel
    // (a locked one with its question); one that cannot be read is reported here.
    if (!context.OpenSourceFile()) {
      if (!context.sourceFailure.Ok())
        return FailReported(options, TOpenFailure::kCannotOpen, context.sourceFailure);
      return Fail(options, TOpenFailure::kCannotOpen,
                  TFormatResult::Failed(TFormatFailure::kInputOutput, "the file cannot be opened"));
    }
    // Started only once the file is open, because the display needs the source size.
    progress.Start(context);
  } else {
    context.OpenSourceMemory();
  }

  // Noted before options.format is overwritten. The checks for a ".cod" name and for old Word
  // versions apply only when the format was left to detection.
  const bool detecting = options.format > kFormatTXT;
  const std::int32_t format = ChooseFormat(context);
  if (format < 0) return Fail(options, TOpenFailure::kFormatRefused);
  if (format >= kFormatTXT && context.IsEncryptedPackage()) {
    return FailReported(options, TOpenFailure::kEncryptedNotSupported,
                        TFormatResult::Failed(TFormatFailure::kEncrypted));
  }
  // An encrypted document whose header does not check would otherwise open
  // its ciphertext as text.
  if (detecting && format >= kFormatTXT && fileSource &&
      EndsWithNoCase(options.fileName, u".cod")) {
    return FailReported(options, TOpenFailure::kReaderFailed,
                        TFormatResult::Failed(TFormatFailure::kDamaged,
                                              "the encrypted document's header does not check", 0));
  }
  if (detecting && format >= kFormatTXT && !context.OldWordVersion().empty()) {
    return FailReported(options, TOpenFailure::kNoReader,
                        TFormatResult::Failed(TFormatFailure::kUnsupportedVersion,
                                              std::string(context.OldWordVersion())));
  }
  // A container or picture that no reader took would open as a screen of
  // binary garbage, which a save would then write over the file.
  if (fileSource && format >= kFormatTXT && format != kFormatHTML) {
    TFormatResult refusal = context.RefusalAsText();
    if (!refusal.Ok()) {
      // Damage means the kind of file is known but could not be read; any other refusal means
      // nothing here reads it.
      const TOpenFailure failure = refusal.failure == TFormatFailure::kDamaged
                                       ? TOpenFailure::kReaderFailed
                                       : TOpenFailure::kNoReader;
      return FailReported(options, failure, std::move(refusal));
    }
  }
  // Encrypted documents are deciphered as they are read from their file.
  if (format == kFormatCOD && !fileSource) return Fail(options, TOpenFailure::kFormatRefused);
  // Must come before the reader, which expects plain RTF. BeginDecryption has already recorded
  // and, where needed, reported the failure.
  if (format == kFormatCOD && !BeginDecryption(context)) return false;
  const TFormatReader* reader = ReaderOf(format);
  if (!reader) {
    return FailReported(options, TOpenFailure::kNoReader,
                        TFormatResult::Failed(TFormatFailure::kInternal));
  }
  // Formats beyond kFormatTXT are recorded as plain text; after HTML the document keeps the format
  // it had.
  if (format != kFormatHTML)
    document.Format = static_cast<std::uint8_t>(std::min(format, std::int32_t{kFormatTXT}));
  std::unique_ptr<TDoc> templ = TakeTemplate(document, options, format);
  // The context borrows the template, which templ owns until this function returns.
  context.templateDocument = templ.get();
  // Set before reading, so the reader and any failure report see the format really read instead of
  // the request to detect.
  options.format = format;

  context.BeginReading();
  TFormatResult read;
  // Only these two exceptions become a result here. Others leave the function, and the destructors
  // still clear the loading flag and end the progress as failed.
  try {
    read = (*reader)(context);
  } catch (const EAbort&) {
    read = CurrentFailure(context.SourcePosition());
  } catch (const EFormatFailure&) {
    read = CurrentFailure(context.SourcePosition());
  }
  // Closed after the failure position was taken from it, and before a message can keep the user
  // waiting with the file still open.
  context.CloseSource();
  // The rows go to the document before the result is checked, so after a failed reading they do
  // not vanish with the context.
  for (auto& row : context.tableRows) document.TableRows.push_back(std::move(row));
  context.tableRows.clear();
  if (!read.Ok()) return FailReported(options, TOpenFailure::kReaderFailed, std::move(read));

  if (fileSource) RecordFile(context, format);
  // Comes before the passes and the caret, which work on the final paragraphs and story lengths.
  AssembleStories(context, format);
  RunPasses(context, format);
  // Follows RunPasses, where RestoreSavedPositions may have set the caret from a bookmark.
  PlaceCaret(context);
  NormalizeShapes(document, format);
  // The flag is also set when only the scan found a table, so later checks need not scan again.
  if (HoldsTables(document)) {
    document.SetFlag(kFlagHoldsTables, true);
    RepairTables(document, document.ForEditing() || (options.mode & kOpenComplete));
  }
  ApplyReadSettings(context);
  // The passes and the table repair may have moved or removed text, so field places and paragraph
  // indexes are set anew from the final order.
  RefreshFieldPlaces(document);
  for (std::int32_t p = 0; p < document.ParCount(); ++p) document.Par(p).cachedIndex = p;
  for (const int flag : {kFlagSectionBoundsDirty, kFlagSectionColumnsDirty, kFlagFieldListDirty,
                         kFlagDocMapDirty, kFlagListNumbersDirty}) {
    document.SetFlag(flag, true);
  }
  document.listsNeedRenumbering = true;
  const std::int32_t zoom = CurrentFormatSettings().defaultZoom;
  // Applied last, over the zoom from the file or template: 120 sets 120 percent, while -2 picks
  // zoom-fit mode 2.
  if (zoom > 0) document.SavedView.zoom = zoom;
  if (zoom < 0) document.SavedView.zoomFit = static_cast<std::uint8_t>(-zoom);
  // A partial read still counts as success. The warning waits until the document is complete.
  if (!options.partialRead.Ok() && fileSource) ReportPartialRead(options);
  progress.succeeded = true;
  return true;
}

// Works on a scratch document, so no open one is touched. The result is -1 when the file cannot be
// opened. The refusals of LoadFromFile are not applied, so a format returned here may still be
// turned down on opening.
std::int32_t DetectFileFormat(const std::u16string& path) {
  TDoc scratch(false);
  TDocOpeningOptions options;
  options.fileName = path;
  options.mode = kOpenCopyWithoutAsking;
  TDocOpeningContext context(scratch, options);
  if (!context.OpenSourceFile()) return -1;
  return context.DetectFormat();
}

// ---- Reader-side passes -------------------------------------------------------------------

void RestorePictureBullets(TDoc& document) {
  TField* bookmark = FindBookmarkNamed(document, kPictureBulletsBookmark);
  if (!bookmark) return;
  RefreshFieldPlaces(document);
  const TDocPos start = bookmark->start, end = bookmark->end;
  std::vector<TShape*> pictures;
  if (start.paragraph >= 0 && start.paragraph < document.ParCount()) {
    // Counts characters and tags, the unit of the bookmark's offsets; format changes do not
    // advance it.
    std::int32_t index = 0;
    TContentWalker walker(document.Par(start.paragraph).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.IsCharacter()) continue;
      // Only the paragraph where the bookmark starts is searched. If the bookmark ends in a later
      // one, everything from its start offset on belongs to it.
      const bool inside =
          index >= start.offset && (end.paragraph != start.paragraph || index < end.offset);
      if (inside && item.isTag && item.code == kTagShape) {
        if (TShape* shape = ObjectFromRef<TShape>(item.value)) pictures.push_back(shape);
      }
      ++index;
    }
  }
  for (const auto& list : document.ListDefs) {
    for (int k = 0; k < list->UsedLevelCount(); ++k) {
      TListLevel& level = list->Level(k);
      if (level.extra[kLevelExtraPictureBullet] != 1) continue;
      // The index is stored in two bytes, low byte first: 2 and 1 give 2 + 256 = 258. It counts
      // the pictures in text order, and one past the end leaves the level without a picture.
      const std::size_t index =
          level.extra[kLevelExtraPictureIndex] | (level.extra[kLevelExtraPictureIndex + 1] << 8);
      if (index < pictures.size()) level.pictureBullet = pictures[index];
    }
  }
  // The pictures leave the text; the list levels keep their shapes.
  if (start.paragraph == end.paragraph && start.offset < end.offset) {
    TPar& paragraph = document.Par(start.paragraph);
    std::int32_t index = 0, removed = 0;
    // Rebuilds the content without the covered characters and tags but keeps the format changes
    // among them, so the text behind keeps its look. Offsets 0 to 2 remove two objects and shorten
    // the paragraph by 2.
    TByteBuffer out;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      const bool character = item.IsCharacter();
      const bool inside = index >= start.offset && index < end.offset;
      if (character) ++index;
      if (character && inside) {
        ++removed;
        continue;
      }
      out.insert(out.end(), paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset),
                 paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.End()));
    }
    paragraph.content = std::move(out);
    paragraph.length -= removed;
    paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }
  // The bookmark goes even when it yielded no pictures, so the reserved name does not remain in
  // the document.
  RemoveLoadedField(document, *bookmark);
}

void RestoreSavedPositions(TDocOpeningContext& context) {
  TDoc& document = context.document;
  RefreshFieldPlaces(document);
  // The first caret bookmark and the first writing target count; later ones with the same prefix
  // stay as ordinary bookmarks. Collapsed headings may have any number.
  bool caretDone = false, targetDone = false, collapsed = false;
  // Fields are collected and removed after the loop, so the walk over document.Fields is not
  // disturbed.
  std::vector<TField*> remove;
  for (const auto& owned : document.Fields) {
    TField* field = owned.get();
    if (!field || field->kind != kFieldBookmark) continue;
    const std::u16string& name = field->text;
    if (!caretDone && name.starts_with(kCursorPosPrefix)) {
      caretDone = true;
      const auto parts = SplitName(name);
      std::int32_t paragraph = 0, offset = 0;
      // A name ending in "_12_5" gives paragraph 12 and offset 5. A malformed one sets nothing but
      // is still removed. The range is not checked here, since PlaceCaret clamps both values.
      if (parts.size() == 4 && ParseNumber(parts[2], paragraph) && ParseNumber(parts[3], offset)) {
        context.caretPar = paragraph;
        context.caretOffset = offset;
      }
      remove.push_back(field);
    } else if (!targetDone && name.starts_with(kWritingTargetPrefix)) {
      targetDone = true;
      const auto parts = SplitName(name);
      std::int32_t kind = 0, value = 0, reference = 0;
      if (parts.size() == 5 && ParseNumber(parts[2], kind) && ParseNumber(parts[3], value) &&
          ParseNumber(parts[4], reference)) {
        context.settings.writingTargetKind = kind;
        context.settings.writingTarget = value;
        context.settings.writingTargetRelativeTo = reference;
      }
      remove.push_back(field);
    } else if (name.starts_with(kCollapsedPrefix)) {
      // A bookmark without a valid paragraph collapses nothing, yet is removed as well.
      if (field->start.paragraph >= 0 && field->start.paragraph < document.ParCount()) {
        SetAttr(document.Par(field->start.paragraph).format, kParCollapsed, 1);
        collapsed = true;
      }
      remove.push_back(field);
    }
  }
  for (TField* field : remove) RemoveLoadedField(document, *field);
  if (collapsed) document.SetFlag(kFlagCollapsedRangesDirty, true);
}

void RenameClashingBookmarks(TDocOpeningContext& context) {
  TDoc& document = context.document;
  // Works in two steps: the hook first corrects names that are not allowed, then names already
  // used in the insertion target get a number. The second step compares the corrected names.
  const auto& fix = FormatServices().makeBookmarkName;
  std::map<std::u16string, std::u16string> renamed;  // folded old name -> new name
  std::vector<TField*> bookmarks;
  for (const auto& owned : document.Fields) {
    if (owned && owned->kind == kFieldBookmark) bookmarks.push_back(owned.get());
  }
  if (fix) {
    for (TField* bookmark : bookmarks) {
      std::u16string name = bookmark->text;
      if (fix(name) && name != bookmark->text) {
        renamed[FoldName(bookmark->text)] = name;
        bookmark->text = std::move(name);
      }
    }
  }
  if (const TDoc* target = context.options.insertionTarget) {
    // A new name must be free in both sets; otherwise it could clash with a bookmark of this
    // document that has yet to be visited.
    std::unordered_set<std::u16string> targetNames, ownNames;
    for (const auto& field : target->Fields) {
      if (field && field->kind == kFieldBookmark) targetNames.insert(FoldName(field->text));
    }
    for (const TField* bookmark : bookmarks) ownNames.insert(FoldName(bookmark->text));
    // One counter serves all bookmarks and never goes back, so the search ends. If the target
    // holds "Intro" and "Intro_xqv1", an inserted "Intro" tries 1, finds it taken and becomes
    // "Intro_xqv2".
    std::int32_t counter = 1;
    for (TField* bookmark : bookmarks) {
      if (!targetNames.contains(FoldName(bookmark->text))) continue;
      const std::u16string base = UniqueNameBase(bookmark->text);
      std::u16string candidate;
      do {
        const std::u16string suffix =
            std::u16string(kUniqueInfix) + Utf8ToUtf16(std::to_string(counter++));
        // The suffix "_xqv1" takes 5 characters and leaves 35 for the base.
        const std::size_t room =
            kMaxBookmarkName > suffix.size() ? kMaxBookmarkName - suffix.size() : 0;
        candidate = base.substr(0, std::min(base.size(), room)) + suffix;
      } while (ownNames.contains(FoldName(candidate)) || targetNames.contains(FoldName(candidate)));
      ownNames.insert(FoldName(candidate));
      renamed[FoldName(bookmark->text)] = candidate;
      bookmark->text = std::move(candidate);
    }
  }
  if (renamed.empty()) return;
  // The context's set still holds the old names, so it is filled again from the bookmarks as they
  // now stand.
  context.bookmarkNames.clear();
  for (const TField* bookmark : bookmarks) context.bookmarkNames.insert(bookmark->text);
  document.SetFlag(kFlagFieldListDirty, true);
  // Page references, note references and internal links still carry the old names and would
  // otherwise lead nowhere, or to the target's own bookmark.
  UpdateReferences(document, renamed);
}

}  // namespace qm
