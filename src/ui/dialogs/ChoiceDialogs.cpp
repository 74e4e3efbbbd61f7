// The list-choice and user-folder dialogs.
#include "ui/dialogs/ChoiceDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include <algorithm>

#include "core/Files.h"
#include "core/TextLocalization.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// Builds a dialog that picks one row of a list and a dialog that asks how to treat the files of a
// moved folder, and runs both modally. The constructors measure their texts in the interface font
// and fix the form's size, so nothing is laid out again later. The answers are read from the
// controls after the dialog closes. The list dialog answers with an index, or -1 on cancel, and
// the folder dialog writes to its caller's choice only on OK.
constexpr int kMinListRows = 15;

// Falls back to the primary screen and then to a fixed area, so the size limits can be worked out
// even without a screen.
QRect ScreenArea(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The space the button row takes below the controls.
int ButtonRowHeight(TStdDlgForm& form) {
  const TDlgButtons& buttons = form.Buttons();
  // One margin lies under the buttons, the other between them and the controls above.
  return buttons.buttonHeight + 2 * buttons.bottomMargin;
}

}  // namespace

// ---- TListChoiceForm ----

TListChoiceForm::TListChoiceForm(const std::string& caption,
                                 const std::vector<std::u16string>& items, int selected,
                                 int helpContext, QWidget* parent)
    : TStdDlgForm(parent), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromStdString(caption));
  // A negative topic becomes 0, as the cast would turn it into a huge unsigned number.
  SetHelpTopic(static_cast<std::uint32_t>(std::max(helpContext, 0)));
  const QFontMetrics metrics(list_->font());
  const int margin = ScaleByUIFont(8);
  const int frame = 2 * list_->frameWidth() + 2 * margin;
  const QRect screen = ScreenArea(*this);

  int widest = 0;
  for (const std::u16string& item : items)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(item)));
  const int maxWidth = screen.width() * 4 / 5 - 2 * margin;
  // With a frame of 18 and a screen 1000 wide, the upper limit is 800 - 16 = 784. A widest text of
  // 500 gives a list of 518, while one of 900 is held to 784, which leaves 766 for text.
  const int listWidth = std::min(std::max(widest + frame, ScaleByUIFont(300)), maxWidth);
  const int textRoom = listWidth - frame;
  const auto width = [&metrics](std::u16string_view text) {
    return metrics.horizontalAdvance(QString::fromStdU16String(std::u16string(text)));
  };
  // Shortening changes just the text shown. Rows and items stay one to one, so a row number is
  // also an index into the caller's items.
  for (const std::u16string& item : items) {
    const bool fits = width(item) <= textRoom;
    list_->addItem(
        QString::fromStdU16String(fits ? item : ShortenPath(item, width, textRoom, true)));
  }

  // An empty list has no row to measure and reports -1, so the font height takes over.
  const int rowHeight = std::max(list_->sizeHintForRow(0), metrics.height());
  const int rows = std::max(kMinListRows, static_cast<int>(items.size()));
  const int listHeight =
      std::min(rows * rowHeight + 2 * list_->frameWidth(), screen.height() * 2 / 3);
  list_->setGeometry(margin, margin, listWidth, listHeight);
  // A value outside the list, such as -1, preselects nothing here.
  if (selected >= 0 && selected < list_->count()) list_->setCurrentRow(selected);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(list_); });
  setFixedSize(listWidth + 2 * margin, listHeight + margin + ButtonRowHeight(*this));
}

void TListChoiceForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // OK without a chosen item answers nothing: the dialog stays.
  if (ModalResult() == kModalOK && Chosen() < 0) SetModalResult(kModalNone);
}

// ---- TUserFolderChangeForm ----

TUserFolderChangeForm::TUserFolderChangeForm(const TUserFolderChoice& preset, QWidget* parent)
    : TStdDlgForm(parent),
      overwrite_(new QCheckBox("Over&write files in the new folder (if any)", this)) {
  setWindowTitle(QString::fromStdString(preset.caption.empty() ? UiText(kTxtChangingUserFolder)
                                                               : preset.caption));
  static constexpr const char* kOptionTexts[] = {"&Ignore files from the current folder",
                                                 "&Copy files to the new folder",
                                                 "&Move files to the new folder"};
  const int margin = ScaleByUIFont(12);
  const int width = ScaleByUIFont(382);
  auto* text = new QLabel(
      QString::fromStdString(UiText(kTxtChangingLocationOneSystemFolders)).replace(u'\r', u'\n'),
      this);
  text->setObjectName(QStringLiteral("TextLbl"));
  text->setWordWrap(true);
  text->setGeometry(margin, margin, width - 2 * margin, ScaleByUIFont(84));
  int y = margin + ScaleByUIFont(86);
  const int row = ScaleByUIFont(20);
  // The index serves as button id and as the TUserFolderFiles value, which Option and Choice rely
  // on, so the texts must stay in the order of that enumeration.
  for (std::size_t i = 0; i < options_.size(); ++i, y += row) {
    options_[i] = new QRadioButton(kOptionTexts[i], this);
    QFont bold = options_[i]->font();
    bold.setBold(true);
    options_[i]->setFont(bold);
    group_.addButton(options_[i], static_cast<int>(i));
    options_[i]->setGeometry(margin, y, width - 2 * margin, row);
    // Reads the group's state, not the sender's, because a change of option signals twice: from
    // the button switched off and from the one switched on.
    connect(options_[i], &QRadioButton::toggled, this, [this] {
      overwrite_->setEnabled(group_.checkedId() != static_cast<int>(TUserFolderFiles::kIgnore));
    });
  }
  const int indent = ScaleByUIFont(18);
  overwrite_->setGeometry(margin + indent, y + row / 4, width - 2 * margin - indent, row);
  // Nothing is overwritten unless the user asks for it.
  overwrite_->setChecked(false);
  // Comes after the connections, so that checking the preset option also sets whether the
  // overwrite box is enabled.
  Option(preset.files).setChecked(true);
  setFixedSize(width, ScaleByUIFont(224));
}

// With no option checked the group reports -1, which becomes 0, the first option. Only the action
// and the overwrite flag are filled in; the caption is not copied from the preset.
TUserFolderChoice TUserFolderChangeForm::Choice() const {
  TUserFolderChoice choice;
  choice.files = static_cast<TUserFolderFiles>(std::max(group_.checkedId(), 0));
  // A tick survives while the box is disabled, so it counts only when the box is enabled.
  choice.overwrite = overwrite_->isEnabled() && overwrite_->isChecked();
  return choice;
}

// ---- Running them ----

int ExecListChoiceDialog(const std::string& caption, const std::vector<std::u16string>& items,
                         int selected, int helpContext) {
  TListChoiceForm form(caption, items, selected, helpContext, QApplication::activeWindow());
  return form.exec() == kModalOK ? form.Chosen() : -1;
}

bool ExecUserFolderChangeDialog(TUserFolderChoice& choice) {
  TUserFolderChangeForm form(choice, QApplication::activeWindow());
  // Cancelling leaves the caller's choice as it was.
  if (form.exec() != kModalOK) return false;
  choice = form.Choice();
  return true;
}

}  // namespace qm
