// The hyphenation dialogs of a language: the document's hyphenation options
// and the custom word list, whose entries fix how single words divide.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TPatternHyphData;
class TValEdit;

// A typed division as the list keeps it: no blanks, soft hyphens as "-",
// runs of hyphens as one, none at either end.
std::u16string NormalizeHyphenPattern(std::u16string_view text);

// The custom words with their keys (the words without hyphens), in the keys'
// order without regard to case.
class TCustomHyphList {
 public:
  explicit TCustomHyphList(const std::vector<std::u16string>& words = {});

  const std::vector<std::u16string>& Words() const { return words_; }
  const std::vector<std::u16string>& Keys() const { return keys_; }
  // The first entry whose key begins with the key (either case); -1 when none.
  int FirstStartingWith(std::u16string_view key) const;
  // Whether the entry's key is the pattern's key, without regard to case.
  bool SameKey(int index, std::u16string_view pattern) const;
  // Replaces the selected entry when it has the pattern's key, else inserts
  // the pattern in key order; the entry's index.
  int AddOrReplace(int selected, const std::u16string& pattern);
  void Remove(int index);
  // Whether the pattern is one of the words, exactly.
  bool Contains(std::u16string_view pattern) const;

 private:
  std::vector<std::u16string> keys_;
  std::vector<std::u16string> words_;
};

class TCustomizeHyphForm final : public TStdDlgForm {
 public:
  TCustomizeHyphForm(TPatternHyphData& hyphenation, std::int32_t language,
                     const std::u16string& initialText, QWidget* parent = nullptr);

  QLineEdit& Pattern() { return *edit_; }
  QListWidget& List() { return *list_; }
  QPushButton& AddButton() { return *add_; }
  QPushButton& DeleteButton() { return *delete_; }
  const TCustomHyphList& Entries() const { return entries_; }
  // Loads a list file in place of the entries, as the load button does.
  void LoadFile(const std::u16string& path);

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void TextChanged();
  void Refresh(bool scroll);
  void Refill(int current);
  void AddClicked();
  void DeleteClicked();
  void SaveClicked();

  TPatternHyphData& data_;
  std::int32_t language_;
  TCustomHyphList entries_;
  QLineEdit* edit_;
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* delete_;
  bool listClick_ = false;
};

// True on OK, when the language's data holds the edited list.
bool ExecCustomizeHyphDialog(std::int32_t language, const std::u16string& initialText);

class THyphOptForm final : public TStdDlgForm {
 public:
  static constexpr int kModalManual = 100;

  THyphOptForm(const THyphenationSettings& settings, std::int32_t language,
               QWidget* parent = nullptr);

  QCheckBox& Automatic() { return *automatic_; }
  QCheckBox& Capitals() { return *capitals_; }
  TValEdit& Zone() { return *zone_; }
  TValEdit& Limit() { return *limit_; }
  QPushButton& CustomizeButton() { return *customize_; }
  QPushButton& ManualButton() { return *manual_; }
  // The four values as the boxes show them.
  THyphenationSettings Result() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void ShowNoLimit();

  std::int32_t language_;
  THyphenationSettings settings_;
  QCheckBox* automatic_;
  QCheckBox* capitals_;
  TValEdit* zone_;
  TValEdit* limit_;
  QPushButton* customize_;
  QPushButton* manual_;
};

// 0 OK, 1 Cancel, 2 Manual; OK and Manual fill the settings. Cancel puts
// back the custom words that Customize changed.
int ExecHyphOptionsDialog(THyphenationSettings& settings, std::int32_t language);

// Installs the options dialog as the Hyphenation command's and the custom
// word list as the manual dialog's.
void InstallHyphenationDialogs();

}  // namespace qm
