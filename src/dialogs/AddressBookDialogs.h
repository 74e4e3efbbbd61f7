// The address book dialogs: the list of books (Address Books), one address
// (New Address / Modify Address), and the book editor, which edits one book
// or lets the user choose addresses from any book.
#pragma once

#include <QStringList>

#include <string>

#include "output/addresses/AddressBook.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qm {

// The Address Books dialog.
class TManageAddrBookForm : public TFormEx {
 public:
  explicit TManageAddrBookForm(QWidget* parent = nullptr);
  ~TManageAddrBookForm() override;

  QListWidget& Books() { return *books_; }
  QPushButton& NewButton() { return *new_; }
  QPushButton& EditButton() { return *edit_; }
  QPushButton& DeleteButton() { return *delete_; }
  // Lists the folder's books again, keeping the selected one.
  void Refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void NewBook();
  void EditBook();
  void DeleteBook();
  std::u16string SelectedBook() const;

  QLineEdit* folder_;
  QListWidget* books_;
  QPushButton* new_;
  QPushButton* edit_;
  QPushButton* delete_;
};

// The address dialog. With the book choice the user also picks the book the
// address goes to.
class TEditAddrForm : public TStdDlgForm {
 public:
  TEditAddrForm(const std::u16string& name, const std::u16string& address, bool withBookChoice,
                QWidget* parent = nullptr);

  QLineEdit& NameEdit() { return *name_; }
  QPlainTextEdit& AddressMemo() { return *address_; }
  QComboBox& BookBox() { return *book_; }
  std::u16string Name() const;
  // The address as stored: CR LF lines, an empty line keeping one blank.
  std::u16string Address() const;
  // The chosen book's path; empty without the book choice.
  std::u16string BookPath() const;

 protected:
  void CheckInput(QObject* sender) override;
  void changeEvent(QEvent* event) override;

 private:
  void ListBooks();

  bool withBookChoice_;
  QComboBox* book_;
  QLineEdit* name_;
  QPlainTextEdit* address_;
  std::vector<std::u16string> bookPaths_;
};

// The book editor: edits the book `bookPath` when `choose` is off; else the
// user chooses addresses (several when `multi`) from any book but `leaveOut`.
class TEditAddrBookForm : public TStdDlgForm {
 public:
  struct TMode {
    bool choose = false;
    bool multi = false;
    std::u16string bookPath;  // editing: the book; choosing: the book left out
  };
  explicit TEditAddrBookForm(TMode mode, QWidget* parent = nullptr);

  QListWidget& Addresses() { return *list_; }
  QPlainTextEdit& Memo() { return *memo_; }
  QComboBox& BookBox() { return *book_; }
  QPushButton& NewButton() { return *new_; }
  QPushButton& ModifyButton() { return *modify_; }
  QPushButton& DeleteButton() { return *delete_; }
  const TAddressList& Entries() const { return entries_; }
  const std::u16string& CurrentBook() const { return currentBook_; }
  // The entries chosen, in list order (choosing).
  TAddressList Chosen() const;

  void NewAddress();
  void ModifyAddress();
  void DeleteAddresses();
  void ImportFromBook();
  void ImportFromCsv(const std::u16string& file);

 protected:
  void CheckInput(QObject* sender) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ListBooks();
  void LoadBook(int index);
  void ShowEntries(const std::u16string& select);
  void SelectionChanged();
  void AddAndNormalize(TAddressList added, const std::u16string& select);
  void ManageBooks();

  TMode mode_;
  std::u16string currentBook_;
  TAddressList entries_;
  std::vector<std::u16string> bookPaths_;
  QComboBox* book_;
  QListWidget* list_;
  QLabel* hint_;
  QPlainTextEdit* memo_;
  QPushButton* new_;
  QPushButton* modify_;
  QPushButton* delete_;
  QToolButton* import_;
  QPushButton* manage_;
};

// The book's display name: its file name without folder and extension.
std::u16string AddressBookName(const std::u16string& path);

void ExecAddressBooksDialog(QWidget* parent = nullptr);
bool ExecEditAddressBook(const std::u16string& bookPath, QWidget* parent = nullptr);
// Chooses addresses from any book but `leaveOut`; true on OK, with the
// chosen entries appended to `chosen`.
bool SelectAddresses(const std::u16string& leaveOut, TAddressList& chosen, bool multi,
                     QWidget* parent = nullptr);
void InstallAddressBookDialogs();

}  // namespace qm
