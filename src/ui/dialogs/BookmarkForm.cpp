// The "Bookmarks" dialog.
#include "ui/dialogs/BookmarkForm.h"

#include <QKeyEvent>
#include <QLabel>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The longest name the dialog's edit takes, as long as a bookmark's name.
constexpr int kBookmarkFormNameLength = 40;

// The length is passed explicitly, so the text needs no terminating null and an empty string gives
// an empty QString.
QString BookmarkQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The edit holds the answer and the list helps to fill it: typing moves the highlight, and a new
// highlight rewrites the edit. The handlers are connected while ready_ is still false, so the
// filling at the end of the constructor triggers none of their work. The choice is held by
// reference and must outlive the form.
TBookmarkForm::TBookmarkForm(TBookmarkChoice& choice, QWidget* parent)
    : TStdDlgForm(parent),
      choice_(choice),
      nameEdit_(new QLineEdit(this)),
      nameList_(new QListWidget(this)),
      byName_(new QRadioButton(QStringLiteral("Na&me"), this)),
      byPlace_(new QRadioButton(QStringLiteral("&Location"), this)) {
  setWindowTitle(QStringLiteral("Bookmarks"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(240);
  const int gap = ScaleByUIFont(4);
  auto* nameLabel = new QLabel(QStringLiteral("Bookmark &name:"), this);
  nameLabel->setBuddy(nameEdit_);
  nameLabel->move(margin, margin);
  nameLabel->adjustSize();
  nameEdit_->setMaxLength(kBookmarkFormNameLength);
  // Each control is placed from the geometry of the one before it, so a label has to be moved and
  // sized before its bottom or right edge is read.
  nameEdit_->setGeometry(margin, nameLabel->geometry().bottom() + gap, width,
                         ScaleByUIFont(22));
  nameList_->setGeometry(margin, nameEdit_->geometry().bottom() + gap, width, ScaleByUIFont(160));
  auto* sortLabel = new QLabel(QStringLiteral("Sort by:"), this);
  const int sortY = nameList_->geometry().bottom() + 2 * gap;
  sortLabel->move(margin, sortY);
  sortLabel->adjustSize();
  byName_->move(sortLabel->geometry().right() + 3 * gap, sortY);
  byName_->adjustSize();
  byPlace_->move(byName_->geometry().right() + 3 * gap, sortY);
  byPlace_->adjustSize();

  // The edit steers the list: its navigation keys move the highlight.
  nameEdit_->installEventFilter(this);
  connect(nameEdit_, &QLineEdit::textEdited, this, [this] { NameEdited(); });
  connect(nameList_, &QListWidget::currentRowChanged, this, [this] { ItemClicked(); });
  connect(nameList_, &QListWidget::itemDoubleClicked, this,
          [this] { RunCheckInput(nameList_); });
  connect(byName_, &QRadioButton::clicked, this, [this] { SortClicked(true); });
  connect(byPlace_, &QRadioButton::clicked, this, [this] { SortClicked(false); });

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  buttons.ScaleAndBuild();
  // The button height and margin are read after ScaleAndBuild has turned them into scaled pixels;
  // read earlier, they would give a wrong form height.
  setFixedSize(width + 2 * margin, byPlace_->geometry().bottom() + 3 * gap +
                                       buttons.buttonHeight + 2 * buttons.bottomMargin);

  (choice_.byName ? byName_ : byPlace_)->setChecked(true);
  // A preset name that is not listed stays in the edit with no row highlighted, because Fill does
  // not touch the edit.
  nameEdit_->setText(BookmarkQString(choice_.name));
  Fill(choice_.name);
  nameEdit_->selectAll();
  nameEdit_->setFocus();
  ready_ = true;
}

// Restores ready_ to what it was instead of setting it, so that a call from the constructor leaves
// the handlers off. The match is exact, including case, and the first of equal names wins. Without
// a match the row stays -1, which clears the highlight.
void TBookmarkForm::Fill(const std::u16string& highlighted) {
  const bool wasReady = ready_;
  ready_ = false;
  nameList_->clear();
  int row = -1;
  for (std::size_t i = 0; i < choice_.names.size(); ++i) {
    nameList_->addItem(BookmarkQString(choice_.names[i]));
    if (row < 0 && choice_.names[i] == highlighted) row = static_cast<int>(i);
  }
  nameList_->setCurrentRow(row);
  // With no bookmarks there is nothing to choose, so OK is disabled.
  if (TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK)) {
    ok->setEnabled(!choice_.names.empty());
  }
  ready_ = wasReady;
}

// Highlights the first name, in the current order, that starts with the typed text in either case.
// With Alpha, Beta and Bernard listed, typing "be" highlights Beta. Without a match the old
// highlight stays.
void TBookmarkForm::NameEdited() {
  if (!ready_) return;
  const QString typed = nameEdit_->text();
  if (typed.isEmpty()) return;
  // Moving the highlight signals ItemClicked, which would replace the half-typed text with the
  // full name if ready_ were still true.
  ready_ = false;
  for (int i = 0; i < nameList_->count(); ++i) {
    if (nameList_->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
      nameList_->setCurrentRow(i);
      break;
    }
  }
  ready_ = true;
}

// Runs on a change of the current row, whether by mouse or by keys passed on from the edit. The
// name is left selected, so the next typed character replaces it.
void TBookmarkForm::ItemClicked() {
  if (!ready_ || !nameList_->currentItem()) return;
  ready_ = false;
  nameEdit_->setText(nameList_->currentItem()->text());
  nameEdit_->selectAll();
  ready_ = true;
}

void TBookmarkForm::SortClicked(bool byName) {
  if (!ready_ || byName == choice_.byName) return;
  // Taken before Fill clears the list, as the row number means nothing in the new order.
  const std::u16string highlighted =
      nameList_->currentItem() ? nameList_->currentItem()->text().toStdU16String()
                               : std::u16string{};
  choice_.byName = byName;
  // The new order goes straight into the caller's choice, so it stays there even when the dialog
  // is cancelled. Without a sort function the names keep their order.
  if (choice_.sort) choice_.names = choice_.sort(byName);
  Fill(highlighted);
  ready_ = true;
  // The text in the edit has the last word on the highlight; if the edit is empty, the one Fill
  // restored stays.
  NameEdited();
}

bool TBookmarkForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nameEdit_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The list gets a fresh event without text. Returning true afterwards keeps the key from
        // the edit, and the row change brings the name back through ItemClicked.
        QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(nameList_, &forwarded);
        return true;
      }
      default:
        break;
    }
  }
  return TStdDlgForm::eventFilter(watched, event);
}

// The base class decides the modal result first, and only an OK is checked here. Setting the
// result back to none refuses the OK, and the focus returns to the edit for another try.
void TBookmarkForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const std::u16string name = nameEdit_->text().toStdU16String();
  if (name.empty()) {
    UserInterface().MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
    SetModalResult(kModalNone);
    nameEdit_->setFocus();
    return;
  }
  // Bookmark names do not tell case apart: the list's spelling is the one chosen.
  for (const std::u16string& listed : choice_.names) {
    // The whole name must match, not just its beginning: "beta" finds Beta, while "be" is refused
    // even though Beta is highlighted.
    if (BookmarkQString(listed).compare(nameEdit_->text(), Qt::CaseInsensitive) == 0) {
      choice_.name = listed;
      return;
    }
  }
  UserInterface().MessageBox(FormatUiText(kTxtBookmarkCouldNotFoundDocument, Utf16ToUtf8(name)),
                             TMsgKind::kWarning, kBtnOK);
  SetModalResult(kModalNone);
  nameEdit_->setFocus();
}

bool ExecBookmarkDialog(TBookmarkChoice& choice, QWidget* parent) {
  TBookmarkForm form(choice, parent);
  return form.exec() == kModalOK;
}

}  // namespace qm
