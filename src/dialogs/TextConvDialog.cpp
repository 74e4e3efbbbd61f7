/*
 * Lets the user pick the encoding of plain text, and its line ends when saving, against a live
 * preview. The form works on its own copy of the record: a control's signal reaches ControlChange,
 * which updates the copy and has FillPreview convert the text again when the encoding differs.
 * ExecTextConvDialog hands the copy back on OK alone. ChooseTextEncoding builds the record from a
 * document and stores the answer there, and InstallTextConvDialog registers both functions in the
 * service tables of the load and save code.
 */
#include "dialogs/TextConvDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Positions.h"
#include "formats/FormatServices.h"
#include "layout/WordsAndSentences.h"
#include "program/SaveCommands.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Enough text to judge an encoding by; the preview shows less anyway.
constexpr std::size_t kMaxSavedPreviewChars = 0x20000;

// The length is passed along because a view need not end in a null character.
QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Control characters other than tab are dropped, including any CR inside the line, so each call
// adds exactly one line break. For example, a, 0x07, b, tab becomes a, b, tab, CR.
void AppendPreviewLine(std::u16string& text, std::u16string_view line) {
  for (const char16_t c : line)
    if (c >= 0x20 || c == u'\t') text.push_back(c);
  text.push_back(u'\r');
}

// The main text, every paragraph followed by CR, as far as the preview can use.
std::u16string MainTextForPreview(const TDoc& document) {
  std::u16string text;
  // The story length counts paragraphs here; taking the smaller of the two counts keeps the index
  // inside Pars.
  const std::int32_t count = std::min<std::int32_t>(document.StoryLen[0], document.ParCount());
  // The limit is tested before a paragraph is added, never within one, so the text may pass it by
  // the length of the last paragraph.
  for (std::int32_t i = 0; i < count && text.size() <= kMaxSavedPreviewChars; ++i)
    AppendPreviewLine(text, document.Pars[static_cast<std::size_t>(i)]->GetText().View());
  return text;
}

// The selected text, each fragment's paragraphs followed by CR.
std::u16string SelectionTextForPreview(TDoc& document) {
  std::u16string text;
  const TCompoundFragment& selection = document.Selection;
  for (std::int32_t k = 0; k < selection.Count() && text.size() <= kMaxSavedPreviewChars; ++k) {
    const TDocRange range = selection.Range(k);
    for (std::int32_t p = range.start.paragraph;
         p <= range.end.paragraph && text.size() <= kMaxSavedPreviewChars; ++p) {
      // Only the first paragraph of a fragment starts at the selection's offset; the following
      // ones are taken from their beginning.
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      // The paragraph's last character is left out because AppendPreviewLine adds the break
      // itself. With a length of 6, last is 5, so an end offset of 6 is cut to 5.
      const std::int32_t last = std::max(document.Par(p).length - 1, 0);
      const std::int32_t to = p == range.end.paragraph ? std::min(range.end.offset, last) : last;
      // A start beyond the usable end would give a negative count; it becomes 0 and the paragraph
      // still adds an empty line.
      const TParSpan span{MakePos(p, from), std::max(to - from, 0)};
      AppendPreviewLine(text, RangeText(document, span, 0));
    }
  }
  return text;
}

}  // namespace

void FillEncodingList(QListWidget& list) {
  for (std::int32_t e = 0; e < kEncodingCount; ++e)
    list.addItem(QString::fromStdString(EncodingName(e)));
}

void FillLineEndBox(QComboBox& box) {
  // The choices come as one text separated by CR. Their order matters, since the index in the box
  // is stored directly as the lineBreaks value.
  for (const QString& choice : QString::fromStdString(UiText(kTxtCRLFCROnlyLF)).split(u'\r'))
    box.addItem(choice);
}

TTextConvForm::TTextConvForm(const TTextConvInfo& info, QWidget* parent)
    : TStdDlgForm(parent),
      info_(info),
      list_(new QListWidget(this)),
      lineEnds_(new QComboBox(this)),
      preview_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("File Conversion"));
  // Mode 1 is saving; with any other mode the line end controls stay hidden and their value is not
  // read back.
  const bool saving = info_.mode == 1;
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(480);
  const int labelHeight = ScaleByUIFont(18);
  auto* main = new QLabel(saving ? QStringLiteral("Choose the &encoding to save the document in:")
                                 : QStringLiteral("Choose the &encoding of the text document:"),
                          this);
  main->setBuddy(list_);
  main->setGeometry(margin, margin, width, labelHeight);
  FillEncodingList(*list_);
  list_->setGeometry(margin, margin + labelHeight, width, ScaleByUIFont(120));
  int top = margin + labelHeight + ScaleByUIFont(128);
  auto* lineLabel = new QLabel(QStringLiteral("&End lines with:"), this);
  lineLabel->setBuddy(lineEnds_);
  lineLabel->setGeometry(margin, top + ScaleByUIFont(3), ScaleByUIFont(100), labelHeight);
  FillLineEndBox(*lineEnds_);
  lineEnds_->setGeometry(margin + ScaleByUIFont(100), top, ScaleByUIFont(140), ScaleByUIFont(22));
  lineLabel->setVisible(saving);
  lineEnds_->setVisible(saving);
  // The preview's bottom edge is fixed below, so without the line end row it starts 30 units
  // higher and gains that height.
  if (saving) top += ScaleByUIFont(30);
  auto* previewLabel = new QLabel(QStringLiteral("Pre&view:"), this);
  previewLabel->setBuddy(preview_);
  previewLabel->setGeometry(margin, top, width, labelHeight);
  top += labelHeight;
  preview_->setReadOnly(true);
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (const TRegFont* font = RegFontByRef(info_.previewFont)) {
    QFont previewFont = preview_->font();
    previewFont.setFamily(FromUtf16(font->name));
    preview_->setFont(previewFont);
  }
  const TDlgButtons& buttons = Buttons();
  const int bottom = ScaleByUIFont(370) - buttons.buttonHeight - buttons.bottomMargin - margin;
  preview_->setGeometry(margin, top, width, std::max(ScaleByUIFont(40), bottom - top));
  setFixedSize(ScaleByUIFont(500), ScaleByUIFont(370));

  // The controls are set before their signals are connected, so the first preview is made by the
  // direct FillPreview call and not once for each control.
  list_->setCurrentRow(std::clamp(info_.encoding, 0, kEncodingCount - 1));
  lineEnds_->setCurrentIndex(std::clamp<int>(info_.lineBreaks, 0, 3));
  FillPreview();
  filled_ = true;
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ControlChange(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { RunCheckInput(list_); });
  connect(lineEnds_, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
  list_->setFocus();
}

void TTextConvForm::ControlChange() {
  if (!filled_) return;
  if (info_.mode == 1) info_.lineBreaks = static_cast<std::uint8_t>(lineEnds_->currentIndex());
  // The row is -1 when nothing is current. A change of line ends also arrives here, but with the
  // same row, so the text is not converted again.
  const int row = list_->currentRow();
  if (row >= 0 && row != info_.encoding) {
    info_.encoding = row;
    FillPreview();
  }
}

void TTextConvForm::FillPreview() {
  // Every line break of the preview is a CR LF; the edit wants a bare LF.
  QString preview = FromUtf16(TextConvPreview(info_));
  preview_->setPlainText(preview.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool ExecTextConvDialog(TTextConvInfo& info) {
  TTextConvForm form(info);
  if (form.exec() != kModalOK) return false;
  info = form.Info();
  return true;
}

bool ChooseTextEncoding(TDoc& document, bool selection) {
  // A setting of 0 or more already fixes the encoding: the save goes on unasked and the document's
  // own values stay untouched. Only a negative setting brings up the dialog.
  if (GetConfigMan().Options().loadSave.textEncoding >= 0) return true;
  const std::u16string text =
      selection ? SelectionTextForPreview(document) : MainTextForPreview(document);
  TTextConvInfo info;
  info.mode = 1;
  info.text = text;
  info.encoding = std::clamp(document.TextEncoding, 0, kEncodingCount - 1);
  // The box has four entries, so a stored option above 3 is shown as 3, and OK writes that 3 back
  // to the document.
  info.lineBreaks = static_cast<std::uint8_t>(std::min<int>(document.TextSaveOption, 3));
  info.previewFont = DefaultCharFormat()[kCharFont];
  if (!ExecTextConvDialog(info)) return false;
  document.TextEncoding = info.encoding;
  document.TextSaveOption = info.lineBreaks;
  return true;
}

void InstallTextConvDialog() {
  // The whole table is fetched, one entry replaced and the table set again, so that services
  // installed earlier by others are kept.
  TFormatServices formats = FormatServices();
  formats.showTextConvDialog = [](TTextConvInfo& info) { return ExecTextConvDialog(info); };
  SetFormatServices(std::move(formats));
  TSaveServices saving = SaveServices();
  saving.chooseTextEncoding = [](TDoc& document, bool selection) {
    return ChooseTextEncoding(document, selection);
  };
  SetSaveServices(std::move(saving));
}

}  // namespace qm
