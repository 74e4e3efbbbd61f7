/*
 * Asks for the title, keywords, author, picture storage and background of a web page, then writes
 * the page or shows it in the browser. The background and storage controls write straight into the
 * program's options, which the small preview reads as well. Save and the browser preview both go
 * through Accepted, which stores the page information with the document before WriteWebPage runs.
 * Copies taken when the form opens are put back if it closes in another way than Save.
 */
#include "dialogs/SaveAsWebDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <filesystem>

#include "core/Colors.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "dialogs/PlacedControls.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "program/DocFiles.h"
#include "resources/UiTexts.h"
#include "ui/commands/InsertCommands.h"
#include "ui/windows/WebPageCommand.h"

namespace qm {

namespace {

constexpr std::uint32_t kSaveAsWebHelpTopic = 3100;
// The width the preview stands for: a page 8.5 inches wide at 96 pixels an
// inch, at 100 %.
constexpr int kPagePixels = 816;

QString WebFormText(const std::u16string& text) { return QString::fromStdU16String(text); }

// With a buddy, the letter after the ampersand moves the focus to that control. The preview's
// caption has none, as there is nothing to focus.
QLabel* Caption(QWidget* parent, const char* text, QRect where, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(where);
  if (buddy) label->setBuddy(buddy);
  return label;
}

// The information a page starts with: the one chosen last, or else the
// document's properties (its name standing in for a missing title).
TWebPageInfo StartingInfo(const TDoc& document) {
  // The title decides whether earlier information counts: if it is empty, the stored keywords and
  // author are passed over too.
  const TWebPageInfo& chosen = FileStateOf(document).webPage;
  if (!chosen.title.empty()) return chosen;
  std::u16string title = document.Props.Title;
  // "/docs/Plan.doc" gives "Plan.doc". Without a slash rfind returns npos, and adding 1 wraps to
  // 0, so the whole name is taken.
  if (title.empty()) title = document.FileName.substr(document.FileName.rfind(u'/') + 1);
  return {title, document.Props.Keywords, document.Props.Author};
}

// Held by the program state rather than the form, because the folder must outlive the form that
// made it. The type of its own is the key it is found by.
struct TWebPreviewFolder {
  std::u16string path;
};

}  // namespace

const std::u16string& LastWebPreviewFolder() {
  return ProgramState().Part<TWebPreviewFolder>().path;
}

// The options are changed in place while the form is open, so the copies for Cancel are taken
// here, before a control can write to them.
TSaveAsWebForm::TSaveAsWebForm(TDoc& document, std::u16string path, QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      path_(std::move(path)),
      options_(GetConfigMan().Options().misc),
      kept_(options_),
      keptInfo_(FileStateOf(document).webPage),
      title_(Placed(new QLineEdit(this), "TitleEdt", Scaled(84, 10, 252, 22))),
      keywords_(Placed(new QLineEdit(this), "KeywordsEdt", Scaled(84, 38, 252, 22))),
      author_(Placed(new QLineEdit(this), "AuthorEdt", Scaled(84, 66, 252, 22))),
      separate_(Placed(new QCheckBox(QStringLiteral("Store pictures in a &separate folder"), this),
                       "SepFldrChkBx", Scaled(10, 100, 326, 20))),
      color_(Placed(new TColorPalComboBox(this), "BkColorCmbBx", Scaled(414, 22, 162, 22))),
      picture_(Placed(new QLineEdit(this), "PictEdit", Scaled(414, 50, 162, 22))),
      browse_(Placed(new QPushButton(QStringLiteral("&Browse..."), this), "BrowseBtn",
                     Scaled(414, 77, 79, 24))),
      clear_(Placed(new QPushButton(QStringLiteral("Cl&ear"), this), "ClearPictBtn",
                    Scaled(497, 77, 79, 24))),
      preview_(Placed(new QLabel(this), "BkPreviewImage", Scaled(414, 106, 162, 56))),
      browser_(Placed(new QPushButton(QStringLiteral("Preview in Bro&wser..."), this),
                      "PagePreviewBtn", Scaled(10, 172, 160, 24))) {
  setWindowTitle(QStringLiteral("Save As Web Page"));
  SetHelpTopic(kSaveAsWebHelpTopic);
  Caption(this, "&Title:", Scaled(10, 12, 72, 18), title_);
  Caption(this, "&Keywords:", Scaled(10, 40, 72, 18), keywords_);
  Caption(this, "&Author:", Scaled(10, 68, 72, 18), author_);
  auto* group = new QGroupBox(QStringLiteral("Background"), this);
  group->setObjectName(QStringLiteral("BkGrndGrpBx"));
  group->setGeometry(Scaled(346, 4, 238, 164));
  // The group box is made after the controls it surrounds and is their sibling, so it would lie on
  // top of them if it were not lowered.
  group->lower();
  Caption(this, "&Color:", Scaled(356, 24, 56, 18), color_);
  Caption(this, "&Picture:", Scaled(356, 52, 56, 18), picture_);
  Caption(this, "Preview:", Scaled(356, 108, 56, 18), nullptr);
  Buttons().Button(TDlgButtonKind::kOK)->setText(QStringLiteral("Save"));

  const TWebPageInfo info = StartingInfo(document_);
  title_->setText(WebFormText(info.title));
  keywords_->setText(WebFormText(info.keywords));
  author_->setText(WebFormText(info.author));
  separate_->setChecked(options_.webSeparateFolder);
  TColorPal& pal = color_->Pal();
  // The undefined colour is offered as "(None)", with the window's base colour as its swatch.
  // DrawPreview uses the same colour when none is chosen.
  pal.specialValues[0] = kPalUndefinedColor;
  const QColor window = palette().color(QPalette::Base);
  pal.specialSwatches[0] = MakeRgb(window.red(), window.green(), window.blue());
  pal.specialCaptions[0] = "(None)";
  color_->SetValue(static_cast<TColor>(options_.webBackgroundColor));
  // The path cannot be typed, so it changes only through ChoosePicture, which keeps the text, the
  // Clear button and the preview in step.
  picture_->setReadOnly(true);
  ShowPicture();

  // The clicked signal follows the user's action only, not a setChecked call from code.
  connect(separate_, &QCheckBox::clicked, this,
          [this](bool on) { options_.webSeparateFolder = on; });
  color_->onChange = [this](TColorPalComboBox& box) {
    options_.webBackgroundColor = static_cast<std::int32_t>(box.Value());
    DrawPreview();
  };
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(clear_, &QPushButton::clicked, this, [this] { ChoosePicture({}); });
  connect(browser_, &QPushButton::clicked, this, [this] { PreviewInBrowser(); });
  setFixedSize(ScaleByUIFont(592), ScaleByUIFont(202));
  title_->setFocus();
}


// Browse and Clear both end here. An empty path means no picture.
void TSaveAsWebForm::ChoosePicture(const std::u16string& path) {
  options_.webBackgroundPicture = path;
  ShowPicture();
}

void TSaveAsWebForm::ShowPicture() {
  const std::u16string& path = options_.webBackgroundPicture;
  picture_->setText(path.empty() ? QStringLiteral("(None)") : WebFormText(path));
  clear_->setEnabled(!path.empty());
  DrawPreview();
}

void TSaveAsWebForm::Browse() {
  // The answer may be missing at either of two levels, or name no file, and then the old picture
  // stays. Of several files the first is taken.
  const auto chosen = InsertDialogs().openPictures.Call(options_.webBackgroundPicture, 0);
  if (chosen && *chosen && !(*chosen)->files.empty()) ChoosePicture((*chosen)->files.front());
}

void TSaveAsWebForm::DrawPreview() {
  const QSize size = preview_->size();
  const qreal ratio = devicePixelRatioF();
  // The image is made in device pixels but painted in logical ones, so it stays sharp on dense
  // screens. At a ratio of 2 a preview of 162 by 56 gets 324 by 112 pixels.
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  const QColor window = palette().color(QPalette::Base);
  const std::int32_t color = options_.webBackgroundColor;
  // A value outside 0 to 0xFFFFFF is no plain colour and shows as the window's base colour.
  const QColor background =
      color >= 0 && color <= 0xFFFFFF ? platform::ToQColor(static_cast<TColor>(color)) : window;
  image.fill(background);
  QPainter painter(&image);
  QImage tile;
  if (!options_.webBackgroundPicture.empty())
    tile.load(WebFormText(options_.webBackgroundPicture));
  // A picture that cannot be loaded leaves the tile null and is drawn as if none were chosen.
  const bool pictured = !tile.isNull();
  if (pictured) {
    // The tile as large on the preview as on a page as wide as a letter,
    // shown at the document's zoom.
    const int page = std::max(1, kPagePixels * std::clamp(ViewOf(document_).Zoom, 10, 500) / 100);
    // At 100 % the page is 816 wide, so on a preview 162 wide a tile of 200 by 100 becomes 39 by
    // 19. The height uses the ratio of the widths as well, which keeps the proportions, and the
    // minimum of 2 keeps a tiny tile from vanishing.
    const int width = std::max(2, tile.width() * size.width() / page);
    const int height = std::max(2, tile.height() * size.width() / page);
    // The background goes under the tile before scaling, so transparent parts show it and smoothed
    // edges blend into it.
    QImage filled(tile.size(), QImage::Format_RGB32);
    filled.fill(background);
    QPainter(&filled).drawImage(0, 0, tile);
    const QImage scaled = filled.scaled(QSize(width, height) * ratio, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    QPixmap brush = QPixmap::fromImage(scaled);
    brush.setDevicePixelRatio(ratio);
    painter.fillRect(QRect(QPoint(0, 0), size), QBrush(brush));
  }
  QColor ink = palette().color(QPalette::Text);
  if (!pictured) {
    // Moves each channel 224/256 of the way to the background, so the words stay faint on a plain
    // colour. Black on white gives 255 * 224 / 256 = 223. Over a picture the full text colour is
    // kept.
    const auto blend = [](int from, int to) { return from + (to - from) * (256 - 32) / 256; };
    ink = QColor(blend(ink.red(), background.red()), blend(ink.green(), background.green()),
                 blend(ink.blue(), background.blue()));
  }
  painter.setPen(ink);
  painter.setFont(font());
  const int line = painter.fontMetrics().height();
  const int word = painter.fontMetrics().horizontalAdvance(QStringLiteral("Preview"));
  // Odd rows are shifted 5 pixels to the right, and rows below the preview's edge are cut off by
  // the image.
  for (int row = 0; row < 6; ++row) {
    const int x = (size.width() - word) / 2 + (row % 2 == 1 ? 5 : 0);
    painter.drawText(x, 5 + row * line + painter.fontMetrics().ascent(), QStringLiteral("Preview"));
  }
  // An outline drawn by drawRect reaches one pixel beyond the given size, hence the 1 taken off.
  painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
  painter.end();
  preview_->setPixmap(QPixmap::fromImage(image));
}

// A picture that no longer exists stops both saving and previewing, and nothing is stored in that
// case.
bool TSaveAsWebForm::Accepted() {
  const std::u16string& picture = options_.webBackgroundPicture;
  if (!picture.empty() && !QFileInfo::exists(WebFormText(picture))) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotOpenFile, Utf16ToUtf8(picture)),
                               TMsgKind::kError, kBtnOK);
    picture_->setFocus();
    return false;
  }
  // A browser preview stores this too, while the form is still open, which is why Cancel has to
  // restore it.
  FileStateOf(document_).webPage = {title_->text().toStdU16String(),
                                    keywords_->text().toStdU16String(),
                                    author_->text().toStdU16String()};
  return true;
}

// The browser reads the page when it gets round to it: the folder stays
// until the next preview (or the end of the run, which removes every
// "~Qlm" entry of the temporary folder).
bool TSaveAsWebForm::PreviewInBrowser() {
  if (!Accepted()) return false;
  // A reference into the program state: assigning to it below also records the new folder for the
  // next preview, which deletes it.
  std::u16string& folder = ProgramState().Part<TWebPreviewFolder>().path;
  if (!folder.empty()) DeleteFolderTree(folder, false);
  folder = MakeTempFolder();
  if (folder.empty()) return false;
  // The page keeps the file name of the target path. It is joined without a separator, so the
  // folder must end in a slash.
  const std::u16string page = folder + path_.substr(path_.rfind(u'/') + 1);
  if (!WriteWebPage(document_, page)) return false;
  ShellOpen(page);
  return true;
}

void TSaveAsWebForm::CheckInput(QObject* sender) {
  // The base class runs first, since it sets the modal result that the rest depends on.
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalOK) {
    // If the check or the writing fails, clearing the result keeps the form open for another try.
    if (!Accepted() || !WriteWebPage(document_, path_)) SetModalResult(kModalNone);
    return;
  }
  // Any other way of closing restores the three options this form edits and the page information.
  // Other options are not touched.
  if (ModalResult() != kModalNone) {
    options_.webSeparateFolder = kept_.webSeparateFolder;
    options_.webBackgroundColor = kept_.webBackgroundColor;
    options_.webBackgroundPicture = kept_.webBackgroundPicture;
    FileStateOf(document_).webPage = keptInfo_;
  }
}

// Runs until the form is closed, and the document must live that long, as the form works on it
// directly. The caller is not told whether a page was written.
void ExecSaveAsWebForm(TDoc& document, const std::u16string& path) {
  TSaveAsWebForm form(document, path, QApplication::activeWindow());
  form.exec();
}

}  // namespace qm
