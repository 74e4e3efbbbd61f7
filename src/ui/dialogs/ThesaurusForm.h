// The thesaurus window: a lookup field, the list of similar entries and
// the meanings of the current word with links to other entries and back;
// "Insert" hands the current word to the caller.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>

#include <cstdint>
#include <string>
#include <vector>

#include "language/Thesaurus.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

class TThesForm final : public TStdDlgForm {
 public:
  TThesForm(const TThesData& thesaurus, const std::u16string& word, const std::string& languageName,
            QWidget* parent = nullptr);

  const TThesBrowser& Browser() const { return browser_; }
  QLineEdit& LookupEdit() { return *lookup_; }
  QListWidget& SimilarList() { return *similar_; }
  QTextBrowser& DefinitionsBox() { return *definitions_; }
  // The targets of the definitions' links, by the number each link carries.
  const std::vector<std::u16string>& Links() const { return links_; }
  // The definitions as plain text (paragraphs on lines of their own).
  QString DefinitionsText() const { return definitions_->toPlainText(); }

  // A link of the definitions or a word of the list was clicked.
  void Follow(const std::u16string& target);

 private:
  void ShowCurrent();

  TThesBrowser browser_;
  QLineEdit* lookup_;
  QListWidget* similar_;
  QTextBrowser* definitions_;
  std::vector<std::u16string> links_;
  std::u16string shownWord_;
};

// Runs the window for the word in the language's thesaurus; the word to
// put in its place (trimmed) after "Insert", else empty.
std::u16string ExecThesaurus(const std::u16string& word, std::int32_t language);

// Command 880 on the document: the word at the selection looked up and
// replaced by the word chosen in the window.
void ThesaurusCommand(TDoc& document);

}  // namespace qm
