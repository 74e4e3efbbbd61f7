/*
 * Makes, edits and removes hyperlink fields through a modal form. The constructor finds the link
 * to edit or the text a new link will cover, and may change the document's selection to do so. On
 * OK, CheckInput has CheckLinkTarget question a doubtful target, then Apply runs the editing
 * commands before the form closes, so the caller needs no result. The target box holds address and
 * bookmark as one text joined by '#', which Apply splits again. Leaving without OK goes through
 * reject, which drops a selection the form made itself.
 */
#include "dialogs/HyperlinkDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "core/Formats.h"
#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "editing/Typing.h"
#include "formats/Open.h"
#include "language/AutocorrectOptions.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/WordsAndSentences.h"
#include "program/DocDispatcher.h"
#include "resources/UiTexts.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/ReferenceDialogs.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kHyperlinkHelpTopic = 8150;
constexpr std::int32_t kCmdEditHyperlink = 4541;
constexpr int kOptMissingBookmarkLink = 26;
// The program option flag that remembers "S&uggest relative file paths".
constexpr std::int32_t kRelativeLinkPathsFlag = 1 << 21;
constexpr std::uint8_t kEditFieldStepKind = 43;

bool RelativePathsSuggested() {
  return (GetConfigMan().Options().general.flags & kRelativeLinkPathsFlag) != 0;
}

// The document last chosen through "Book&mark from another document...".
std::u16string& LastOtherDocument() {
  // Kept for the whole run of the program and shared by every form, so the next file dialog opens
  // on the same document.
  static std::u16string file;
  return file;
}

// The slash stays on the result: "/a/b.rtf" gives "/a/". A bare file name gives an empty folder.
std::u16string FolderOf(const std::u16string& file) {
  const std::size_t slash = file.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash + 1);
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The whole target read as a file name has an extension: one to three
// characters after the last dot, or one AutoCorrect knows.
bool HasFileExtension(std::u16string_view target) {
  const std::size_t dot = target.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string_view extension = target.substr(dot + 1);
  // A slash after the last dot means the dot belongs to a folder name, as in "/a.b/c", so there is
  // no extension.
  if (extension.empty() || extension.find(u'/') != std::u16string_view::npos) return false;
  if (extension.size() <= 3) return true;
  // Each entry is copied because a leading dot is cut off before comparing.
  for (std::u16string known : GetAutocorrectManager().Switches().fileExtensions) {
    if (!known.empty() && known.front() == u'.') known.erase(0, 1);
    // With equal lengths, the prefix test amounts to a whole comparison that ignores case.
    if (known.size() == extension.size() && StartsWithNoCase(extension, known)) return true;
  }
  return false;
}

}  // namespace

// Gives the path as seen from the document's folder. For "/home/a/pics/x.png" and a document
// "/home/a/docs/d.rtf" the common part is "/home/a/", 8 characters; the one folder left, "docs/",
// becomes "../", and the result is "../pics/x.png". A path that is not absolute, or a document
// without a file name, leaves the path as it is.
std::u16string RelativeLinkPath(const std::u16string& path, const std::u16string& documentFile) {
  if (path.empty() || path.front() != u'/' || documentFile.empty()) return path;
  const std::u16string folder = FolderOf(documentFile);
  // The common folders, whole names only.
  std::size_t common = 0;
  for (std::size_t i = 0; i < folder.size() && i < path.size() && folder[i] == path[i]; ++i) {
    // The common part grows only at a slash, so "/home/ab/" and "/home/ac/" share "/home/" and not
    // "/home/a".
    if (folder[i] == u'/') common = i + 1;
  }
  // Only the root is shared, so climbing up to it gains nothing and the absolute path is kept.
  if (common <= 1) return path;
  std::u16string relative;
  for (std::size_t i = common; i < folder.size(); ++i) {
    if (folder[i] == u'/') relative += u"../";
  }
  return relative + path.substr(common);
}

// Runs the checks in turn and stops at the first one the user does not wave through. The empty
// test has to come first because the next one reads the first character. Apart from the messages
// it changes nothing; the caller acts on the result.
TLinkTargetCheck CheckLinkTarget(TDoc& document, const std::u16string& target) {
  IUserInterface& ui = UserInterface();
  if (target.empty()) {
    ui.MessageBox(UiText(kTxtValueCannotBeBlank), TMsgKind::kWarning, kBtnOK);
    return TLinkTargetCheck::kStay;
  }
  // Only a target that starts with '#' is looked up, since it names a bookmark of this document. A
  // bookmark behind a file name is not checked.
  if (target.front() == u'#' && !BookmarkExists(document, std::u16string_view(target).substr(1))) {
    switch (ui.OptionalMessage(kOptMissingBookmarkLink,
                               FormatUiText(kTxtLinkToMissingBookmark, Utf16ToUtf8(target.substr(1))),
                               TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel)) {
      case kResultYes:
        break;
      case kResultNo:
        return TLinkTargetCheck::kChooseBookmark;
      default:
        return TLinkTargetCheck::kStay;
    }
  }
  const std::size_t hash = target.find(u'#');
  const std::u16string address = target.substr(0, hash);
  // Catches a file name that itself contains '#', which Apply would cut in two. "notes#2.rtf" ends
  // in the extension "rtf", so the user is asked about address "notes" and location "2.rtf". In
  // "report.rtf#top" the text after the last dot is "rtf#top", too long for the short-extension
  // rule, so it normally passes.
  if (hash != std::u16string::npos && hash > 0 && !LooksLikeURL(target) &&
      HasFileExtension(target)) {
    const std::string text = FormatUiText(kTxtHyperlinkTargetsWhatLooksFilenameTarget,
                                          Utf16ToUtf8(target.substr(hash + 1)),
                                          Utf16ToUtf8(address));
    if (ui.MessageBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
      return TLinkTargetCheck::kStay;
  }
  if (!LooksLikeURL(address)) {
    // From the end, the last three characters being no starting point.
    for (std::size_t i = address.size() >= 3 ? address.size() - 3 : 0; i-- > 0;) {
      // Looks for a percent escape such as "%20" in what is not a URL. The loop's starting point
      // keeps i + 2 inside the address, and an address of three characters or fewer is not
      // searched.
      if (address[i] != u'%' || !IsHexDigit(address[i + 1]) || !IsHexDigit(address[i + 2]))
        continue;
      const std::string text = FormatUiText(kTxtHyperlinkTargetsWhatLooksFilename,
                                            Utf16ToUtf8(address.substr(i, 3)));
      if (ui.MessageBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
        return TLinkTargetCheck::kStay;
      // One question is enough: the escape nearest the end is shown, and the others are not asked
      // about.
      break;
    }
  }
  return TLinkTargetCheck::kAccept;
}

THyperlinkForm::THyperlinkForm(TDoc& document, std::int32_t command, QWidget* parent)
    : TStdDlgForm(parent), document_(document) {
  SetHelpTopic(kHyperlinkHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(420);
  const int row = ScaleByUIFont(20);
  const int edit = ScaleByUIFont(22);
  const int inner = width - 2 * margin;
  int y = margin;
  // This helper and the button helper below share y by reference, so the order of the calls is the
  // order on the form. This one moves y past its label and box; the button helper leaves y alone,
  // which lets two buttons stand in one row.
  const auto labelled = [&](const char* caption, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setWordWrap(true);
    const int height = label->heightForWidth(inner) > row ? 2 * row : row;
    label->setGeometry(margin, y, inner, height);
    y += height;
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromUtf8(name));
    label->setBuddy(box);
    box->setGeometry(margin, y, inner, edit);
    y += edit + margin;
    return box;
  };
  text_ = labelled("&Text to display:", "TextEdt");
  tip_ = labelled("&ScreenTip:", "TipEdt");
  target_ = labelled(
      "Enter the name of the &file, bookmark, or Internet address to create a hyperlink to:",
      "URLEdt");
  const int buttonHeight = ScaleByUIFont(24);
  const auto button = [&](const char* caption, const char* name, int x, int w) {
    auto* pressed = new QPushButton(QString::fromUtf8(caption), this);
    pressed->setObjectName(QString::fromUtf8(name));
    pressed->setGeometry(x, y, w, buttonHeight);
    return pressed;
  };
  QPushButton* file = button("&File...", "FileBtn", margin, ScaleByUIFont(80));
  bookmark_ = button("&Bookmark from the active document...", "BookmarkBtn",
                     margin + ScaleByUIFont(86), inner - ScaleByUIFont(86));
  y += buttonHeight + margin / 2;
  QPushButton* other = button("Book&mark from another document...", "Bookmark2Btn",
                              margin + ScaleByUIFont(86), inner - ScaleByUIFont(86));
  y += buttonHeight + margin;
  relative_ = new QCheckBox(QStringLiteral("S&uggest relative file paths"), this);
  relative_->setObjectName(QStringLiteral("RelPathChkBx"));
  relative_->setGeometry(margin, y, inner, row);
  relative_->setChecked(RelativePathsSuggested());
  y += row + margin;
  remove_ = new QPushButton(QStringLiteral("&Deactivate"), this);
  remove_->setObjectName(QStringLiteral("RmvBtn"));
  remove_->setGeometry(margin, y, ScaleByUIFont(80), Buttons().buttonHeight);
  setFixedSize(width, y + Buttons().buttonHeight + Buttons().bottomMargin);

  connect(file, &QPushButton::clicked, this, [this] { ChooseFile(); });
  connect(bookmark_, &QPushButton::clicked, this, [this] { ChooseBookmark(); });
  connect(other, &QPushButton::clicked, this, [this] { ChooseBookmarkOfOtherDocument(); });
  // The option is written on the click itself, so it stays changed even if the dialog is then
  // cancelled.
  connect(relative_, &QCheckBox::clicked, this, [](bool on) {
    auto& flags = GetConfigMan().Options().general.flags;
    flags = on ? (flags | kRelativeLinkPathsFlag) : (flags & ~kRelativeLinkPathsFlag);
  });
  // Removes the link without passing through CheckInput, so the boxes are neither checked nor
  // applied. The OK result matters to reject, which leaves the selection alone when it sees it.
  connect(remove_, &QPushButton::clicked, this, [this] {
    if (link_) PerformCommand(document_, dcRemoveHyperlink, link_);
    SetModalResult(kModalOK);
    done(kModalCancel);
  });

  // The link to edit, else what the new one goes over.
  hadSelection_ = HasSelection(document_);
  const bool oneRange = document_.Selection.Count() == 1;
  // The edit command takes the first hyperlink marked in the selection. Any other command looks
  // for a link at the selection's start, and only when there is a single range; finding one turns
  // the insert into an edit.
  if (command == kCmdEditHyperlink) {
    CollectMarksOfSelection(document_);
    if (!document_.MarkedHyperlinks.empty()) link_ = document_.MarkedHyperlinks.front();
  } else if (oneRange) {
    link_ = FieldWithTypeAt(document_, SelStartPos(document_), kFieldTypeHyperlink);
  }
  if (link_) {
    SelectRange(document_, link_->Range(), 0);
    setWindowTitle(QStringLiteral("Edit Hyperlink"));
    const THyperlinkParts parts = ParseHyperlinkField(link_->text);
    std::u16string target = parts.address;
    AppendLocationRef(target, parts.location);
    tip_->setText(QString::fromStdU16String(parts.tip));
    target_->setText(QString::fromStdU16String(target));
  } else {
    setWindowTitle(QStringLiteral("Insert Hyperlink"));
    remove_->hide();
    if (oneRange && hadSelection_) {
      // The paragraph mark stays out of the link.
      TDocRange range = document_.Selection.Range(0);
      // A selection that reaches the paragraph's length is shortened by one: in a paragraph of
      // length 6, an end offset of 6 becomes 5. An empty range or an end at offset 0 is left
      // alone.
      if (range.end.offset > 0 && range.end.offset >= document_.Par(range.end.paragraph).length &&
          ComparePos(range.start, range.end) < 0) {
        --range.end.offset;
        SelectRange(document_, range, 0);
      }
    }
    if (oneRange) {
      const TDocPos start = SelStartPos(document_);
      // Three readings of the place are tried, and the first that is not empty wins. Without a
      // selection the word is selected and proposed as the target; with one, it is proposed only
      // if the selection is exactly that word.
      TParSpan word = WordAtEx(document_, start);
      if (word.count == 0) word = LinkAt(document_, start);
      if (word.count == 0) word = WordAt(document_, start);
      if (word.count > 0) {
        const std::u16string wordText = RangeText(document_, word, 0);
        if (!hadSelection_) {
          SelectWordRange(document_, word, 0);
          target_->setText(QString::fromStdU16String(wordText));
        } else if (FragmentText(document_, document_.Selection.Range(0), 0) == wordText) {
          target_->setText(QString::fromStdU16String(wordText));
        }
      }
    }
  }
  // The selection is asked for again because the code above may have made or shortened it.
  if (oneRange && HasSelection(document_)) {
    const std::u16string selected = FragmentText(document_, document_.Selection.Range(0), 0);
    const bool special = std::ranges::any_of(selected, [](char16_t c) { return c < u' '; }) ||
                         document_.Selection.Range(0).start.paragraph !=
                             document_.Selection.Range(0).end.paragraph;
    // Text with control characters, several paragraphs or mixed character formatting can't pass
    // through a one-line box without loss. locked_ then makes Apply leave the document's text
    // alone, and the words shown in the disabled box are never written.
    locked_ = special || HasUndefinedCharAttr(CharFormatOfFragment(document_, document_.Selection));
    if (locked_) {
      text_->setEnabled(false);
      text_->setText(QStringLiteral("(Current document selection)"));
    } else if (!(link_ && selected == target_->text().toStdU16String())) {
      text_->setText(QString::fromStdU16String(selected));
    }
  }
  bookmark_->setEnabled(!Bookmarks(document_, false).empty());
  target_->setFocus();
}

std::u16string THyperlinkForm::PathForLink(const std::u16string& path) const {
  return relative_->isChecked() ? RelativeLinkPath(path, document_.FileName) : path;
}

void THyperlinkForm::ChooseFile() {
  TOpenDialog dialog;
  dialog.title = "Link to File";
  dialog.filter = UiText(kTxtFilterAllFiles);
  if (!dialog.Execute(this) || dialog.files.empty()) return;
  target_->setText(QString::fromStdU16String(PathForLink(dialog.files.front())));
}

void THyperlinkForm::ChooseBookmark() {
  std::u16string name = target_->text().toStdU16String();
  // The '#' is only the target box's mark for a bookmark of this document. It is taken off for the
  // bookmark dialog and put back on the chosen name; a cancel leaves the box as it was.
  if (name.starts_with(u'#')) name.erase(0, 1);
  if (!ExecChooseBookmarkDialog(document_, name)) return;
  target_->setText(QString::fromStdU16String(u"#" + name));
}

void THyperlinkForm::ChooseBookmarkOfOtherDocument() {
  TOpenDialog dialog;
  dialog.filter = UiText(kTxtFilterAllFiles);
  dialog.fileName = LastOtherDocument();
  if (!dialog.Execute(this) || dialog.files.empty()) return;
  const std::u16string file = dialog.files.front();
  // A document that is already open is read in place. Otherwise a private copy is loaded, owned by
  // `loaded` and gone when this method returns, so only the bookmark's name may be kept from it.
  TDoc* source = DocDispatcher().FindOpenDoc(file, true);
  std::unique_ptr<TDoc> loaded;
  if (!source) {
    loaded = std::make_unique<TDoc>();
    TDocOpeningOptions options;
    options.fileName = file;
    // A failed load tells the user why, as every open does.
    if (!LoadFromFile(*loaded, options)) return;
    source = loaded.get();
  }
  if (Bookmarks(*source, false).empty()) {
    UserInterface().MessageBox(UiText(kTxtDocumentContainsNoBookmarks), TMsgKind::kInformation,
                               kBtnOK);
    return;
  }
  std::u16string name;
  if (!ExecChooseBookmarkDialog(*source, name)) return;
  // Remembered only once a bookmark was chosen; a cancel, a failed load or a document without
  // bookmarks keeps the earlier file.
  LastOtherDocument() = file;
  target_->setText(QString::fromStdU16String(PathForLink(file) + u"#" + name));
}

void THyperlinkForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const std::u16string target = target_->text().toStdU16String();
  const TLinkTargetCheck check = CheckLinkTarget(document_, target);
  if (check != TLinkTargetCheck::kAccept) {
    // The OK result is withdrawn before the bookmark dialog opens, so a bookmark chosen there only
    // fills the box and the user has to press OK again.
    SetModalResult(kModalNone);
    target_->setFocus();
    if (check == TLinkTargetCheck::kChooseBookmark) ChooseBookmark();
    return;
  }
  // A link needs visible text, so an empty box takes the target, without the '#' for a bookmark:
  // "#intro" shows as "intro". A locked text is left out because it stays as it is in the
  // document.
  if (!locked_ && text_->text().isEmpty()) {
    text_->setText(QString::fromStdU16String(target.starts_with(u'#') ? target.substr(1) : target));
  }
  Apply();
}

void THyperlinkForm::Apply() {
  const std::u16string target = target_->text().toStdU16String();
  // The first '#' divides the target: "a.rtf#top" gives address "a.rtf" and location "top", while
  // "#top" gives an empty address. Without a '#' the whole text is the address.
  const std::size_t hash = target.find(u'#');
  const std::u16string address = target.substr(0, hash);
  const std::u16string location = hash == std::u16string::npos ? u"" : target.substr(hash + 1);
  std::u16string code = BuildHyperlinkField(address, location, tip_->text().toStdU16String());
  std::u16string text = text_->text().toStdU16String();
  if (link_) {
    // The new code and the new text are one undo step.
    const std::int32_t before = document_.UndoIndex;
    document_.KindOverride = kEditFieldStepKind;
    PerformCommand(document_, dcEditField, link_, PointerArg(&code));
    // The override must cover the field edit only, so it is reset before the text is typed.
    document_.KindOverride = 255;
    if (!locked_) {
      // The link is selected afresh after its code changed, so that the typed text goes over the
      // old visible text. The chosen typing language is set aside for this one command and then
      // restored.
      SelectRange(document_, link_->Range(), 0);
      const std::int32_t saved = document_.ChosenTypingLanguage;
      document_.ChosenTypingLanguage = 0;
      PerformCommand(document_, dcTypeText, &text);
      document_.ChosenTypingLanguage = saved;
    }
    // Joins the steps made since `before`, which is why that index is read ahead of the first
    // command.
    LinkStepsSince(document_, before);
    return;
  }
  // A locked text or a selection of several ranges sends no text with the command, since one text
  // can't stand for them.
  const bool withText = !locked_ && document_.Selection.Count() <= 1;
  PerformCommand(document_, dcSetHyperlink, &code, withText ? PointerArg(&text) : 0);
}

void THyperlinkForm::reject() {
  // A word the dialog selected itself is let go again.
  if (!hadSelection_ && ModalResult() != kModalOK && HasSelection(document_)) {
    // The end is read before Deselect, which discards the ranges; the caret then lands behind the
    // word or link the form had selected.
    const TDocPos end = document_.Selection.LastRange().end;
    Deselect(document_);
    SetCaret(document_, end, 0);
  }
  TStdDlgForm::reject();
}

void ExecHyperlinkDialog(TDoc& document, std::int32_t command) {
  THyperlinkForm form(document, command);
  form.exec();
}

void InstallHyperlinkDialog() {
  // Starts from a copy of the dialogs already set, so that storing the set again replaces the
  // hyperlink entry alone.
  TReferenceDialogs dialogs = ReferenceDialogs();
  dialogs.hyperlink = ExecHyperlinkDialog;
  SetReferenceDialogs(std::move(dialogs));
}

}  // namespace qm
