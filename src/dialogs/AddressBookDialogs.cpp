/*
 * Lets the user manage address books, edit the addresses in one and pick addresses from them. A
 * book is a text file in the address book folder, shown by its file name without the extension.
 * The editor loads a book into entries_, changes it in memory and writes it when OK is pressed;
 * the same form, in choose mode, is the picker behind SelectAddresses. List rows share their
 * indexes with entries_, and drop-down rows with the book paths. An empty list shows one disabled
 * row with a notice, which code must not take for an entry.
 */
#include "dialogs/AddressBookDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "core/FileErrorReport.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/CsvImportDialog.h"
#include "dialogs/ReadOnlyField.h"
#include "resources/UiTexts.h"
#include "ui/commands/AddressCommands.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr std::uint32_t kAddressBooksHelpTopic = 36500;
constexpr int kOptionalMessageDeleteAddresses = 16;
constexpr std::string_view kNewBookPrefix = "My Address Book ";
constexpr char kChooseSeveralCaption[] = "Choose Addresses";
constexpr char kEditorHint[] =
    "Hold Ctrl then click addresses to make multiple selections. Press Ctrl+A to select all "
    "addresses.";

// While the Address Books dialog is open, the editor offers no way back to it.
bool manageDialogOpen = false;

QString AddrQ(const std::u16string& text) { return QString::fromStdU16String(text); }
QString AddrQ(const std::string& text) { return QString::fromStdString(text); }

// The result has no trailing slash, so compare it with a folder passed through
// WithoutTrailingSlash.
std::u16string FolderOf(const std::u16string& path) {
  return std::filesystem::path(path).parent_path().u16string();
}

// A lone "/" is kept, as the root would otherwise become an empty path.
std::u16string WithoutTrailingSlash(std::u16string folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

void EnableOk(TStdDlgForm& form, bool enabled) {
  if (TDlgButton* ok = form.Buttons().Button(TDlgButtonKind::kOK)) ok->setEnabled(enabled);
}

void ShowInformation(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

// Writes the book; on failure reports it and answers false, leaving the
// caller's entries as they are.
bool WriteBook(const std::u16string& path, const TAddressList& entries) {
  if (const auto error = SaveAddressBook(Utf16ToUtf8(path), entries)) {
    ReportFileError(path, TFileErrorKind::kWriteFile, error->errorCode);
    return false;
  }
  return true;
}

QLabel* Caption(QWidget* parent, const char* text, QWidget* buddy, const QRect& place) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setBuddy(buddy);
  label->setGeometry(place);
  return label;
}

// Fills a drop-down with the books of the folder but `leaveOut`; the paths
// go into `paths`. Keeps the selection by path; none gives the stand-in.
void FillBookBox(QComboBox& box, std::vector<std::u16string>& paths, const std::u16string& leaveOut,
                 const std::u16string& select) {
  // Paths and box rows are filled in the same order, so a row number is also an index into paths.
  paths.clear();
  for (const std::u16string& book : AddressBookFiles()) {
    if (book != leaveOut) paths.push_back(book);
  }
  box.clear();
  for (const std::u16string& book : paths) box.addItem(AddrQ(AddressBookName(book)));
  const auto found = std::find(paths.begin(), paths.end(), select);
  if (paths.empty()) {
    // The notice takes row 0 while paths stays empty, so a row must be checked against
    // paths.size() before use, as BookPath and LoadBook do.
    box.addItem(AddrQ(UiText(kTxtNoAddressBooksAvailable)));
    box.setEnabled(false);
  } else {
    box.setEnabled(true);
    box.setCurrentIndex(found == paths.end() ? 0 : static_cast<int>(found - paths.begin()));
  }
}

}  // namespace

std::u16string AddressBookName(const std::u16string& path) {
  return std::filesystem::path(path).stem().u16string();
}

// ---- Address Books ----

TManageAddrBookForm::TManageAddrBookForm(QWidget* parent)
    : TFormEx(parent),
      folder_(new QLineEdit(this)),
      books_(new QListWidget(this)),
      new_(new QPushButton(QStringLiteral("&New..."), this)),
      edit_(new QPushButton(QStringLiteral("&Edit..."), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)) {
  setWindowTitle(QStringLiteral("Address Books"));
  SetHelpTopic(kAddressBooksHelpTopic);
  // Held for the form's lifetime: an editor built meanwhile hides its button to this dialog, so
  // that the two cannot open each other without end.
  manageDialogOpen = true;
  folder_->setObjectName(QStringLiteral("FldrEdt"));
  books_->setObjectName(QStringLiteral("AvailLstBx"));
  edit_->setObjectName(QStringLiteral("EditBtn"));
  delete_->setObjectName(QStringLiteral("DelBtn"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(398);
  const int row = ScaleByUIFont(24);
  const int label = ScaleByUIFont(18);
  const int button = ScaleByUIFont(84);
  const int right = width - margin - button;
  auto* view = new QPushButton(QStringLiteral("&View..."), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  Caption(this, "Address Book &folder:", folder_, {margin, margin, right, label});
  int y = margin + label;
  folder_->setGeometry(margin, y, right - margin - ScaleByUIFont(6), row);
  MakeReadOnlyField(*folder_);
  view->setGeometry(right, y, button, row);
  y += row + ScaleByUIFont(10);
  Caption(this, "Available Address &Books:", books_, {margin, y, right, label});
  y += label;
  const int listHeight = ScaleByUIFont(213) - y - margin;
  books_->setGeometry(margin, y, right - margin - ScaleByUIFont(6), listHeight);
  new_->setGeometry(right, y, button, row);
  edit_->setGeometry(right, y + row + ScaleByUIFont(6), button, row);
  delete_->setGeometry(right, y + 2 * (row + ScaleByUIFont(6)), button, row);
  close->setGeometry(right, y + listHeight - row, button, row);
  setFixedSize(width, ScaleByUIFont(213));

  connect(view, &QPushButton::clicked, this, [] {
    ForceFolders(AddressBookFolder());
    ShellOpen(AddressBookFolder());
  });
  connect(new_, &QPushButton::clicked, this, [this] { NewBook(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditBook(); });
  connect(books_, &QListWidget::itemDoubleClicked, this, [this] { EditBook(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteBook(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

TManageAddrBookForm::~TManageAddrBookForm() { manageDialogOpen = false; }

std::u16string TManageAddrBookForm::SelectedBook() const {
  const QListWidgetItem* item = books_->currentItem();
  // The disabled list holds the notice row, which names no book.
  if (!item || !books_->isEnabled()) return {};
  // The reverse of AddressBookName for a book in this folder. The name is appended directly, so
  // AddressBookFolder has to end with a slash.
  return AddressBookFolder() + item->text().toStdU16String() + u".txt";
}

void TManageAddrBookForm::Refresh() {
  const std::u16string folder = AddressBookFolder();
  folder_->setText(AddrQ(WithoutTrailingSlash(folder)));
  ForceFolders(folder);
  // The text is copied before clear() deletes the item it comes from.
  const QString selected = books_->currentItem() ? books_->currentItem()->text() : QString();
  books_->clear();
  const std::vector<std::u16string> books = AddressBookFiles();
  for (const std::u16string& book : books) books_->addItem(AddrQ(AddressBookName(book)));
  const bool any = !books.empty();
  if (!any) books_->addItem(AddrQ(UiText(kTxtNoAddressBooksAvailable)));
  books_->setEnabled(any);
  edit_->setEnabled(any);
  delete_->setEnabled(any);
  if (!any) {
    // No row is current, so the next Refresh does not look for a book named like the notice.
    books_->setCurrentRow(-1);
    return;
  }
  const QList<QListWidgetItem*> same = books_->findItems(selected, Qt::MatchExactly);
  // The book selected before is found again by name; if it is gone, or none was selected, the
  // first is taken.
  books_->setCurrentItem(same.isEmpty() ? books_->item(0) : same.front());
}

void TManageAddrBookForm::changeEvent(QEvent* event) {
  TFormEx::changeEvent(event);
  // The folder may have changed while another window was active, for instance through View, so it
  // is read again when the dialog becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

void TManageAddrBookForm::NewBook() {
  const std::u16string folder = AddressBookFolder();
  ForceFolders(folder);
  int number = 1;
  std::u16string proposed;
  // Takes the lowest free number: with books 1 and 2 present it proposes "My Address Book 3.txt".
  do {
    proposed = Utf8ToUtf16(std::string(kNewBookPrefix) + std::to_string(number++) + ".txt");
  } while (std::filesystem::exists(std::filesystem::path(folder + proposed)));
  TSaveDialog dialog;
  dialog.title = UiText(kTxtCreateAddressBookTitle);
  dialog.filter = "Plain text (*.txt)|*.txt";
  dialog.fileName = proposed;
  std::u16string path;
  for (;;) {
    dialog.initialDir = WithoutTrailingSlash(folder);
    dialog.folderSlot = -1;
    if (!dialog.Execute(this)) return;
    path = dialog.fileName;
    if (std::filesystem::path(path).extension() != ".txt") path += u".txt";
    // The file must lie directly in the folder, not in a subfolder, because SelectedBook rebuilds
    // a path from the folder and the name alone.
    if (FolderOf(path) == WithoutTrailingSlash(folder)) break;
    ShowInformation(FormatUiText(kTxtAddressBooksShouldSavedTheir,
                                 Utf16ToUtf8(WithoutTrailingSlash(folder))));
    dialog.fileName = AddressBookName(path) + u".txt";
  }
  // An existing book is not overwritten but merely selected. If a new one cannot be written,
  // WriteBook has reported it and the list stays as it is.
  if (!std::filesystem::exists(std::filesystem::path(path)) && !WriteBook(path, {})) return;
  Refresh();
  const QList<QListWidgetItem*> added = books_->findItems(AddrQ(AddressBookName(path)), Qt::MatchExactly);
  if (!added.isEmpty()) books_->setCurrentItem(added.front());
}

void TManageAddrBookForm::EditBook() {
  const std::u16string book = SelectedBook();
  if (book.empty()) return;
  ExecEditAddressBook(book, this);
  Refresh();
}

void TManageAddrBookForm::DeleteBook() {
  const std::u16string book = SelectedBook();
  if (book.empty()) return;
  if (UserInterface().MessageBox(UiText(kTxtSureWantDeleteSelectedAddress),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  const int row = books_->currentRow();
  RecycleFile(book);
  // Without a current item Refresh does not search for the deleted name. It reads the folder
  // again, so a book that could not be removed is still listed.
  books_->setCurrentRow(-1);
  Refresh();
  // The book that moved up into the gap becomes current, or else the last one: deleting row 2 of
  // rows 0 to 2 leaves two books, and min(2, 1) is 1.
  if (books_->isEnabled()) books_->setCurrentRow(std::min(row, books_->count() - 1));
}

void ExecAddressBooksDialog(QWidget* parent) {
  TManageAddrBookForm form(parent);
  form.exec();
}

// ---- One address ----

TEditAddrForm::TEditAddrForm(const std::u16string& name, const std::u16string& address,
                             bool withBookChoice, QWidget* parent)
    : TStdDlgForm(parent),
      withBookChoice_(withBookChoice),
      book_(new QComboBox(this)),
      name_(new QLineEdit(this)),
      address_(new QPlainTextEdit(this)) {
  setWindowTitle(name.empty() ? QStringLiteral("New Address") : QStringLiteral("Modify Address"));
  book_->setObjectName(QStringLiteral("BookCmbBx"));
  name_->setObjectName(QStringLiteral("AddrNameEdt"));
  address_->setObjectName(QStringLiteral("AddrMemo"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(401);
  const int row = ScaleByUIFont(24);
  const int label = ScaleByUIFont(18);
  const int column = ScaleByUIFont(230);
  int y = margin;
  if (withBookChoice_) {
    Caption(this, "Address &Book:", book_, {margin, y + ScaleByUIFont(3), ScaleByUIFont(100), label});
    book_->setGeometry(margin + ScaleByUIFont(100), y, width - 2 * margin - ScaleByUIFont(100), row);
    y += row + ScaleByUIFont(10);
  } else {
    book_->hide();
  }
  Caption(this, "Address &Title", name_, {margin, y, column, label});
  auto* hint = new QLabel(QStringLiteral("(e.g., \"Milky Way Co.\" or \"My Home Address\"):"), this);
  hint->setGeometry(margin, y + label, width - 2 * margin, label);
  name_->setGeometry(margin, y + 2 * label, column, row);
  name_->setMaxLength(static_cast<int>(kMaxAddressNameLength));
  name_->setText(AddrQ(name));
  const int addressTop = y + 2 * label + row + ScaleByUIFont(8);
  Caption(this, "&Address:", address_, {margin, addressTop, column, label});
  address_->setGeometry(margin, addressTop + label, column, ScaleByUIFont(84));
  std::u16string shown = address;
  // Stored addresses use CR LF but the field works with LF alone; Address() puts the CR back.
  std::erase(shown, u'\r');
  address_->setPlainText(AddrQ(shown));
  address_->setTabChangesFocus(true);
  // Cuts text beyond the limit. setPlainText fires textChanged again, but by then the length fits
  // and the second call does nothing. A line break counts as one character here. The connection is
  // made after the first text is set, so a longer address passed in is cut at the first edit.
  connect(address_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = address_->toPlainText();
    if (text.size() > static_cast<int>(kMaxAddressLength)) {
      address_->setPlainText(text.left(static_cast<int>(kMaxAddressLength)));
      address_->moveCursor(QTextCursor::End);
    }
  });
  auto* example = new QLabel(
      QStringLiteral("Example:\n\nMr. John Smith\n1234 Main Street\nSpringfield, IL 62701\nUSA"),
      this);
  example->setGeometry(margin + column + ScaleByUIFont(16), y + 2 * label,
                       width - column - 3 * margin, ScaleByUIFont(120));
  example->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(width, address_->geometry().bottom() + margin + buttons.buttonHeight +
                          buttons.bottomMargin);
  if (withBookChoice_) ListBooks();
  setTabOrder(book_, name_);
  setTabOrder(name_, address_);
  if (TDlgButton* ok = Buttons().Button(TDlgButtonKind::kOK)) setTabOrder(address_, ok);
}

void TEditAddrForm::ListBooks() {
  // Read before FillBookBox clears the box and the paths. It is empty on the first call, and the
  // book last used is then proposed.
  const std::u16string kept = BookPath();
  FillBookBox(*book_, bookPaths_, {},
              kept.empty() ? GetConfigMan().Options().envelopes.lastAddressBook : kept);
  EnableOk(*this, !bookPaths_.empty());
}

void TEditAddrForm::changeEvent(QEvent* event) {
  TStdDlgForm::changeEvent(event);
  // A book may have been added or deleted while another window was active; ListBooks keeps the
  // choice if the book still exists.
  if (withBookChoice_ && event->type() == QEvent::ActivationChange && isActiveWindow()) ListBooks();
}

std::u16string TEditAddrForm::Name() const { return name_->text().toStdU16String(); }

std::u16string TEditAddrForm::Address() const {
  std::u16string text;
  for (const char16_t c : address_->toPlainText().toStdU16String()) {
    // The field gives bare LF, so a CR is put before each one to restore the stored form of line
    // breaks.
    if (c == u'\n') text += u'\r';
    text += c;
  }
  return AddressForStoring(text);
}

std::u16string TEditAddrForm::BookPath() const {
  const int index = book_->currentIndex();
  // Also catches the notice row: index 0 with bookPaths_ empty gives an empty path.
  if (!withBookChoice_ || index < 0 || index >= static_cast<int>(bookPaths_.size())) return {};
  return bookPaths_[static_cast<std::size_t>(index)];
}

// The base class decides on the result first; this check only takes an OK back when a field is
// blank. The name is tested first, so with both blank the focus goes there.
void TEditAddrForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  QWidget* blank = nullptr;
  if (name_->text().isEmpty()) {
    blank = name_;
  } else if (address_->toPlainText().remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).isEmpty()) {
    // An address of nothing but line breaks counts as blank; one with spaces does not.
    blank = address_;
  }
  if (!blank) return;
  UserInterface().MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
  blank->setFocus();
  // Withdraws the OK, so the dialog stays open with the input intact.
  SetModalResult(kModalNone);
}

// ---- The book editor ----

TEditAddrBookForm::TEditAddrBookForm(TMode mode, QWidget* parent)
    : TStdDlgForm(parent),
      mode_(std::move(mode)),
      book_(new QComboBox(this)),
      list_(new QListWidget(this)),
      hint_(new QLabel(QString::fromUtf8(kEditorHint), this)),
      memo_(new QPlainTextEdit(this)),
      new_(new QPushButton(QStringLiteral("&New..."), this)),
      modify_(new QPushButton(QStringLiteral("&Modify..."), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)),
      import_(new QToolButton(this)),
      manage_(new QPushButton(QStringLiteral("&Manage Address Books..."), this)) {
  book_->setObjectName(QStringLiteral("BookCmbBx"));
  list_->setObjectName(QStringLiteral("AddrLstBx"));
  memo_->setObjectName(QStringLiteral("AddrMemo"));
  new_->setObjectName(QStringLiteral("NewBtn"));
  modify_->setObjectName(QStringLiteral("EditBtn"));
  delete_->setObjectName(QStringLiteral("DelBtn"));
  import_->setObjectName(QStringLiteral("AddBtn"));
  manage_->setObjectName(QStringLiteral("EditMailListBtn"));
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(519);
  const int row = ScaleByUIFont(24);
  const int label = ScaleByUIFont(18);
  const int listWidth = ScaleByUIFont(180);
  const int itemHeight = list_->fontMetrics().height() + ScaleByUIFont(2);
  int y = margin;
  if (mode_.choose) {
    Caption(this, "Address &Book:", book_, {margin, y + ScaleByUIFont(3), ScaleByUIFont(100), label});
    book_->setGeometry(margin + ScaleByUIFont(100), y, ScaleByUIFont(280), row);
    y += row + ScaleByUIFont(8);
  } else {
    book_->hide();
  }
  const int memoLeft = margin + listWidth + ScaleByUIFont(12);
  const int memoWidth = ScaleByUIFont(170);
  Caption(this, "&Addresses:", list_, {margin, y, listWidth, label});
  Caption(this, "&Selected Address:", memo_, {memoLeft, y, memoWidth, label});
  y += label;
  int listHeight = ScaleByUIFont(280) - y - ScaleByUIFont(90);
  const bool showHint = mode_.choose && mode_.multi;
  if (!showHint) listHeight += 2 * itemHeight;
  list_->setGeometry(margin, y, listWidth, listHeight);
  list_->setSelectionMode(mode_.multi ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
  memo_->setReadOnly(true);
  memo_->setGeometry(memoLeft, y, memoWidth, mode_.choose ? listHeight : ScaleByUIFont(110));
  hint_->setWordWrap(true);
  hint_->setGeometry(margin, y + listHeight + ScaleByUIFont(4), memoLeft + memoWidth - margin,
                     2 * label);
  hint_->setVisible(showHint);
  const int buttonLeft = memoLeft + memoWidth + ScaleByUIFont(12);
  const int buttonWidth = width - buttonLeft - margin;
  new_->setGeometry(buttonLeft, y, buttonWidth, row);
  modify_->setGeometry(buttonLeft, y + row + ScaleByUIFont(6), buttonWidth, row);
  delete_->setGeometry(buttonLeft, y + 2 * (row + ScaleByUIFont(6)), buttonWidth, row);
  import_->setText(QStringLiteral("Import Addresses"));
  import_->setPopupMode(QToolButton::InstantPopup);
  import_->setGeometry(buttonLeft, y + 3 * (row + ScaleByUIFont(6)) + ScaleByUIFont(6),
                       buttonWidth, row);
  auto* menu = new QMenu(import_);
  menu->addAction(QStringLiteral("From another &Quilmere Address Book..."), this,
                  [this] { ImportFromBook(); });
  menu->addAction(QStringLiteral("From a CSV file..."), this, [this] {
    TOpenDialog dialog;
    dialog.title = UiText(kTxtOpenCsvTitle);
    dialog.filter = UiText(kTxtFilterCsv);
    if (dialog.Execute(this)) ImportFromCsv(dialog.fileName);
  });
  import_->setMenu(menu);
  const TDlgButtons& buttons = Buttons();
  // The hint is not shown yet: whether it will be decides.
  const int bottom = showHint ? hint_->geometry().bottom() : list_->geometry().bottom();
  manage_->setGeometry(margin, bottom + ScaleByUIFont(12), ScaleByUIFont(190), row);
  // Opening Address Books from an editor that was itself opened there would nest the two dialogs.
  manage_->setVisible(!manageDialogOpen);
  setFixedSize(width, std::max(ScaleByUIFont(280), bottom + ScaleByUIFont(12) + row +
                                                       buttons.bottomMargin));
  // Choosing is read-only: the controls that change entries_ are hidden, which is why CheckInput
  // has nothing to write in that mode.
  for (QWidget* editing : {static_cast<QWidget*>(new_), static_cast<QWidget*>(modify_),
                           static_cast<QWidget*>(delete_), static_cast<QWidget*>(import_)}) {
    editing->setVisible(!mode_.choose);
  }

  connect(new_, &QPushButton::clicked, this, [this] { NewAddress(); });
  connect(modify_, &QPushButton::clicked, this, [this] {
    if (!(QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
      ModifyAddress();
    }
  });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteAddresses(); });
  connect(manage_, &QPushButton::clicked, this, [this] { ManageBooks(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (mode_.choose) {
      RunCheckInput(list_);
    } else {
      ModifyAddress();
    }
  });
  // activated comes from the user's choice alone, not from FillBookBox setting the index, so
  // ListBooks has to call LoadBook itself.
  connect(book_, &QComboBox::activated, this, [this](int index) { LoadBook(index); });

  // The mode decides what bookPath means: when choosing, a book to leave out of the drop-down;
  // when editing, the book to load.
  if (mode_.choose) {
    setWindowTitle(mode_.multi ? QString::fromUtf8(kChooseSeveralCaption)
                               : AddrQ(UiText(kTxtChooseAddressAddressBook)));
    ListBooks();
  } else {
    setWindowTitle(AddrQ(FormatUiText(kTxtEditAddressBookTitle,
                                  Utf16ToUtf8(AddressBookName(mode_.bookPath)))));
    currentBook_ = mode_.bookPath;
    entries_ = LoadAddressBook(Utf16ToUtf8(currentBook_));
    ShowEntries({});
  }
}

void TEditAddrBookForm::ListBooks() {
  // Stays on the open book when the list is rebuilt; at first it is the book last chosen from.
  const std::u16string select =
      currentBook_.empty() ? GetConfigMan().Options().envelopes.lastAddressBook : currentBook_;
  FillBookBox(*book_, bookPaths_, mode_.bookPath, select);
  // Loads again even if the book is the same, because its file may have changed in the Address
  // Books dialog.
  LoadBook(book_->currentIndex());
}

void TEditAddrBookForm::LoadBook(int index) {
  // False for the notice row and for -1; currentBook_ and entries_ are then emptied together and
  // the list shows its notice.
  const bool valid = index >= 0 && index < static_cast<int>(bookPaths_.size());
  currentBook_ = valid ? bookPaths_[static_cast<std::size_t>(index)] : std::u16string();
  entries_ = valid ? LoadAddressBook(Utf16ToUtf8(currentBook_)) : TAddressList{};
  ShowEntries(GetConfigMan().Options().envelopes.lastAddress);
}

// Rebuilds the rows from entries_, so it has to follow a change to entries_; until then row
// numbers would point to the wrong entries. Selects the entry with the given name, or the first if
// there is none.
void TEditAddrBookForm::ShowEntries(const std::u16string& select) {
  // clear() and setCurrentRow could call SelectionChanged while rows and entries_ do not match
  // yet; it is called once at the end instead.
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const TEnvAddress& entry : entries_) list_->addItem(AddrQ(entry.name));
  const bool any = !entries_.empty();
  if (!any) {
    // Tells a missing book from an empty one. When editing, a book is open, so only the second can
    // apply.
    list_->addItem(AddrQ(UiText(mode_.choose && bookPaths_.empty() ? kTxtNoAddressBooksAvailable
                                                               : kTxtNoAddressesAddressBook)));
  }
  list_->setEnabled(any);
  // When editing, OK is left alone even with no entries, so that a book emptied by deleting can be
  // saved.
  if (mode_.choose) EnableOk(*this, any);
  if (any) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const TEnvAddress& entry) { return entry.name == select; });
    const int row = found == entries_.end() ? 0 : static_cast<int>(found - entries_.begin());
    list_->setCurrentRow(row);
  }
  SelectionChanged();
}

void TEditAddrBookForm::SelectionChanged() {
  // A disabled list may hold the notice row, which has no entry behind it.
  const QList<QListWidgetItem*> selected = list_->isEnabled() ? list_->selectedItems()
                                                              : QList<QListWidgetItem*>();
  // The address is shown and can be modified only for a single selection; deleting takes any
  // number.
  const bool one = selected.size() == 1;
  memo_->setEnabled(one);
  modify_->setEnabled(one);
  delete_->setEnabled(!selected.isEmpty());
  std::u16string shown;
  if (one) {
    shown = entries_[static_cast<std::size_t>(list_->row(selected.front()))].address;
    std::erase(shown, u'\r');
  }
  memo_->setPlainText(AddrQ(shown));
}

TAddressList TEditAddrBookForm::Chosen() const {
  TAddressList chosen;
  if (!list_->isEnabled()) return chosen;
  // Walks the rows rather than selectedItems(), so the result is in list order, not in the order
  // of the clicks.
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) chosen.push_back(entries_[static_cast<std::size_t>(row)]);
  }
  return chosen;
}

// Shared end of New and both imports: appends, normalises the whole list and selects. With
// `select` empty a single new entry is selected, while several lead to the first row.
void TEditAddrBookForm::AddAndNormalize(TAddressList added, const std::u16string& select) {
  const std::size_t first = entries_.size();
  entries_.insert(entries_.end(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
  // Remember the new entry by its place: normalising may rename it.
  const bool one = entries_.size() == first + 1;
  // A copy, because normalising may move or rename the entry; its address is what it is found by
  // afterwards.
  const std::u16string address = one ? entries_.back().address : std::u16string();
  NormalizeAddressList(entries_);
  std::u16string shown = select;
  if (one && shown.empty()) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const TEnvAddress& entry) {
      return entry.address == address;
    });
    if (found != entries_.end()) shown = found->name;
  }
  ShowEntries(shown);
}

void TEditAddrBookForm::NewAddress() {
  TEditAddrForm form({}, {}, false, this);
  // Cancel leaves entries_ as it is. After OK the address is in memory alone until the editor's
  // own OK writes the book.
  if (form.exec() != kModalOK) return;
  AddAndNormalize({{form.Name(), form.Address()}}, {});
}

void TEditAddrBookForm::ModifyAddress() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.size() != 1 || !list_->isEnabled()) return;
  TEnvAddress& entry = entries_[static_cast<std::size_t>(list_->row(selected.front()))];
  TEditAddrForm form(entry.name, entry.address, false, this);
  if (form.exec() != kModalOK) return;
  entry = {form.Name(), form.Address()};
  // Copied before normalising: `entry` refers into entries_ and may then denote another entry or
  // none.
  const std::u16string address = entry.address;
  NormalizeAddressList(entries_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const TEnvAddress& kept) { return kept.address == address; });
  ShowEntries(found == entries_.end() ? std::u16string() : found->name);
}

void TEditAddrBookForm::DeleteAddresses() {
  if (!list_->isEnabled() || list_->selectedItems().isEmpty()) return;
  if (UserInterface().OptionalMessage(kOptionalMessageDeleteAddresses,
                                      UiText(kTxtAskDeleteAddresses), TMsgKind::kConfirmation,
                                      kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  int nearest = -1;
  TAddressList kept;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) {
      // The number of entries kept so far is the new index of the first one kept after the gap.
      // Deleting B and C from A B C D gives 1, which is D afterwards; deleting D gives 3, which is
      // cut to 2 below, for C.
      if (nearest < 0) nearest = static_cast<int>(kept.size());
    } else {
      kept.push_back(entries_[static_cast<std::size_t>(row)]);
    }
  }
  entries_ = std::move(kept);
  const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(nearest),
                                                entries_.empty() ? 0 : entries_.size() - 1);
  ShowEntries(entries_.empty() ? std::u16string() : entries_[row].name);
}

void TEditAddrBookForm::ImportFromBook() {
  // The open book is in this count itself, so one file means no other book.
  if (AddressBookFiles().size() <= 1) {
    ShowInformation(UiText(kTxtNoOtherAddressBookAvailable));
    return;
  }
  TAddressList chosen;
  // Opens a second form of this class in choose mode, with the open book left out. The picks are
  // added to the entries here, including changes not saved yet.
  if (SelectAddresses(currentBook_, chosen, true, this)) AddAndNormalize(std::move(chosen), {});
}

void TEditAddrBookForm::ImportFromCsv(const std::u16string& file) {
  const std::optional<TAddressList> imported = ExecImportCsvDialog(file, this);
  if (!imported) return;
  // Counts what the CSV file gave, before normalising; the list may grow by a different number.
  const int count = static_cast<int>(imported->size());
  AddAndNormalize(*imported, {});
  ShowInformation(FormatUiText(kTxtAddressesImported, count));
}

void TEditAddrBookForm::ManageBooks() {
  ExecAddressBooksDialog(this);
  // When choosing, books may have been added or deleted, so the drop-down is refilled. When
  // editing nothing is read again, as that would throw away unsaved entries.
  if (mode_.choose) ListBooks();
}

void TEditAddrBookForm::keyPressEvent(QKeyEvent* event) {
  // Reached when the focused control has not taken the key itself. With the list disabled the
  // notice row must not be selected.
  if (mode_.multi && event->matches(QKeySequence::SelectAll) && list_->isEnabled()) {
    list_->selectAll();
    return;
  }
  TStdDlgForm::keyPressEvent(event);
}

// When editing, the base class's OK is the moment of saving. If writing fails the result is
// withdrawn, so the dialog stays open and the entries are not lost. Choosing changes no entries
// and writes nothing.
void TEditAddrBookForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK || mode_.choose) return;
  if (!WriteBook(currentBook_, entries_)) SetModalResult(kModalNone);
}

bool ExecEditAddressBook(const std::u16string& bookPath, QWidget* parent) {
  TEditAddrBookForm form({false, false, bookPath}, parent);
  return form.exec() == kModalOK;
}

// Adds the picks to the end of `chosen` without clearing it. On cancel, or with nothing selected,
// it returns false and changes neither `chosen` nor the remembered book and address.
bool SelectAddresses(const std::u16string& leaveOut, TAddressList& chosen, bool multi,
                     QWidget* parent) {
  TEditAddrBookForm form({true, multi, leaveOut}, parent);
  if (form.exec() != kModalOK) return false;
  TAddressList picked = form.Chosen();
  if (picked.empty()) return false;
  TEnvelopeOptions& options = GetConfigMan().Options().envelopes;
  options.lastAddressBook = form.CurrentBook();
  // Several picks have no single address to propose next time, so the old one stays.
  if (picked.size() == 1) options.lastAddress = picked.front().name;
  chosen.insert(chosen.end(), picked.begin(), picked.end());
  return true;
}

void InstallAddressBookDialogs() {
  // The picker registered here allows several addresses and leaves no book out.
  SetAddressBookDialogs({[] { ExecAddressBooksDialog(); }, [](TAddressList& chosen) {
                           return SelectAddresses({}, chosen, true);
                         }});
}

}  // namespace qm
