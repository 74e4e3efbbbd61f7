// The one routine that installs the program's services and wires the engine.
#include "program/ProgramServices.h"

#include <algorithm>
#include <string>

#include "core/ConfigMan.h"
#include "core/Errors.h"
#include "core/SettingsFile.h"
#include "document/Paragraph.h"
#include "editing/ClipboardManager.h"
#include "editing/CopyAndPaste.h"
#include "editing/FieldCommands.h"
#include "editing/TableOfContents.h"
#include "formats/DocReader.h"
#include "formats/DocWriter.h"
#include "formats/DocxReader.h"
#include "formats/DocxWriter.h"
#include "formats/EncryptedDocument.h"
#include "formats/HtmlReader.h"
#include "formats/HtmlWriter.h"
#include "formats/OdtReader.h"
#include "formats/WriReader.h"
#include "layout/AfterOperation.h"
#include "layout/HeadingFolding.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "program/DocDispatcher.h"
#include "program/Templates.h"

namespace qm {
namespace {

void Require(bool installed, const char* service) {
  if (!installed) {
    throw EInternalError(std::string("the required service \"") + service +
                         "\" was not installed at start");
  }
}

}  // namespace

void AddOptionHooks(TProgramServices& services) {
  if (!services.documents.newTextEncoding)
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
  if (!services.shell.configuredUserFolder) services.shell.configuredUserFolder = UserFolderSetting;
  if (!services.undo.groupUndo) {
    services.undo.groupUndo = [] {
      constexpr std::uint32_t kEditGroupUndo = 1u << 1;
      const auto flags = static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
      return (flags & kEditGroupUndo) != 0;
    };
  }
  if (!services.formats.addRecentFile) {
    services.formats.addRecentFile = [](const std::u16string& path) {
      if (!path.empty()) GetConfigMan().RecentDocuments().MoveToTop(path);
    };
  }
}

void InstallProgramServices(TProgramServices services) {
  Require(services.userInterface != nullptr, "user interface");
  Require(services.windowFactory != nullptr, "window factory");

  SetUserInterface(std::move(services.userInterface));
  SetWindowFactory(std::move(services.windowFactory));
  SetFontFallbackServices(std::move(services.fonts));
  SetBitmapFactory(std::move(services.bitmaps));
  SetSystemColorLookup(std::move(services.systemColors));
  if (!services.formats.makeDecipher && !services.formats.makeCipher)
    InstallDocumentEncryption(services.formats);
  SetFormatServices(std::move(services.formats));
  SetDocumentServices(std::move(services.documents));
  SetShellServices(std::move(services.shell));
  SetFileListServices(std::move(services.fileLists));
  SetDispatcherServices(std::move(services.dispatcher));
  AddClipboardTransfers(services.typing);
  SetTypingServices(std::move(services.typing));
  SetInsertDeleteServices(std::move(services.insertDelete));
  SetFormattingServices(std::move(services.formatting));
  SetUndoServices(std::move(services.undo));
  SetHeaderFooterFieldUpdate(std::move(services.headerFooterFields));
  SetMisspellingLookup(services.misspellings ? std::move(services.misspellings)
                                             : TMisspellingLookup(MisspellingsFromMarks));
  TSelectionServices& selection = services.selection;
  if (!selection.collapsedHeadingOf) selection.collapsedHeadingOf = CollapsedHeadingOf;
  if (!selection.expandHeading) selection.expandHeading = ExpandHeading;
  if (!selection.collapsedRanges) selection.collapsedRanges = CollapsedRuns;
  SetSelectionServices(std::move(services.selection));

  // The engine's own wiring: the parts below reach the ones above through
  // these hooks, which only this routine fills.
  InstallLineBreaker();
  InstallAfterOperationLayout();
  InstallEditingWorkers();
  InstallDocReader();
  InstallDocxReader();
  InstallDocxWriter();
  InstallDocWriter();
  InstallOdtReader();
  InstallWriReader();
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
}

void ApplyLoadedSettings() {
  ReadClipboardOptions(GetConfigMan().Options(), ClipboardManager().Options);
  const TEditOptions& editing = GetConfigMan().Options().editing;
  SetHyperlinkFormat(editing.hyperlinkUnderline, editing.hyperlinkColor);
}

}  // namespace qm
