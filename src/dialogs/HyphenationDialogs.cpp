// The hyphenation options and the custom word list.
#include "dialogs/HyphenationDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <algorithm>
#include <utility>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/OptionalMessages.h"
#include "core/StringListFile.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/CodePages.h"
#include "core/text/Unicode.h"
#include "dialogs/ParagraphControls.h"
#include "language/HyphenationData.h"
#include "language/SpellingText.h"
#include "platform/base/FileIO.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ManualHyphenationForm.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

constexpr int kOptSwitchOffAutoHyphenation = 22;
// Bounds of the hyphenation zone in the unit of HyphenationZone. The options form clamps the
// stored value to them and, converted by UserUnitsOf, uses them as the limits of the zone box.
constexpr std::int32_t kMinZone = 144;
constexpr std::int32_t kMaxZone = 31680;
constexpr std::int32_t kMaxLimit = 32767;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }

// The pattern with its "-" taken out, so "hy-phen" gives "hyphen". Case stays, since the
// comparisons ignore it, and a soft hyphen stays too unless NormalizeHyphenPattern has turned it
// into "-" first.
std::u16string KeyOf(std::u16string_view pattern) {
  std::u16string key;
  for (char16_t c : pattern) {
    if (c != u'-') key.push_back(c);
  }
  return key;
}

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString LanguageCaption(const char* format, std::int32_t language) {
  return QString::fromUtf8(format).arg(QString::fromStdString(GetLanguageName(language)));
}

bool IsNoLimitText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
             .trimmed()
             .compare(QStringLiteral("No limit"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Builds the result in one pass and trims the end afterwards. " -co--op-" becomes "co-op": the
// blank and the leading hyphen are skipped, the second of the two hyphens is dropped, and the last
// one is popped. Text of nothing but blanks and hyphens comes out empty, which callers take as no
// pattern.
std::u16string NormalizeHyphenPattern(std::u16string_view text) {
  std::u16string normal;
  for (char16_t c : text) {
    if (IsBlank(c)) continue;
    // Must come before the run check below, so that a soft hyphen next to a "-" counts as part of
    // the same run.
    if (c == u'\u00AD') c = u'-';
    // Blanks are already skipped here, so "a- -b" also collapses to "a-b".
    if (c == u'-' && (normal.empty() || normal.back() == u'-')) continue;
    normal.push_back(c);
  }
  while (!normal.empty() && normal.back() == u'-') normal.pop_back();
  return normal;
}

// ---- TCustomHyphList ----

TCustomHyphList::TCustomHyphList(const std::vector<std::u16string>& words) {
  // Word and key are sorted as a pair so that they stay together. The words are kept as given,
  // neither normalized nor rid of duplicates.
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (const std::u16string& word : words) pairs.emplace_back(KeyOf(word), word);
  // A stable sort leaves words with the same key, such as "ta-ble" and "tab-le", in the order they
  // came in.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return CompareNoCase(a.first, b.first) < 0;
  });
  // From here on the two vectors run in parallel: index i is the same entry in both, and whatever
  // inserts or erases must do so in both.
  for (auto& [key, word] : pairs) {
    keys_.push_back(std::move(key));
    words_.push_back(std::move(word));
  }
}

// Searches from the front, so among several matches the first in key order wins. An empty key
// would match the first entry; Refresh therefore does not ask for one.
int TCustomHyphList::FirstStartingWith(std::u16string_view key) const {
  const std::u16string lowered = ToLower(key);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (ToLower(keys_[i]).starts_with(lowered)) return static_cast<int>(i);
  }
  return -1;
}

// Any index is accepted, so the -1 of a list without a current row simply gives false.
bool TCustomHyphList::SameKey(int index, std::u16string_view pattern) const {
  return index >= 0 && index < static_cast<int>(keys_.size()) &&
         CompareNoCase(keys_[static_cast<std::size_t>(index)], KeyOf(pattern)) == 0;
}

int TCustomHyphList::AddOrReplace(int selected, const std::u16string& pattern) {
  if (SameKey(selected, pattern)) {
    // The key is left alone. It may differ from the new pattern's key in case, which does not
    // disturb an order that ignores case.
    words_[static_cast<std::size_t>(selected)] = pattern;
    return selected;
  }
  const std::u16string key = KeyOf(pattern);
  // The first place whose key is not less than the new one. With the keys "anchor" and "table",
  // "ra-dio" has the key "radio" and goes in at index 1. Entries that share the key end up after
  // the new one.
  const auto pos = std::lower_bound(
      keys_.begin(), keys_.end(), key,
      [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; });
  // Taken as a number before the insertion, which invalidates the iterator; the same number then
  // places the word beside its key.
  const auto at = pos - keys_.begin();
  keys_.insert(pos, key);
  words_.insert(words_.begin() + at, pattern);
  return static_cast<int>(at);
}

// The index must be that of an existing entry, as nothing is checked here; DeleteClicked turns
// away -1 beforehand.
void TCustomHyphList::Remove(int index) {
  keys_.erase(keys_.begin() + index);
  words_.erase(words_.begin() + index);
}

// Case and hyphens both count here, unlike in SameKey. A pattern can thus have an entry's key and
// still be missing from the words, which is when Refresh offers to replace.
bool TCustomHyphList::Contains(std::u16string_view pattern) const {
  return std::find(words_.begin(), words_.end(), pattern) != words_.end();
}

// ---- TCustomizeHyphForm ----

TCustomizeHyphForm::TCustomizeHyphForm(TPatternHyphData& hyphenation, std::int32_t language,
                                       const std::u16string& initialText, QWidget* parent)
    : TStdDlgForm(parent),
      data_(hyphenation),
      language_(language),
      entries_(hyphenation.CustomWords()),
      edit_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      add_(new QPushButton(QStringLiteral("&Add"), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)) {
  setWindowTitle(LanguageCaption("Customize Hyphenation: %1", language));
  SetHelpTopic(37500);
  auto* label = new QLabel(QStringLiteral("Hyphenation &pattern:"), this);
  label->setBuddy(edit_);
  auto* load = new QPushButton(QStringLiteral("&Load from File..."), this);
  auto* save = new QPushButton(QStringLiteral("&Save to File..."), this);
  const int margin = ScaleByUIFont(8);
  const int row = ScaleByUIFont(22);
  const int listWidth = ScaleByUIFont(220);
  const int buttonWidth = ScaleByUIFont(110);
  label->setGeometry(margin, margin, listWidth, row);
  edit_->setGeometry(margin, margin + row, listWidth, row);
  list_->setGeometry(margin, margin + 2 * row + ScaleByUIFont(4), listWidth, ScaleByUIFont(180));
  const int right = margin + listWidth + margin;
  int y = margin + row;
  for (QPushButton* button : {add_, delete_, load, save}) {
    button->setGeometry(right, y, buttonWidth, row);
    y += row + ScaleByUIFont(6);
  }
  TDlgButtons& buttons = Buttons();
  buttons.ScaleAndBuild();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. The buttons are built
  // before their height is read here, and placed once the form has its final size.
  setFixedSize(right + buttonWidth + margin,
               list_->geometry().bottom() + 1 + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();

  Refill(-1);
  connect(edit_, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // setText emits textChanged at once. Without the flag, TextChanged would search again and
    // could move the selection from the clicked row to an earlier entry with the same key.
    listClick_ = true;
    edit_->setText(item->text());
    listClick_ = false;
    Refresh(false);
  });
  connect(add_, &QPushButton::clicked, this, [this] { AddClicked(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClicked(); });
  connect(load, &QPushButton::clicked, this, [this] {
    TOpenDialog dialog;
    dialog.title = UiText(kTxtLoadHyphenationPatternsTitle);
    dialog.filter = "Plain text (*.txt)|*.txt|All Files (*.*)|*.*";
    if (dialog.Execute(this)) LoadFile(dialog.fileName);
  });
  connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
  edit_->setText(Q(initialText));
  // Setting an empty text emits no textChanged, so the first state of the buttons needs this call
  // of its own.
  Refresh(true);
  edit_->setFocus();
}

// Rows are added in the order of the entries, so a row number can be used as an entry index
// everywhere in the form. A negative `current` leaves no row selected, as after clear().
void TCustomizeHyphForm::Refill(int current) {
  list_->clear();
  for (const std::u16string& word : entries_.Words()) list_->addItem(Q(word));
  if (current >= 0) list_->setCurrentRow(current);
}

void TCustomizeHyphForm::TextChanged() {
  if (!listClick_) Refresh(true);
}

// The entry whose key the typed key begins is selected; the add button
// offers to replace it when the keys are the same.
void TCustomizeHyphForm::Refresh(bool scroll) {
  // With "ta-ble" as the sole entry, typing "tab" selects it but still offers Add, "tab-le" has
  // the same key and offers Replace, and "ta-ble" itself disables the button because it is already
  // listed.
  const std::u16string pattern = NormalizeHyphenPattern(edit_->text().toStdU16String());
  // Without `scroll` the current row is kept and only the buttons follow it; that is for callers
  // that have just chosen the row themselves.
  if (scroll) {
    const int found = pattern.empty() ? -1 : entries_.FirstStartingWith(KeyOf(pattern));
    if (found >= 0) {
      list_->setCurrentRow(found);
      list_->scrollToItem(list_->item(found));
    } else {
      list_->setCurrentRow(-1);
    }
  }
  const int selected = list_->currentRow();
  add_->setEnabled(!pattern.empty() && !entries_.Contains(pattern));
  add_->setText(entries_.SameKey(selected, pattern) ? QStringLiteral("&Replace")
                                                    : QStringLiteral("&Add"));
  delete_->setEnabled(selected >= 0);
}

void TCustomizeHyphForm::AddClicked() {
  const std::u16string pattern = NormalizeHyphenPattern(edit_->text().toStdU16String());
  if (pattern.empty()) return;
  // The current row decides between replacing and inserting, so it is read before Refill clears
  // the list. The refresh after it finds the pattern listed and disables the button, so OK then
  // closes without a question.
  Refill(entries_.AddOrReplace(list_->currentRow(), pattern));
  Refresh(false);
}

void TCustomizeHyphForm::DeleteClicked() {
  const int selected = list_->currentRow();
  if (selected < 0) return;
  entries_.Remove(selected);
  // The entry after the deleted one has moved into its index. Deleting index 2 of three entries
  // gives min(2, 1) = 1, the new last one; deleting the sole entry gives -1, which empties the
  // edit box.
  const int next = std::min(selected, static_cast<int>(entries_.Words().size()) - 1);
  Refill(next);
  listClick_ = true;
  edit_->setText(next >= 0 ? list_->item(next)->text() : QString());
  listClick_ = false;
  Refresh(false);
}

// A file without the byte-order mark is in the ANSI code page of the
// dialog's language; its lines are taken as they are.
void TCustomizeHyphForm::LoadFile(const std::u16string& path) {
  std::string bytes;
  // A file that cannot be read, or not within the size limit, leaves the entries as they were.
  if (auto error =
          platform::ReadWholeFile(Utf16ToUtf8(path), limits::kMaxStringListFileBytes, bytes)) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
    return;
  }
  const std::u16string text = bytes.starts_with(kUtf8Bom)
                                  ? Utf8ToUtf16(std::string_view(bytes).substr(kUtf8Bom.size()))
                                  : DecodeCodePage(bytes, AnsiCodePageOfLanguage(language_));
  // Empty lines are dropped, as they would otherwise become entries with an empty key.
  std::vector<std::u16string> lines = StringListLines(Utf16ToUtf8(text));
  lines.erase(std::remove(lines.begin(), lines.end(), std::u16string()), lines.end());
  // The file replaces the list instead of adding to it, and the constructor sorts its lines. The
  // language's data stays untouched until OK.
  entries_ = TCustomHyphList(lines);
  Refill(-1);
  Refresh(true);
}

// Proposes the first "Hyphenation Patterns N.txt" not yet in the first
// remembered folder.
void TCustomizeHyphForm::SaveClicked() {
  const std::string& folders = GetConfigMan().Options().loadSave.lastFolders;
  // The remembered folders stand one to a line. Without a line break find_first_of gives npos and
  // substr takes the whole string. If this is empty, the file dialogs' own memory comes next, then
  // the home directory.
  std::string folder = folders.substr(0, folders.find_first_of("\r\n"));
  if (folder.empty()) folder = Utf16ToUtf8(FileDialogMemory().folders[0]);
  if (folder.empty()) folder = QDir::homePath().toStdString();
  std::u16string name;
  // If the names with 1 and 2 exist, the loop stops at 3. This is just a proposal, which the user
  // can change in the dialog.
  for (int number = 1;; ++number) {
    name = Utf8ToUtf16(FormatUiText(kTxtHyphenationPatternsFileName, number));
    if (!platform::PathExists(folder + "/" + Utf16ToUtf8(name))) break;
  }
  TSaveDialog dialog;
  dialog.title = UiText(kTxtSaveHyphenationPatternsTitle);
  dialog.filter = "Plain text (*.txt)|*.txt";
  dialog.initialDir = Utf8ToUtf16(folder);
  dialog.fileName = name;
  if (!dialog.Execute(this)) return;
  // Writes the entries as edited so far, whether or not they are later accepted with OK. A pattern
  // typed but not added is not among them.
  if (auto error = WriteStringListFile(Utf16ToUtf8(dialog.fileName), entries_.Words())) {
    UserInterface().MessageBox(error->message, TMsgKind::kError, kBtnOK);
  }
}

// The base class goes first because the modal result it leaves is what is examined here. OK is the
// one way the edited entries reach the language's data; with any other result they are dropped
// with the form.
void TCustomizeHyphForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  // An enabled button means that the box holds a pattern the list lacks, so closing now would lose
  // it. Any answer but Yes withdraws the OK.
  if (add_->isEnabled()) {
    const std::u16string pattern = NormalizeHyphenPattern(edit_->text().toStdU16String());
    const QString question =
        QStringLiteral(
            "Are you sure that you want to close this dialog without adding the \"%1\" "
            "pattern?")
            .arg(Q(pattern));
    if (UserInterface().MessageBox(question.toStdString(), TMsgKind::kConfirmation,
                                   kBtnYes | kBtnNo) != kResultYes) {
      SetModalResult(kModalNone);
      return;
    }
  }
  data_.SetCustomWords(entries_.Words());
}

bool ExecCustomizeHyphDialog(std::int32_t language, const std::u16string& initialText) {
  // The form keeps a reference to the loaded data, and its OK writes the list there.
  TCustomizeHyphForm form(GetPatternHyphManager().LoadedData(language), language, initialText,
                          QApplication::activeWindow());
  return form.exec() == kModalOK;
}

// ---- THyphOptForm ----

THyphOptForm::THyphOptForm(const THyphenationSettings& settings, std::int32_t language,
                           QWidget* parent)
    : TStdDlgForm(parent),
      language_(language),
      settings_(settings),
      automatic_(new QCheckBox(QStringLiteral("&Automatically hyphenate document"), this)),
      capitals_(new QCheckBox(QStringLiteral("Hyphenate words in &CAPS"), this)),
      zone_(new TValEdit(this)),
      limit_(new TValEdit(this)),
      customize_(new QPushButton(QStringLiteral("C&ustomize..."), this)),
      manual_(new QPushButton(QStringLiteral("&Manual..."), this)) {
  setWindowTitle(LanguageCaption("Hyphenation: %1", language));
  SetHelpTopic(37510);
  const int margin = ScaleByUIFont(10);
  const int row = ScaleByUIFont(22);
  const int labelWidth = ScaleByUIFont(190);
  const int boxWidth = ScaleByUIFont(90);
  const int gap = ScaleByUIFont(6);
  int y = margin;
  automatic_->setGeometry(margin, y, labelWidth + boxWidth, row);
  y += row + gap;
  capitals_->setGeometry(margin, y, labelWidth + boxWidth, row);
  y += row + gap;
  // Adds one labelled row and moves `y`, captured by reference, down to the next; the form's
  // height is later computed from that `y`.
  const auto labelled = [&](const char* text, QWidget* box) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(box);
    label->setGeometry(margin, y, labelWidth, row);
    box->setGeometry(margin + labelWidth, y, boxWidth, row);
    y += row + gap;
  };
  labelled("Hyphenation &zone:", zone_);
  labelled("&Limit consecutive hyphens to:", limit_);

  zone_->SetSepDigits(2);
  zone_->ShowMeasureUnit();
  zone_->minimum = UserUnitsOf(kMinZone);
  zone_->maximum = UserUnitsOf(kMaxZone);
  // A stored zone outside the bounds is shown as the nearer one, for example 0 as 144.
  zone_->SetMeasure(std::clamp(settings.HyphenationZone, kMinZone, kMaxZone));
  limit_->SetSepDigits(0);
  limit_->minimum = 0;
  limit_->maximum = kMaxLimit;
  // "No limit" in any case reads as 0, and 0 shows as "No limit".
  limit_->SetParseValue([](std::string_view text) -> std::optional<std::int32_t> {
    if (IsNoLimitText(text)) return 0;
    return std::nullopt;
  });
  limit_->SetValue(std::clamp(settings.MaxConsecutiveHyphens, 0, kMaxLimit));
  ShowNoLimit();
  // Waits for the end of editing, so that a "0" is not replaced while a number is still being
  // typed.
  connect(limit_, &QLineEdit::editingFinished, this, [this] { ShowNoLimit(); });
  automatic_->setChecked(settings.AutoHyphenate);
  capitals_->setChecked(settings.HyphenateCaps);

  TDlgButtons& buttons = Buttons();
  buttons.ScaleAndBuild();
  const int right = margin + labelWidth + boxWidth + margin;
  const int buttonWidth = ScaleByUIFont(100);
  customize_->setGeometry(right, margin, buttonWidth, row);
  manual_->setGeometry(right, margin + row + gap, buttonWidth, row);
  connect(customize_, &QPushButton::clicked, this, [this] {
    // The function is installed by InstallHyphenationDialogs. Its OK changes the language's custom
    // words at once, while this form is still open, which is why ExecHyphOptionsDialog keeps a
    // copy for Cancel.
    const TCustomizeHyphenation& customize = CustomizeHyphenation();
    Check(static_cast<bool>(customize), "hyphenation options without the custom word list");
    customize(language_, std::u16string());
  });
  connect(manual_, &QPushButton::clicked, this, [this] { RunCheckInput(manual_); });
  setFixedSize(right + buttonWidth + margin, y + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
}

void THyphOptForm::ShowNoLimit() {
  // Both conditions are needed: the text test spares a "No limit" the user typed in another case,
  // which also has the value 0.
  if (limit_->Value() == 0 && limit_->text().trimmed() == QStringLiteral("0"))
    limit_->setText(QStringLiteral("No limit"));
}

THyphenationSettings THyphOptForm::Result() const {
  // Starts from the settings passed in, so a field without a box here keeps its value.
  THyphenationSettings result = settings_;
  result.AutoHyphenate = automatic_->isChecked();
  result.HyphenateCaps = capitals_->isChecked();
  result.HyphenationZone = zone_->GetMeasure();
  result.MaxConsecutiveHyphens = limit_->Value();
  return result;
}

void THyphOptForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Manual is a way to close the form like OK, so it gets its own result and passes through the
  // same validation below.
  if (sender == manual_) SetModalResult(kModalManual);
  const int result = ModalResult();
  if (result != kModalOK && result != kModalManual) return;
  if (!zone_->Validate() || !limit_->Validate()) {
    SetModalResult(kModalNone);
    return;
  }
  // Hyphenating by hand goes with automatic hyphenation off. If the user does not agree to switch
  // it off, the form stays without a result.
  if (result == kModalManual && automatic_->isChecked()) {
    if (UserInterface().OptionalMessage(kOptSwitchOffAutoHyphenation,
                                        UiText(kTxtSwitchOffAutoHyphenation),
                                        TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
      SetModalResult(kModalNone);
      return;
    }
  }
  // Result() reads the check box, so clearing it here makes the caller receive AutoHyphenate as
  // false.
  if (result == kModalManual) automatic_->setChecked(false);
}

int ExecHyphOptionsDialog(THyphenationSettings& settings, std::int32_t language) {
  TPatternHyphData& data = GetPatternHyphManager().LoadedData(language);
  // A copy, not a reference, since Customize may overwrite the words while the form runs.
  const std::vector<std::u16string> kept = data.CustomWords();
  THyphOptForm form(settings, language, QApplication::activeWindow());
  const int result = form.exec();
  if (result == kModalOK || result == THyphOptForm::kModalManual) {
    settings = form.Result();
    return result == kModalOK ? 0 : 2;
  }
  data.SetCustomWords(kept);
  return 1;
}

void InstallHyphenationDialogs() {
  SetCustomizeHyphenation(ExecCustomizeHyphDialog);
  ToolWindows().hyphenation = [](THyphenationSettings& settings, std::int32_t language) {
    // Translates the numeric results 0 and 2; the 1 of Cancel falls to the default.
    switch (ExecHyphOptionsDialog(settings, language)) {
      case 0:
        return THyphenationChoice::kKeepOptions;
      case 2:
        return THyphenationChoice::kHyphenateNow;
      default:
        return THyphenationChoice::kCancel;
    }
  };
}

}  // namespace qm
