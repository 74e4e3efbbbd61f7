/*
 * Shows a document's summary texts for editing and hands them back on OK. One table ties each
 * single-line field to its caption, its object name and its member in the record, and the
 * constructor, SetProps and GetProps walk it with the same index; the comments memo is handled
 * separately. The installer puts the dialog into the save services as their property editor.
 */
#include "dialogs/DocPropertiesDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "document/Document.h"
#include "program/SaveCommands.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The member pointer lets one loop read or write the different texts. A further row also needs the
// array size here and that of edits_ in the class raised.
struct TPropField {
  const char* caption;
  const char* name;
  std::u16string TDocProps::*member;
};

// In the order the dialog shows them.
constexpr std::array<TPropField, 7> kPropFields{{
    {"&Title:", "TitleEdt", &TDocProps::Title},
    {"&Subject:", "SubjEdt", &TDocProps::Subject},
    {"&Author:", "AuthorEdt", &TDocProps::Author},
    {"&Manager:", "ManagerEdt", &TDocProps::Manager},
    {"C&ompany:", "CompanyEdt", &TDocProps::Company},
    {"Cat&egory:", "CategoryEdt", &TDocProps::Category},
    {"&Keywords:", "KeywordsEdt", &TDocProps::Keywords},
}};

}  // namespace

TDocPropertiesForm::TDocPropertiesForm(QWidget* parent) : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Document Properties"));
  const int margin = ScaleByUIFont(10);
  const int labelWidth = ScaleByUIFont(70);
  const int editWidth = ScaleByUIFont(280);
  const int rowHeight = ScaleByUIFont(22);
  const int rowStep = ScaleByUIFont(28);
  int y = margin;
  for (std::size_t i = 0; i < kPropFields.size(); ++i) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromUtf8(kPropFields[i].name));
    // QLineEdit applies this limit to setText as well, so a longer stored text is cut to 2048
    // characters on loading.
    edit->setMaxLength(kMaxLength);
    edit->setGeometry(margin + labelWidth, y, editWidth, rowHeight);
    auto* label = new QLabel(QString::fromUtf8(kPropFields[i].caption), this);
    label->setBuddy(edit);
    label->setGeometry(margin, y, labelWidth, rowHeight);
    edits_[i] = edit;
    y += rowStep;
  }
  comments_ = new QPlainTextEdit(this);
  comments_->setObjectName(QStringLiteral("CommentMemo"));
  comments_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next control instead of entering a tab character.
  comments_->setTabChangesFocus(true);
  const int memoHeight = ScaleByUIFont(80);
  comments_->setGeometry(margin + labelWidth, y, editWidth, memoHeight);
  auto* label = new QLabel(QStringLiteral("&Comments:"), this);
  label->setBuddy(comments_);
  label->setGeometry(margin, y, labelWidth, rowHeight);
  // The memo has no length limit of its own: longer text is cut back.
  connect(comments_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = comments_->toPlainText();
    if (text.size() <= kMaxLength) return;
    // setPlainText emits textChanged itself; the blocker keeps this handler from being entered
    // again from within.
    const QSignalBlocker blocker(comments_);
    // The cut is made at the end: 2050 characters after a paste become the first 2048, wherever
    // the paste went in. Replacing the text puts the cursor at the start, hence the move to the
    // end.
    comments_->setPlainText(text.left(kMaxLength));
    comments_->moveCursor(QTextCursor::End);
  });
  y += memoHeight + margin;
  const TDlgButtons& buttons = Buttons();
  setFixedSize(margin + labelWidth + editWidth + margin,
               y + buttons.buttonHeight + buttons.bottomMargin);
  edits_[0]->setFocus();
}

void TDocPropertiesForm::SetProps(const TDocProps& props) {
  for (std::size_t i = 0; i < kPropFields.size(); ++i)
    edits_[i]->setText(QString::fromStdU16String(props.*kPropFields[i].member));
  comments_->setPlainText(QString::fromStdU16String(props.Comments));
}

void TDocPropertiesForm::GetProps(TDocProps& props) const {
  for (std::size_t i = 0; i < kPropFields.size(); ++i)
    props.*kPropFields[i].member = edits_[i]->text().toStdU16String();
  props.Comments = comments_->toPlainText().toStdU16String();
}

bool ExecDocPropertiesDialog(TDocProps& props) {
  TDocPropertiesForm form;
  form.SetProps(props);
  // The record is not touched before this point, so leaving without OK needs no restoring.
  if (form.exec() != kModalOK) return false;
  form.GetProps(props);
  return true;
}

void InstallDocPropertiesDialog() {
  // The whole set of services is fetched, changed in one member and set again, which keeps the
  // hooks that others have installed.
  TSaveServices services = SaveServices();
  services.editDocProperties = ExecDocPropertiesDialog;
  SetSaveServices(std::move(services));
}

}  // namespace qm
