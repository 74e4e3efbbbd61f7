/*
 * Edits the options of a table of contents and runs the command that builds it.
 * RunTocDialogCommand fills a record from the remembered options or from a selected table, passes
 * it through TTOCForm and performs the command with the result. TTOCForm keeps its record as the
 * single source of truth: a control changes the record, Refresh shows it again, and RebuildPreview
 * builds a real table in a sample document. TTOCEntryForm edits a copy of the same record and
 * gives it back only after its input has been checked.
 */
#include "dialogs/TocDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "dialogs/FieldPreview.h"
#include "dialogs/MarkIndexEntryDialog.h"
#include "dialogs/ParagraphControls.h"
#include "dialogs/TocIndexRecords.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "editing/TableOfContents.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "program/Templates.h"
#include "ui/commands/MarkSelection.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kTocHelpTopic = 8200;
constexpr std::uint32_t kTocEntriesHelpTopic = 8210;
constexpr std::int32_t kCmdModifyToc = 4601;
constexpr std::int32_t kFirstTocStyleId = 19;  // "TOC 1"; "TOC 9" is 27
constexpr std::int32_t kLastTocStyleId = 27;
constexpr std::int32_t kTocHiddenStyleId = 91;
// Stands for styles whose leaders differ. It lies above the last leader, 3, so Refresh shows no
// choice in the leader box.
constexpr std::uint8_t kNoSingleLeader = 255;
// Serves both as the border given to the sample page and as the offset at which its picture is
// drawn.
constexpr int kTocPreviewInset = 7;
constexpr int kMaxTocEntryLevel = 9;


std::u16string TocTitleText() { return Utf8ToUtf16(UiText(kTxtTableOfContentsTitle)); }

// An RTF name: braces, backslashes and semicolons cannot stand in it.
std::string TocPreviewRtfName(const std::u16string& name) {
  std::string out;
  for (const char16_t c : name) {
    if (c == u'\\' || c == u'{' || c == u'}' || c == u';') continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // RTF writes a character as a signed 16-bit decimal, so codes from 0x8000 up turn negative:
      // 0x2014 gives 8212, 0xF020 gives -4064. The question mark is what a reader without Unicode
      // support shows instead.
      out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    }
  }
  return out;
}

// The sample document of the preview: one paragraph a level, each in its
// style and on a page of its own, so that the entries show consecutive page
// numbers.
std::string TocPreviewRtf(const TTOC_Options& record, const TDoc& target) {
  std::vector<std::pair<std::u16string, int>> paragraphs;  // text (its style's name), level
  if (!record.styleLevels.empty()) {
    std::vector<int> levels;
    // The parsed levels are indexed like the target's styles. If the text cannot be parsed, no
    // paragraphs are made and the sample stays without headings.
    if (target.Styles.ParseTOCStyleLevels(record.styleLevels, levels)) {
      // Walking by level and not by style puts the entries in level order. Styles that share a
      // level are joined in one paragraph, so two styles A and B on level 2 give the single entry
      // "A, B".
      for (int level = 1; level <= kMaxTocEntryLevel; ++level) {
        std::u16string names;
        for (std::size_t s = 0; s < levels.size(); ++s) {
          if (levels[s] != level) continue;
          if (!names.empty()) names += u", ";
          names += target.Styles[static_cast<int>(s)].name;
        }
        if (!names.empty()) paragraphs.emplace_back(names, level);
      }
    }
  } else {
    // The clamp keeps at least one heading and at most nine: a count of 0 gives level 1 alone, a
    // count of 12 gives levels 1 to 9.
    for (int level = 1; level <= std::clamp<int>(record.levelCount, 1, kMaxTocEntryLevel); ++level) {
      paragraphs.emplace_back(u"Heading " + Utf8ToUtf16(std::to_string(level)), level);
    }
  }
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss Arial;}}\n"
      "{\\stylesheet{\\widctlpar\\f0\\fs22 \\snext0 Normal;}\n";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // A custom level's paragraph is in the first of its styles.
    std::u16string style = paragraphs[i].first;
    if (const std::size_t comma = style.find(u", "); comma != std::u16string::npos) {
      style.resize(comma);
    }
    const int level = paragraphs[i].second;
    // Style numbers start at 1 and must match those written in the body loop below. Sizes are in
    // half points: level 1 gets 30, which is 15 pt, and level 9 gets 14, which is 7 pt.
    rtf += "{\\s" + std::to_string(i + 1) + "\\keepn\\b\\f0\\fs" + std::to_string(32 - 2 * level);
    // RTF counts outline levels from 0, so level 1 is written as 0. Custom styles get none,
    // because the table is to find them by their style and not by an outline level.
    if (record.styleLevels.empty()) rtf += "\\outlinelevel" + std::to_string(level - 1);
    // The built-in headings are known by their names in lower case.
    if (record.styleLevels.empty()) style = u"heading " + Utf8ToUtf16(std::to_string(level));
    rtf += " \\sbasedon0\\snext0 " + TocPreviewRtfName(style) + ";}\n";
  }
  // This empty paragraph comes before the headings to give the table a place; RebuildPreview sets
  // the caret in it.
  rtf += "}\n\\pard\\plain\\f0\\fs22\\par\n";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const int level = paragraphs[i].second;
    // The plain reset clears all formatting, and naming a style in RTF does not apply its
    // properties by itself, so they are repeated here. The page break before each heading gives
    // consecutive pages, starting with page 2 when the table fits on the first.
    rtf += "\\pard\\plain\\s" + std::to_string(i + 1) + "\\pagebb\\keepn\\b\\f0\\fs" +
           std::to_string(32 - 2 * level);
    if (record.styleLevels.empty()) rtf += "\\outlinelevel" + std::to_string(level - 1);
    rtf += " " + TocPreviewRtfName(paragraphs[i].first) + "\\par\n";
  }
  return rtf + "}\n";
}

// The template files of the templates folder that hold a "TOC 1" style,
// by their paths relative to the folder.
std::vector<std::u16string> TemplatesWithTocStyles() {
  std::vector<std::u16string> found;
  const std::u16string folder = GetTemplatesFolder();
  if (folder.empty()) return found;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty loop and not an exception.
  for (const auto& item : std::filesystem::directory_iterator(Utf16ToUtf8(folder), error)) {
    if (!item.is_regular_file(error)) continue;
    const std::u16string name = Utf8ToUtf16(item.path().filename().string());
    if (!IsDocumentFileName(name)) continue;
    // Folder and name are joined as they are, so the folder's text has to end with a separator.
    // Every candidate is loaded to look at its styles, which makes opening the dialog slower with
    // many templates.
    std::unique_ptr<TDoc> document = LoadStyleSourceDoc(folder + name);
    if (document && document->Styles.IndexOfId(kFirstTocStyleId) >= 0) found.push_back(name);
  }
  // A directory is listed in no defined order; sorting keeps the box the same from one opening to
  // the next.
  std::sort(found.begin(), found.end());
  return found;
}

// The first tab stops of the template's TOC styles: right alignment when
// every present style has stops, and their leader when they all agree.
void ReadTemplateTabs(const TDoc& source, TTOC_Options& record) {
  bool all = true;
  bool any = false;
  std::optional<std::uint8_t> leader;
  bool agree = true;
  for (std::int32_t id = kFirstTocStyleId; id <= kLastTocStyleId; ++id) {
    const int index = source.Styles.IndexOfId(id);
    // A TOC style the template lacks is passed over and does not count against right alignment.
    if (index < 0) continue;
    // Index 0 and indexes outside the shared list mean no tab stops. The range is tested first,
    // since Table is asked only for an index within it.
    const std::int32_t table = GetAttrOr(source.Styles[index].parFormat, kParTabTable, 0);
    const bool stops = table > 0 && table < SharedTabManager().Count() &&
                       !SharedTabManager().Table(table).empty();
    if (!stops) {
      all = false;
      continue;
    }
    any = true;
    // After the first disagreement the leaders no longer matter, but the loop goes on because a
    // later style without stops still clears all.
    if (!agree) continue;
    const auto first =
        static_cast<std::uint8_t>(UnpackTabStop(SharedTabManager().Table(table).front()).leader);
    // Each leader is compared with the one before it. Leaders 1, 1, 2 end the agreement at the
    // third style, and the record then gets kNoSingleLeader.
    if (leader && *leader != first) agree = false;
    leader = first;
  }
  // The flag all starts out true, so any is needed to keep a template without TOC stops from
  // turning right alignment on. In that case the record's leader also stays as it was. If only TOC
  // 1 has stops, with leader 1, alignment is off but leader 1 is still taken.
  record.rightAligned = all && any;
  if (any) record.leader = agree && leader ? *leader : kNoSingleLeader;
}

}  // namespace

// ---- Table Of Contents ----

TTOCForm::TTOCForm(TDoc& target, const TTOC_Options& record, const std::u16string& formatTemplate,
                   QWidget* parent)
    : TStdDlgForm(parent), target_(target), record_(record), template_(formatTemplate) {
  setWindowTitle(QStringLiteral("Table Of Contents"));
  SetHelpTopic(kTocHelpTopic);
  if (record_.title.empty()) record_.title = TocTitleText();
  filling_ = true;
  TDialogPlacer at(*this);
  box_ = new QScrollArea(this);
  box_->setObjectName(QStringLiteral("ScrlBx"));
  box_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(28), ScaleByUIFont(300), ScaleByUIFont(200));
  box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The label is made without a parent because setWidget makes the scroll area its owner.
  preview_ = new QLabel;
  preview_->setObjectName(QStringLiteral("PreviewImg"));
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box_->setWidget(preview_);
  at.Label("Preview:", 12, 8, box_);
  showTitle_ = at.Check("ShowTitleChkBx", "Show titl&e:", 330, 28, 0);
  title_ = new QLineEdit(this);
  title_->setObjectName(QStringLiteral("TitleEdt"));
  title_->setGeometry(ScaleByUIFont(348), ScaleByUIFont(52), ScaleByUIFont(190), ScaleByUIFont(22));
  entries_ = new QPushButton(QStringLiteral("Entr&ies..."), this);
  entries_->setObjectName(QStringLiteral("EntrBtn"));
  entries_->setGeometry(ScaleByUIFont(330), ScaleByUIFont(84), ScaleByUIFont(100), ScaleByUIFont(24));
  pageNumbers_ = at.Check("PageNumChkBx", "Show page &numbers", 330, 122, 0);
  rightAlign_ = at.Check("RightAlignChkBx", "&Right align page numbers", 348, 146, 0);
  leader_ = at.Combo("LeaderCmbBx", "&Tab leader:", 348, 176, 430, 108);
  // The order is fixed: an item's index is the leader value stored in the record, from 0 for none
  // to 3.
  for (const char* item : {"(none)", ".......", "-------", "____"}) {
    leader_->addItem(QString::fromUtf8(item));
  }
  format_ = at.Combo("FormatCmbBx", "Use &formats from:", 12, 246, 130, 182);
  format_->addItem(QStringLiteral("This document"));
  templates_ = TemplatesWithTocStyles();
  for (const std::u16string& name : templates_) {
    format_->addItem(QString::fromStdU16String(std::filesystem::path(Utf16ToUtf8(name)).filename().u16string()));
  }
  // A remembered template that is no longer in the folder, or has lost its TOC 1 style, falls back
  // to the document's own styles.
  if (std::find(templates_.begin(), templates_.end(), template_) == templates_.end()) {
    template_.clear();
  }

  // The signals clicked, textEdited and activated come from the user's actions and not from
  // setting a control in code, so Refresh can update the controls without starting another round.
  connect(showTitle_, &QCheckBox::clicked, this, [this] { Changed(showTitle_); });
  connect(title_, &QLineEdit::textEdited, this, [this] { Changed(title_); });
  connect(pageNumbers_, &QCheckBox::clicked, this, [this] { Changed(pageNumbers_); });
  connect(rightAlign_, &QCheckBox::clicked, this, [this] { Changed(rightAlign_); });
  connect(leader_, &QComboBox::activated, this, [this] { Changed(leader_); });
  connect(format_, &QComboBox::activated, this, [this](int item) { ChooseTemplate(item); });
  // The entries dialog writes into this form's record on OK, so only a repeated preview is needed;
  // on Cancel the record is unchanged.
  connect(entries_, &QPushButton::clicked, this, [this] {
    if (ExecTocEntriesDialog(record_, target_)) Refresh();
  });
  setFixedSize(ScaleByUIFont(552), ScaleByUIFont(320));
  filling_ = false;
  // A remembered template's tab stops are not read here, so the record's own alignment and leader
  // hold until the user picks a template.
  Refresh();
}

// Defined here because the header only declares TDoc, and destroying the unique_ptr to it needs
// the complete type.
TTOCForm::~TTOCForm() = default;

// Switching off page numbers disables alignment and leader without clearing them, so the earlier
// choices return when the numbers are switched on again.
void TTOCForm::Refresh() {
  filling_ = true;
  showTitle_->setChecked(record_.titleFlag);
  title_->setText(QString::fromStdU16String(record_.title));
  title_->setEnabled(record_.titleFlag);
  pageNumbers_->setChecked(record_.pageNumbers);
  rightAlign_->setChecked(record_.rightAligned);
  rightAlign_->setEnabled(record_.pageNumbers);
  leader_->setCurrentIndex(record_.leader <= 3 ? record_.leader : -1);
  leader_->setEnabled(record_.pageNumbers && record_.rightAligned);
  const auto at = std::find(templates_.begin(), templates_.end(), template_);
  // Item 0 is "This document", which shifts the templates by one: templates_[2] is item 3.
  format_->setCurrentIndex(at == templates_.end() ? 0 : 1 + static_cast<int>(at - templates_.begin()));
  filling_ = false;
  RebuildPreview();
}

void TTOCForm::Changed(QObject* cause) {
  if (filling_) return;
  if (cause == showTitle_) {
    record_.titleFlag = showTitle_->isChecked();
    // Turning the title on again after its text was erased brings back the standard title.
    if (record_.titleFlag && record_.title.empty()) record_.title = TocTitleText();
  } else if (cause == title_) {
    record_.title = title_->text().toStdU16String();
  } else if (cause == pageNumbers_) {
    record_.pageNumbers = pageNumbers_->isChecked();
  } else if (cause == rightAlign_) {
    record_.rightAligned = rightAlign_->isChecked();
  } else if (cause == leader_) {
    // The box may have no current item, index -1, which is stored as 0, no leader.
    record_.leader = static_cast<std::uint8_t>(std::max(0, leader_->currentIndex()));
  }
  // While the title is being typed only the preview is rebuilt; a full Refresh would set the
  // edit's text again and move the cursor to its end.
  if (cause == title_) {
    RebuildPreview();
  } else {
    Refresh();
  }
}

void TTOCForm::ChooseTemplate(int item) {
  // The former template is released before the next is loaded, and also when the choice goes back
  // to the document's own styles.
  templateDoc_.reset();
  if (item <= 0 || item > static_cast<int>(templates_.size())) {
    template_.clear();
  } else {
    template_ = templates_[static_cast<std::size_t>(item - 1)];
    templateDoc_ = LoadStyleSourceDoc(GetTemplatesFolder() + template_);
    // If the template cannot be loaded, its name stays chosen but alignment and leader keep their
    // values.
    if (templateDoc_) ReadTemplateTabs(*templateDoc_, record_);
  }
  Refresh();
}

// The sample headings' table, built with the dialog's options on a page
// as wide as the preview, painted twice as high as the box.
void TTOCForm::RebuildPreview() {
  const int width = PreviewClientSize(*box_).width();
  const int height = 2 * PreviewClientSize(*box_).height();
  // The command gets a pointer to this copy, so nothing done for the preview reaches the form's
  // record.
  TTOC_Options options = record_;
  // The bookmark belongs to the target document and would not be found in the sample. The sample
  // has no earlier table either, so nothing is to be rebuilt.
  options.bookmark.clear();
  options.rebuild = false;
  options.styleSource = template_.empty() ? std::u16string() : GetTemplatesFolder() + template_;
  TPreviewPage page;
  page.widthPx = width;
  page.borderPx = kTocPreviewInset;
  const QImage built =
      PaintFieldPreview(TocPreviewRtf(record_, target_), page, [&options](TDoc& sample) {
        SetCaret(sample, MakePos(0, 0), kCaretCollapseSelection);
        PerformCommand(sample, dcTableOfContents, &options);
        // The entries' page numbers as the sample's pages give them.
        RefreshFieldList(sample);
        // The pages must be complete before the page references are updated, because the numbers
        // are taken from them. Only that field type is updated; the table itself is not built a
        // second time.
        CompletePagination(sample);
        TDocRange whole;
        MakeRange(whole, 0, 0, sample.ParCount() - 1, 0);
        TFieldTypeSet types;
        types.set(kFieldTypePageRef);
        PerformCommand(sample, dcUpdateFields, nullptr, PointerArg(&whole), PointerArg(&types));
      });
  // A QImage with a zero side is null and cannot be painted on, so each side is at least one
  // pixel.
  QImage picture(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  picture.fill(Qt::white);
  // If no sample picture was built, the preview is left as a blank white page.
  if (!built.isNull()) {
    QPainter painter(&picture);
    painter.drawImage(kTocPreviewInset, kTocPreviewInset, built);
  }
  preview_->setPixmap(QPixmap::fromImage(picture));
  // The scroll area does not resize its widget, so the label must take the picture's size for the
  // scroll range to fit.
  preview_->adjustSize();
}

// ---- Entries Of Table Of Contents ----

TTOCEntryForm::TTOCEntryForm(TDoc& document, const TTOC_Options& record, QWidget* parent)
    : TStdDlgForm(parent), document_(document), record_(record) {
  setWindowTitle(QStringLiteral("Entries Of Table Of Contents"));
  SetHelpTopic(kTocEntriesHelpTopic);
  TDialogPlacer at(*this);
  at.Label("Compose table of contents from:", 12, 10, nullptr);
  outline_ = new QRadioButton(QStringLiteral("outline &styles (Heading 1, Heading 2, etc)"), this);
  outline_->setObjectName(QStringLiteral("OutlStyleRadBtn"));
  outline_->move(ScaleByUIFont(20), ScaleByUIFont(30));
  outline_->adjustSize();
  levels_ = at.Combo("CollectLevCmbBx", "&Collect levels:", 40, 58, 150, 50);
  for (int level = 1; level <= kMaxTocEntryLevel; ++level) levels_->addItem(QString::number(level));
  direct_ = at.Check("DirChkBx", "include &direct outline levels", 40, 84, 0);
  custom_ = new QRadioButton(QStringLiteral("c&ustom styles:"), this);
  custom_->setObjectName(QStringLiteral("CustomRadBtn"));
  custom_->move(ScaleByUIFont(20), ScaleByUIFont(112));
  custom_->adjustSize();
  styles_ = new QTableWidget(this);
  styles_->setObjectName(QStringLiteral("StyleLstBx"));
  styles_->setGeometry(ScaleByUIFont(40), ScaleByUIFont(136), ScaleByUIFont(300), ScaleByUIFont(170));
  styles_->setColumnCount(2);
  styles_->setHorizontalHeaderLabels({QString(), QStringLiteral("TOC level:")});
  styles_->verticalHeader()->hide();
  styles_->setSelectionMode(QAbstractItemView::SingleSelection);
  styles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  styles_->setColumnWidth(1, ScaleByUIFont(60));
  styles_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  bookmark_ = new QComboBox(this);
  bookmark_->setObjectName(QStringLiteral("BookmarkCmbBx"));
  bookmark_->setEditable(true);
  bookmark_->setGeometry(ScaleByUIFont(12), ScaleByUIFont(336), ScaleByUIFont(328), ScaleByUIFont(22));
  at.Label("Collect entries from fragment marked by &bookmark:", 12, 316, bookmark_);

  // The document's styles by name: those with an outline level (bold)
  // first, the TOC styles and the hidden one left out.
  std::vector<int> withOutline;
  std::vector<int> others;
  for (int s = 0; s < document.Styles.Count(); ++s) {
    const TStyle& style = document.Styles[s];
    // The TOC styles format the table's own entries, so offering them as sources would let a table
    // collect itself.
    if ((style.identifier >= kFirstTocStyleId && style.identifier <= kLastTocStyleId) ||
        style.identifier == kTocHiddenStyleId) {
      continue;
    }
    (HasOutlineLevel(style) ? withOutline : others).push_back(s);
  }
  // Names are compared by their UTF-16 codes, so capitals come before small letters: "Zeta" stands
  // before "alpha".
  const auto byName = [&document](int a, int b) {
    return document.Styles[a].name < document.Styles[b].name;
  };
  std::sort(withOutline.begin(), withOutline.end(), byName);
  std::sort(others.begin(), others.end(), byName);
  std::vector<int> levelsOfStyles;
  // A style list that cannot be parsed is treated like none, and the form then opens on the
  // outline choice.
  const bool custom = !record.styleLevels.empty() &&
                      document.Styles.ParseTOCStyleLevels(record.styleLevels, levelsOfStyles);
  int row = 0;
  for (const std::vector<int>* group : {&withOutline, &others}) {
    for (const int s : *group) {
      const TStyle& style = document.Styles[s];
      styles_->insertRow(row);
      auto* name = new QTableWidgetItem(QString::fromStdU16String(style.name));
      if (group == &withOutline) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
      }
      styles_->setItem(row, 0, name);
      auto* level = new QComboBox;
      // The blank first item makes the index equal to the level: index 0 is no level, index 3 is
      // level 3. CheckInput reads it back the same way.
      level->addItem(QString());
      for (int l = 1; l <= kMaxTocEntryLevel; ++l) level->addItem(QString::number(l));
      // The parsed list may be shorter than the style list; styles beyond its end start without a
      // level.
      const int chosen =
          custom && static_cast<std::size_t>(s) < levelsOfStyles.size() ? levelsOfStyles[s] : 0;
      level->setCurrentIndex(chosen);
      styles_->setCellWidget(row, 1, level);
      // A name is added with each row, so names_ and the rows share their indexes. RowOfStyle and
      // CheckInput depend on that, and the table must not be sorted afterwards.
      names_.push_back(style.name);
      ++row;
    }
  }
  for (const std::u16string& name : DocumentBookmarkNames(document)) bookmark_->addItem(QString::fromStdU16String(name));
  // The text is set after the names are added, since the first item put into an empty box becomes
  // current and would replace it.
  bookmark_->setEditText(QString::fromStdU16String(record.bookmark));
  if (custom) {
    // With custom styles the outline controls are disabled, but they are preset to three levels
    // and direct levels on, ready for a switch to the outline choice.
    custom_->setChecked(true);
    levels_->setCurrentIndex(2);
    direct_->setChecked(true);
  } else {
    outline_->setChecked(true);
    levels_->setCurrentIndex(std::clamp<int>(record.levelCount, 1, kMaxTocEntryLevel) - 1);
    direct_->setChecked(record.outlineLevels);
  }
  for (QRadioButton* button : {outline_, custom_}) {
    connect(button, &QRadioButton::toggled, this, [this] { Enable(); });
  }
  setFixedSize(ScaleByUIFont(352), ScaleByUIFont(404));
  // The buttons were set before their signals were connected, so the first enabling has to be done
  // by hand.
  Enable();
}

void TTOCEntryForm::Enable() {
  const bool outline = outline_->isChecked();
  levels_->setEnabled(outline);
  direct_->setEnabled(outline);
  styles_->setEnabled(!outline);
}

// The row must be a listed one: the cast is unchecked and relies on the level box the constructor
// put in column 1 of each row.
QComboBox& TTOCEntryForm::LevelOfRow(int row) {
  return *static_cast<QComboBox*>(styles_->cellWidget(row, 1));
}

int TTOCEntryForm::RowOfStyle(const std::u16string& name) const {
  const auto at = std::find(names_.begin(), names_.end(), name);
  return at == names_.end() ? -1 : static_cast<int>(at - names_.begin());
}

void TTOCEntryForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // Only an OK is checked. Resetting the result to kModalNone below keeps the dialog open, and the
  // record is written only after both checks have passed.
  if (ModalResult() != kModalOK) return;
  std::vector<TTocStyleLevel> levels;
  for (int row = 0; row < static_cast<int>(names_.size()); ++row) {
    levels.emplace_back(names_[static_cast<std::size_t>(row)], LevelOfRow(row).currentIndex());
  }
  const std::u16string styleLevels = BuildTocStyleLevels(levels);
  // Level 0 stands for an unused style, so custom styles without a single level give an empty
  // text. The first row's box is then opened to show where levels are set.
  if (custom_->isChecked() && styleLevels.empty()) {
    UserInterface().MessageBox(UiText(kTxtSpecifyTOCLevelsCustomStyles), TMsgKind::kWarning, kBtnOK);
    if (!names_.empty()) {
      LevelOfRow(0).setFocus();
      LevelOfRow(0).showPopup();
    }
    SetModalResult(kModalNone);
    return;
  }
  const std::u16string bookmark(TrimBlanks(bookmark_->currentText().toStdU16String()));
  // An empty bookmark is accepted and sets no limit to a fragment; a name that was typed must
  // exist in the document.
  if (!bookmark.empty() && !BookmarkExists(document_, bookmark)) {
    UserInterface().MessageBox(FormatUiText(kTxtBookmarkCouldNotFoundDocument, Utf16ToUtf8(bookmark)),
                               TMsgKind::kWarning, kBtnOK);
    bookmark_->setFocus();
    SetModalResult(kModalNone);
    return;
  }
  // The style list is cleared first because a filled one is what marks a record as custom, in the
  // preview as well as when this form opens again. The outline choice must therefore leave it
  // empty.
  record_.styleLevels.clear();
  record_.outlineStylesToo = false;
  if (outline_->isChecked()) {
    // The index counts from 0 and the level count from 1, so index 2 stores three levels.
    record_.levelCount = static_cast<std::uint8_t>(levels_->currentIndex() + 1);
    record_.outlineLevels = direct_->isChecked();
  } else {
    record_.outlineLevels = false;
    record_.styleLevels = styleLevels;
  }
  record_.bookmark = bookmark;
}

bool ExecTocEntriesDialog(TTOC_Options& record, TDoc& document) {
  TTOCEntryForm form(document, record);
  if (form.exec() != kModalOK) return false;
  record = form.Record();
  return true;
}

void RunTocDialogCommand(TDoc& document, std::int32_t command) {
  // This is a reference to the live settings, so the assignments below take effect at once; the
  // old values are copied first for the modify case.
  TGeneralOptions& general = GetConfigMan().Options().general;
  const TTocRemembered saved{general.tocFieldCode, general.tocTemplate};
  TTOC_Options record = TocDialogRecord(general.tocFieldCode);
  const bool modify = command == kCmdModifyToc;
  if (modify) {
    // The collected marks decide which table is edited: the first one in the selection. Without
    // one the command ends before any dialog appears.
    CollectMarksOfSelection(document);
    if (document.MarkedTocFields.empty()) return;
    TField& table = *document.MarkedTocFields.front();
    // The field code gives the options first; ReadTocOptions then takes the table's range and
    // works on the same record, so this order has to stay.
    ParseTOCField(table.text, record);
    RefreshFieldList(document);
    ReadTocOptions(document, table.Range(), record);
    if (record.title.empty()) record.title = TocTitleText();
  }
  // The template offered is the remembered one in both cases, even when an existing table is
  // modified.
  TTOCForm form(document, record, general.tocTemplate);
  // Cancel leaves here, before any setting is written or the document is touched.
  if (form.exec() != kModalOK) return;
  TTOC_Options chosen = form.Record();
  // The form holds the template relative to its folder, while the command needs the full path; an
  // empty path stands for the document's own styles.
  chosen.styleSource =
      form.FormatTemplate().empty() ? std::u16string() : GetTemplatesFolder() + form.FormatTemplate();
  // The bookmark is never remembered.
  TTOC_Options remembered = chosen;
  remembered.bookmark.clear();
  if (modify) {
    const TTocRemembered kept = TocRememberedAfterModify(saved, form.FormatTemplate());
    general.tocFieldCode = kept.code;
    general.tocTemplate = kept.formatTemplate;
  } else {
    general.tocFieldCode = BuildTOCField(remembered);
    general.tocTemplate = form.FormatTemplate();
  }
  // The command gets the record with its bookmark; only the remembered copy has lost it.
  PerformCommand(document, dcTableOfContents, &chosen);
}

}  // namespace qm
