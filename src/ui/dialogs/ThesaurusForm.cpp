// The thesaurus window and the command that runs it.
#include "ui/dialogs/ThesaurusForm.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

#include "core/Languages.h"
#include "core/TextLocalization.h"
#include "language/SpellcheckManager.h"
#include "language/ThesaurusCommand.h"
#include "layout/SelectionState.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr std::uint32_t kThesaurusHelpTopic = 228050;

// Escapes &, <, > and quotes, since ShowCurrent sets this text between tags and setHtml would
// otherwise read it as markup.
QString Html(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

}  // namespace

// Builds a fixed layout in font-scaled units and then connects the three ways to change the word:
// typing, a click in the list and a click on a link. Each hands the new word to browser_ and then
// redraws through ShowCurrent, so browser_ alone decides what is current.
TThesForm::TThesForm(const TThesData& thesaurus, const std::u16string& word,
                     const std::string& languageName, QWidget* parent)
    : TStdDlgForm(parent),
      browser_(thesaurus, word),
      lookup_(new QLineEdit(this)),
      similar_(new QListWidget(this)),
      definitions_(new QTextBrowser(this)) {
  setWindowTitle(QString::fromStdString(FormatUiText(kTxtThesaurusTitle, languageName)));
  SetHelpTopic(kThesaurusHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int gap = ScaleByUIFont(4);
  const int listWidth = ScaleByUIFont(170);
  const int boxWidth = ScaleByUIFont(330);

  auto* lookupLabel = new QLabel(QStringLiteral("&Look up:"), this);
  lookupLabel->setBuddy(lookup_);
  lookupLabel->move(margin, margin);
  lookupLabel->adjustSize();
  const int editTop = lookupLabel->geometry().bottom() + gap;
  lookup_->setGeometry(margin, editTop, listWidth, lookup_->sizeHint().height());

  auto* similarLabel = new QLabel(QStringLiteral("&Similar words:"), this);
  similarLabel->setBuddy(similar_);
  similarLabel->move(margin, lookup_->geometry().bottom() + 2 * gap);
  similarLabel->adjustSize();
  const int listTop = similarLabel->geometry().bottom() + gap;
  similar_->setGeometry(margin, listTop, listWidth, ScaleByUIFont(240));

  // The definitions stand right of the list, from the lookup field's top
  // down to the list's bottom.
  const int boxLeft = margin + listWidth + 2 * margin;
  auto* definitionsLabel = new QLabel(QStringLiteral("Definitions:"), this);
  definitionsLabel->move(boxLeft, margin);
  definitionsLabel->adjustSize();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: from an editTop of 30 to
  // a bottom of 299 the box is 270 high.
  definitions_->setGeometry(boxLeft, editTop, boxWidth,
                            similar_->geometry().bottom() - editTop + 1);
  // The anchors are only numbers into links_, not documents to load, so the browser must not
  // follow them itself; anchorClicked still reports the click.
  definitions_->setOpenLinks(false);
  definitions_->setReadOnly(true);
  definitions_->setFocusPolicy(Qt::NoFocus);

  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetCancel;
  buttons.ScaleAndBuild();
  buttons.Button(TDlgButtonKind::kOK)->setText(QStringLiteral("&Insert"));
  buttons.Button(TDlgButtonKind::kCancel)->setText(QStringLiteral("Close"));
  setFixedSize(boxLeft + boxWidth + margin,
               similar_->geometry().bottom() + 1 + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();

  // textEdited reports only the user's typing. With textChanged, the setText in ShowCurrent would
  // come back here as a new lookup.
  connect(lookup_, &QLineEdit::textEdited, this, [this](const QString& text) {
    browser_.Type(text.toStdU16String());
    ShowCurrent();
  });
  connect(similar_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The item's text is copied before the call, because Follow redraws the list and its clear()
    // deletes the item.
    if (item && (item->flags() & Qt::ItemIsEnabled)) Follow(item->text().toStdU16String());
  });
  connect(definitions_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    bool number = false;
    // The fragment of "#3" is "3", an index into links_; a fragment that is no number or lies out
    // of range is ignored.
    const int index = url.fragment().toInt(&number);
    if (number && index >= 0 && index < static_cast<int>(links_.size())) {
      Follow(links_[static_cast<std::size_t>(index)]);
    }
  });
  ShowCurrent();
  lookup_->setFocus();
  lookup_->selectAll();
}

// The target may be an element of links_ itself, which ShowCurrent clears, so it must not be used
// after that call.
void TThesForm::Follow(const std::u16string& target) {
  browser_.Follow(target);
  ShowCurrent();
}

// Redraws the whole window from browser_: field, list, definitions and the Insert button. links_
// is rebuilt together with the HTML, so that the numbers in the anchors match it.
void TThesForm::ShowCurrent() {
  const std::u16string& word = browser_.CurrentWord();
  const QString shown = QString::fromStdU16String(word);
  // Setting the text would move the cursor of a field being typed in.
  if (lookup_->text() != shown) lookup_->setText(shown);

  similar_->clear();
  const std::vector<std::u16string> similar = browser_.SimilarWords();
  for (const std::u16string& entry : similar) {
    similar_->addItem(QString::fromStdU16String(entry));
  }
  // The placeholder is an ordinary item; disabling the list keeps it from being clicked and looked
  // up as a word.
  if (similar.empty()) similar_->addItem(QStringLiteral("(No suggestions)"));
  similar_->setEnabled(!similar.empty());

  links_.clear();
  QString html;
  for (const TThesParagraph& paragraph : browser_.Definitions()) {
    html += QStringLiteral("<p>");
    for (const TThesSpan& span : paragraph) {
      if (!span.link.empty()) {
        // The number is the size before the push_back, so the first link is #0 and finds
        // links_[0]. The text is filled in last, so a "%1" or "%2" inside it stays as it is.
        html += QStringLiteral("<a href=\"#%1\">%2</a>").arg(links_.size()).arg(Html(span.text));
        links_.push_back(span.link);
      } else if (span.emphasis) {
        html += QStringLiteral("<b>%1</b>").arg(Html(span.text));
      } else {
        html += Html(span.text);
      }
    }
    html += QStringLiteral("</p>");
  }
  definitions_->setHtml(html);
  // Only another word sends the view back to the top.
  if (word != shownWord_) definitions_->verticalScrollBar()->setValue(0);
  shownWord_ = word;

  Buttons().Button(TDlgButtonKind::kOK)->setEnabled(browser_.CanInsert());
}

// Empty stands both for a language without a thesaurus and for a window closed without Insert, so
// the caller needs just one test for "replace nothing".
std::u16string ExecThesaurus(const std::u16string& word, std::int32_t language) {
  const TThesData* data = ThesaurusOfLanguage(language);
  if (!data) return {};
  TThesForm form(*data, word, GetLanguageName(language), QApplication::activeWindow());
  if (form.exec() != kModalOK) return {};
  return form.Browser().Replacement();
}

void ThesaurusCommand(TDoc& document) {
  // The point of the right-click that opened a context menu is not kept:
  // over several ranges no word is looked up.
  TThesaurusPlaces places;
  // A spellchecker not yet started has no word at the caret to report.
  TSpellcheckManager* spelling = ExistingSpellcheckManager();
  if (spelling && !HasSelection(document)) {
    // The check comes first because it brings caretWord up to date. The range is taken only for a
    // misspelt word of non-zero length, and only if the checked word belongs to this document, as
    // a range from another one would point at unrelated text.
    spelling->CheckCaretWord();
    if (spelling->caretWord.length > 0 && spelling->caretWord.misspelt &&
        spelling->checkedWord.document == &document) {
      places.misspeltAtCaret = spelling->caretWord.range;
    }
  }
  RunThesaurusCommand(document, ExecThesaurus, places);
}

}  // namespace qm
