/*
 * Lets the user choose a language, and choose how the capitals of a word are stored before it goes
 * into a dictionary. AddLanguageItems feeds the list from the shared LangManager(), and the item
 * roles it fills are what the delegate reads to draw the check mark and the history line. Each
 * form is run by an Exec function that returns false on cancel and otherwise passes the result
 * back through its reference argument. InstallLanguageDialogs connects both functions to the
 * character commands and the spellchecker.
 */
#include "dialogs/LanguageDialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

#include "core/Languages.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/controls/ItemBackground.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

QString LangQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// A check mark before the languages that have a spellchecker, and a line
// under the last language of the history.
void TLanguageItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  PaintItemBackground(*painter, option);
  const int markWidth = ScaleByUIFont(16);
  const std::int32_t language = index.data(Qt::UserRole).toInt();
  // Painting only looks up a manager that exists already; while there is none, the list shows no
  // check marks.
  TSpellcheckManager* spelling = ExistingSpellcheckManager();
  if (spelling && language != kLanguageNeutral && spelling->HasLanguage(language)) {
    painter->drawText(QRect(option.rect.left(), option.rect.top(), markWidth, option.rect.height()),
                      Qt::AlignCenter, QString(QChar(0x2713)));
  }
  // The text starts to the right of the mark's column whether or not a mark was drawn, so the
  // names stay aligned.
  painter->drawText(option.rect.adjusted(markWidth + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data(Qt::DisplayRole).toString());
  // XOR with white inverts the pixels beneath, so the line shows on the plain and on the selected
  // background alike. It takes the row's own last pixel line, and save and restore keep the
  // composition mode from reaching the rows painted next.
  if (index.data(kLangHistoryEndRole).toBool()) {
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      Qt::white);
    painter->restore();
  }
}

int AddLanguageItems(
    bool includeNeutral, std::int32_t current,
    const std::function<void(const QString& name, std::int32_t language, bool historyEnd)>& add) {
  TLangManager& manager = LangManager();
  const std::vector<TLanguageEntry> entries = manager.FillList(includeNeutral, current);
  // The history fills the first entries, so its last one has index count - 1: with three history
  // entries, i = 2 is marked. An empty history marks nothing, since i + 1 is at least 1.
  const int historyCount = static_cast<int>(manager.History().size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    add(LangQ(entries[i].name), entries[i].language, static_cast<int>(i) + 1 == historyCount);
  return historyCount;
}

TChooseLangForm::TChooseLangForm(std::int32_t language, std::uint32_t flags,
                                 const std::string& caption, QWidget* parent)
    : TStdDlgForm(parent), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromStdString(caption));
  const int margin = ScaleByUIFont(8);
  list_->setGeometry(margin, margin, ScaleByUIFont(240), ScaleByUIFont(260));
  // A view doesn't take ownership of its delegate; the list as parent deletes it.
  list_->setItemDelegate(new TLanguageItemDelegate(list_));
  historyCount_ =
      AddLanguageItems((flags & kChooseLangNeutral) != 0, language,
                       [this](const QString& name, std::int32_t entry, bool historyEnd) {
                         // Constructing the item with the list as parent also appends it, so the
                         // rows keep the order of the calls.
                         auto* item = new QListWidgetItem(name, list_);
                         item->setData(Qt::UserRole, entry);
                         item->setData(kLangHistoryEndRole, historyEnd);
                       });
  // The given language: its first entry, the history's when it is there.
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->data(Qt::UserRole).toInt() == language) {
      list_->setCurrentRow(i);
      break;
    }
  }
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RunCheckInput(list_); });

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  buttons.ScaleAndBuild();
  // QRect's right() and bottom() are the last pixels inside, hence the + 1: a list at 8 that is
  // 240 wide has right() 247 and ends at 248.
  setFixedSize(list_->geometry().right() + 1 + margin,
               list_->geometry().bottom() + 1 + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
  list_->setFocus();
}

std::int32_t TChooseLangForm::Chosen() const {
  const QListWidgetItem* item = list_->currentItem();
  // An item can be current in Qt without being selected, so the current item alone doesn't count
  // as a choice.
  if (!item || !item->isSelected()) return kLanguageUndefined;
  return item->data(Qt::UserRole).toInt();
}

bool ExecChooseLangDialog(std::int32_t& language, std::uint32_t flags, const std::string& caption,
                          std::int32_t helpTopic) {
  TChooseLangForm form(language, flags, caption, QApplication::activeWindow());
  form.SetHelpTopic(static_cast<std::uint32_t>(helpTopic));
  if (form.exec() != kModalOK) return false;
  const std::int32_t chosen = form.Chosen();
  // The history is updated before the comparison, so confirming the same language still moves it
  // to the front even though the function then returns false. The caller's variable changes only
  // on the path that returns true.
  if (chosen != kLanguageUndefined) LangManager().AddToHistory(chosen);
  if (chosen == language && (flags & kChooseLangAlwaysTrue) == 0) return false;
  language = chosen;
  return true;
}

TAdjustWordCaseForm::TAdjustWordCaseForm(const std::u16string& word, std::int32_t language,
                                         QWidget* parent)
    : TStdDlgForm(parent), wordForms_(WordCaseFormsOf(word, language)) {
  setWindowTitle(QStringLiteral("Add Word To Dictionary"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(660);
  auto* explanation = new QLabel(
      QStringLiteral("You are about to add a word containing capital letters to the current user "
                     "dictionary. It is important to add this word with proper capitalization. "
                     "Otherwise, Quilmere might not be able to detect wrongly capitalized forms of "
                     "this word nor suggest proper replacements in the future. Please select one "
                     "of the following options, then click OK:"),
      this);
  explanation->setWordWrap(true);
  explanation->setGeometry(margin, margin, width - 2 * margin, ScaleByUIFont(64));

  // The captions and the forms shown below them share one order: lower, capitalized, upper.
  // Option() and Forms() use the value of TWordCaseChoice as the index, so this order has to match
  // that enumeration, and Choice() relies on it too.
  const QString captions[] = {
      QStringLiteral("This word can be written\nentirely in &lower case, and three\n"
                     "capitalization patterns are\npossible for this word:"),
      QStringLiteral("The &first letter of this word is\nalways in upper case, and only\n"
                     "two capitalization patterns are\npossible for this word:"),
      QStringLiteral("This word is always written\nentirely in &upper case:"),
  };
  const QString lower = LangQ(wordForms_.lower);
  const QString capital = LangQ(wordForms_.capitalized);
  const QString upper = LangQ(wordForms_.upper);
  const QString shown[] = {lower + "\n" + capital + "\n" + upper, capital + "\n" + upper, upper};
  // Three equal columns share the width inside the margins; with unscaled sizes that is (660 - 20)
  // / 3 = 213 pixels each.
  const int column = (width - 2 * margin) / 3;
  const int top = explanation->geometry().bottom() + 1 + ScaleByUIFont(8);
  QFont bold = font();
  bold.setBold(true);
  for (int i = 0; i < 3; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    auto* option = new QRadioButton(captions[i], this);
    option->setGeometry(margin + i * column, top, column - ScaleByUIFont(6), ScaleByUIFont(72));
    auto* forms = new QLabel(shown[i], this);
    forms->setFont(bold);
    forms->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    forms->setGeometry(margin + i * column, top + ScaleByUIFont(78), column - ScaleByUIFont(6),
                       ScaleByUIFont(56));
    // Both widgets send their mouse events through this form's eventFilter, since a plain QLabel
    // does nothing with a click on its own.
    option->installEventFilter(this);
    forms->installEventFilter(this);
    options_[slot] = option;
    forms_[slot] = forms;
  }
  // Radio buttons with the same parent exclude one another, so checking this one is enough to
  // leave exactly one option chosen.
  Option(InitialWordCaseChoice(word)).setChecked(true);

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  buttons.ScaleAndBuild();
  setFixedSize(
      width, forms_[0]->geometry().bottom() + 1 + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
}

TWordCaseChoice TAdjustWordCaseForm::Choice() const {
  // The middle option needs no test: when neither the first nor the last is checked, the answer is
  // the capitalized form.
  if (options_[0]->isChecked()) return TWordCaseChoice::kLower;
  if (options_[2]->isChecked()) return TWordCaseChoice::kUpper;
  return TWordCaseChoice::kCapitalized;
}

// A click on a label of forms chooses its option; a double click on an
// option or a label is OK.
bool TAdjustWordCaseForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (watched != options_[i] && watched != forms_[i]) continue;
      options_[i]->setChecked(true);
      if (type == QEvent::MouseButtonDblClick) RunCheckInput(options_[i]);
      // A single press on a radio button is passed on, so that the button still handles it itself.
      // Presses on a label and all double clicks end here; the double click has already been
      // answered by RunCheckInput.
      return watched == forms_[i] || type == QEvent::MouseButtonDblClick;
    }
  }
  return TStdDlgForm::eventFilter(watched, event);
}

bool ExecAdjustWordCaseDialog(std::u16string& word, std::int32_t language) {
  // No form is built for a word that needs no question, and true tells the caller to go on with
  // the word as it is.
  if (!WordCaseNeedsAsking(word)) return true;
  TAdjustWordCaseForm form(word, language, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  word = form.WordForms().Form(form.Choice());
  return true;
}

void InstallLanguageDialogs() {
  // The current set is copied, one member is replaced and the whole is set again, so the dialogs
  // others have installed stay in place.
  TCharacterDialogs dialogs = CharacterDialogs();
  dialogs.chooseLanguage = [](std::int32_t& language, const std::string& caption,
                              std::int32_t helpTopic) {
    // Without kChooseLangAlwaysTrue, OK on an unchanged language reports false, as a cancel does.
    return ExecChooseLangDialog(language, kChooseLangNeutral, caption, helpTopic);
  };
  SetCharacterDialogs(std::move(dialogs));
  TSpellServices spelling = SpellServices();
  spelling.adjustWordCase = ExecAdjustWordCaseDialog;
  SetSpellServices(std::move(spelling));
}

}  // namespace qm
