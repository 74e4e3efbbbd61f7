/*
 * Shows the Find/Replace window and carries its settings to and from the program's one
 * TFindReplace, which holds the state that outlasts the controls. ShowSearch copies that state
 * into the boxes, TakeTexts copies the boxes back, and ArrangeControls derives layout, visibility
 * and option marks from it. Option clicks pass through ControlChange and the search buttons
 * through RunCommand, which takes the texts before searching. While arranging_ is set, changes
 * made by the code itself are not taken for the user's. InstallFindReplaceWindow registers the
 * handlers through which other code reaches the window, made at first use.
 */
#include "dialogs/FindReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/ParagraphDialog.h"
#include "dialogs/StyleChooserDialog.h"
#include "document/Document.h"
#include "language/SearchPattern.h"
#include "resources/UiTexts.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/SavedSearches.h"
#include "ui/commands/SymbolPicker.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The Info threshold keeps this file's debug messages silent unless the category is switched on.
Q_LOGGING_CATEGORY(lcFindWindow, "quilmere.window", QtInfoMsg)

constexpr std::uint32_t kFindHelpTopic = 6000;
constexpr std::uint32_t kParagraphHelpTopic = 10000;
// Layout numbers are design units; FindScale turns them into pixels for the current UI font.
constexpr int kDesignWidth = 493;
// Height that More adds alike to the tabs, the panel and the window, so the three grow together.
constexpr int kMoreHeight = 80;
// "Edit" option bits: propose the selection as Find what; open the find
// panel in place of the window.
constexpr std::uint32_t kEditProposesFindWhat = 1u << 3;

// The format bar's commands: font, paragraph, style and language of the
// search format; the replacement's are one higher.
constexpr std::array<std::int32_t, 4> kFormatBarCommands = {12001, 9001, 9301, 12441};

struct TSymbolCaption {
  char16_t letter;
  const char* caption;
};
// Each letter is the one that follows ^ in the search text. The size is written out, so it must
// match the list: with fewer rows than the size, the rest would have a null caption.
constexpr std::array<TSymbolCaption, 23> kSymbolCaptions = {{
    {u'p', "&Paragraph End Mark"},   {u'l', "&Line Break"},
    {u'n', "Col&umn Break"},         {u'm', "P&age Break"},
    {u'b', "Section &Break"},        {u't', "&Tab"},
    {u'g', "Pi&cture"},              {u'f', "&Footnote Mark"},
    {u'e', "Endnote Mar&k"},         {u'w', "&White Space"},
    {u's', "Nonbreaking &Space"},    {u'~', "Nonbreaking &Hyphen"},
    {u'-', "Optio&nal Hyphen"},      {u'+', "Long &Dash"},
    {u'=', "Sho&rt Dash"},           {u'^', "L&id Symbol"},
    {u'?', "An&y Character"},        {u'#', "Any Di&git"},
    {u'$', "Any L&etter"},           {u'U', "Any Uppercase Letter"},
    {u'L', "Any Lowercase Letter"},  {u'&', "Find What Text"},
    {u'c', "Clipboard Contents"},
}};

// The main window owns the window and frees it when it closes; one made
// without a main window goes with the program state, while the application
// that can free it still runs.
struct TProgramFindWindow {
  TProgramFindWindow() = default;
  TProgramFindWindow(const TProgramFindWindow&) = delete;
  TProgramFindWindow& operator=(const TProgramFindWindow&) = delete;
  ~TProgramFindWindow() {
    if (window && !window->parent() && QCoreApplication::instance()) delete window.data();
  }
  // Becomes null by itself when the main window deletes the form, which keeps the destructor from
  // deleting it twice and lets FindReplaceForm make a new one.
  QPointer<TFindReplaceForm> window;
  // The character last chosen through the symbol dialog, and its font.
  char16_t lastSymbol = 0x20;
  std::u16string lastSymbolFont;
};

TProgramFindWindow& ProgramFindWindow() { return ProgramState().Part<TProgramFindWindow>(); }

QString FindQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString FindQ(const std::string& text) { return QString::fromStdString(text); }

int FindScale(int n) { return ScaleByUIFont(n); }

}  // namespace

// Draws two stacked chevrons on a pixmap of twice the size with a device ratio of 2, so painting
// still uses logical units. With a size of 10, the downward ones start at y 1.5 and 4.5 with tips
// at 4 and 7; the upward ones start at 5.5 and 8.5 with tips at 3 and 6.
QIcon MoreLessChevrons(bool up, const QColor& color) {
  const int size = FindScale(10);
  const qreal ratio = 2;
  QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.4));
  const qreal w = size;
  for (int k = 0; k < 2; ++k) {
    const qreal y = up ? w * (0.55 + 0.3 * k) : w * (0.15 + 0.3 * k);
    const qreal tip = up ? y - w * 0.25 : y + w * 0.25;
    QPainterPath path;
    path.moveTo(w * 0.15, y);
    path.lineTo(w * 0.5, tip);
    path.lineTo(w * 0.85, y);
    painter.drawPath(path);
  }
  return QIcon(pixmap);
}

TFindReplaceForm::TFindReplaceForm(TFindReplace& search, QWidget* parent)
    : TFloatingNonModalForm(parent), search_(search) {
  setObjectName(QStringLiteral("FindReplaceForm"));
  setWindowTitle(FindQ(UiText(kTxtFindReplaceTitle)));
  SetHelpTopic(kFindHelpTopic);
  // With no last action, Repeat falls through to Find Next in SearchCommand.
  search_.lastAction = kActionNone;

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  // The tab pages stay empty: both share the one set of controls on panel_, a sibling laid over
  // them, and ArrangeControls shows or hides the replace controls.
  pages_->addTab(new QWidget, QStringLiteral("Find"));
  pages_->addTab(new QWidget, QStringLiteral("Replace"));
  // Connected after the tabs are added, because adding the first one already changes the current
  // index and the controls to arrange don't exist yet. The guard ignores the index that
  // ArrangeControls sets itself.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (!arranging_) SetActivePage(index);
  });

  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("Panel"));
  const auto label = [this](const char* text, QWidget* buddy) {
    auto* caption = new QLabel(QString::fromUtf8(text), panel_);
    caption->setBuddy(buddy);
    return caption;
  };
  const auto combo = [this](const char* name) {
    auto* box = new QComboBox(panel_);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);
    // Enter must not add the typed text to the list, whose entries come from the search's
    // histories alone.
    box->setInsertPolicy(QComboBox::NoInsert);
    connect(box->lineEdit(), &QLineEdit::textChanged, this, [this, box] { ReplaceTabs(*box); });
    return box;
  };
  const auto check = [this](const char* name, const char* text, QWidget* owner) {
    auto* box = new QCheckBox(QString::fromUtf8(text), owner);
    box->setObjectName(QString::fromUtf8(name));
    // The clicked signal comes from the user and not from setChecked, so ArrangeControls can set
    // the boxes without ending up here.
    connect(box, &QCheckBox::clicked, this, [this, box] { ControlChange(box); });
    return box;
  };
  const auto button = [this](const char* name, const char* text) {
    auto* pressed = new QPushButton(QString::fromUtf8(text), panel_);
    pressed->setObjectName(QString::fromUtf8(name));
    // Keeps a focused button from taking the Enter key away from Find Next, the default button.
    pressed->setAutoDefault(false);
    return pressed;
  };
  findBox_ = combo("FindCmbBx");
  findLabel_ = label("&Find what:", findBox_);
  findFormatBox_ = check("FindFmtChkBx", "For&mat", panel_);
  replaceBox_ = combo("ReplaceCmbBx");
  replaceLabel_ = label("&Replace with:", replaceBox_);
  replaceLabel_->setObjectName(QStringLiteral("ReplaceLbl"));
  replaceFormatBox_ = check("RplcFmtChkBx", "Forma&t", panel_);

  findNext_ = button("FindNextBtn", "Find &Next");
  findNext_->setDefault(true);
  selectAll_ = button("SelectAllBtn", "Find && &Select All");
  replace_ = button("RplcBtn", "Re&place");
  replaceAll_ = button("RplcAllBtn", "Replace &All");
  moreLess_ = button("MoreLessBtn", "More");
  // Puts the chevron icon to the right of the caption.
  moreLess_->setLayoutDirection(Qt::RightToLeft);
  close_ = button("CloseBtn", "Close");
  connect(findNext_, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(selectAll_, &QPushButton::clicked, this, [this] { FindAndSelectAll(); });
  connect(replace_, &QPushButton::clicked, this, [this] { Replace(); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  connect(moreLess_, &QPushButton::clicked, this, [this] { ControlChange(moreLess_); });
  // Hiding keeps the form for the next use; hideEvent stores what was typed.
  connect(close_, &QPushButton::clicked, this, [this] { hide(); });

  options_ = new QWidget(panel_);
  options_->setObjectName(QStringLiteral("OptPanel"));
  auto* optionsLabel = new QLabel(QStringLiteral("Options"), options_);
  optionsLabel->setGeometry(0, 0, FindScale(180), FindScale(16));
  wholeWords_ = check("WholeWordsChkBx", "&Whole words", options_);
  exact_ = check("MatchChkBx", "&Exact match", options_);
  wildcards_ = check("WildcardChkBx", "&Use wildcards", options_);
  direction_ = new QComboBox(options_);
  direction_->setObjectName(QStringLiteral("DirectionCmbBx"));
  direction_->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});
  // Unlike currentIndexChanged, activated is sent for the user's choice only, not for the index
  // set while arranging.
  connect(direction_, &QComboBox::activated, this, [this] { ControlChange(direction_); });
  auto* directionLabel = new QLabel(QStringLiteral("Search &direction:"), options_);
  directionLabel->setBuddy(direction_);
  wholeWords_->setGeometry(0, FindScale(16), FindScale(180), FindScale(16));
  exact_->setGeometry(0, FindScale(32), FindScale(180), FindScale(16));
  wildcards_->setGeometry(0, FindScale(48), FindScale(180), FindScale(16));
  directionLabel->setGeometry(0, FindScale(66), FindScale(96), FindScale(20));
  direction_->setGeometry(FindScale(96), FindScale(66), FindScale(90), FindScale(20));

  scope_ = new QLabel(this);
  scope_->setObjectName(QStringLiteral("SearchScopeLbl"));
  scope_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = scope_->font();
  bold.setBold(true);
  scope_->setFont(bold);

  findSymbol_ = new QToolButton(panel_);
  replaceSymbol_ = new QToolButton(panel_);
  for (QToolButton* symbol : {findSymbol_, replaceSymbol_}) {
    const bool replacement = symbol == replaceSymbol_;
    symbol->setObjectName(replacement ? QStringLiteral("ReplaceSymbolBtn")
                                      : QStringLiteral("FindSymbolBtn"));
    symbol->setText(QStringLiteral("^"));
    symbol->setToolTip(FindQ(UiText(kTxtHintAddSpecialSymbol)));
    // The menu is built anew for each click and deleted when it closes, since its owner, the
    // window, lives on and would otherwise collect them.
    connect(symbol, &QToolButton::clicked, this, [this, symbol, replacement] {
      QMenu* menu = BuildSymbolMenu(replacement);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(symbol->mapToGlobal(QPoint(0, symbol->height())));
    });
  }
  findBar_ = MakeFindFormatBar(panel_, false);
  replaceBar_ = MakeFindFormatBar(panel_, true);

  // Both calls need every control made above. ShowSearch fills them but arranges without sizing,
  // so the second call gives the window its fixed size.
  ShowSearch();
  ArrangeControls(true);
}

TFindReplaceForm::~TFindReplaceForm() = default;

// The object names built from the command numbers are how ShowFindFormatBarHints finds the buttons
// again; the font button is FormatCmd12001 in the find bar and FormatCmd12002 in the replacement
// bar.
QWidget* MakeFindFormatBar(QWidget* parent, bool replacement) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(replacement ? QStringLiteral("ReplaceFormatBar")
                                 : QStringLiteral("FindFormatBar"));
  static constexpr std::array<const char*, 4> kCaptions = {"F", "P", "S", "L"};
  for (std::size_t k = 0; k < kFormatBarCommands.size(); ++k) {
    const std::int32_t command = kFormatBarCommands[k] + (replacement ? 1 : 0);
    auto* pressed = new QToolButton(bar);
    pressed->setObjectName(QStringLiteral("FormatCmd%1").arg(command));
    pressed->setText(QString::fromUtf8(kCaptions[k]));
    pressed->setGeometry(static_cast<int>(k) * FindScale(26), 0, FindScale(24), FindScale(22));
    QObject::connect(pressed, &QToolButton::clicked, bar, [command] {
      // The buttons aren't disabled here, so whether the command may run is asked at the moment of
      // the click.
      if (IsCommandEnabled(command)) ExecuteCommand(command);
    });
  }
  bar->resize(FindScale(4 * 26), FindScale(22));
  return bar;
}

void ShowFindFormatBarHints(QWidget& bar, const TFindReplace& search, bool replacement) {
  const std::vector<std::string> hints = FindFormatBarHints(search, replacement);
  // Hints are matched to buttons by position: FindFormatBarHints has to return them in the order
  // of kFormatBarCommands.
  for (std::size_t k = 0; k < kFormatBarCommands.size(); ++k) {
    const std::int32_t command = kFormatBarCommands[k] + (replacement ? 1 : 0);
    if (auto* b = bar.findChild<QToolButton*>(QStringLiteral("FormatCmd%1").arg(command)))
      b->setToolTip(FindQ(hints[k]));
  }
}

std::vector<std::string> TFindReplaceForm::FormatBarHints(bool replacement) const {
  return FindFormatBarHints(search_, replacement);
}

// Splits the format into four, each with a single aspect set and the rest cleared, so that
// describing one yields only the text for its own button.
std::vector<std::string> FindFormatBarHints(const TFindReplace& search, bool replacement) {
  const TFindFormat& format = replacement ? search.replaceFormat : search.findFormat;
  TFindFormat font;
  ClearFindFormat(font);
  font.font = format.font;
  // The language is stored among the font's values; it is blanked here because the language button
  // has its own hint.
  font.font[kCharLanguage] = kUndefined;
  TFindFormat language;
  ClearFindFormat(language);
  language.font[kCharLanguage] = format.font[kCharLanguage];
  TFindFormat par;
  ClearFindFormat(par);
  par.par = format.par;
  TFindFormat style;
  ClearFindFormat(style);
  style.style = format.style;
  const auto hint = [replacement](const TFindFormat& part, TUiText emptyFind,
                                  TUiText emptyReplace) {
    const std::vector<std::string> lines = DescribeFindFormat(part, replacement);
    // Only the first line of the description fits the hint; no lines means the aspect isn't
    // specified.
    return lines.empty() ? UiText(replacement ? emptyReplace : emptyFind) : lines.front();
  };
  return {hint(font, kTxtNoFontFormatSpecifiedSearch, kTxtNoFontFormatSpecifiedFormat),
          hint(par, kTxtNoParagraphFormatSpecifiedSearch, kTxtNoParagraphFormatSpecifiedFormat),
          hint(style, kTxtNoStyleSpecifiedSearch, kTxtNoStyleSpecifiedApply),
          hint(language, kTxtNoLanguageSpecifiedSearch, kTxtNoLanguageSpecifiedMarkFound)};
}

QMenu* TFindReplaceForm::BuildSymbolMenu(bool replacement) {
  return BuildFindSymbolMenu(this, replacement ? *replaceBox_ : *findBox_, replacement);
}

// Works on any editable combo box, not just this window's. The actions are connected with the box
// as context, so they do nothing once it is gone.
QMenu* BuildFindSymbolMenu(QWidget* owner, QComboBox& target, bool replacement) {
  QComboBox* box = &target;
  auto* menu = new QMenu(owner);
  menu->setObjectName(QStringLiteral("SymbolMenu"));
  for (const char16_t letter : SpecialCodeLetters(replacement)) {
    const auto caption = std::find_if(kSymbolCaptions.begin(), kSymbolCaptions.end(),
                                      [letter](const TSymbolCaption& c) { return c.letter == letter; });
    // A code letter without a caption is left out of the menu rather than shown blank.
    if (caption == kSymbolCaptions.end()) continue;
    QAction* action = menu->addAction(QString::fromUtf8(caption->caption));
    QObject::connect(action, &QAction::triggered, box, [box, letter] {
      // Goes in at the cursor and replaces any selected text; Tab, for instance, inserts ^t.
      box->lineEdit()->insert(QString(QChar(u'^')) + QChar(letter));
    });
  }
  menu->addSeparator();
  QAction* symbols = menu->addAction(QStringLiteral("Symbols && Characters..."));
  QObject::connect(symbols, &QAction::triggered, box, [box] {
    TProgramFindWindow& program = ProgramFindWindow();
    const char16_t chosen =
        ShowSymbolDialog(program.lastSymbolFont, program.lastSymbol, {}, TSymbolPickMode::kCharacterAndFont);
    // Zero means no character was chosen: the box and the remembered symbol stay as they were.
    if (chosen == 0) return;
    program.lastSymbol = chosen;
    box->lineEdit()->insert(QString(QChar(chosen)));
  });
  return menu;
}

// A tab becomes its search code ^t. Setting the text triggers this handler once more, but that
// pass finds no tab and returns, so it ends there.
void TFindReplaceForm::ReplaceTabs(QComboBox& box) {
  QLineEdit* edit = box.lineEdit();
  const QString text = edit->text();
  if (!text.contains(QChar(u'\t'))) return;
  const int cursor = edit->cursorPosition();
  // Each tab before the cursor grows from one character to two, so the cursor moves on by their
  // number: in a, tab, b with the cursor at 2, the text becomes a^tb and the cursor goes to 3.
  const int tabsBefore = static_cast<int>(text.left(cursor).count(QChar(u'\t')));
  QString replaced = text;
  replaced.replace(QChar(u'\t'), QStringLiteral("^t"));
  edit->setText(replaced);
  edit->setCursorPosition(cursor + tabsBefore);
}

// Refills the list without losing what is typed: clearing the box and changing its index both
// alter the edit line, so the text is saved first and put back last. Blocking covers the box's own
// signals, not those of its line edit.
void TFindReplaceForm::FillHistory(QComboBox& box, const std::vector<std::u16string>& history) {
  const QString text = box.currentText();
  box.blockSignals(true);
  box.clear();
  for (const std::u16string& entry : history) box.addItem(FindQ(entry));
  box.setCurrentIndex(-1);
  box.setEditText(text);
  box.blockSignals(false);
}

void TFindReplaceForm::ShowSearch() {
  arranging_ = true;
  FillHistory(*findBox_, search_.findHistory);
  FillHistory(*replaceBox_, search_.replaceHistory);
  // Replaces the text that FillHistory has just preserved with the one held by the search.
  findBox_->setEditText(FindQ(search_.findWhat));
  replaceBox_->setEditText(FindQ(search_.replaceWith));
  findFormatBox_->setChecked(search_.findFormatChecked);
  replaceFormatBox_->setChecked(search_.replaceFormatChecked);
  arranging_ = false;
  ArrangeControls(false);
}

// The reverse of ShowSearch, needed before anything reads the texts from search_. The formats
// aren't copied, since the format dialogs edit them in search_ directly.
void TFindReplaceForm::TakeTexts() {
  search_.findWhat = findBox_->currentText().toStdU16String();
  search_.replaceWith = replaceBox_->currentText().toStdU16String();
  search_.findFormatChecked = findFormatBox_->isChecked();
  search_.replaceFormatChecked = replaceFormatBox_->isChecked();
}

// Can be called at any time to bring the controls in line with search_ and page_. Without `resize`
// the window keeps its size and place, though the controls inside are laid out for the current
// More state.
void TFindReplaceForm::ArrangeControls(bool resize) {
  arranging_ = true;
  const int more = search_.moreShown ? 1 : 0;
  const bool replacing = page_ == 1;
  pages_->setCurrentIndex(page_);
  const int tabHeight = pages_->tabBar()->sizeHint().height();
  pages_->setGeometry(FindScale(4), FindScale(4), FindScale(kDesignWidth - 8), FindScale(130 + kMoreHeight * more));
  panel_->setGeometry(FindScale(10), FindScale(4) + tabHeight + FindScale(6), FindScale(kDesignWidth - 20),
                      FindScale(97 + kMoreHeight * more) - tabHeight + FindScale(22));
  // The panel and the scope label are siblings of the tab widget and must be raised above it to be
  // seen; the label lies over the free right end of the tab bar.
  panel_->raise();
  scope_->setGeometry(FindScale(200), FindScale(6), FindScale(kDesignWidth - 210), tabHeight - FindScale(4));
  scope_->raise();

  const int boxWidth = FindScale(238);
  findLabel_->setGeometry(FindScale(4), FindScale(2), boxWidth, FindScale(16));
  findBox_->setGeometry(FindScale(4), FindScale(18), boxWidth, FindScale(22));
  findSymbol_->setGeometry(FindScale(4) + boxWidth + FindScale(2), FindScale(18), FindScale(22), FindScale(22));
  findFormatBox_->setGeometry(FindScale(4), FindScale(46), FindScale(70), FindScale(20));
  findFormatBox_->setVisible(more != 0);
  findBar_->move(FindScale(78), FindScale(45));
  // A format bar needs both More and its ticked Format box.
  findBar_->setVisible(more != 0 && findFormatBox_->isChecked());

  // The replace row starts at 48 units with Less and at 88 with More, which leaves room for the
  // find format row between them.
  const int replaceTop = FindScale(48 + 40 * more);
  replaceLabel_->setGeometry(FindScale(4), replaceTop, boxWidth, FindScale(16));
  replaceBox_->setGeometry(FindScale(4), replaceTop + FindScale(16), boxWidth, FindScale(22));
  replaceSymbol_->setGeometry(FindScale(4) + boxWidth + FindScale(2), replaceTop + FindScale(16), FindScale(22), FindScale(22));
  replaceFormatBox_->setGeometry(FindScale(4), replaceTop + FindScale(44), FindScale(70), FindScale(20));
  replaceBar_->move(FindScale(78), replaceTop + FindScale(43));
  for (QWidget* row : {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replaceBox_),
                       static_cast<QWidget*>(replaceSymbol_)})
    row->setVisible(replacing);
  replaceFormatBox_->setVisible(replacing && more != 0);
  replaceBar_->setVisible(replacing && more != 0 && replaceFormatBox_->isChecked());
  ShowFindFormatBarHints(*findBar_, search_, false);
  ShowFindFormatBarHints(*replaceBar_, search_, true);

  const int buttonWidth = FindScale(96);
  const int left = FindScale(kDesignWidth - 20) - 2 * buttonWidth - FindScale(10);
  const int right = left + buttonWidth + FindScale(4);
  findNext_->setGeometry(left, FindScale(4), buttonWidth, FindScale(24));
  selectAll_->setGeometry(right, FindScale(4), buttonWidth, FindScale(24));
  replace_->setGeometry(left, FindScale(32), buttonWidth, FindScale(24));
  replaceAll_->setGeometry(right, FindScale(32), buttonWidth, FindScale(24));
  moreLess_->setGeometry(left, FindScale(60), buttonWidth, FindScale(24));
  close_->setGeometry(right, FindScale(60), buttonWidth, FindScale(24));
  replace_->setVisible(replacing);
  replaceAll_->setVisible(replacing);
  moreLess_->setText(more != 0 ? QStringLiteral("Less") : QStringLiteral("More"));
  moreLess_->setIcon(MoreLessChevrons(more != 0, palette().color(QPalette::ButtonText)));
  options_->setGeometry(left, FindScale(88), 2 * buttonWidth + FindScale(4), FindScale(88));
  options_->setVisible(more != 0);

  const std::uint8_t bits = search_.OptionBits();
  // With wildcards on, whole words is shown unticked and disabled. Only the box is changed: its
  // bit isn't cleared here.
  const bool wild = (bits & 8) != 0;
  wholeWords_->setChecked((bits & 2) != 0 && !wild);
  wholeWords_->setEnabled(!wild);
  exact_->setChecked((bits & 1) != 0);
  wildcards_->setChecked(wild);
  // The list holds Backward at 0 and Forward at 1, so a set direction bit selects index 0.
  direction_->setCurrentIndex((bits & 4) != 0 ? 0 : 1);

  if (resize) {
    const int height = FindScale(145 + kMoreHeight * more);
    const int before = this->height();
    setFixedSize(FindScale(kDesignWidth), height);
    // Growing keeps the window inside the main window's bottom; shrinking
    // a window that sat on that bottom keeps it there.
    if (QWidget* owner = parentWidget(); owner && isVisible()) {
      const int ownerBottom = owner->frameGeometry().bottom();
      if (height > before && frameGeometry().bottom() > ownerBottom) {
        // Moves up by the overhang, but not past the main window's top, even if the bottom then
        // still hangs over.
        move(x(), std::max(owner->y(), y() - (frameGeometry().bottom() - ownerBottom)));
      } else if (height < before && frameGeometry().bottom() + (before - height) == ownerBottom) {
        // The frame is already the smaller one here, so the old bottom is worked out by adding the
        // lost height. At a scale of one, going from 225 to 145 moves such a window down by 80.
        move(x(), y() + before - height);
      }
    }
  }
  arranging_ = false;
}

void TFindReplaceForm::SetActivePage(int page) {
  // Any number other than 1 means the Find page.
  page_ = page == 1 ? 1 : 0;
  ArrangeControls(false);
}

void TFindReplaceForm::ToggleMore() { ControlChange(moreLess_); }

// One handler for every option control. The option bits are 1 for exact, 2 for whole words, 4 for
// backward and 8 for wildcards, the same as ArrangeControls reads; a click changes just its own
// bit.
void TFindReplaceForm::ControlChange(QObject* control) {
  if (arranging_) return;
  std::uint8_t bits = search_.OptionBits();
  const auto setBit = [&bits](std::uint8_t bit, bool on) {
    bits = static_cast<std::uint8_t>(on ? bits | bit : bits & ~bit);
  };
  if (control == moreLess_) {
    search_.moreShown = !search_.moreShown;
    // Less hides the format controls, so the formats are dropped too; otherwise they would go on
    // affecting searches unseen. The boxes are unticked before TakeTexts, which copies their state
    // into the search.
    if (!search_.moreShown) {
      findFormatBox_->setChecked(false);
      replaceFormatBox_->setChecked(false);
      ClearFindFormat(search_.findFormat);
      ClearFindFormat(search_.replaceFormat);
    }
    TakeTexts();
    ArrangeControls(true);
    StoreFindReplaceSettings(search_);
    return;
  }
  if (control == findFormatBox_ || control == replaceFormatBox_) {
    // An unticked box and an empty format go together, whichever of the two boxes was clicked.
    if (!findFormatBox_->isChecked()) ClearFindFormat(search_.findFormat);
    if (!replaceFormatBox_->isChecked()) ClearFindFormat(search_.replaceFormat);
    TakeTexts();
  } else if (control == exact_) {
    setBit(1, exact_->isChecked());
  } else if (control == wholeWords_) {
    setBit(2, wholeWords_->isChecked());
  } else if (control == wildcards_) {
    setBit(8, wildcards_->isChecked());
  } else if (control == direction_) {
    setBit(4, direction_->currentIndex() == 0);
  }
  search_.SetOptionBits(bits);
  ArrangeControls(false);
  StoreFindReplaceSettings(search_);
  CommandContext().RequestUiUpdate();
}

TDoc* TFindReplaceForm::Document() const { return CommandTargetDoc(); }

// Ends what RunCommand began: clears the busy flag and reloads the histories, which the command
// may have added to, keeping the typed texts.
void TFindReplaceForm::AfterCommand() {
  search_.busy = false;
  FillHistory(*findBox_, search_.findHistory);
  FillHistory(*replaceBox_, search_.replaceHistory);
  StoreFindReplaceSettings(search_);
  UpdateScopeLabel();
  CommandContext().RequestUiUpdate();
}

// The label is emptied when there is no document or when the search is limited neither to a
// selection nor to the remainder.
void TFindReplaceForm::UpdateScopeLabel() {
  const TDoc* document = Document();
  QString text;
  if (document && document->Search.scopeMode == kSearchSelection) {
    text = FindQ(UiText(kTxtSearchingSelection));
  } else if (document && document->Search.scopeMode == kSearchRemainder) {
    text = FindQ(UiText(kTxtSearchingDocumentRemainder));
  }
  scope_->setText(text);
}

// The common path of the four search buttons. The busy test comes before TakeTexts so that a click
// during a search can't change the texts it is working with; AfterCommand lifts the flag.
void TFindReplaceForm::RunCommand(const std::function<void(TDoc&)>& command) {
  TDoc* document = Document();
  // A search still running makes every button inert.
  if (search_.busy || !document) return;
  TakeTexts();
  search_.busy = true;
  command(*document);
  AfterCommand();
}

void TFindReplaceForm::FindNext() {
  RunCommand([this](TDoc& document) { search_.FindNext(document); });
}

void TFindReplaceForm::Replace() {
  RunCommand([this](TDoc& document) { search_.Replace(document, false); });
}

void TFindReplaceForm::ReplaceAll() {
  RunCommand([this](TDoc& document) {
    std::int32_t count = 0;
    // The first flag tells replacing from selecting; FindAndSelectAll passes false for it.
    search_.SelectOrReplaceAll(document, true, false, count);
    qCDebug(lcFindWindow) << "find window replaced" << count << "occurrence(s)";
  });
}

void TFindReplaceForm::FindAndSelectAll() {
  RunCommand([this](TDoc& document) {
    std::int32_t count = 0;
    search_.SelectOrReplaceAll(document, false, false, count);
  });
}

void TFindReplaceForm::ShowFindDialog(int page, TDoc* document) {
  SetActivePage(page);
  const std::uint32_t editFlags =
      static_cast<std::uint32_t>(GetConfigMan().Options().editing.flags);
  if (document && (editFlags & kEditProposesFindWhat) != 0) {
    // Without a proposal the text already in the box stays.
    if (const auto proposed = ProposedFindWhat(*document, search_.options.wildcards)) {
      findBox_->setEditText(FindQ(*proposed));
    }
  }
  // Sizes the window only when it is about to appear; one already on screen isn't moved.
  ArrangeControls(!isVisible());
  // The find panel may take the request instead. With no handler installed the call has no value
  // and counts as false, so the window is shown.
  if (FindTools().showInPanel.Call(page).value_or(false)) {
    hide();
    return;
  }
  ShowFloating(true);
  show();
  qCDebug(lcFindWindow) << "find window shown on page" << page_;
  findBox_->setFocus();
  // Selecting the whole text lets typing replace it at once.
  findBox_->lineEdit()->selectAll();
  raise();
  activateWindow();
}

// Find Next, Replace and Replace All act directly only once the search records an earlier run;
// until then they open the window on the matching page so the user can say what to look for.
void TFindReplaceForm::SearchCommand(TSearchCommandKind kind) {
  CommandContext().UpdateUiNow();
  switch (kind) {
    case kSearchFindNext:
      if (search_.findNextRan) {
        FindNext();
      } else {
        ShowFindDialog(0, Document());
      }
      return;
    case kSearchReplace:
      if (search_.replaceRan) {
        Replace();
      } else {
        ShowFindDialog(1, Document());
      }
      return;
    case kSearchRepeat:
      if (search_.lastAction == kActionReplace) return Replace();
      if (search_.lastAction == kActionReplaceAll) return ReplaceAll();
      // Any other last action, including none at all, repeats as Find Next, which may in turn open
      // the window.
      return SearchCommand(kSearchFindNext);
    case kSearchReplaceAll:
      if (search_.replaceRan) {
        ReplaceAll();
      } else {
        ShowFindDialog(1, Document());
      }
      return;
  }
}

// Commands 9002 and 9302 edit the replacement's format, others the search's. Only the paragraph
// pair is told apart by number; whatever else arrives is taken as a style command.
void TFindReplaceForm::EditFormat(TDoc& document, std::int32_t command) {
  const bool replacement = command == 9002 || command == 9302;
  TFindFormat& format = replacement ? search_.replaceFormat : search_.findFormat;
  bool changed = false;
  if (command == 9001 || command == 9002) {
    changed = ExecParFormatDialog(format.par, kParDialogUndefinedAllowed, kParagraphHelpTopic);
  } else {
    // The dialog works on a copy of the name, stored only if it reports a change.
    std::u16string name = format.style;
    changed = ExecStyleNameDialog(document, name);
    if (changed) format.style = name;
  }
  if (changed) FormatChanged();
}

// Arranging again also renews the format bars' hints, which describe the formats.
void TFindReplaceForm::FormatChanged() {
  ArrangeControls(false);
  CommandContext().RequestUiUpdate();
}

void TFindReplaceForm::changeEvent(QEvent* event) {
  TFloatingNonModalForm::changeEvent(event);
  // The selection or scope may have changed while the user worked in the document, so the label is
  // renewed on coming back.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateScopeLabel();
}

// Runs however the window gets hidden, by Close or because the panel took over, so the texts are
// saved in one place. Every open document also has its search start reset.
void TFindReplaceForm::hideEvent(QHideEvent* event) {
  TFloatingNonModalForm::hideEvent(event);
  qCDebug(lcFindWindow) << "find window hidden";
  TakeTexts();
  StoreFindReplaceSettings(search_);
  for (TDoc* document : CommandContext().OpenDocuments()) ResetFindStart(*document);
  CommandContext().RequestUiUpdate();
}

// Null until the window has been made; unlike FindReplaceForm, it never creates one.
TFindReplaceForm* ExistingFindReplaceForm() { return ProgramFindWindow().window.data(); }

// The settings are loaded before the form is built, because its constructor fills the controls
// from them. After the main window has taken the form down with it, the next call builds a new
// one.
TFindReplaceForm& FindReplaceForm() {
  QPointer<TFindReplaceForm>& window = ProgramFindWindow().window;
  if (!window) {
    TFindReplace& search = ProgramFindReplace();
    LoadFindReplaceSettings(search);
    window = new TFindReplaceForm(search, MainWindow());
  }
  return *window;
}

void InstallFindReplaceWindow() {
  // Starts from the tools already installed and replaces only the handlers set below, so those set
  // elsewhere, such as showInPanel, are kept.
  TFindTools tools = FindTools();
  tools.showDialog = [](int page) { FindReplaceForm().ShowFindDialog(page, CommandTargetDoc()); };
  tools.searchCommand = [](TSearchCommandKind kind) { FindReplaceForm().SearchCommand(kind); };
  tools.browse = [](TDoc& document, bool next) {
    TFindReplaceForm& form = FindReplaceForm();
    TFindReplace& search = form.Search();
    // Browsing looks for what the boxes hold now, even if no button was pressed since it was
    // typed.
    form.TakeTexts();
    // An empty text is still a search when a ticked format has something in it; with neither, the
    // window opens to ask.
    if (search.findWhat.empty() && !(search.findFormatChecked && !IsFindFormatEmpty(search.findFormat))) {
      form.ShowFindDialog(0, &document);
      return;
    }
    // Browsing sets the direction for this one search; the user's own choice is put back
    // afterwards.
    const bool backward = search.options.backward;
    search.options.backward = !next;
    search.browsing = true;
    search.FindNext(document);
    search.browsing = false;
    search.options.backward = backward;
  };
  tools.editFormat = [](TDoc& document, std::int32_t command) {
    FindReplaceForm().EditFormat(document, command);
  };
  SetFindTools(std::move(tools));
  TCharacterDialogs dialogs = CharacterDialogs();
  // Hands out the font record inside the shared search, so the character dialog writes straight
  // into it; record 0 is the search format and any other the replacement's. findFormatChanged then
  // brings the window up to date.
  dialogs.findFormat = [](int record) -> TFontFormat* {
    TFindReplace& search = FindReplaceForm().Search();
    return record == 0 ? &search.findFormat.font : &search.replaceFormat.font;
  };
  dialogs.findFormatChanged = [](int) { FindReplaceForm().FormatChanged(); };
  SetCharacterDialogs(std::move(dialogs));
}

}  // namespace qm
