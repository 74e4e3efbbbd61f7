/*
 * Lets the user name a style of a document by typing it, clicking it or moving to it with the
 * navigation keys. The edit box holds the answer: clicks and keys in the list write their caption
 * into the box, and its change signal leads to EditChanged, which moves the highlight and fills
 * the description. CheckInput refuses OK for a name that is not listed, and ExecStyleNameDialog
 * copies the text out only on OK. The form keeps a reference to the document, which must outlive
 * it.
 */
#include "dialogs/StyleChooserDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "dialogs/StyleListWork.h"
#include "document/Document.h"
#include "program/OptionHooks.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

TStyleNameForm::TStyleNameForm(const TDoc& document, const std::u16string& name, QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      edit_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      memo_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Style"));
  edit_->setObjectName("Edt");
  list_->setObjectName("LstBx");
  memo_->setObjectName("Memo");
  const int margin = ScaleByUIFont(8);
  const int row = ScaleByUIFont(18);
  const int width = ScaleByUIFont(250);
  auto* styleLabel = new QLabel(QStringLiteral("&Style:"), this);
  styleLabel->setBuddy(edit_);
  styleLabel->setGeometry(margin, margin, width, row);
  edit_->setGeometry(margin, margin + row, width, ScaleByUIFont(22));
  list_->setGeometry(margin, margin + row + ScaleByUIFont(24), width, ScaleByUIFont(121));
  const int memoTop = margin + row + ScaleByUIFont(150);
  auto* memoLabel = new QLabel(QStringLiteral("&Description:"), this);
  memoLabel->setBuddy(memo_);
  memoLabel->setGeometry(margin, memoTop, width, row);
  memo_->setGeometry(margin, memoTop + row, width, ScaleByUIFont(80));
  memo_->setReadOnly(true);
  QPalette face = memo_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  memo_->setPalette(face);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(ScaleByUIFont(266),
               memoTop + row + ScaleByUIFont(90) + buttons.buttonHeight + buttons.bottomMargin);

  // The rows need not follow the order of document.Styles, so each item carries its style index in
  // UserRole, where EditChanged reads it.
  for (const TStyleRow& entry : StyleRows(document.Styles, false)) {
    const std::u16string caption = StyleCaption(document.Styles[entry.index]);
    auto* item = new QListWidgetItem(
        QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    item->setData(Qt::UserRole, entry.index);
    list_->addItem(item);
  }
  edit_->setText(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { edit_->setText(item->text()); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    edit_->setText(item->text());
    RunCheckInput(list_);
  });
  // The start name was set before textChanged was connected, so the first lookup is made by hand.
  EditChanged();
  edit_->setFocus();
}

void TStyleNameForm::EditChanged() {
  // MatchFixedString compares the whole caption and ignores case: "heading 1" finds "Heading 1",
  // while "head" finds nothing and clears the highlight and the description.
  const QList<QListWidgetItem*> found = list_->findItems(edit_->text(), Qt::MatchFixedString);
  if (found.isEmpty() || edit_->text().isEmpty()) {
    list_->setCurrentRow(-1);
    list_->clearSelection();
    memo_->clear();
    return;
  }
  QListWidgetItem* item = found.front();
  const QSignalBlocker quiet(list_);
  list_->setCurrentItem(item);
  list_->scrollToItem(item);
  const int index = item->data(Qt::UserRole).toInt();
  memo_->setPlainText(
      QString::fromStdString(document_.Styles[index].Describe(true, OptionsStyleDescription())));
}

// The navigation keys typed in the box move in the list.
bool TStyleNameForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
      const bool none = list_->currentRow() < 0;
      QApplication::sendEvent(list_, event);
      // A list without a current row may take the key and still have none; row 0 is then chosen,
      // so that there is a caption to copy into the box.
      if (none && list_->count() > 0 && list_->currentRow() < 0) list_->setCurrentRow(0);
      if (QListWidgetItem* item = list_->currentItem()) edit_->setText(item->text());
      return true;
    }
  }
  return TStdDlgForm::eventFilter(watched, event);
}

// The base class settles the modal result first; an unlisted name turns OK back into kModalNone,
// which keeps the dialog open. Empty text passes and comes back as an empty name.
void TStyleNameForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const QString text = edit_->text();
  if (!text.isEmpty() && list_->findItems(text, Qt::MatchFixedString).isEmpty()) {
    SetModalResult(kModalNone);
    UserInterface().MessageBox(FormatUiText(kTxtStyleNotPresentActiveDocument, text.toStdString()),
                               TMsgKind::kWarning, kBtnOK);
    edit_->setFocus();
  }
}

bool ExecStyleNameDialog(const TDoc& document, std::u16string& name) {
  TStyleNameForm form(document, name);
  if (form.exec() != kModalOK) return false;
  // This is the text as typed, so its case may differ from the listed caption.
  name = form.Edit().text().toStdU16String();
  return true;
}

}  // namespace qm
