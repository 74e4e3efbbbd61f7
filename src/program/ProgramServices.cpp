// The one routine that installs the program's services and wires the engine.
#include "program/ProgramServices.h"

#include <algorithm>
#include <string>

#include "core/settings/ConfigMan.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/HttpDownload.h"
#include "core/ProgramState.h"
#include "core/settings/SettingsFile.h"
#include "core/FontManager.h"
#include "core/text/LineLists.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "editing/Bookmarks.h"
#include "editing/ClipboardManager.h"
#include "editing/CopyAndPaste.h"
#include "editing/FieldCommands.h"
#include "editing/FieldUpdate.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ListCommands.h"
#include "editing/OccurrenceMarks.h"
#include "editing/TableOfContents.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordWriter.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/EncryptedDocument.h"
#include "formats/html/HtmlReader.h"
#include "formats/html/HtmlWriter.h"
#include "formats/odt/OdtReader.h"
#include "formats/write/WriteReader.h"
#include "language/AutocorrectHooks.h"
#include "language/AutocorrectOptions.h"
#include "language/DocumentSpelling.h"
#include "language/VededOrarCompletion.h"
#include "language/HyphenationData.h"
#include "language/SpellcheckerDownload.h"
#include "language/SpellingText.h"
#include "language/Thesaurus.h"
#include "language/WordIndexSpelling.h"
#include "layout/CaretRecord.h"
#include "layout/WordsAndSentences.h"
#include "layout/HeadingFolding.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/SelectionFormats.h"
#include "program/DocDispatcher.h"
#include "program/HistoryLists.h"
#include "program/Templates.h"

namespace qm {
namespace {

// The services a start cannot go without, each with the test of its presence.
struct TRequiredService {
  std::string_view name;
  bool (*present)(const TProgramServices&);
};
constexpr TRequiredService kRequiredServices[] = {
    {"user interface", [](const TProgramServices& s) { return s.userInterface != nullptr; }},
    {"window factory", [](const TProgramServices& s) { return s.windowFactory != nullptr; }},
};

// The window wiring of the installed set, for the second phase.
struct TInstalledWindowWiring {
  std::unique_ptr<IWindowWiring> wiring;
};

std::unique_ptr<IWindowWiring>& InstalledWindowWiring() {
  return ProgramState().Part<TInstalledWindowWiring>().wiring;
}

bool ListHolds(const std::vector<std::u16string>& list, std::u16string_view word) {
  return std::any_of(list.begin(), list.end(),
                     [word](const std::u16string& entry) { return EqualNoCase(entry, word); });
}

// AutoCorrect's lists answer the word questions of caret movement and
// spelling, and the engine's folded headings its questions about them.
void AddLanguageAnswers(TSelectionServices& selection) {
  if (!selection.collapsedHeadingOf.Present()) selection.collapsedHeadingOf = CollapsedHeadingOf;
  if (!selection.expandHeading.Present()) selection.expandHeading = ExpandHeading;
  if (!selection.collapsedRanges.Present()) selection.collapsedRanges = CollapsedRuns;
  if (!selection.isSentenceException.Present()) {
    selection.isSentenceException = [](std::int32_t language, std::u16string_view word) {
      return ListHolds(GetAutocorrectManager().LangOptions(language).CapitalisationExceptions(),
                       word);
    };
  }
  if (!selection.isSupportedFileExtension.Present()) {
    selection.isSupportedFileExtension = [](std::u16string_view extension) {
      return ListHolds(GetAutocorrectManager().Switches().fileExtensions, extension);
    };
  }
}

// Spelling follows the active document and the open ones.
void AddOpenDocuments(TSpellServices& spelling) {
  if (!spelling.activeDocument) spelling.activeDocument = [] { return ActiveDocument(); };
  if (!spelling.openDocuments) {
    spelling.openDocuments = [] {
      std::vector<TDoc*> documents;
      for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
      return documents;
    };
  }
}

// The language tools: hyphenation patterns beside the spellcheckers, the
// word index asking them about apostrophes, AutoCorrect and spelling.
void InstallLanguageTools(TProgramServices& services) {
  GetPatternHyphManager();
  InstallWordIndexSpelling();
  SetAutocorrectServices(std::move(services.autocorrect));
  AddOpenDocuments(services.spelling);
  // Spellchecking leaves its settings and user dictionaries unwritten
  // whenever the settings file is.
  if (!services.spelling.settingsWritingAllowed)
    services.spelling.settingsWritingAllowed = [] { return !SettingsWritingOff(); };
  SetSpellServices(std::move(services.spelling));
  InstallAutocorrect();
  InstallDocumentSpelling();
  SetSpellcheckDownloadServices({.relayoutAllDocs = [] { RelayoutAllDocs(); }});
  SetThesaurusDownloadOffer(OfferSpellcheckerDownload);
  InstallVededOrar();
}

void InstallScreen(TScreenServices& screen) {
  SetClipboard(std::move(screen.clipboard));
  GetConfigMan().SetServices(std::move(screen.configuration));
  GetConfigMan().SetProgramApplier([] {
    ApplyLoadedSettings();
    TrimHistoryLists();
  });
  SetIdleTimeSource(std::move(screen.idleTime));
  SetSearchResponsiveness(std::move(screen.searchResponsiveness));
  InstalledWindowWiring() = std::move(screen.windows);
  if (InstalledWindowWiring()) InstalledWindowWiring()->Install();
}

// Enter on an empty list item ends the list as the list command does, for
// the item and the new paragraph after it: the selection it hands over ends
// at the start of the new paragraph, which the list command alone would
// leave in the list.
void RemoveListFormatOfTouchedPars(TDoc& document) {
  TCompoundFragment& selection = document.Selection;
  for (int i = 0; i < selection.Count(); ++i) {
    TDocRange& range = selection.Range(i);
    if (range.end.offset == 0 && range.end.paragraph > range.start.paragraph)
      range.end.offset = document.Par(range.end.paragraph).length;
  }
  RemoveListFormat(document);
}

// Bits of the General flags that are off by default ("FlagsDOff").
constexpr std::uint32_t kDOffNeverRecycle = 1u << 15;
constexpr std::uint32_t kDOffAllowEditingReadOnly = 1u << 18;

bool DefaultOffFlag(std::uint32_t flag) {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff) & flag) != 0;
}

// What the desktop helpers ask of the program: the kinds of linked files it
// opens itself, and the clipboard it copies an address to.
void AddShellAnswers(TShellServices& shell) {
  if (!shell.isDocumentFileName.Present()) {
    shell.isDocumentFileName = [](const std::u16string& file) { return IsDocumentFileName(file); };
  }
  if (!shell.isPictureFileName.Present()) {
    shell.isPictureFileName = [](const std::u16string& file) { return IsPictureFileName(file); };
  }
  if (!shell.copyTextToClipboard.Present()) {
    shell.copyTextToClipboard = [](const std::u16string& text) {
      ClipboardManager().SetText(text);
    };
  }
}

// The hooks that read the configuration manager's options, where the set
// leaves them empty.
void AddOptionHooks(TProgramServices& services) {
  if (!services.documents.newTextEncoding.Present())
    services.documents.newTextEncoding = [] { return GetConfigMan().NewTextEncoding(); };
  if (!services.formats.settings) {
    services.formats.settings = [] {
      const TGlobalDynamicOptions& options = GetConfigMan().Options();
      TFormatSettings settings;
      settings.loadSaveFlags = static_cast<std::uint32_t>(options.loadSave.flags);
      settings.defaultTextEncoding = SystemTextEncoding();
      settings.userName = options.general.userName;
      settings.defaultZoom = options.view.defaultZoom;
      return settings;
    };
  }
  if (!services.shell.configuredUserFolder.Present())
    services.shell.configuredUserFolder = UserFolderSetting;
  // "Never move files to the Recycle Bin" and "Allow editing read-only
  // documents" are bits of the General flags that are off by default.
  if (!services.shell.recyclingTurnedOff.Present())
    services.shell.recyclingTurnedOff = [] { return DefaultOffFlag(kDOffNeverRecycle); };
  if (!services.documents.allowEditingReadOnly.Present()) {
    services.documents.allowEditingReadOnly = [] {
      return DefaultOffFlag(kDOffAllowEditingReadOnly);
    };
  }
  // "Open hyperlinks to supported documents in Quilmere".
  if (!services.shell.openLinkedFilesInProgram.Present()) {
    services.shell.openLinkedFilesInProgram = [] {
      const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().loadSave.flags);
      return (flags & kLoadSaveOpenLinksInProgram) != 0;
    };
  }
  if (!services.undo.groupUndo.Present()) {
    services.undo.groupUndo = [] {
      constexpr std::uint32_t kEditGroupUndo = 1u << 1;
      const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
      return (flags & kEditGroupUndo) != 0;
    };
  }
  // Spellchecking as you type and its underlines follow "SCFlags".
  if (!services.spelling.spellingOptions) {
    services.spelling.spellingOptions = [] {
      return static_cast<std::uint16_t>(GetConfigMan().Options().general.spellcheckFlags);
    };
  }
  if (!services.formats.addRecentFile) {
    services.formats.addRecentFile = [](const std::u16string& path) {
      if (!path.empty()) GetConfigMan().RecentDocuments().MoveToTop(path);
    };
  }
  if (!services.formats.loadTemplate)
    InstallTemplateLoader(services.formats, [] { return GetConfigMan().Options().templates; });
  // The recent-file and folder lists keep the "Histories" length and, with
  // "Automatically remove obsolete files and folders from histories",
  // drop what no longer exists whenever they are trimmed.
  if (!services.fileLists.historyLength)
    services.fileLists.historyLength = [] { return GetConfigMan().Options().general.historyLength; };
  if (!services.fileLists.removeMissingEntries)
    services.fileLists.removeMissingEntries = RemoveObsoleteHistoryEntries;
  // A selected word is remembered for marking its other occurrences, unless
  // the Edit options turn the marks off.
  if (!services.selection.captureSelectedWord.Present()) {
    services.selection.captureSelectedWord = [](TDoc& document) {
      CaptureSelectedWord(document,
                          static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags));
      document.NotifyStateChanged();
    };
  }
}

// The favourite fonts standing first in the font boxes are the fonts that
// typing tries after the document's own for a character its font lacks.
std::vector<TFontRef> FavoriteFontRefs() {
  std::vector<TFontRef> fonts;
  for (const TRegFont* font : FontManager().FavoriteFonts()) fonts.push_back(font->ref);
  return fonts;
}

}  // namespace

std::vector<std::string_view> MissingRequiredServices(const TProgramServices& services) {
  std::vector<std::string_view> missing;
  for (const TRequiredService& required : kRequiredServices) {
    if (!required.present(services)) missing.push_back(required.name);
  }
  return missing;
}

void InstallProgramServices(TProgramServices services) {
  for (std::string_view missing : MissingRequiredServices(services)) {
    throw EInternalError("the required service \"" + std::string(missing) +
                         "\" was not installed at start");
  }

  if (services.followUserOptions) AddOptionHooks(services);
  SetUserInterface(std::move(services.userInterface));
  SetWindowFactory(std::move(services.windowFactory));
  if (!services.fonts.recentFonts) services.fonts.recentFonts = FavoriteFontRefs;
  SetFontFallbackServices(std::move(services.fonts));
  SetBitmapFactory(std::move(services.bitmaps));
  SetSystemColorLookup(std::move(services.systemColors));
  if (!services.formats.makeDecipher && !services.formats.makeCipher)
    InstallDocumentEncryption(services.formats);
  if (!services.formats.makeBookmarkName) services.formats.makeBookmarkName = MakeBookmarkName;
  // Pictures linked at web addresses come through the download service, on
  // a worker of their own.
  if (!services.formats.downloadFile) services.formats.downloadFile = DownloadAddressOnWorker;
  // Linked pictures, fetched or found on the disk, become pictures of the
  // document; one that cannot be read keeps its field without a message of
  // its own.
  if (!services.formats.insertPictureFile) {
    services.formats.insertPictureFile = [](TDoc& document, const std::u16string& file) {
      return InsertPictureFile(document, file, kPictureDetect, kPictureNoMessage);
    };
  }
  if (!services.formats.isInTemplatesFolder)
    services.formats.isInTemplatesFolder = IsInTemplatesFolder;
  // Relative addresses of pasted HTML resolve against the page it came from.
  if (!services.formats.clipboardSourceAddress) {
    services.formats.clipboardSourceAddress = [] {
      return Utf8ToUtf16(ClipboardManager().PasteSourceAddress());
    };
  }
  AddShellAnswers(services.shell);
  if (!services.fileLists.isRemovableDrive) {
    services.fileLists.isRemovableDrive = [](const std::u16string& path) {
      return IsRemovableDrive(path);
    };
  }
  SetFormatServices(std::move(services.formats));
  SetDocumentServices(std::move(services.documents));
  SetShellServices(std::move(services.shell));
  SetFileListServices(std::move(services.fileLists));
  // Typing starts from the typing format prepared at the caret.
  if (!services.dispatcher.updateTypingFormat.Present()) {
    services.dispatcher.updateTypingFormat = [](TDoc& document) {
      if (document.ViewState) UpdateTypingFormat(document, document.Caret, false);
    };
  }
  SetDispatcherServices(std::move(services.dispatcher));
  AddClipboardTransfers(services.typing);
  if (!services.typing.removeListFormat.Present())
    services.typing.removeListFormat = RemoveListFormatOfTouchedPars;
  SetTypingServices(std::move(services.typing));
  SetInsertDeleteServices(std::move(services.insertDelete));
  SetFormattingServices(std::move(services.formatting));
  SetUndoServices(std::move(services.undo));
  SetHeaderFooterFieldUpdate(std::move(services.headerFooterFields));
  SetMisspellingLookup(services.misspellings ? std::move(services.misspellings)
                                             : TMisspellingLookup(MisspellingsFromMarks));
  AddLanguageAnswers(services.selection);
  SetSelectionServices(std::move(services.selection));

  // The engine's own wiring: the parts below reach the ones above through
  // these hooks, which only this routine fills.
  InstallLineBreaker();
  InstallSentenceFinder();
  InstallEditingWorkers();
  InstallWordReader();
  InstallDocxReader();
  InstallDocxWriter();
  InstallWordWriter();
  InstallOdtReader();
  InstallWriteReader();
  InstallHtmlWriter();
  // Web pages write tabs as wide as the layout made them.
  HtmlTabWidth() = [](TPar& paragraph, std::int32_t charIndex) -> std::int32_t {
    if (paragraph.lines.empty()) return -1;
    const std::int32_t index = paragraph.LineOfChar(charIndex, 0, false);
    if (index < 0 || index >= paragraph.LineCount()) return -1;
    const TLine& line = *paragraph.lines[static_cast<std::size_t>(index)];
    const std::int32_t n = charIndex - line.firstChar;
    if (n < 0 || n >= line.charCount) return -1;
    return std::max(0, PositionPixels(line, n + 1) - PositionPixels(line, n));
  };
  InstallHtmlReader();
  // A style source or template open in a window lends its styles as they
  // stand there, unsaved changes included, and stays open.
  SetTocStyleSourceLoader([](const std::u16string& path) -> TStyleSourceDoc {
    if (TDoc* open = DocDispatcher().FindOpenDoc(path, true)) return TStyleSourceDoc::Open(*open);
    return LoadStyleSourceDoc(path);
  });
  SetFormatTemplateLoader([](std::int32_t format) -> TStyleSourceDoc {
    const std::u16string name = TemplateOfFormat(GetConfigMan().Options().templates, format);
    if (TDoc* open = DocDispatcher().FindOpenDoc(TemplatePath(name), true))
      return TStyleSourceDoc::Open(*open);
    return LoadTemplateDoc(name);
  });
  // Links to files the program has open go to those documents.
  SetOpenDocumentLookup(
      [](const std::u16string& file) { return DocDispatcher().FindOpenDoc(file, true); });
  InstallHtmlPictureLoader(services.htmlPictures);
  InstallLanguageTools(services);
  // Last: the windows fill what the engine's wiring left.
  InstallScreen(services.screen);
}

const TFileListServices& InstalledFileListServices() {
  return ProgramState().Part<TFileListServices>();
}

void ApplyLoadedSettings() {
  ReadClipboardOptions(GetConfigMan().Options(), ClipboardManager().Options);
  const TEditOptions& editing = GetConfigMan().Options().editing;
  SetHyperlinkFormat(editing.hyperlinkUnderline, editing.hyperlinkColor);
  ApplyCaretRecord(ReadCaretRecord(editing), CaretOptions());
  const TGeneralOptions& general = GetConfigMan().Options().general;
  if (!general.fontSizes.empty()) FormattingOptions().offeredFontSizes = general.fontSizes;
  // "Use My Favorite Fonts only" is bit 28 of the General flags.
  constexpr std::uint32_t kFavoriteFontsOnly = 1u << 28;
  TFontManager& fonts = FontManager();
  fonts.favoriteFonts.clear();
  for (const std::string& name : SplitLines(general.favouriteFonts))
    fonts.favoriteFonts.push_back(Utf8ToUtf16(name));
  fonts.useFavoritesOnly = (static_cast<std::uint32_t>(general.flags) & kFavoriteFontsOnly) != 0;
  if (InstalledWindowWiring()) InstalledWindowWiring()->ApplyLoadedSettings();
}

}  // namespace qm
