/*
 * One form serves both as the program's floating symbols window and as a modal picker that hands a
 * font and a code back to its caller. The code box is the source of the current symbol: choosing a
 * cell writes the box, typing selects a cell, and CurrentSymbol joins the box's code with the font
 * of the active map. Before inserting or exporting, that code is compared with the map's
 * selection, and a mismatch starts a search for a font that has the character. The updating_ flag
 * and signal blockers keep the controls from answering each other's changes. Favourites go back to
 * the hot key manager after each change, and the last symbol of the main map goes to the options.
 */
#include "dialogs/SymbolsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "core/AttrAccess.h"
#include "core/FontManager.h"
#include "core/Fonts.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "core/text/UnicodeBlocks.h"
#include "dialogs/FragmentsPanel.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CopyAndPaste.h"
#include "editing/FontFallback.h"
#include "formats/Dispatch.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/ClipLibrary.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/InsertCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// The threshold is info, so the qCDebug lines below stay silent unless this category is enabled by
// logging rules.
Q_LOGGING_CATEGORY(lcSymbolsWindow, "quilmere.window", QtInfoMsg)

constexpr std::uint32_t kSymbolsHelpTopic = 7000;
// The index of the second tab the constructor adds; OnSpecialPage compares with it, so the order
// of the addTab calls must match.
constexpr int kSpecialPage = 1;

// A local static is made on first use, so the dialog can be set at any time during start-up. It
// stays empty until SetSymbolHotKeyDialog is called, and while empty it must not be called.
TSymbolHotKeyDialog& InstalledSymbolHotKeyDialog() {
  static TSymbolHotKeyDialog dialog;
  return dialog;
}

// Owns the program's single window: null until ShowSymbolsWindow makes it and again after
// CloseSymbolsWindow. Pickers are not kept here; they live on the stack of their call.
std::unique_ptr<TInsertSymbolForm>& ProgramSymbolsWindow() {
  static std::unique_ptr<TInsertSymbolForm> window;
  return window;
}

// The length is passed along because a view need not end in a zero.
QString SymbolsQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string SymbolsU16(const QString& text) { return text.toStdU16String(); }

// A font that is not registered counts as an ordinary one.
bool SymbolFontIsSymbolCharset(const std::u16string& font) {
  const TRegFont* record = FindRegisteredFont(font);
  return record && record->symbol;
}

void SymbolsMessage(const std::string& text, TMsgKind kind) {
  UserInterface().MessageBox(text, kind, kBtnOK);
}

}  // namespace

void SetSymbolHotKeyDialog(TSymbolHotKeyDialog dialog) {
  InstalledSymbolHotKeyDialog() = std::move(dialog);
}
bool SymbolHotKeyDialogInstalled() { return static_cast<bool>(InstalledSymbolHotKeyDialog()); }

// ---- TSpecialCharacterDelegate ----

void TSpecialCharacterDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  // The row is used as an index into kSpecialCharacters, not to ask the model for its text, so the
  // list needs one item for each table entry, in table order.
  const int row = index.row();
  if (row < 0 || row >= static_cast<int>(kSpecialCharacters.size())) return;
  const TSpecialCharacter& special = kSpecialCharacters[static_cast<std::size_t>(row)];
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const TInterfaceColors& colours = InterfaceColors();
  const QColor text =
      selected ? platform::ToQColor(colours.selectionText) : option.palette.color(QPalette::Text);
  // The painter is shared by the rows of the list, so the pen and font set here are put back at
  // the end.
  painter->save();
  painter->fillRect(option.rect, selected ? platform::ToQColor(colours.selectionBackground)
                                          : option.palette.color(QPalette::Base));
  painter->setPen(text);
  const QRect area = option.rect;
  // The character gets the left tenth of the row, 30 pixels of a row 300 wide, and the name begins
  // where that ends.
  const int tenth = area.width() / 10;
  QFont shown(QStringLiteral("Times New Roman"));
  // Qt gives -1 as the pixel size of a font that was set in points; the height of its metrics then
  // stands in, so that the character still scales with the list's font.
  shown.setPixelSize(option.font.pixelSize() > 0 ? option.font.pixelSize()
                                                 : QFontMetrics(option.font).height());
  painter->setFont(shown);
  painter->drawText(QRect(area.left(), area.top(), tenth, area.height()), Qt::AlignCenter,
                    QString(QChar(special.shown)));
  painter->setFont(option.font);
  const QRect rest = area.adjusted(tenth, 0, -ScaleByUIFont(4), 0);
  painter->drawText(
      rest, Qt::AlignLeft | Qt::AlignVCenter,
      QString::fromUtf8(special.name.data(), static_cast<qsizetype>(special.name.size())));
  // A command may have several hot keys; the first is shown, right-aligned in the same rectangle
  // that holds the name.
  const std::vector<THotKey> keys = GetHotKeyManager().KeysOfCommand(special.command);
  if (!keys.empty()) {
    painter->drawText(rest, Qt::AlignRight | Qt::AlignVCenter,
                      QString::fromStdString(HotKeyToText(keys.front())));
  }
  painter->restore();
}

// ---- TInsertSymbolForm ----

TInsertSymbolForm::TInsertSymbolForm(TSymbolFormMode mode, const std::u16string& font,
                                     std::uint32_t code, std::u16string_view only, QWidget* parent)
    : TFloatingNonModalForm(parent), mode_(mode) {
  setWindowTitle(QStringLiteral("Symbols & Characters"));
  SetHelpTopic(kSymbolsHelpTopic);
  if (mode == kSymbolsWindowMode) {
    setWindowFlag(Qt::Tool);
  } else {
    setModal(true);
  }
  // The caller's characters become a sorted list without repeats, one code for each UTF-16 unit:
  // "baa" gives the codes of a and b. In other modes, or with an empty string, only_ stays unset
  // and the map is not limited by it.
  if (mode == kPickCharacterOnly && !only.empty()) {
    std::vector<std::uint32_t> codes(only.begin(), only.end());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    only_ = std::move(codes);
  }
  preview_ = new TCharPreview(this);
  const int margin = ScaleByUIFont(8);
  QWidget* characters = nullptr;
  if (mode == kSymbolsWindowMode) {
    pages_ = new QTabWidget(this);
    characters = new QWidget;
    special_ = new QListWidget;
    pages_->addTab(characters, QStringLiteral("Character Map"));
    pages_->addTab(special_, QStringLiteral("Special Characters"));
  } else {
    // Without tabs, pages_ stays null, which the rest of the form reads as being a picker. The
    // special list is made all the same but hidden, so the code that fills and connects it needs
    // no null checks.
    characters = new QWidget(this);
    special_ = new QListWidget(this);
    special_->hide();
  }
  // Must run before the page's size is read further down, because it ends by resizing the page to
  // fit its controls.
  BuildCharacterPage(*characters);
  special_->setItemDelegate(new TSpecialCharacterDelegate(special_));
  special_->setUniformItemSizes(true);
  for (const TSpecialCharacter& row : kSpecialCharacters) {
    auto* item = new QListWidgetItem(
        QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())), special_);
    item->setSizeHint(QSize(0, ScaleByUIFont(20)));
  }
  special_->setCurrentRow(0);
  connect(special_, &QListWidget::itemDoubleClicked, this, [this] { Insert(); });

  const bool picker = mode != kSymbolsWindowMode;
  insert_ = new QPushButton(picker ? QStringLiteral("OK") : QStringLiteral("Insert"), this);
  close_ = new QPushButton(picker ? QStringLiteral("Cancel") : QStringLiteral("Close"), this);
  insert_->setDefault(true);
  connect(insert_, &QPushButton::clicked, this, [this] { Insert(); });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
  // The window's layout grows from this size: the tabs or the bare page are placed first, then the
  // button row at "bottom", and the fixed window size follows from both.
  const QSize pageSize = characters->size();
  int bottom = 0;
  if (pages_) {
    pages_->setGeometry(
        margin, margin, pageSize.width() + ScaleByUIFont(8),
        pageSize.height() + pages_->tabBar()->sizeHint().height() + ScaleByUIFont(8));
    bottom = pages_->geometry().bottom() + margin;
    clip_ = new QPushButton(QStringLiteral("Add to Clip Li&brary"), this);
    copy_ = new QPushButton(QStringLiteral("S&end to Clipboard"), this);
    clip_->setGeometry(margin, bottom, ScaleByUIFont(130), ScaleByUIFont(24));
    copy_->setGeometry(clip_->geometry().right() + ScaleByUIFont(6), bottom, ScaleByUIFont(120),
                       ScaleByUIFont(24));
    connect(clip_, &QPushButton::clicked, this, [this] { AddToClipLibrary(); });
    connect(copy_, &QPushButton::clicked, this, [this] { SendToClipboard(); });
  } else {
    characters->move(0, 0);
    bottom = pageSize.height();
  }
  // Geometry's right() is the last pixel inside, hence the 1 added before the margin.
  const int width = pages_ ? pages_->geometry().right() + 1 + margin : pageSize.width();
  const int buttonWidth = ScaleByUIFont(75);
  close_->setGeometry(width - margin - buttonWidth, bottom, buttonWidth, ScaleByUIFont(24));
  insert_->setGeometry(close_->x() - ScaleByUIFont(6) - buttonWidth, bottom, buttonWidth,
                       ScaleByUIFont(24));
  setFixedSize(width, bottom + ScaleByUIFont(24) + margin);

  // Pickers hide the favourites, so they are loaded for the window alone. The -1 selects none of
  // them and keeps the main map active.
  if (!picker) {
    favouriteSymbols_ = TFavouriteSymbols::FromLines(GetHotKeyManager().favouriteSymbols);
    FillFavouritesMap(-1);
  }
  RefreshFonts();
  // A picker has to show the font it was asked for, so one that is not in the list is added. The
  // window falls back to a default font instead, in SelectSymbol.
  if (picker && !font.empty() && font_->findText(SymbolsQString(font)) < 0)
    font_->addItem(SymbolsQString(font));
  // The picker selects its symbol without SelectSymbol, as it has no tabs to switch and needs no
  // replacement for a font just added to the list.
  if (picker) {
    ShowFont(font.empty() ? DefaultFont() : font);
    if (!map_->Codes().empty()) map_->Select(code, map_->fontName, kNoRowHint, false);
  } else {
    SelectSymbol(font, code);
  }
  // The picker's branch has not chosen an active map yet, and UpdateButtons reads the current
  // symbol through it.
  activeMap_ = map_;
  UpdateButtons();
}

TInsertSymbolForm::~TInsertSymbolForm() = default;

// Creates every control in every mode and hides those a mode does not offer, so that the other
// methods can use them without asking for the mode. The rows are placed from the top down with y
// as the running position, and the page finally takes its height from it.
void TInsertSymbolForm::BuildCharacterPage(QWidget& page) {
  const bool window = mode_ == kSymbolsWindowMode;
  const int margin = ScaleByUIFont(8);
  const int rowHeight = ScaleByUIFont(22);
  // The buddy receives the focus when the letter marked with "&" is pressed with Alt, so each
  // caption is tied to its control here.
  const auto label = [&](const char* text, QWidget* buddy, int x, int y, int width) {
    auto* caption = new QLabel(QString::fromUtf8(text), &page);
    caption->setBuddy(buddy);
    caption->setGeometry(x, y, width, rowHeight);
    return caption;
  };
  map_ = new TCharMap(*this, &page);
  // The map sets its own size; the widths of the subset list, the favourites' buttons and the page
  // itself are derived from it.
  const int mapWidth = map_->width();
  font_ = new QComboBox(&page);
  subset_ = new QComboBox(&page);
  label("&Font:", font_, margin, margin, ScaleByUIFont(44));
  // The box keeps existing at zero width because ShowFont and LookForTypedCode still search its
  // items.
  const int fontWidth = mode_ == kPickCharacterOnly ? 0 : ScaleByUIFont(190);
  font_->setGeometry(margin + ScaleByUIFont(44), margin, fontWidth, rowHeight);
  const int subsetX = margin + ScaleByUIFont(250);
  subsetLabel_ = label("&Subset:", subset_, subsetX, margin, ScaleByUIFont(52));
  subset_->setGeometry(subsetX + ScaleByUIFont(52), margin,
                       margin + mapWidth - subsetX - ScaleByUIFont(52), rowHeight);
  if (mode_ == kPickCharacterOnly) {
    // The font is the caller's: only its characters are offered.
    font_->hide();
    // The caption of the font box is not kept in a member, so it is found again through its buddy.
    for (QObject* child : page.children()) {
      auto* caption = qobject_cast<QLabel*>(child);
      if (caption && caption->buddy() == font_) caption->hide();
    }
  }
  int y = margin + rowHeight + ScaleByUIFont(8);
  map_->move(margin, y);
  map_->onDoubleClick = [this](TCharMap&) { Insert(); };
  y = map_->geometry().bottom() + 1 + ScaleByUIFont(8);

  favourites_ = new TCharMap(*this, &page);
  // The row count has to be set before AdjustSize, which gives this second map its size; its lower
  // edge then places the next row.
  favourites_->visibleRows = 1;
  favourites_->AdjustSize();
  favourites_->onDoubleClick = [this](TCharMap&) { Insert(); };
  addFavourite_ = new QToolButton(&page);
  deleteFavourite_ = new QToolButton(&page);
  addFavourite_->setText(QStringLiteral("+"));
  deleteFavourite_->setText(QString(QChar(0x2212)));
  addFavourite_->setToolTip(QStringLiteral("Add to Favorite symbols"));
  deleteFavourite_->setToolTip(QStringLiteral("Delete Favorite symbol"));
  connect(addFavourite_, &QToolButton::clicked, this, [this] { AddFavourite(); });
  connect(deleteFavourite_, &QToolButton::clicked, this, [this] { DeleteFavourite(); });
  QLabel* favouritesLabel = label("Fa&vorite symbols:", favourites_, margin, y, ScaleByUIFont(160));
  const int small = ScaleByUIFont(24);
  deleteFavourite_->setGeometry(margin + mapWidth - small, y, small, rowHeight);
  addFavourite_->setGeometry(deleteFavourite_->x() - ScaleByUIFont(4) - small, y, small, rowHeight);
  favourites_->move(margin, y + rowHeight + ScaleByUIFont(4));
  // In a picker y is left at the favourites' caption, so the code row below takes that place.
  if (window) {
    y = favourites_->geometry().bottom() + 1 + ScaleByUIFont(8);
  } else {
    // The code controls move up into the favourites' room.
    for (QWidget* hidden : std::initializer_list<QWidget*>{favourites_, addFavourite_,
                                                           deleteFavourite_, favouritesLabel})
      hidden->hide();
  }

  code_ = new QLineEdit(&page);
  decimal_ = new QRadioButton(QStringLiteral("&decimal"), &page);
  hexadecimal_ = new QRadioButton(QStringLiteral("&hexadecimal"), &page);
  int x = margin;
  label("Symbol &code:", code_, x, y, ScaleByUIFont(84));
  x += ScaleByUIFont(84);
  code_->setGeometry(x, y, ScaleByUIFont(70), rowHeight);
  x += ScaleByUIFont(80);
  decimal_->setGeometry(x, y, ScaleByUIFont(80), rowHeight);
  x += ScaleByUIFont(84);
  hexadecimal_->setGeometry(x, y, ScaleByUIFont(110), rowHeight);
  (HexCodes() ? hexadecimal_ : decimal_)->setChecked(true);
  // textEdited comes from the user's typing and not from setText, so codes written by ShowCode do
  // not come back as typed ones.
  connect(code_, &QLineEdit::textEdited, this, [this] { CodeTyped(); });
  // The two buttons share a parent and exclude each other, so one signal tells of both directions.
  // It is connected after the initial check mark is set and therefore does not fire for it.
  connect(hexadecimal_, &QRadioButton::toggled, this, [this](bool on) { SetHexNotation(on); });
  y += rowHeight + ScaleByUIFont(8);

  hotKey_ = new QLineEdit(&page);
  hotKey_->setReadOnly(true);
  hotKeyButton_ = new QPushButton(QStringLiteral("Cha&nge..."), &page);
  connect(hotKeyButton_, &QPushButton::clicked, this, [this] { ChangeHotKey(); });
  if (window) {
    QLabel* keyLabel = label("Hot key:", hotKey_, margin, y, ScaleByUIFont(84));
    // This caption leads to a read-only field, so the buddy the helper has set is taken away
    // again.
    keyLabel->setBuddy(nullptr);
    hotKey_->setGeometry(margin + ScaleByUIFont(84), y, ScaleByUIFont(150), rowHeight);
    hotKeyButton_->setGeometry(hotKey_->geometry().right() + ScaleByUIFont(8), y, ScaleByUIFont(80),
                               rowHeight);
    y += rowHeight + ScaleByUIFont(8);
  } else {
    hotKey_->hide();
    hotKeyButton_->hide();
  }
  // The constructor reads this size to place the buttons and fix the size of the window.
  page.resize(margin + mapWidth + margin, y);

  // currentIndexChanged also fires when code changes the box, which is why FontChosen looks at
  // updating_; activated fires only for the user's choice, so SubsetChosen needs no such guard.
  connect(font_, &QComboBox::currentIndexChanged, this, [this] { FontChosen(); });
  connect(subset_, &QComboBox::activated, this, [this] { SubsetChosen(); });
}

// Tries Arial, Times New Roman, the typing font of the active document and then the first font
// listed, each only if the font box has it; with an empty list the name "Arial" is returned
// anyway, so the result is never empty for lack of fonts.
std::u16string TInsertSymbolForm::DefaultFont() const {
  for (const char16_t* preferred : {u"Arial", u"Times New Roman"}) {
    if (font_->findText(SymbolsQString(preferred)) >= 0) return preferred;
  }
  // Else the font the user is typing in.
  if (TDoc* document = CommandContext().ActiveDocument()) {
    const TRegFont* typing = RegFontByRef(ViewOf(*document).TypingFormat[kCharFont]);
    if (typing && font_->findText(SymbolsQString(typing->name)) >= 0) return typing->name;
  }
  return font_->count() > 0 ? SymbolsU16(font_->itemText(0)) : std::u16string(u"Arial");
}

// Rebuilds the font list around the present choice. Clearing and refilling the box changes its
// index several times, and updating_ keeps FontChosen from switching the map's font at each step.
void TInsertSymbolForm::RefreshFonts() {
  const QString current = font_->currentText();
  updating_ = true;
  font_->clear();
  for (const TRegFont* font : FontManager().GetFontNames())
    font_->addItem(SymbolsQString(font->name));
  // A font that has gone from the list is added again, so the choice shown in the map does not
  // change under the user.
  if (!current.isEmpty() && font_->findText(current) < 0) font_->addItem(current);
  font_->setCurrentIndex(font_->findText(current));
  updating_ = false;
}

void TInsertSymbolForm::SelectSymbol(const std::u16string& font, std::uint32_t code) {
  // The symbol can be seen on the character map only, so the form leaves the special characters.
  if (pages_) pages_->setCurrentIndex(0);
  // An empty name or a font that is not listed is replaced by the default font, and the same code
  // is then selected in that font.
  const bool installed = !font.empty() && font_->findText(SymbolsQString(font)) >= 0;
  ShowFont(installed ? font : DefaultFont());
  activeMap_ = map_;
  if (!map_->Codes().empty()) map_->Select(code, map_->fontName, kNoRowHint, false);
  UpdateButtons();
  RememberSymbol();
}

// Gives the main map its font and its limit of codes, keeping the font box in step. A font missing
// from the box leaves the box as it is, while the map still takes the name. The selection and the
// active map are left to the callers.
void TInsertSymbolForm::ShowFont(const std::u16string& font) {
  updating_ = true;
  const int index = font_->findText(SymbolsQString(font));
  if (index >= 0) font_->setCurrentIndex(index);
  updating_ = false;
  map_->fontName = font;
  map_->explicitCodes = only_;
  // The cells are measured after the font and the explicit codes are set, as both belong to what
  // is shown.
  map_->MeasureCells();
  // The subsets are offered when there are at least two to choose from, the characters are not
  // limited by the caller, and the font is not a symbol font.
  const bool subsets = subset_->count() >= 2 && !only_ && !SymbolFontIsSymbolCharset(font);
  subset_->setVisible(subsets);
  subsetLabel_->setVisible(subsets);
  map_->update();
  favourites_->update();
}

void TInsertSymbolForm::FontChosen() {
  // An index of -1 means no font is chosen, so there is no name to show.
  if (updating_ || font_->currentIndex() < 0) return;
  ShowFont(SymbolsU16(font_->currentText()));
  activeMap_ = map_;
  UpdateButtons();
  RememberSymbol();
}

// Jumps to the first character of the chosen Unicode block. The item's data is the block index
// that AddSubset stored, not its position in the box; if the font has no character of the block,
// the selection stays.
void TInsertSymbolForm::SubsetChosen() {
  const std::int32_t block = subset_->currentData().toInt();
  const std::vector<std::uint32_t>& codes = map_->Codes();
  const auto first = std::find_if(codes.begin(), codes.end(), [block](std::uint32_t code) {
    return UnicodeBlockIndex(code) == block;
  });
  if (first == codes.end()) return;
  auto last = first;
  // Walks the unbroken run of codes in the block and keeps its last position. If the block fills
  // positions 40 to 59, the first code is selected and 59 is passed as the place to bring into
  // view.
  for (auto it = first; it != codes.end() && UnicodeBlockIndex(*it) == block; ++it) last = it;
  // The block's last character comes into view with its first one when they fit.
  map_->Select(*first, map_->fontName, static_cast<std::uint32_t>(last - codes.begin()), false);
  activeMap_ = map_;
  map_->setFocus();
}

std::int64_t TInsertSymbolForm::GetTypedCode() const {
  return ReadSymbolCode(SymbolsU16(code_->text()), HexCodes());
}

// Selects the typed code in the main map when the font has it. Otherwise the old selection stays
// and differs from the box; Insert and ExportDocument notice that difference and call
// LookForTypedCode.
void TInsertSymbolForm::CodeTyped() {
  if (updating_) return;
  const std::int64_t code = GetTypedCode();
  const std::vector<std::uint32_t>& codes = map_->Codes();
  if (ValidSymbolCode(code) &&
      std::find(codes.begin(), codes.end(), static_cast<std::uint32_t>(code)) != codes.end()) {
    // While the flag is set, a ShowCode for the same code leaves the box alone, so "0065" is not
    // rewritten to "65" under the user's cursor.
    updating_ = true;
    activeMap_ = map_;
    map_->Select(static_cast<std::uint32_t>(code), map_->fontName, kNoRowHint, false);
    updating_ = false;
    RememberSymbol();
  }
  map_->update();
  favourites_->update();
  UpdateButtons();
}

// Switches the notation stored in the options and rewrites the box to match. Setting the check
// mark below can emit the toggled signal and call this again; the first test then ends the inner
// call, as the flag has already changed.
void TInsertSymbolForm::SetHexNotation(bool hex) {
  if (hex == HexCodes()) return;
  // Has to be read before the flag changes, because GetTypedCode follows the current notation:
  // "00a9" is 169 in hexadecimal and becomes "169", but as a decimal number it would read as -1.
  const std::int64_t code = GetTypedCode();
  auto& flags = GetConfigMan().Options().general.flagsDefaultOff;
  auto bits = static_cast<std::uint32_t>(flags);
  bits = hex ? bits | kHexSymbolCodesFlag : bits & ~kHexSymbolCodesFlag;
  flags = static_cast<std::int32_t>(bits);
  (hex ? hexadecimal_ : decimal_)->setChecked(true);
  if (ValidSymbolCode(code)) {
    const QSignalBlocker quiet(code_);
    code_->setText(QString::fromStdString(FormatSymbolCode(static_cast<std::uint32_t>(code), hex)));
  } else {
    // A text that is no symbol code stays as typed and is read again in the new notation: "20000"
    // is 131072 in hexadecimal, which is out of range, but a valid code in decimal.
    CodeTyped();
  }
  map_->update();
  favourites_->update();
}

bool TInsertSymbolForm::HexCodes() const {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff) &
          kHexSymbolCodesFlag) != 0;
}

// Zero stands for "no valid code". It cannot be mistaken for a symbol, since the symbol codes
// start at 32.
std::uint32_t TInsertSymbolForm::CurrentCode() const {
  const std::int64_t code = GetTypedCode();
  return ValidSymbolCode(code) ? static_cast<std::uint32_t>(code) : 0;
}

// Writes a code in the current notation unless the box already reads as that code, so that the
// user's own spelling of it, such as leading zeros, is kept.
void TInsertSymbolForm::ShowCode(std::uint32_t code) {
  if (updating_ && code == CurrentCode()) return;
  if (code == CurrentCode() && !code_->text().isEmpty()) return;
  const QSignalBlocker quiet(code_);
  code_->setText(QString::fromStdString(FormatSymbolCode(code, HexCodes())));
}

void TInsertSymbolForm::ClearCode() {
  // An empty favourites map leaves the main map's code in the box.
  if (!map_ || map_->Codes().empty()) code_->clear();
}

void TInsertSymbolForm::ClearSubsets() { subset_->clear(); }

// The block index goes into the item's data, where SubsetChosen and SelectSubset look for it.
void TInsertSymbolForm::AddSubset(const std::string& name, std::int32_t index) {
  subset_->addItem(QString::fromStdString(name), index);
}

void TInsertSymbolForm::SelectSubset(std::int32_t index) {
  const QSignalBlocker quiet(subset_);
  // findData gives -1 for a block that is not listed, and the box then shows no choice.
  subset_->setCurrentIndex(subset_->findData(index));
}

// Takes the code from the box and the font from a map. The favourite's font counts only while its
// map is active and its selected code is still the one in the box; after another code is typed,
// the font of the main map applies, even if the favourites were used last.
TFavouriteSymbol TInsertSymbolForm::CurrentSymbol() const {
  const std::uint32_t code = CurrentCode();
  if (activeMap_ == favourites_ && !favourites_->Codes().empty() &&
      favourites_->SelectedCode() == code)
    return {favourites_->SelectedFont(), static_cast<char16_t>(code)};
  return {map_->fontName, static_cast<char16_t>(code)};
}

// Brings the favourites' buttons, the hot key field and its button in line with the current
// symbol; called after each change of font, code or favourites.
void TInsertSymbolForm::UpdateButtons() {
  // Does nothing until the controls it sets have been made.
  if (!hotKey_ || !favourites_ || !addFavourite_) return;
  addFavourite_->setEnabled(!map_->Codes().empty());
  deleteFavourite_->setEnabled(!favouriteSymbols_.Empty());
  const TFavouriteSymbol symbol = CurrentSymbol();
  int line = -1;
  const THotKey key =
      symbol.code == 0 ? 0
                       : GetHotKeyManager().FindSymbol(Utf16ToUtf8(symbol.font), symbol.code, line);
  hotKey_->setText(key != 0 ? QString::fromStdString(HotKeyToText(key)) : QStringLiteral("(None)"));
  // Looks for the code alone and not the font. A typed code that neither map contains leaves the
  // button for changing the hot key disabled.
  const auto holds = [&](const TCharMap& map) {
    const std::vector<std::uint32_t>& codes = map.Codes();
    return symbol.code != 0 && std::find(codes.begin(), codes.end(), symbol.code) != codes.end();
  };
  hotKeyButton_->setEnabled(SymbolHotKeyDialogInstalled() && (holds(*map_) || holds(*favourites_)));
}

bool TInsertSymbolForm::OnSpecialPage() const {
  return pages_ && pages_->currentIndex() == kSpecialPage;
}

// Stores the font and code of the main map, even when a favourite is active, for ShowSymbolsWindow
// to start from. Pickers leave the options untouched, and with an empty map the stored code stays
// as it was.
void TInsertSymbolForm::RememberSymbol() {
  if (mode_ != kSymbolsWindowMode) return;
  TGeneralOptions& general = GetConfigMan().Options().general;
  general.symbolFont = map_->fontName;
  if (!map_->Codes().empty()) general.symbolChar = static_cast<std::int32_t>(map_->SelectedCode());
}

// Handles a code in the box that is not the selected cell. A number that is no symbol code is
// reported and the box gets the focus; a picker with a fixed font can only say that the font lacks
// the character; otherwise the user is asked whether to search for another font.
void TInsertSymbolForm::LookForTypedCode() {
  const std::string typed = code_->text().toStdString();
  const std::int64_t code = GetTypedCode();
  if (!ValidSymbolCode(code)) {
    SymbolsMessage(UiText(kTxtSpecifiedNumberInvalid), TMsgKind::kError);
    code_->setFocus();
    return;
  }
  if (mode_ == kPickCharacterOnly) {
    SymbolsMessage(FormatUiText(kTxtFontHasNoCharacter, typed), TMsgKind::kInformation);
    return;
  }
  if (UserInterface().MessageBox(FormatUiText(kTxtSelectedFontNoCharacterCode, typed),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return;
  char32_t character = static_cast<char32_t>(code);
  const TRegFont* found = nullptr;
  // With a document open the search starts from its typing font; without one there is no such font
  // to start from.
  if (TDoc* document = CommandContext().ActiveDocument()) {
    const TFontRef start = ViewOf(*document).TypingFormat[kCharFont];
    found = RegFontByRef(FindFontForChar(*document, character, start, true));
  } else {
    found = FindFontForChar(character, nullptr);
  }
  // A font that the box does not list counts as not found, because SelectSymbol would replace it
  // with the default font.
  if (!found || font_->findText(SymbolsQString(found->name)) < 0) {
    SymbolsMessage(FormatUiText(kTxtNoFontSystemCharacterCode, typed), TMsgKind::kInformation);
    return;
  }
  // The symbol is only selected here; the user has to press the button once more to insert it.
  SelectSymbol(found->name, character);
}

// Acts on the page in front. A special character runs its command; a symbol must match the
// selection of the map it came from, and is then either handed to the picker's caller or inserted
// in the active document. The window stays open after inserting.
void TInsertSymbolForm::Insert() {
  if (OnSpecialPage()) {
    const int row = special_->currentRow();
    if (row < 0) return;
    ExecuteCommand(kSpecialCharacters[static_cast<std::size_t>(row)].command);
    return;
  }
  if (map_->Codes().empty()) return;
  const TFavouriteSymbol symbol = CurrentSymbol();
  // The map whose selection has to agree with the box: the favourites only if the current symbol
  // was taken from there, else the main map.
  const TCharMap& from = activeMap_ == favourites_ && symbol.font == favourites_->SelectedFont() &&
                                 !favourites_->Codes().empty() &&
                                 favourites_->SelectedCode() == symbol.code
                             ? *favourites_
                             : *map_;
  if (symbol.code == 0 || from.SelectedCode() != symbol.code) {
    LookForTypedCode();
    return;
  }
  // A picker keeps its choice in members and ends its exec call; the caller reads ChosenFont and
  // ChosenCode before the form is destroyed.
  if (mode_ != kSymbolsWindowMode) {
    chosenCode_ = symbol.code;
    chosenFont_ = symbol.font;
    done(kModalOK);
    return;
  }
  TDoc* document = CommandContext().ActiveDocument();
  if (!document) return;
  BeginTargetCommand(*document);
  InsertSymbol(*document, symbol.code, symbol.font);
  qCDebug(lcSymbolsWindow).noquote()
      << "symbols window inserted" << QString::number(symbol.code, 16)
      << SymbolsQString(symbol.font);
  CommandContext().RequestUiUpdate();
}

// Rebuilds the favourites row from the list and selects the given position; -1 or a position out
// of range selects none and returns control to the main map.
void TInsertSymbolForm::FillFavouritesMap(int select) {
  std::vector<std::uint32_t> codes;
  std::vector<std::u16string> fonts;
  // Codes and fonts are parallel lists, one entry for each favourite in list order, so a cell's
  // position is also its index for Remove.
  for (const TFavouriteSymbol& symbol : favouriteSymbols_.Items()) {
    codes.push_back(symbol.code);
    fonts.push_back(symbol.font);
  }
  // Rebuilding selects in the favourites; the code box keeps the main map's
  // code unless a favourite is chosen.
  const QString typed = code_->text();
  favourites_->SetMixedCells(std::move(codes), std::move(fonts));
  favourites_->MeasureCells();
  // The chosen favourite becomes the current symbol, so its map is made active and its code goes
  // into the box, which CurrentSymbol compares.
  if (select >= 0 && select < static_cast<int>(favouriteSymbols_.Items().size())) {
    const TFavouriteSymbol& chosen = favouriteSymbols_.Items()[static_cast<std::size_t>(select)];
    favourites_->Select(chosen.code, chosen.font, kNoRowHint, false);
    activeMap_ = favourites_;
    ShowCode(chosen.code);
  } else {
    const QSignalBlocker quiet(code_);
    code_->setText(typed);
    // No favourite is chosen any more, so its map may not stay the source of the current symbol.
    if (activeMap_ == favourites_) activeMap_ = map_;
  }
  favourites_->update();
  map_->update();
  UpdateButtons();
}

// Has to follow each change of favouriteSymbols_, as the constructor reads the list back from the
// hot key manager.
void TInsertSymbolForm::StoreFavourites() {
  GetHotKeyManager().favouriteSymbols = favouriteSymbols_.ToLines();
}

void TInsertSymbolForm::AddFavourite() {
  if (map_->Codes().empty()) return;
  const TFavouriteSymbol symbol = CurrentSymbol();
  if (!ValidSymbolCode(symbol.code)) return;
  // For a pair that is already a favourite, Add returns its present index, so the existing cell is
  // selected and no second one appears.
  const int index = favouriteSymbols_.Add(symbol);
  StoreFavourites();
  FillFavouritesMap(index);
}

void TInsertSymbolForm::DeleteFavourite() {
  if (favouriteSymbols_.Empty()) return;
  // The index returned is the cell to select next: of three favourites with the last one removed
  // it is 1, and after the only one it is -1, which leaves the row without a choice.
  const int next = favouriteSymbols_.Remove(favourites_->SelectedIndex());
  StoreFavourites();
  FillFavouritesMap(next);
}

void TInsertSymbolForm::ChangeHotKey() {
  if (!SymbolHotKeyDialogInstalled()) return;
  const TFavouriteSymbol symbol = CurrentSymbol();
  if (!ValidSymbolCode(symbol.code)) return;
  const std::string font = Utf16ToUtf8(symbol.font);
  THotKeyManager& keys = GetHotKeyManager();
  int line = -1;
  // The dialog starts from the symbol's present key. What the variable holds when the dialog
  // returns true is stored; false leaves the assignment as it was.
  THotKey key = keys.FindSymbol(font, symbol.code, line);
  const std::string title = FormatUiText(kTxtSymbolCaption, font, static_cast<int>(symbol.code));
  if (!InstalledSymbolHotKeyDialog()(key, title)) return;
  keys.SetSymbolKey(font, symbol.code, key);
  UpdateButtons();
}

// Makes a document that holds just the current symbol or special character, for the clipboard and
// the clip library. The result is null when no row is chosen, the font has no characters or the
// box and the selection differ; callers then stop without a message of their own.
std::unique_ptr<TDoc> TInsertSymbolForm::ExportDocument(std::u16string& clipName) {
  // A document for editing, as the special characters' commands ask; it is
  // never shown.
  auto document = std::make_unique<TDoc>(true);
  document->InitNewDocument();
  if (OnSpecialPage()) {
    const int row = special_->currentRow();
    if (row < 0) return nullptr;
    const TSpecialCharacter& special = kSpecialCharacters[static_cast<std::size_t>(row)];
    clipName = SpecialCharacterClipName(special.name);
    // Special characters exist only as commands, which work on the target document. The scope
    // directs the command to the new document instead of the one the user is editing, and ends on
    // return.
    const TCommandTargetScope target(document.get());
    ExecuteCommand(special.command);
    return document;
  }
  if (map_->Codes().empty()) return nullptr;
  const TFavouriteSymbol symbol = CurrentSymbol();
  const TCharMap& from = activeMap_ == favourites_ && !favourites_->Codes().empty() &&
                                 favourites_->SelectedCode() == symbol.code
                             ? *favourites_
                             : *map_;
  // As in Insert, a typed code that is not selected starts the search for a font; nothing is
  // exported this time, even if one is found.
  if (symbol.code == 0 || from.SelectedCode() != symbol.code) {
    LookForTypedCode();
    return nullptr;
  }
  clipName = SymbolClipName(symbol.font, symbol.code);
  InsertSymbol(*document, symbol.code, symbol.font);
  return document;
}

void TInsertSymbolForm::SendToClipboard() {
  std::u16string name;
  std::unique_ptr<TDoc> document = ExportDocument(name);
  if (!document) return;
  // Declared after the document and so destroyed before it: the command target never points to a
  // document that is gone.
  const TCommandTargetScope target(document.get());
  // The content without the last paragraph mark: the symbol alone.
  const std::int32_t last = document->StoryEnd(kStoryMain);
  // A paragraph's length counts its mark, so a paragraph with one symbol has length 2 and the
  // selection ends at 1, before the mark.
  Select(*document, 0, 0, 0, document->Par(last).length - 1, last);
  ExecuteCommand(kCmdCopy);
}

void TInsertSymbolForm::AddToClipLibrary() {
  std::u16string name;
  std::unique_ptr<TDoc> document = ExportDocument(name);
  if (!document) return;
  const std::u16string folder =
      GetConfigMan().Options().misc.clipLibraryFolder + u"/" + std::u16string(kClipSymbolsFolder);
  std::error_code ignored;
  // An error here, or a folder that already exists, needs no handling: whether the clip file is
  // there after writing decides what follows.
  std::filesystem::create_directories(Utf16ToUtf8(folder), ignored);
  TDocSavingOptions saving;
  saving.target = kTargetFile;
  saving.format = kFormatRTF;
  saving.flags = kSaveCopy;
  saving.range = WholeDocumentRange(*document);
  saving.fileName = folder + u"/" + name;
  WriteDocument(*document, saving);
  // Without a file there is nothing to select, so the clip library is left alone.
  if (!std::filesystem::exists(Utf16ToUtf8(saving.fileName), ignored)) return;
  qCDebug(lcSymbolsWindow).noquote()
      << "symbols window saved clip" << SymbolsQString(saving.fileName);
  // The refresh is requested before the selection, as the new clip has to be listed before it can
  // be selected.
  ClipLibraryPanel().markForRefresh.Call();
  ClipLibraryPanel().selectClip.Call(saving.fileName);
}

void TInsertSymbolForm::moveEvent(QMoveEvent* event) {
  TFloatingNonModalForm::moveEvent(event);
  // The preview stands beside a cell; it goes rather than stay behind.
  if (preview_) preview_->hide();
}

// ---- The program-wide window and the picker ----

TInsertSymbolForm* SymbolsWindow() { return ProgramSymbolsWindow().get(); }

// Makes the window on first use from the symbol kept in the options. A visible window is only
// brought to the front, and one that was hidden is shown again with its state as it was.
void ShowSymbolsWindow() {
  std::unique_ptr<TInsertSymbolForm>& window = ProgramSymbolsWindow();
  if (!window) {
    const TGeneralOptions& general = GetConfigMan().Options().general;
    // A stored code outside the symbol codes is replaced by 32, the first valid one.
    const std::uint32_t code =
        ValidSymbolCode(general.symbolChar) ? static_cast<std::uint32_t>(general.symbolChar) : 32;
    window = std::make_unique<TInsertSymbolForm>(kSymbolsWindowMode, general.symbolFont, code,
                                                 std::u16string_view{}, MainWindow());
  }
  if (window->isVisible()) {
    window->raise();
    window->activateWindow();
    return;
  }
  window->ShowFloating(true);
  window->show();
  window->activateWindow();
}

void ShowSymbolsWindowOn(const std::u16string& font, std::uint32_t code) {
  ShowSymbolsWindow();
  // ShowSymbolsWindow has made the window if there was none, so the pointer is not null here.
  ProgramSymbolsWindow()->SelectSymbol(font, code);
}

// Destroys the window; the next showing builds a new one from the options and the stored
// favourites.
void CloseSymbolsWindow() { ProgramSymbolsWindow().reset(); }

void InstallSymbolsWindowAndFragmentsPanel() {
  InstallSymbolsWindow();
  InstallFragmentsPanel();
}

// Connects the window and the picker to the program: font changes, the two insert dialogs and the
// symbol dialog. It is meant to be called once, since each call wraps the font handler again.
void InstallSymbolsWindow() {
  // The font list follows the installed fonts.
  std::function<void()> before = FontManager().onFontsChanged;
  // The earlier handler is kept and called first, so other listeners go on working. The window is
  // looked up at each change because it may not exist yet or may have been closed.
  FontManager().onFontsChanged = [before = std::move(before)] {
    if (before) before();
    if (TInsertSymbolForm* window = SymbolsWindow()) window->RefreshFonts();
  };
  // Starts from the dialogs already set and replaces two of them, so the others survive the call
  // to SetInsertDialogs.
  TInsertDialogs dialogs = InsertDialogs();
  dialogs.symbols = [] { ShowSymbolsWindow(); };
  dialogs.symbolOf = [](const std::u16string& font, std::uint32_t code) {
    ShowSymbolsWindowOn(font, code);
  };
  SetInsertDialogs(std::move(dialogs));
  SetSymbolDialog([](std::u16string& fontName, char16_t code, std::u16string_view only,
                     TSymbolPickMode mode) -> char16_t {
    // The mode is converted by its number, so the values of TSymbolPickMode and TSymbolFormMode
    // must stay in step.
    TInsertSymbolForm picker(static_cast<TSymbolFormMode>(mode), fontName, code, only,
                             QApplication::activeWindow());
    // Zero means cancelled, and the caller's font name is then left unchanged. It is never a
    // chosen symbol, because Insert does not accept the code 0.
    if (picker.exec() != kModalOK) return 0;
    fontName = picker.ChosenFont();
    return static_cast<char16_t>(picker.ChosenCode());
  });
}

}  // namespace qm
