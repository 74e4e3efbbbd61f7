/*
 * Runs the ten numbered fast navigation slots: a dialog with one button per slot, and the hooks
 * that let typing, hot keys and Go Back use them. The slots live in the document dispatcher; the
 * dialog prunes them before it reads them and keeps no copy, so button colours and hints come from
 * the dispatcher's current state. Acting on a used slot empties it and leaves the dialog open,
 * while acting on a free one marks it through a command on the active document and closes the
 * dialog. InstallFastNavigation connects the rest, and the opener stays empty until it has run.
 */
#include "ui/windows/FastNavigation.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/EditPositions.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/Typing.h"
#include "layout/ViewGeometry.h"
#include "program/DocDispatcher.h"
#include "resources/UiTexts.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kFastNavHelpTopic = 37800;
// [Edit] flags: set when the user switched fast navigation off.
constexpr std::int32_t kEditFastNavigationOff = 1 << 20;
const QColor kFastNavUsedColor(176, 196, 222);
const QColor kFastNavFreeColor(255, 250, 205);

struct TFastNavigationHooks {
  TOptionalService<void()> open;
};

TFastNavigationHooks& FastNavHooks() { return ProgramState().Part<TFastNavigationHooks>(); }

// The gap between the window's edge and its content, and between buttons.
std::int32_t FastNavMargin() { return ScaleByUIFont(4); }

// The slot's place: its document's page in page layout, else its paragraph.
std::u16string FastNavHint(const TFastNavSlot& slot) {
  // The slot must have a document; UpdateHints checks this before it asks for the hint.
  const TDoc& document = *slot.document;
  const std::u16string name = FileNamePart(document.FileName);
  // Only the first mark names the place; a slot without marks uses the default position.
  const TDocPos start = slot.marks.empty() ? TDocPos{} : slot.marks.front()->start;
  std::string place;
  std::int32_t page = -1;
  // The page is looked up only with a layout at hand and a paragraph index still inside the
  // document. If a check fails or the paragraph has no lines, page stays -1 and the paragraph
  // number is shown instead.
  if (document.ViewMode == 0 && document.LayoutState && start.paragraph < document.ParCount()) {
    const TPar& paragraph = document.Par(start.paragraph);
    if (!paragraph.lines.empty()) {
      const std::int32_t line = paragraph.LineOfChar(start.offset, 0, false);
      if (line >= 0 && line < paragraph.LineCount())
        page = document.LayoutState->PageOfLine(*paragraph.lines[static_cast<std::size_t>(line)]);
    }
  }
  if (page >= 0) {
    place = FormatUiText(kTxtFastNavigationMark, Utf16ToUtf8(name), page + 1);
  } else {
    // Indexes count from 0 but are shown from 1: paragraph index 4 reads "(paragraph 5)", as page
    // 0 reads 1 above.
    place = Utf16ToUtf8(name) + " (paragraph " + std::to_string(start.paragraph + 1) + ")";
  }
  return Utf8ToUtf16(place + FormatUiText(kTxtClickRemoveLocationFastNavigation));
}

QString FastNavDisplayText(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return QString::fromStdString(text);
}

}  // namespace

bool FastNavigationOn() {
  // The stored bit means "off", so flags of zero leave fast navigation on.
  return (GetConfigMan().Options().editing.flags & kEditFastNavigationOff) == 0;
}

bool FastNavSlotUsed(int slot) {
  TDocDispatcher& dispatcher = DocDispatcher();
  dispatcher.PruneSavedSelections();
  const TFastNavSlot* saved = dispatcher.SavedSelection(slot);
  return saved && saved->document;
}

// ---- The buttons ----

TFastNavButton::TFastNavButton(int slot, QWidget* parent) : QAbstractButton(parent), slot_(slot) {
  setText(QString::number(slot));
  // Without focus on the buttons, a click does not take the keyboard away from the form, which
  // handles the digits and Escape.
  setFocusPolicy(Qt::NoFocus);
}

void TFastNavButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The slot is looked up at each paint, so update() is enough to show a changed state.
  painter.fillRect(rect(), FastNavSlotUsed(slot_) ? kFastNavUsedColor : kFastNavFreeColor);
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(16);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(text());
  const int textHeight = metrics.height();
  // drawText takes the baseline, not the top, hence the ascent: in a height of 40, text 20 high
  // with an ascent of 16 gets its baseline at 10 + 16 = 26.
  painter.drawText((width() - textWidth) / 2, (height() - textHeight) / 2 + metrics.ascent(),
                   text());
}

// ---- The window ----

TFastNavForm::TFastNavForm(QWidget* parent) : TFormEx(parent) {
  setWindowTitle(QStringLiteral("Fast Navigation"));
  SetHelpTopic(kFastNavHelpTopic);
  const std::int32_t u = ScaleByUIFont(40);
  const std::int32_t m = FastNavMargin();
  // Ten buttons, nine gaps and a double margin at both sides: 10u + 9m + 4m. With m = 4 and u = 40
  // that is 452; the last button starts at 8 + 9 * 44 = 404 and ends at 444, leaving 8.
  const std::int32_t clientWidth = 13 * m + 10 * u;
  const std::int32_t clientHeight = 5 * u;
  setFixedSize(clientWidth, clientHeight);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setText(FastNavDisplayText(FormatUiText(kTxtPressDigitKeyClickButton)));
  label_->setGeometry(2 * m, 2 * m, clientWidth - 4 * m, 24 * u / 10);
  for (int i = 0; i < 10; ++i) {
    // The row runs 1 to 9 and then 0, but buttons_ is indexed by slot, so the rightmost button is
    // entry 0.
    const int slot = i == 9 ? 0 : i + 1;
    auto* button = new TFastNavButton(slot, this);
    button->setGeometry(2 * m + i * (m + u), clientHeight - 18 * u / 10, u, u);
    connect(button, &QAbstractButton::clicked, this, [this, slot] { ActOnSlot(slot); });
    buttons_[static_cast<std::size_t>(slot)] = button;
  }
  // Must follow the loop, since it dereferences all ten button pointers.
  UpdateHints();
}

TFastNavButton* TFastNavForm::ButtonOfSlot(int slot) const {
  return slot >= 0 && slot < 10 ? buttons_[static_cast<std::size_t>(slot)] : nullptr;
}

void TFastNavForm::UpdateHints() {
  TDocDispatcher& dispatcher = DocDispatcher();
  dispatcher.PruneSavedSelections();
  for (int slot = 0; slot < 10; ++slot) {
    const TFastNavSlot* saved = dispatcher.SavedSelection(slot);
    // A free slot gets an empty hint, which also clears the one left from its earlier use.
    buttons_[static_cast<std::size_t>(slot)]->setToolTip(
        saved && saved->document ? FastNavDisplayText(Utf16ToUtf8(FastNavHint(*saved)))
                                 : QString());
  }
}

void TFastNavForm::ActOnSlot(int slot) {
  TDocDispatcher& dispatcher = DocDispatcher();
  dispatcher.PruneSavedSelections();
  TFastNavSlot* saved = dispatcher.SavedSelection(slot);
  if (!saved) return;
  if (saved->document) {
    *saved = TFastNavSlot{};
    // The slot is already emptied here, so the hints and the repaint show it as free.
    UpdateHints();
    update();
    for (TFastNavButton* button : buttons_) button->update();
    return;
  }
  if (TDoc* document = dispatcher.ActiveDocument()) {
    document->KindOverride = kOpFastNavigation;
    // The slot number itself travels in the pointer argument; it is not an address and must not be
    // dereferenced.
    PerformCommand(*document, dcFastNavMark, reinterpret_cast<void*>(std::intptr_t{slot}));
  }
  // Reached without an active document too: the dialog then closes with nothing marked.
  accept();
}

void TFastNavForm::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Only Ctrl and Alt are excluded, so keypad digits, which carry their own modifier, work as
  // well. Key codes of digits are consecutive: Key_7 - Key_0 gives slot 7.
  if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
    ActOnSlot(key - Qt::Key_0);
    return;
  }
  if (key == Qt::Key_Escape) {
    reject();
    return;
  }
  TFormEx::keyPressEvent(event);
}

// ---- Opening and the hooks ----

void OpenFastNavigation() {
  TFastNavForm form(MainWindow());
  form.exec();
}

const TOptionalService<void()>& FastNavigationOpener() { return FastNavHooks().open; }

void InstallFastNavigation() {
  // Switched off, the triple Ctrl tap opens nothing.
  FastNavHooks().open = [] {
    // The option is read at each call, so switching it takes effect without installing again.
    if (FastNavigationOn()) OpenFastNavigation();
  };

  DocDispatcher().services.fastNavigationOn = FastNavigationOn;

  // The installed services are copied, one member is set and the whole is put back, which keeps
  // the members others have set; the blocks for commands, hot keys and headers do the same.
  TTypingServices typing = TypingServices();
  typing.fastNavSlot = [](int slot) { return DocDispatcher().SavedSelection(slot); };
  SetTypingServices(std::move(typing));

  TDispatcherServices commands = DispatcherServices();
  commands.forgetFastNavigationReturn = [] { DocDispatcher().ForgetSavedSelectionReturn(); };
  SetDispatcherServices(std::move(commands));

  THotKeyServices keys = HotKeyServices();
  keys.restoreSavedSelection = [](int slot) { return DocDispatcher().RestoreSavedSelection(slot); };
  SetHotKeyServices(std::move(keys));

  // Go Back (recent locations) returns from a jump first, and walks the
  // places edited in every open document.
  TEditPositionServices places;
  // This structure starts from its defaults, not from the installed services. The search gives
  // null when no open document has the serial; otherwise the pointer is borrowed from the
  // dispatcher's list.
  places.openDocument = [](std::int32_t serial) -> TDoc* {
    for (const auto& document : DocDispatcher().Documents()) {
      if (document->Serial == serial) return document.get();
    }
    return nullptr;
  };
  places.returnFromJump = [] { return DocDispatcher().ReturnFromSavedSelection(); };
  places.bringToFront = [](TDoc& document) {
    DocDispatcher().SetActiveDocument(&document);
    BringToFront(document);
  };
  SetEditPositionServices(std::move(places));

  // A header or footer entered: going back would return into the body.
  THeaderFooterServices headers = HeaderFooterServices();
  // The document is ignored because the dispatcher's return position is not asked for per
  // document.
  headers.forgetGoBackPosition = [](TDoc&) { DocDispatcher().ForgetSavedSelectionReturn(); };
  SetHeaderFooterServices(std::move(headers));
}

}  // namespace qm
