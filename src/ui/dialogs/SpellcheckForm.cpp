// The Spelling dialog.
#include "ui/dialogs/SpellcheckForm.h"

#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "language/AutocorrectOptions.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "resources/UiTexts.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/StatusBar.h"

namespace qm {
namespace {

// Asks about one misspelt or doubled word and turns the pressed button into an answer for the
// spelling check. Exec fills the form through Show, runs it modally, then reads back chosen_, the
// dictionary row and the replacement text. Buttons and a double click on a suggestion lead to
// RunAction, where the compound actions first change the spellchecker and then run plain Change or
// Ignore. RefreshHints follows the edits and the dictionary box. Show sets spellchecker_, so it
// has to come before any action.
constexpr std::uint32_t kSpellcheckHelpTopic = 20000;

// The hints of the buttons, "%s" standing for the word and then the
// replacement; "\r" breaks a line.
constexpr const char* kSpellHintChange =
    "Replace current document occurrence of \"%s\" with \"%s\"";
constexpr const char* kSpellHintChangeAll =
    "Replace all document occurrences of \"%s\" with \"%s\"";
constexpr const char* kSpellHintIgnore = "Ignore current document occurrence of \"%s\"";
constexpr const char* kSpellHintIgnoreAll = "Ignore all document occurrences of \"%s\"";
constexpr const char* kSpellHintAddWord = "Add document word \"%s\" to current user dictionary";
constexpr const char* kSpellHintAddReplacement =
    "Suggested replacement \"%s\"\ris added to the current user dictionary\rand substitutes for "
    "the document word";

struct TSpellcheckButtonDesign {
  const char* caption;
  // Place in design pixels (for the 13-pixel interface font); x 0 starts at
  // the right-hand column's left, any other x ends at its right.
  int x, y;
  // kSpellButtonColumn spans the column, kSpellButtonHalf takes half of it.
  int width;
};
// A real width is positive, so 0 and -1 can share the field with pixel widths such as the 58 of
// Edit.
constexpr int kSpellButtonColumn = 0;
constexpr int kSpellButtonHalf = -1;
// By action number. The right-hand column starts at x 184 and is 172 wide.
constexpr TSpellcheckButtonDesign kSpellcheckButtons[TSpellcheckForm::kActionCount] = {
    {"&Change", 0, 8, kSpellButtonHalf},
    {"C&hange All", 88, 8, kSpellButtonHalf},
    {"&Ignore", 0, 35, kSpellButtonHalf},
    {"Ignore A&ll", 88, 35, kSpellButtonHalf},
    {"&Add Document Word to Dictionary", 0, 70, kSpellButtonColumn},
    {"Add R&eplacement to Dictionary", 0, 97, kSpellButtonColumn},
    {"E&dit...", 114, 128, 58},
    {"Close", 88, 164, kSpellButtonHalf},
};

// Fills "%s" in a hint in turn with the texts.
QString FilledSpellHint(const char* hint, std::initializer_list<std::u16string_view> texts) {
  QString result = QString::fromUtf8(hint);
  for (const std::u16string_view text : texts) {
    const qsizetype at = result.indexOf(QStringLiteral("%s"));
    // Texts beyond the number of placeholders are ignored.
    if (at < 0) break;
    result.replace(at, 2, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  }
  // The hints are written with '\r', but a tooltip breaks its lines at '\n'.
  result.replace(u'\r', u'\n');
  return result;
}

QString SpellQText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool AskSpellingYesNo(const std::string& question) {
  return UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) ==
         kResultYes;
}

// Moves the list's selection by a key and copies the item into the edit.
class TEditListLink final : public QObject {
 public:
  // The edit becomes the parent and deletes this object, which is why LinkEditToListBox can create
  // it without keeping a pointer. The list is held by reference and must live as long as the edit
  // receives keys.
  TEditListLink(QLineEdit& edit, TListBoxEx& list) : QObject(&edit), edit_(edit), list_(list) {
    edit.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false passes the event on, so typing and shortcuts with Ctrl or Alt reach the edit
    // as usual. Only the six navigation keys below are swallowed, and Home and End then move in
    // the list, not in the text.
    if (watched != &edit_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const int count = list_.count();
    // In the Spelling dialog a disabled list holds just the "(no suggestions)" line, which must
    // not be copied into the edit.
    if (!list_.isEnabled() || count == 0) return false;
    // A page is one row less than fits, so one row stays in view as a link: 96 pixels at 16 per
    // row give 6 - 1 = 5. The lower bound of 1 keeps the page keys moving in a very low list.
    const int page = std::max(1, list_.viewport()->height() / list_.ItemHeight() - 1);
    const int current = list_.currentRow();
    int row;
    switch (key->key()) {
      case Qt::Key_Up:
        row = current - 1;
        break;
      case Qt::Key_Down:
        row = current + 1;
        break;
      case Qt::Key_PageUp:
        row = current - page;
        break;
      case Qt::Key_PageDown:
        row = current + page;
        break;
      case Qt::Key_Home:
        row = 0;
        break;
      case Qt::Key_End:
        row = count - 1;
        break;
      default:
        return false;
    }
    // With nothing selected, Down takes the first item.
    if (current < 0) row = std::max(row, 0);
    // Movement stops at the ends and does not wrap. Up on row 0 gives -1 and is held at 0;
    // PageDown by 5 from row 3 of 5 gives 8 and is held at 4.
    row = std::clamp(row, 0, count - 1);
    list_.setCurrentRow(row);
    list_.scrollToItem(list_.item(row));
    // setCurrentRow does not emit itemClicked, so the text has to be copied here. Setting it emits
    // textChanged, which also renews the form's hints.
    edit_.setText(list_.item(row)->text());
    edit_.selectAll();
    return true;
  }

 private:
  QLineEdit& edit_;
  TListBoxEx& list_;
};

}  // namespace

void LinkEditToListBox(QLineEdit& edit, TListBoxEx& list) { new TEditListLink(edit, list); }

// Centres the form across the main window and rests it on the status bar. QRect::bottom() is top +
// height - 1, hence the + 1. For a window of 1000 x 800 at 0,0, a bar of 20 and a form of 400 x
// 200 the result is x = 300 and y = 799 + 1 - 20 - 200 = 580.
QPoint SpellcheckFormPosition(const QRect& mainWindow, int statusBarHeight, const QSize& size) {
  return QPoint(mainWindow.left() + (mainWindow.width() - size.width()) / 2,
                mainWindow.bottom() + 1 - statusBarHeight - size.height());
}

TSpellcheckForm::TSpellcheckForm(QWidget* parent)
    : TFormEx(parent),
      misspeltWordLbl_(new QLabel(this)),
      misspeltWordEdt_(new QLineEdit(this)),
      rplcWithEdt_(new QLineEdit(this)),
      suggestLstBx_(new TListBoxEx(this)),
      lexCmbBx_(new QComboBox(this)) {
  SetHelpTopic(kSpellcheckHelpTopic);
  const auto s = [](int n) { return ScaleByUIFont(n); };
  const int margin = s(8);
  const int leftWidth = s(168);
  const int editHeight = s(21);
  const int buttonHeight = s(23);

  misspeltWordLbl_->setBuddy(misspeltWordEdt_);
  misspeltWordLbl_->setGeometry(margin, s(8), leftWidth, s(15));
  misspeltWordEdt_->setGeometry(margin, s(23), leftWidth, editHeight);
  misspeltWordEdt_->setReadOnly(true);
  misspeltWordEdt_->setMaxLength(kMaxWordLength);
  QPalette faced = misspeltWordEdt_->palette();
  // The read-only word takes the button colour as its background, which sets it apart from the
  // edit that accepts typing.
  faced.setColor(QPalette::Base, faced.color(QPalette::Button));
  misspeltWordEdt_->setPalette(faced);

  auto* replacementLbl = new QLabel(QStringLiteral("Suggested &replacement:"), this);
  replacementLbl->setObjectName(QStringLiteral("A"));
  replacementLbl->setBuddy(rplcWithEdt_);
  replacementLbl->setGeometry(margin, s(50), leftWidth, s(15));
  rplcWithEdt_->setGeometry(margin, s(65), leftWidth, editHeight);
  rplcWithEdt_->setMaxLength(kMaxWordLength);
  suggestLstBx_->SetItemHeight(s(16));
  suggestLstBx_->setGeometry(margin, s(90), leftWidth, s(97));

  // The right-hand column grows when a caption needs more room than the
  // design gives it (wider interface fonts).
  for (int action = 0; action < kActionCount; ++action) {
    auto* button = new QPushButton(QString::fromUtf8(kSpellcheckButtons[action].caption), this);
    // Buttons in a dialog are auto-default, so the focused one would take Enter. With this off,
    // Enter stays with Change, the default button set below.
    button->setAutoDefault(false);
    buttons_[static_cast<std::size_t>(action)] = button;
    connect(button, &QPushButton::clicked, this, [this, action] { RunAction(action); });
  }
  int half = s(84);
  for (const TAction action : {kActChange, kActChangeAll, kActIgnore, kActIgnoreAll, kActClose}) {
    half = std::max(half, Button(action).sizeHint().width());
  }
  const int gap = s(4);
  // By design a half is 84 and the column max(172, 2 * 84 + 4) = 172. A half-width caption that
  // needs 95 makes it 2 * 95 + 4 = 194. If an Add button then needs 210, the column becomes 210
  // and the halves are recomputed below as (210 - 4) / 2 = 103, so both rows still end flush.
  int columnWidth = std::max(s(172), 2 * half + gap);
  for (const TAction action : {kActAddWord, kActAddReplacement}) {
    columnWidth = std::max(columnWidth, Button(action).sizeHint().width());
  }
  half = (columnWidth - gap) / 2;
  const int columnLeft = margin + leftWidth + s(8);
  for (int action = 0; action < kActionCount; ++action) {
    const TSpellcheckButtonDesign& design = kSpellcheckButtons[action];
    QPushButton& button = *buttons_[static_cast<std::size_t>(action)];
    const int width = design.width == kSpellButtonColumn ? columnWidth
                      : design.width == kSpellButtonHalf ? half
                                                         : s(design.width);
    // A nonzero x only says that the button ends at the column's right edge; its value is not used
    // for the place. In a column of 194 with halves of 95, Close starts at 194 - 95 = 99, not at
    // 88.
    const int left = design.x == 0 ? columnLeft : columnLeft + columnWidth - width;
    button.setGeometry(left, s(design.y), width, buttonHeight);
  }
  QPushButton& editButton = Button(kActEditDictionary);
  // The box fills what Edit leaves of its row, so it is placed after the loop. By design Edit
  // starts at 184 + 172 - 58 = 298, and the box is 298 - 4 - 184 = 110 wide.
  lexCmbBx_->setGeometry(columnLeft, s(128), editButton.x() - s(4) - columnLeft, s(22));
  Button(kActChange).setDefault(true);
  setFixedSize(columnLeft + columnWidth + margin, s(195));

  // These signals also fire while Show and FillDictionaries are still filling the form, so
  // RefreshHints must cope with a half-filled state, such as an empty dictionary box or the
  // previous word's suggestions.
  const auto refresh = [this] { RefreshHints(); };
  connect(misspeltWordEdt_, &QLineEdit::textChanged, this, refresh);
  connect(rplcWithEdt_, &QLineEdit::textChanged, this, refresh);
  connect(lexCmbBx_, &QComboBox::currentIndexChanged, this, refresh);
  connect(suggestLstBx_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item && suggestLstBx_->isEnabled()) rplcWithEdt_->setText(item->text());
  });
  // The first click of a double click has already put the item into the edit through itemClicked,
  // so Change picks up that suggestion.
  connect(suggestLstBx_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (item && suggestLstBx_->isEnabled()) RunAction(kActChange);
  });
  LinkEditToListBox(*rplcWithEdt_, *suggestLstBx_);
}

void TSpellcheckForm::showEvent(QShowEvent* event) {
  TFormEx::showEvent(event);
  // The form is placed on its first showing only. It is reused for later words and then stays
  // where the user has moved it.
  if (placed_) return;
  placed_ = true;
  auto* main = dynamic_cast<TMainWindow*>(parentWidget());
  if (!main) return;
  const TStatusBar* bar = main->StatusBarWidget();
  const int barHeight = bar && bar->isVisible() ? bar->height() : 0;
  // Until the window manager has framed the form, the title bar's height
  // stands for the frame.
  QSize framed = frameGeometry().size();
  if (framed == size()) framed.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight);
  move(SpellcheckFormPosition(main->geometry(), barHeight, framed));
}

void TSpellcheckForm::Show(const TSpellingDialogRequest& request) {
  Check(request.spellchecker != nullptr, "the Spelling dialog without a spellchecker");
  spellchecker_ = request.spellchecker;
  singleWord_ = request.singleWord;
  // Clears the answer to the previous word, since the form outlives a single question.
  chosen_ = kChosenSkip;
  word_ = request.word;
  setWindowTitle(QString::fromStdString(
      FormatUiText(kTxtSpellcheckTitle, GetLanguageName(spellchecker_->Language()))));
  misspeltWordLbl_->setText(request.doubled ? QStringLiteral("&Doubled words:")
                                            : QStringLiteral("&Missing from the dictionary:"));
  misspeltWordEdt_->setText(SpellQText(request.word));
  rplcWithEdt_->setText(SpellQText(request.replacement));
  rplcWithEdt_->selectAll();

  listed_ =
      request.doubled ? std::vector<std::u16string>{request.replacement} : request.suggestions;
  // Empty strings would show as blank rows. A doubled word with an empty replacement therefore
  // ends up with no suggestions at all.
  std::erase(listed_, std::u16string());
  suggestLstBx_->clear();
  const bool any = !listed_.empty();
  const QColor ink = palette().color(any ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  if (!any) suggestLstBx_->addItem(QStringLiteral("(no suggestions)"));
  for (const std::u16string& suggestion : listed_) suggestLstBx_->addItem(SpellQText(suggestion));
  for (int i = 0; i < suggestLstBx_->count(); ++i) suggestLstBx_->item(i)->setForeground(ink);
  suggestLstBx_->setEnabled(any);
  // Row i of the list box is listed_[i], because the "(no suggestions)" line is added only when
  // listed_ is empty. A replacement that is not among the suggestions leaves no row selected.
  const auto selected = std::find(listed_.begin(), listed_.end(), request.replacement);
  suggestLstBx_->setCurrentRow(
      selected == listed_.end() ? -1 : static_cast<int>(selected - listed_.begin()));

  Button(kActIgnore).setEnabled(!singleWord_);
  FillDictionaries();
  rplcWithEdt_->setFocus();
  // The signals above are not enough: the edits were set before listed_ was refilled, setText with
  // an unchanged text emits nothing, and neither does enabling the dictionary box.
  RefreshHints();
}

int TSpellcheckForm::Exec(TSpellingDialogRequest& request) {
  Show(request);
  const int result = exec();
  const int dictionary = lexCmbBx_->currentIndex();
  // The dictionary is kept whatever the answer was, even after Close, and FillDictionaries selects
  // it again for the next word. Index -1 means an empty box and leaves the stored value alone.
  if (dictionary >= 0) spellchecker_->currentUserDictionary = dictionary;
  // The modal result separates stopping from going on, and chosen_ then separates skip from
  // replace. The request's replacement is written only in the last case.
  if (result != kModalOK) return IUserInterface::kSpellingStop;
  if (chosen_ != kChosenReplace) return IUserInterface::kSpellingSkip;
  request.replacement = Replacement();
  return IUserInterface::kSpellingReplace;
}

void TSpellcheckForm::FillDictionaries() {
  lexCmbBx_->clear();
  for (const TLexiconEntry& entry : spellchecker_->EditableLexicons()) {
    const std::u16string name = FileNameOf(entry.path);
    const std::size_t dot = name.rfind(u'.');
    lexCmbBx_->addItem(SpellQText(dot == std::u16string::npos ? name : name.substr(0, dot)));
  }
  const int count = lexCmbBx_->count();
  lexCmbBx_->setEnabled(count > 0);
  // Without the word-list editor the button would do nothing.
  Button(kActEditDictionary).setEnabled(count > 0 && SpellServices().editStringList);
  if (count > 0) {
    // The stored index may lie past the end: 3 with two dictionaries becomes 1. The test for count
    // > 0 is needed, as std::clamp is undefined when its upper bound is below the lower one.
    lexCmbBx_->setCurrentIndex(std::clamp(spellchecker_->currentUserDictionary, 0, count - 1));
  }
}

// Makes sure there is a dictionary to add to, offering to create one when there is none. False
// means that the user declined or that the list is still empty afterwards. Callers read the box's
// current index only after this call, because a new dictionary changes it.
bool TSpellcheckForm::EnsureUserDictionary() {
  if (!spellchecker_->EditableLexicons().empty()) return true;
  if (!AskSpellingYesNo(FormatUiText(kTxtAskCreateCustomDictionary,
                                     GetLanguageName(spellchecker_->Language())))) {
    return false;
  }
  spellchecker_->AddLexiconFile(spellchecker_->NewUserDictionaryName(), 2);
  // The new dictionary is the only entry, so this gives 1 - 1 = 0. It has to be set before
  // FillDictionaries, which selects the stored index.
  spellchecker_->currentUserDictionary =
      static_cast<int>(spellchecker_->EditableLexicons().size()) - 1;
  FillDictionaries();
  return !spellchecker_->EditableLexicons().empty();
}

std::u16string TSpellcheckForm::Replacement() const {
  return rplcWithEdt_->text().toStdU16String();
}

void TSpellcheckForm::RunAction(int action) {
  switch (action) {
    case kActChange:
      chosen_ = kChosenReplace;
      done(kModalOK);
      return;
    case kActChangeAll: {
      if (singleWord_) {
        if (!AskSpellingYesNo(UiText(kTxtFunctionRequiresSpellcheckingEntireDocument))) return;
        // A single-word check cannot replace throughout the document. The flag asks the manager
        // for a check of the whole document, and closing with Cancel makes Exec return
        // kSpellingStop, so the present check ends first.
        spellchecker_->Manager().flags |= kSpellRestartWholeDocument;
        done(kModalCancel);
        return;
      }
      std::u16string word = Word();
      const std::u16string replacement = Replacement();
      // An AutoCorrect entry with nothing to put in would delete the word
      // wherever it is typed.
      if ((GetAutocorrectManager().Switches().flags & kAcChangeAllAdds) && !replacement.empty()) {
        GetAutocorrectManager()
            .LangOptions(spellchecker_->Language())
            .SetReplacement(word, replacement);
      }
      // The check looks words up with their ligatures written out.
      const std::int32_t primary = PrimaryLang(spellchecker_->Language());
      // This changes the local copy, and only after the AutoCorrect entry was made, so that entry
      // keeps the word with its ligatures.
      if (primary == kPrimaryEnglish || primary == kPrimaryFrench) ExpandLigatures(word);
      spellchecker_->AddChangeAll(word, replacement);
      // The rule just added is for the other occurrences; the present one is answered as an
      // ordinary Change.
      RunAction(kActChange);
      return;
    }
    case kActIgnore:
      chosen_ = kChosenSkip;
      done(kModalOK);
      return;
    case kActIgnoreAll:
      spellchecker_->IgnoreAll(Word());
      // RunAction is called directly because the Ignore button is disabled for a single word, and
      // a click on a disabled button does nothing.
      RunAction(kActIgnore);
      return;
    case kActAddWord:
      if (!EnsureUserDictionary()) return;
      // The dialog closes only when the word was added; otherwise it stays open for another
      // choice.
      if (spellchecker_->AddToUserDictionary(Word(), lexCmbBx_->currentIndex())) {
        RunAction(kActIgnore);
      }
      return;
    case kActAddReplacement:
      // Tested before EnsureUserDictionary, so that nobody is asked to create a dictionary when
      // there is no word to put into it.
      if (Replacement().empty()) {
        rplcWithEdt_->setFocus();
        UserInterface().MessageBox(UiText(kTxtSpecifyWordWantAddedDictionary),
                                   TMsgKind::kInformation, kBtnOK);
        return;
      }
      if (!EnsureUserDictionary()) return;
      if (spellchecker_->AddToUserDictionary(Replacement(), lexCmbBx_->currentIndex())) {
        Button(kActChange).click();
      }
      return;
    case kActEditDictionary:
      // No string-list editor takes a pending text yet: the dictionary
      // opens as it is.
      spellchecker_->EditUserDictionary(lexCmbBx_->currentIndex());
      return;
    case kActClose:
      done(kModalCancel);
      return;
    default:
      Check(false, "a Spelling dialog action out of range");
  }
}

void TSpellcheckForm::RefreshHints() {
  const std::u16string word = Word();
  const std::u16string replacement = Replacement();
  Button(kActChange).setToolTip(FilledSpellHint(kSpellHintChange, {word, replacement}));
  Button(kActChangeAll).setToolTip(FilledSpellHint(kSpellHintChangeAll, {word, replacement}));
  Button(kActIgnore).setToolTip(FilledSpellHint(kSpellHintIgnore, {word}));
  Button(kActIgnoreAll).setToolTip(FilledSpellHint(kSpellHintIgnoreAll, {word}));
  // The add hints speak of the current dictionary, so without one they are cleared by setting an
  // empty string.
  const bool dictionary = lexCmbBx_->isEnabled() && lexCmbBx_->currentIndex() >= 0;
  Button(kActAddWord)
      .setToolTip(dictionary ? FilledSpellHint(kSpellHintAddWord, {word}) : QString());
  QPushButton& addReplacement = Button(kActAddReplacement);
  // Only a text that is not among the suggestions can be added. An empty replacement is never in
  // listed_, so the button stays enabled for it and RunAction answers with a message.
  addReplacement.setEnabled(std::find(listed_.begin(), listed_.end(), replacement) ==
                            listed_.end());
  addReplacement.setToolTip(dictionary && !replacement.empty() && addReplacement.isEnabled()
                                ? FilledSpellHint(kSpellHintAddReplacement, {replacement})
                                : QString());
}

}  // namespace qm
