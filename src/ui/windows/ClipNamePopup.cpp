// The clip-name popup.
#include "ui/windows/ClipNamePopup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "platform/gui/KeyCodes.h"
#include "resources/UiTexts.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandManager.h"
#include "ui/controls/ItemBackground.h"
#include "ui/input/TypingPopups.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/BoardPanels.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/ClipThumbnails.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/VededOrarPopup.h"

namespace qm {
namespace {

// What the popup lists, for the tests of the running program.
Q_LOGGING_CATEGORY(lcClipPopup, "quilmere.window", QtInfoMsg)

constexpr std::int32_t kCmdPopupInsertClip = 5200;
constexpr std::int32_t kClipPopupPreviewGlyph = 1000000024;
constexpr std::int32_t kFolderGlyph = 0;
// Margins and the thumbnail row height are base values: ScaleByUIFont adapts them to the interface
// font wherever they are used.
constexpr int kClipPopupMargin = 4;
constexpr int kClipPopupThumbRow = 40;
// How far back before the caret a trigger is looked for.
constexpr std::size_t kTriggerReach = 260;

// A tooltip window without a frame that refuses the focus, so typing goes on in the document while
// the list is open.
constexpr Qt::WindowFlags kClipPopupFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// The state of the one popup, shared by the free functions below. ShowClipPopup and ShowPopupWith
// fill it, ClipPopupKey acts on it, and HideClipPopup only clears `shown` and hides the form.
// Everything else survives hiding, so `shown` alone tells whether the other fields are current.
struct TClipPopupState {
  // Turns null by itself if the form is deleted; ShowPopupWith then builds a new one.
  QPointer<TReplaceClipFileNameForm> form;
  bool shown = false;
  // While the preview of an entry is open, losing the focus keeps the popup.
  bool keepOpen = false;
  // The document the list was opened for. It stays set after hiding, so `shown` has to be tested
  // before it is used.
  TDoc* document = nullptr;
  // The typed trigger, from its first asterisk to the caret. Only a listing read from the text
  // sets the range; opening a folder from the list leaves it alone, so a clip chosen there still
  // replaces the asterisks typed first.
  TDocPos start{};
  TDocPos end{};
};

TClipPopupState& PopupState() {
  static TClipPopupState state;
  return state;
}

QString Q16(const std::u16string& text) { return QString::fromStdU16String(text); }

// Folder paths end in a slash and clip paths do not; this is the only mark that tells the two
// kinds of entry apart.
bool IsFolderEntry(const std::u16string& path) { return !path.empty() && path.back() == u'/'; }

// The last path component: a folder's name without its separator, a
// clip's file name without its extension.
QString EntryCaption(const std::u16string& path) {
  // "Lib/Letters/" gives "Letters" and "Lib/Letters/note.v2.rtf" gives "note.v2". The trailing
  // slash has to go first, or the search for the last slash would leave an empty name.
  std::u16string_view view(path);
  if (IsFolderEntry(path)) view.remove_suffix(1);
  const std::size_t slash = view.rfind(u'/');
  if (slash != std::u16string_view::npos) view.remove_prefix(slash + 1);
  std::u16string name(view);
  if (!IsFolderEntry(path)) {
    const std::size_t dot = name.rfind(u'.');
    // A name that starts with its only dot is kept whole, since cutting there would leave nothing
    // to show.
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  }
  return Q16(name);
}

// Paints the rows from the form's entries, not from the item texts, so row n of the list must
// stand for entry n. SetEntries keeps that by filling the list in the order of the sorted entries.
class TClipPopupDelegate final : public QStyledItemDelegate {
 public:
  TClipPopupDelegate(TReplaceClipFileNameForm& form, QObject* parent)
      : QStyledItemDelegate(parent), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto row = static_cast<std::size_t>(index.row());
    // The list and the entries are replaced one after the other, so a row may briefly have no
    // entry behind it.
    if (row >= form_.Entries().size()) return;
    const TClipSearchHit& entry = form_.Entries()[row];
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& colours = option.palette;
    const int margin = ScaleByUIFont(kClipPopupMargin);
    // Clip, font and pen are changed below; the restore at the end hands the painter back
    // unchanged for the next row.
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    if (form_.ThumbnailMode()) {
      painter->fillRect(option.rect, colours.base());
      // The reference points into the cache and holds only until the cache next changes, so it is
      // used up within this row.
      const QImage& thumb = InlinePreviewCache().GetThumbnail(entry.path, entry.folder);
      painter->drawImage(option.rect.left() + 1, option.rect.top() + 1, thumb);
      painter->setPen(colours.text().color());
      const QRect text = option.rect.adjusted(1 + thumb.width() + 5, 0, 0, 0);
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        EntryCaption(entry.path));
      if (selected) {
        painter->setPen(Qt::black);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height. In a row 40 pixels high the frame therefore runs from 1 to 38, one pixel clear
        // of each edge.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
      }
    } else {
      PaintItemBackground(*painter, option);
      QRect text = option.rect.adjusted(margin, 0, -margin, 0);
      if (IsFolderEntry(entry.path)) {
        const QImage glyph = CommandGlyphBitmap(kFolderGlyph);
        if (!glyph.isNull()) {
          painter->drawImage(text.left(), option.rect.top() + (option.rect.height() - glyph.height()) / 2,
                             glyph);
          // The caption moves right only when a glyph was drawn; without one the folder name
          // starts at the plain margin.
          text.setLeft(text.left() + glyph.width() + margin);
        }
      }
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        EntryCaption(entry.path));
    }
    painter->restore();
  }

 private:
  TReplaceClipFileNameForm& form_;
};

// The part of the screen that windows may use, without task bars. A point outside every screen
// falls back to the primary screen, and a fixed size stands in when there is none at all.
QRect ClipPopupWorkArea(const QPoint& point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The full height of the screen, task bars included; SetEntries limits the list to a share of it.
int ClipPopupMonitorHeight(const QPoint& point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

// The folder that three asterisks list: the panel's, else that of the
// clip used last.
std::u16string CurrentClipFolder() {
  if (TClipLibPanel* panel = ClipLibPanel()) {
    // A panel without a selected folder falls through to the clip used last.
    if (const TClipLibFolder* folder = panel->SelectedFolder()) return folder->Path();
  }
  const std::u16string& recent = GetConfigMan().Options().misc.recentClip;
  const std::size_t slash = recent.rfind(u'/');
  // The slash is kept, as folder paths end in one: "Letters/old/note.rtf" gives "Letters/old/". A
  // clip without a folder gives an empty path.
  return slash == std::u16string::npos ? std::u16string() : recent.substr(0, slash + 1);
}

// The library as the panel would show it: read now when it was never read
// or the panel is not in view to have read it.
const TClipLibFolder* ClipLibraryForPopup() {
  TClipLibrary& library = GetClipLibrary();
  const TPanelsState boards = BoardPanelsState();
  const TClipLibPanel* panel = ClipLibPanel();
  // The existing tree is reused only when it has been read and the panel is really in view; in the
  // other cases each listing reads the library again, even while a name is being typed.
  if (!library.Root() || !boards.shown || !panel || !panel->isVisible()) {
    library.Rescan();
    MarkClipLibraryChanged(true);
  }
  return library.Root();
}

// Shared end of both ways to list. The form has to be filled before it is placed, because
// SetEntries sets the size that PlaceClipPopup works with. The trigger range is left to the
// caller.
void ShowPopupWith(TDoc& document, std::vector<TClipSearchHit> entries) {
  TClipPopupState& state = PopupState();
  TDocForm* window = DocFormOf(document);
  // Without a window there is no caret to place the list at, so a list left from before is hidden
  // too.
  if (!window) {
    HideClipPopup();
    return;
  }
  if (!state.form) state.form = new TReplaceClipFileNameForm();
  const QRect caretLocal = window->CaretRect();
  // CaretRect is in the window's own coordinates, while placing and the screen lookup need global
  // ones.
  const QRect caret(window->mapToGlobal(caretLocal.topLeft()), caretLocal.size());
  state.form->SetEntries(std::move(entries), ClipPopupMonitorHeight(caret.center()));
  std::optional<int> shownLeft;
  // Only a list already in view passes on its left edge, so it stays still while the caret moves
  // right with each typed letter.
  if (state.shown && state.form->isVisible()) shownLeft = state.form->x();
  state.form->move(
      PlaceClipPopup(caret, state.form->size(), ClipPopupWorkArea(caret.center()), shownLeft));
  state.form->show();
  state.shown = true;
  state.document = &document;
  QStringList names;
  for (const TClipSearchHit& entry : state.form->Entries()) names << EntryCaption(entry.path);
  qCDebug(lcClipPopup).noquote() << "clip popup lists:" << names.join(QStringLiteral(", "));
}

// Removes the typed trigger; false when the caret has left it (the text
// there is no longer what was typed).
bool DeleteClipTrigger(TDoc& document, const TClipPopupState& state) {
  // Only the end of the range is compared with the caret. Both callers hide the popup first, so on
  // a mismatch the list closes and the text stays as it is.
  if (document.Caret.paragraph != state.end.paragraph || document.Caret.offset != state.end.offset)
    return false;
  const TDocPos start = state.start;
  const TDocPos end = state.end;
  PerformCommand(document, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  return true;
}

// The step at the undo position, provided the undo list has grown past `before`; null when the
// command recorded nothing, so that an older step is never changed by mistake.
TOperation* LastStepSince(TDoc& document, std::size_t before) {
  if (document.UndoList.size() <= before || document.UndoIndex < 0) return nullptr;
  return document.UndoList[static_cast<std::size_t>(document.UndoIndex)].get();
}

// The typed trigger gives way to the clip; one undo brings the trigger back.
void InsertClipFromPopup(TDoc& document, const std::u16string& clip) {
  // A copy, so that the range read for the deletion does not depend on what hiding or the commands
  // do to the shared state.
  const TClipPopupState state = PopupState();
  HideClipPopup();
  const std::size_t beforeDelete = document.UndoList.size();
  if (!DeleteClipTrigger(document, state)) return;
  TOperation* deletion = LastStepSince(document, beforeDelete);
  std::u16string& recent = GetConfigMan().Options().misc.recentClip;
  // The command gets its clip through the recent-clip option. The user's own value is put back
  // afterwards, so inserting from the popup does not change which clip counts as used last.
  const std::u16string saved = std::exchange(recent, clip);
  const std::size_t beforeInsert = document.UndoList.size();
  {
    // Straight to the command, as a drop does: the clip is the popup's,
    // not the panel's, whose selection the command's enabling looks at.
    const TCommandTargetScope target(&document);
    RunClipCommand(&document, kCmdPopupInsertClip);
  }
  recent = saved;
  TOperation* insertion = LastStepSince(document, beforeInsert);
  // Linking needs both steps. The flag on the insertion ties it to the deletion before it, and the
  // deletion takes over the insertion's kind so that the pair carries one kind.
  if (insertion && deletion) {
    insertion->Flags |= kOpFlagLinked;
    deletion->Kind = insertion->Kind;
  }
}

}  // namespace

// Works back from the last asterisk and counts those directly before it. In "see **invo" one more
// precedes the last, so the mode is 2, the name "invo" and the length 4 + 1 + 1 = 6.
std::optional<TClipTrigger> ReadClipTrigger(std::u16string_view before) {
  const std::size_t star = before.rfind(u'*');
  if (star == std::u16string_view::npos) return std::nullopt;
  std::size_t run = 0;
  while (run < 3 && star > run && before[star - run - 1] == u'*') ++run;
  // The count stops at three, so reaching it means four or more asterisks in a row.
  if (run == 3) return std::nullopt;
  TClipTrigger trigger;
  trigger.mode = static_cast<TClipSearchMode>(run + 1);
  trigger.name = std::u16string(before.substr(star + 1));
  // Only the current-folder mode accepts a short or empty name: "***" lists at once, while "*ab"
  // lists nothing and "*abc" does.
  if (trigger.mode != kSearchCurrentFolderClips && trigger.name.size() <= 2) return std::nullopt;
  trigger.length = trigger.name.size() + run + 1;
  return trigger;
}

QPoint PlaceClipPopup(const QRect& caretLine, QSize size, const QRect& workArea,
                      std::optional<int> shownLeft) {
  // QRect's right and bottom are the last pixel inside, hence the + 1 here and below. With a work
  // area 1920 wide, a popup of 300 and a caret at 1800, the left edge becomes 1620.
  const int left = shownLeft ? *shownLeft
                             : std::min(caretLine.left(), workArea.right() + 1 - size.width());
  int top = caretLine.bottom() + 1;
  // With a caret line from 1000 to 1019 and a work area 1080 high, a popup of 200 would end at
  // 1220, so it goes above the line, at 800.
  if (top + size.height() > workArea.bottom() + 1) top = caretLine.top() - size.height();
  return QPoint(left, top);
}

// ---- The form ----

TReplaceClipFileNameForm::TReplaceClipFileNameForm()
    : QFrame(nullptr, kClipPopupFlags),
      mainLbl_(new QLabel(this)),
      lstBx_(new QListWidget(this)),
      previewButton_(new QToolButton(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setAutoFillBackground(true);
  QPalette colours = palette();
  // The automatic background fill uses the Window colour, so the tooltip colours are copied into
  // the window roles.
  colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
  setPalette(colours);
  lstBx_->setFocusPolicy(Qt::NoFocus);
  lstBx_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstBx_->setUniformItemSizes(true);
  // The list does not take ownership of a delegate; giving it the list as parent has it deleted
  // along with the list.
  lstBx_->setItemDelegate(new TClipPopupDelegate(*this, lstBx_));
  // A double click takes the same path as Enter and acts on the current row.
  QObject::connect(lstBx_, &QListWidget::itemDoubleClicked, lstBx_,
                   [](QListWidgetItem*) { ClipPopupKey(platform::kVkReturn); });
  previewButton_->setFocusPolicy(Qt::NoFocus);
  previewButton_->setAutoRaise(true);
  previewButton_->setToolTip(QStringLiteral("Preview"));
  const QImage glyph = CommandGlyphBitmap(kClipPopupPreviewGlyph);
  if (!glyph.isNull()) previewButton_->setIcon(QPixmap::fromImage(glyph));
  QObject::connect(previewButton_, &QToolButton::clicked, previewButton_, [this] {
    const int row = Selected();
    if (row < 0) return;
    // While this is set HideClipPopup returns at once, so the focus moving to the preview does not
    // close the list.
    PopupState().keepOpen = true;
    ShowFilePreview(entries_[static_cast<std::size_t>(row)].path);
    PopupState().keepOpen = false;
  });
}

void TReplaceClipFileNameForm::SetEntries(std::vector<TClipSearchHit> entries, int monitorHeight) {
  // The first entry decides the kind for the whole list: its hint, whether the preview button
  // shows and whether thumbnails are possible.
  const bool folders = !entries.empty() && IsFolderEntry(entries.front().path);
  mainLbl_->setText(QString::fromStdString(UiText(
      folders ? kTxtPressEnterOpenHighlightedFolder : kTxtPressEnterInsertHighlightedClip)));
  previewButton_->setVisible(!folders);
  // Sorted by the whole path without regard to case, so clips of one folder stay together even
  // when the captions alone would order differently.
  std::sort(entries.begin(), entries.end(), [](const TClipSearchHit& a, const TClipSearchHit& b) {
    return UpperCaseText(a.path) < UpperCaseText(b.path);
  });
  thumbnailMode_ = !folders && std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
    return entry.folder && (ImagesFolder(*entry.folder) || SymbolsFolder(*entry.folder));
  });
  // The highlighted path is copied out before the entries are replaced and the list is cleared,
  // since both are needed to find it.
  const int old = Selected();
  const std::u16string highlighted =
      old >= 0 ? entries_[static_cast<std::size_t>(old)].path : std::u16string();
  entries_ = std::move(entries);
  lstBx_->clear();
  const int itemHeight =
      thumbnailMode_ ? ScaleByUIFont(kClipPopupThumbRow) : std::max(PanelItemHeight(), 16);
  // Stays at the first row when the path highlighted before is not listed any more.
  int row = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* item = new QListWidgetItem(EntryCaption(entries_[i].path), lstBx_);
    item->setSizeHint(QSize(0, itemHeight));
    if (entries_[i].path == highlighted) row = static_cast<int>(i);
  }
  if (!entries_.empty()) lstBx_->setCurrentRow(row);
  const int margin = ScaleByUIFont(kClipPopupMargin);
  const QSize label = mainLbl_->sizeHint();
  const int button = label.height() + 4;
  mainLbl_->setGeometry(margin, margin, label.width(), button);
  previewButton_->setGeometry(margin + label.width() + margin, margin, button, button);
  const int width = label.width() + 3 * margin + (folders ? 0 : button + margin);
  const int listTop = 2 * margin + button;
  // At most two fifths of the screen height. On a screen of 1080 that is 432: with rows of 16, 20
  // entries need 322 and fit, while 30 need 482 and get a scroll bar. The 2 extra pixels also
  // count in the scroll bar test below.
  const int listHeight =
      std::min(monitorHeight * 2 / 5, itemHeight * static_cast<int>(entries_.size()) + 2);
  lstBx_->setVerticalScrollBarPolicy(listHeight < itemHeight * static_cast<int>(entries_.size()) + 2
                                         ? Qt::ScrollBarAsNeeded
                                         : Qt::ScrollBarAlwaysOff);
  lstBx_->setGeometry(margin, listTop, width - 2 * margin, listHeight);
  setFixedSize(width, listTop + listHeight + margin);
}

// Gives -1 unless the current row has an entry behind it, so callers may index the entries with
// any other result.
int TReplaceClipFileNameForm::Selected() const {
  const int row = lstBx_->currentRow();
  return row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

bool TReplaceClipFileNameForm::MoveSelection(int key) { return MovePopupHighlight(*lstBx_, key); }

// ---- Showing and keys ----

void ShowClipPopup(TDoc& document, const TClipLibFolder* folder) {
  if (folder) {
    if (folder->Clips().empty()) {
      // The list is closed before the message appears, so it does not stay open over a folder with
      // nothing in it.
      HideClipPopup();
      UserInterface().MessageBox(UiText(kTxtFolderEmpty), TMsgKind::kInformation, kBtnOK);
      return;
    }
    std::vector<TClipSearchHit> clips;
    // The folder's path already ends in a slash, so the name can simply follow it.
    for (const TClipEntry& clip : folder->Clips()) clips.push_back({folder->Path() + clip.name, folder});
    ShowPopupWith(document, std::move(clips));
    return;
  }
  const TDocPos caret = document.Caret;
  const TParText text = document.Par(caret.paragraph).GetText();
  // The offset is cut to the length of the text so that the part taken below stays inside it.
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(caret.offset), text.View().size());
  const std::size_t start = end > kTriggerReach ? end - kTriggerReach : 0;
  const std::optional<TClipTrigger> trigger = ReadClipTrigger(text.View().substr(start, end - start));
  if (!trigger) {
    HideClipPopup();
    return;
  }
  const TClipLibFolder* root = ClipLibraryForPopup();
  std::vector<TClipSearchHit> hits;
  // The hits carry pointers to folders of the tree, so the library has to be brought up to date
  // before the search, not after it.
  if (root) root->SearchClips(trigger->name, trigger->mode, hits, CurrentClipFolder());
  if (hits.empty()) {
    HideClipPopup();
    return;
  }
  ShowPopupWith(document, std::move(hits));
  // ShowPopupWith hides the popup when the document has no window; the old range is then left
  // alone.
  if (!PopupState().shown) return;
  // With the caret at 12 and a trigger of 6 characters, the range to replace runs from 6 to 12.
  PopupState().start = MakePos(caret.paragraph, caret.offset - static_cast<std::int32_t>(trigger->length));
  PopupState().end = caret;
}

// The form is hidden but not deleted, so the next listing can find the entry that was highlighted
// last.
void HideClipPopup() {
  TClipPopupState& state = PopupState();
  if (state.keepOpen) return;
  state.shown = false;
  if (state.form) state.form->hide();
}

bool ClipPopupShown() { return PopupState().shown; }
TReplaceClipFileNameForm* ClipPopupForm() { return PopupState().form; }

// The typed character itself is not looked at: the text before the caret is read afresh each time,
// so a character that breaks the trigger also closes the list.
void ClipPopupAfterTyped(TDoc& document, char32_t) {
  if (ClipFlag(kClipFlagReplaceNames)) ShowClipPopup(document);
}

bool ClipPopupKey(int key) {
  TClipPopupState& state = PopupState();
  // False leaves the key to the caller, so the document handles its keys as usual while no list is
  // shown.
  if (!state.shown || !state.form || !state.document) return false;
  TDoc& document = *state.document;
  if (key == platform::kVkEscape) {
    const TClipPopupState typed = state;
    HideClipPopup();
    // If the caret has left the trigger nothing is deleted, yet the key still counts as used
    // because it closed the list.
    DeleteClipTrigger(document, typed);
    return true;
  }
  if (key == platform::kVkReturn) {
    const int row = state.form->Selected();
    if (row < 0) {
      HideClipPopup();
      return true;
    }
    // A copy, because opening a folder replaces the very entries this one comes from.
    const TClipSearchHit entry = state.form->Entries()[static_cast<std::size_t>(row)];
    if (IsFolderEntry(entry.path)) {
      ShowClipPopup(document, entry.folder);
    } else {
      InsertClipFromPopup(document, entry.path);
    }
    return true;
  }
  return state.form->MoveSelection(key);
}

// Passes on both the key handler and the hiding function, so the typing popups can drive this one
// without knowing its form.
void InstallClipNamePopup() { AddTypingPopup({.key = ClipPopupKey, .hide = HideClipPopup}); }

}  // namespace qm
