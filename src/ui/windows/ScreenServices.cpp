#include "ui/windows/ScreenServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Languages.h"
#include "core/Sounds.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "language/LanguageCheck.h"
#include "language/SpellAtCaret.h"
#include "layout/SelectionServices.h"
#include "platform/gui/CapsLock.h"
#include "platform/gui/KeyboardGroup.h"
#include "platform/gui/QtScreens.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/windows/DocumentFiles.h"
#include "ui/windows/ClipNamePopup.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ParagraphFormatCommands.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/InsertFileDialogs.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/MainWindowRules.h"
#include "ui/input/SearchResponsiveness.h"
#include "ui/SystemClipboard.h"
#include "ui/input/TypedChars.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/FastNavigation.h"
#include "ui/windows/FloatingForms.h"
#include "ui/windows/FullScreen.h"
#include "ui/windows/HelpCommands.h"
#include "ui/windows/ValuedFileCommands.h"
#include "ui/windows/VededOrarPopup.h"
#include "ui/windows/SideBySide.h"
#include "ui/windows/WindowCommands.h"
#include "ui/windows/UpdateCheck.h"

namespace qm {
namespace {

// Document windows in the main window's document area, which exists only
// once the start has made the main window.
class TMainWindowDocForms final : public IWindowFactory {
 public:
  std::unique_ptr<IDocWindow> CreateWindow(TDoc& document) override {
    if (!forms_) {
      TMainWindow* window = MainWindow();
      if (!window) throw EInternalError("a document window was asked for before the main window");
      forms_ = MakeDocFormFactory(window->DocumentArea());
    }
    return forms_->CreateWindow(document);
  }

 private:
  std::unique_ptr<IWindowFactory> forms_;
};

class TWindowWiring final : public IWindowWiring {
 public:
  void Install() override {
    InstallDocumentFileServices();
    InstallFileCommands();
    SetCommandContext(MakeDispatcherCommandContext());
    InstallEditCommands();
    InstallViewCommands();
    InstallWindowViewHooks();
    InstallParagraphCommands();
    InstallCharacterCommands();
    InstallObjectCommands();
    InstallInsertFileDialogs();
    InstallWindowCommands();
    InstallSideBySide();
    InstallFloatingForms();
    InstallHelpCommands();
    InstallUpdateCheck();
    InstallValuedFileCommands();
    InstallFastNavigation();
    InstallVededOrarPopup();
    // AutoCorrect and the caret's spelling check follow each typed character.
    TTypedCharServices typed = TypedCharServices();
    typed.afterTyped = [](TDoc& document, char32_t character) {
      platform::NoteTypedLetter(character,
                                QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
      AutocorrectAfterTyped(document, character);
      SpellingAfterCaretChange(document);
      VededOrarAfterTyped(document, character);
      ClipPopupAfterTyped(document, character);
    };
    SetTypedCharServices(std::move(typed));
    // Every sound goes through the command context, which knows whether
    // the key that asked for it repeats.
    TSelectionServices selection = SelectionServices();
    selection.playSound = [](int event) { CommandContext().PlaySoundEvent(event); };
    SetSelectionServices(std::move(selection));
    TSoundServices sounds;
    sounds.systemSound = [](int) { QApplication::beep(); };
    sounds.showProgress = [](const std::string& text) {
      SelectionServices().showProgress.Call(text, 0);
    };
    sounds.hideProgress = [] { SelectionServices().hideProgress.Call(); };
    SetSoundServices(std::move(sounds));
    TMessageBoxHooks boxes;
    boxes.playSound = [](int event) { CommandContext().PlaySoundEvent(event); };
    // A box shown while an editing command runs takes the caret, which the
    // command's end gives back.
    boxes.noteBoxDuringCommand = [] {
      TDoc* document = CommandContext().ActiveDocument();
      if (document && document->Flag(kFlagCommandRunning)) document->SetFlag(kFlagCaretLost, true);
    };
    boxes.requestUIUpdate = [] {
      if (TMainWindow* window = MainWindow()) window->RequestUIUpdate();
    };
    // A box holds the spelling timer's work until it closes.
    boxes.pauseSpelling = [] { return !SpellingHeld() && (SetSpellingHeld(true), true); };
    boxes.resumeSpelling = [] { SetSpellingHeld(false); };
    boxes.terminating = [] {
      const TMainWindow* window = MainWindow();
      return QCoreApplication::closingDown() || (window && window->Closing());
    };
    SetMessageBoxHooks(std::move(boxes));
  }
  void ApplyLoadedSettings() override { InstallSystemWideKeys(); }
};

// While the AutoCorrect tool runs, its questions are the only window the
// user can work in; the windows come back as they were.
std::function<void(bool)> OtherWindowsSwitch() {
  auto disabled = std::make_shared<std::vector<QPointer<QWidget>>>();
  return [disabled](bool enabled) {
    if (!enabled) {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isEnabled()) continue;
        window->setEnabled(false);
        disabled->emplace_back(window);
      }
      return;
    }
    for (const QPointer<QWidget>& window : *disabled) {
      if (window) window->setEnabled(true);
    }
    disabled->clear();
    if (TMainWindow* window = MainWindow(); window && !QApplication::activeWindow())
      window->activateWindow();
  };
}

// The language of the layout the keyboard types with: on X the active
// group of the configured layouts, elsewhere the input method's locale;
// 0 when neither tells.
std::int32_t ActiveKeyboardLanguage() {
  TLayoutManager& layouts = LayoutManager();
  if (const std::optional<int> group = platform::ActiveKeyboardGroup()) layouts.SetActive(*group);
  if (layouts.Count() > 0) {
    if (const platform::LangId language = layouts.LanguageAt(layouts.ActiveIndex())) return language;
  }
  const QInputMethod* input = QGuiApplication::inputMethod();
  if (input == nullptr || input->locale().language() == QLocale::C) return 0;
  return LangIdFromISOCode(input->locale().bcp47Name().toStdString());
}

}  // namespace

void AddScreenServices(TProgramServices& services) {
  services.windowFactory = std::make_unique<TMainWindowDocForms>();
  // Links to files the program has open go to their windows.
  services.shell.activateOpenDocument = [](const std::u16string& file) {
    TDoc* open = DocDispatcher().FindOpenDoc(file, true);
    if (TDocForm* form = open ? DocFormOf(*open) : nullptr) form->BringToFront();
    return open != nullptr;
  };
  // Linked documents and pictures open in the main window, once it exists.
  services.shell.openInProgram = [](const std::u16string& file) {
    if (MainWindow()) DocDispatcher().OpenFile(file);
  };
  services.undo.updateUINow = [] {
    if (TMainWindow* window = MainWindow()) window->UpdateUINow();
  };
  // The idle pass brings it forward, and the side-by-side partner follows.
  services.undo.bringToFrontAtIdle = RequestDocumentToFront;
  // A command gives back the caret only to a window that may show it.
  services.dispatcher.caretAllowed = [](TDoc& document) {
    const TDocForm* form = DocFormOf(document);
    return form == nullptr || form->CaretAllowed();
  };
  services.dispatcher.repaintAllWindows = RepaintAllWindowsAfterRefusedPaint;
  // Typed text takes the keyboard's language; a composition the document
  // drops is dropped by the input method too, not committed later.
  services.typing.keyboardLanguage = ActiveKeyboardLanguage;
  services.typing.cancelInputMethod = [](TDoc&) {
    if (QInputMethod* input = QGuiApplication::inputMethod()) input->reset();
  };
  // Long work shows its progress in the status bar's one display.
  services.selection.showProgress = [](const std::string& text, std::int32_t maximum) {
    UserInterface().ProgressStart(text, maximum);
  };
  services.selection.stepProgress = [](std::int32_t position) {
    UserInterface().ProgressStep(position);
  };
  services.selection.hideProgress = [] { UserInterface().ProgressEnd(true); };
  AddTypingFrames(services.typing);
  services.autocorrect.capsLockOn = platform::CapsLockOn;
  services.autocorrect.switchCapsLockOff = [] { platform::SwitchCapsLockOff(); };
  services.autocorrect.enableOtherWindows = OtherWindowsSwitch();

  TScreenServices& screen = services.screen;
  screen.clipboard = MakeSystemClipboard();
  screen.configuration.screen = platform::QtScreenInfo;
  screen.idleTime = [] { return static_cast<std::int64_t>(IdleTime()); };
  screen.searchResponsiveness = MakeWindowedSearchResponsiveness();
  screen.windows = std::make_unique<TWindowWiring>();
}

}  // namespace qm
