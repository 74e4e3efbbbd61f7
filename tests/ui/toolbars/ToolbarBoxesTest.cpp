// The toolbar boxes on a shown document: a typed value is refused with the
// warning the user reads, word for word, or runs the box's command as one
// step that Undo takes back; a choice from the list runs the value its item
// carries; the hints preview a font, a size, or tell that a font is missing.
#include "ui/toolbars/ToolbarBoxes.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPainter>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/AttrAccess.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Paragraph.h"
#include "editing/FormattingWorkers.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ParagraphFormatCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

constexpr const char* kInvalid = "The specified number is invalid.";
constexpr const char* kZoomRange = "The number must be between 10 and 500.";
constexpr const char* kSizeRange = "The number must be between 1 and 1000.";

TEST(ToolbarBoxTextTest, TypedZoomsAndSizes) {
  struct TRow {
    bool zoom;
    const char16_t* text;
    std::int32_t value;  // 0: refused with the warning
    const char* warning;
  };
  const TRow rows[] = {
      {true, u"150 %", 150, ""},
      {true, u" 10%", 10, ""},
      {true, u"500", 500, ""},
      {true, u"5", 0, kZoomRange},
      {true, u"600", 0, kZoomRange},
      {true, u"-20", 0, kZoomRange},
      {true, u"0", 0, kInvalid},
      {true, u"", 0, kInvalid},
      {true, u"1.5", 0, kInvalid},
      {true, u"99999999999", 0, kInvalid},
      {false, u"10.5", 21, ""},
      {false, u"12", 24, ""},
      {false, u"1", 2, ""},
      {false, u"1000", 2000, ""},
      {false, u"0", 0, kInvalid},
      {false, u"abc", 0, kInvalid},
      {false, u"0.4", 0, kSizeRange},
      {false, u"1001", 0, kSizeRange},
  };
  for (const TRow& row : rows) {
    const TBoxEntry entry = row.zoom ? ReadZoomText(row.text) : ReadFontSizeText(row.text);
    SCOPED_TRACE(std::string(row.zoom ? "zoom " : "size ") + QString::fromStdU16String(row.text).toStdString());
    EXPECT_EQ(entry.warning, row.warning);
    ASSERT_EQ(entry.value.has_value(), row.value != 0);
    if (entry.value) {
      EXPECT_EQ(entry.value->number, row.value);
    }
  }
}

class ToolbarBoxesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolbarBoxesTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallCharacterCommands();
    InstallParagraphCommands();
    InstallViewCommands();
    document_ = uitest::NewDocumentOfParagraphs({u"abcd", u"efgh"});
    form_ = uitest::ShowAsActiveDocument(*document_, context_, 600, 400);
    Select(*document_, 0, 0, 0, 4, 0);
    bar_.setGeometry(0, 0, 500, 30);
    bar_.show();
  }
  ~ToolbarBoxesTest() override {
    boxes_.clear();
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TCommandBarComboBox& Box(std::int32_t command, bool previews = false) {
    boxes_.push_back(std::make_unique<TCommandBarComboBox>(command, 0, &bar_));
    TCommandBarComboBox& box = *boxes_.back();
    box.resize(FindToolbarBox(command)->widths[2], 22);
    FillToolbarBox(box, document_.get());
    RefreshToolbarBox(box, document_.get());
    AttachToolbarBox(box, previews, 24);
    EXPECT_EQ(box.Hint() != nullptr, previews);
    box.show();
    return box;
  }
  // Types into whatever has the focus once the box took it, as the keyboard does.
  void TypeAndEnter(TCommandBarComboBox& box, const char16_t* text) {
    bar_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar_));
    box.setFocus();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    box.lineEdit()->clear();
    QTest::keyClicks(focused, QString::fromStdU16String(text));
    ASSERT_EQ(box.currentText().toStdU16String(), text);
    QTest::keyClick(focused, Qt::Key_Return);
  }
  void Choose(TCommandBarComboBox& box, const QString& item) {
    box.setFocus();
    box.showPopup();
    const int index = box.findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    box.view()->setCurrentIndex(box.model()->index(index, 0));
    QTest::keyClick(box.view(), Qt::Key_Return);
  }
  std::int32_t SizeAt(std::int32_t offset) {
    return CharFormatAt(*document_, MakePos(0, offset))[kCharSize];
  }

  testing::TScriptedCommandContextScope context_;
  testing::TScriptedUserInterfaceScope ui_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
  QWidget bar_;
  std::vector<std::unique_ptr<TCommandBarComboBox>> boxes_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

// Enter in the box: refused texts warn and keep the text, the document and
// the view as they were; accepted ones change them by one undoable step and
// hand the focus back to the document.
TEST_F(ToolbarBoxesTest, EnterRunsTheTypedValueOrWarns) {
  struct TRow {
    std::int32_t command;
    const char16_t* text;
    const char* warning;  // empty: accepted
    std::int32_t zoom;    // the view's zoom after it
    std::int32_t size;    // the selected text's half-points after it
  };
  const TRow rows[] = {
      {kBoxZoom, u"150 %", "", 150, 24},
      {kBoxZoom, u"5", kZoomRange, 100, 24},
      {kBoxZoom, u"600", kZoomRange, 100, 24},
      {kBoxFontSize, u"10.5", "", 100, 21},
      {kBoxFontSize, u"20", "", 100, 40},  // a size the list offers
      {kBoxFontSize, u"0", kInvalid, 100, 24},
      {kBoxFontSize, u"0.4", kSizeRange, 100, 24},
      {kBoxFontSize, u"1001", kSizeRange, 100, 24},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(QString::fromStdU16String(row.text).toStdString());
    ViewOf(*document_).Zoom = 100;
    document_->ClearUndoHistory();
    ui_->asked.clear();
    const std::string before = DumpDocument(*document_);
    TCommandBarComboBox& box = Box(row.command);
    TypeAndEnter(box, row.text);
    const bool accepted = *row.warning == 0;
    if (accepted) {
      EXPECT_TRUE(ui_->asked.empty());
      // The document's window (a window of its own here) keeps the focus for when it is active.
      const QWidget* inForm = form_->window()->focusWidget();
      EXPECT_TRUE(inForm == form_ || form_->isAncestorOf(inForm));
    } else {
      ASSERT_EQ(ui_->asked.size(), 1u);
      EXPECT_EQ(ui_->asked[0].text, row.warning);
      EXPECT_EQ(ui_->asked[0].kind, TMsgKind::kWarning);
      EXPECT_EQ(box.currentText().toStdU16String(), row.text);
    }
    EXPECT_EQ(ViewOf(*document_).Zoom, row.zoom);
    EXPECT_EQ(SizeAt(1), row.size);
    EXPECT_EQ(SizeAt(4), row.size);
    const bool changedText = row.size != 24;
    EXPECT_EQ(document_->UndoIndex, changedText ? 0 : -1) << "one step, or none";
    if (changedText) {
      ExecuteCommand(3840);
      EXPECT_EQ(DumpDocument(*document_), before);
    }
  }
}

// A choice from the list runs the value the item carries: a fit kind for
// the zoom's named entries, the level for the outline box.
TEST_F(ToolbarBoxesTest, AChoiceRunsItsItemsValue) {
  TCommandBarComboBox& zoom = Box(kBoxZoom);
  EXPECT_EQ(zoom.count(), ZoomBoxEntryCount(0));
  EXPECT_EQ(zoom.currentText(), "100%");
  Choose(zoom, "Whole Pages");
  EXPECT_EQ(ViewOf(*document_).ZoomFit, 3);
  Choose(zoom, "250%");
  EXPECT_EQ(ViewOf(*document_).Zoom, 250);
  EXPECT_EQ(ViewOf(*document_).ZoomFit, 0);

  document_->ClearUndoHistory();
  TCommandBarComboBox& outline = Box(kBoxOutlineLevel);
  EXPECT_EQ(outline.itemText(0), "Body text");
  Choose(outline, "Level 2");
  EXPECT_EQ(GetAttr(document_->Par(0).format, kParOutlineLevel), 1);
  EXPECT_EQ(document_->UndoList.size(), 1u);
  RefreshToolbarBox(outline, document_.get());
  EXPECT_EQ(outline.currentText(), "Level 2");
}

// An empty size box: over a selection of mixed sizes it changes nothing;
// with the Format Brush on it takes the size off the brush.
TEST_F(ToolbarBoxesTest, AnEmptySizeBoxKeepsMixedSizesAndClearsTheBrushs) {
  TFontFormat bigger = AllUndefinedCharFormat();
  bigger[kCharSize] = 40;
  const TDocRange range{MakePos(0, 2), MakePos(0, 4)};
  PerformCommand(*document_, dcFormatFont, nullptr, PointerArg(&range), PointerArg(&bigger), 0);
  Select(*document_, 0, 0, 0, 4, 0);
  document_->ClearUndoHistory();
  TCommandBarComboBox& size = Box(kBoxFontSize);
  EXPECT_EQ(size.currentText(), "") << "mixed sizes show blank";
  const std::string before = DumpDocument(*document_);
  TypeAndEnter(size, u"");
  EXPECT_EQ(DumpDocument(*document_), before);
  EXPECT_TRUE(document_->UndoList.empty());
  EXPECT_TRUE(ui_->asked.empty());

  SetMouseMode(kMouseModeFormatBrush);
  FormatBrush().charFormat[kCharSize] = 24;
  TypeAndEnter(size, u"");
  EXPECT_EQ(FormatBrush().charFormat[kCharSize], kUndefined);
  EXPECT_EQ(DumpDocument(*document_), before);
  EXPECT_TRUE(ui_->asked.empty());
  SetMouseMode(kMouseModeNone);
}

// The font hint: a missing font's notice, the font's name with the typed
// selection's size as the least, the selection's text as the sample; the
// size hint's sample at the highlighted size.
TEST_F(ToolbarBoxesTest, HintsPreviewFontsAndSizes) {
  TCommandBarComboBox& font = Box(kBoxFont, true);
  ASSERT_GT(font.count(), 0);
  font.setEditText("Nowhere Sans");
  std::optional<TBoxPreview> preview = ToolbarBoxPreview(font, -1);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text.toStdString(), "The \"Nowhere Sans\" font is unavailable on this system");
  EXPECT_TRUE(preview->font.bold());

  preview = ToolbarBoxPreview(font, 0);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text, "abcd") << "the selection is the sample";
  EXPECT_EQ(preview->font.family(), font.itemText(0));
  EXPECT_EQ(preview->font.pixelSize(), 21) << "16 points at least";
  ToolbarBoxSampleText() = u"Q";  // a dialog's own sample comes first
  preview = ToolbarBoxPreview(font, 0);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text, "Q");
  ToolbarBoxSampleText().clear();
  SetCaret(*document_, MakePos(1, 0), kCaretCollapseSelection);
  preview = ToolbarBoxPreview(font, 0);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text.toStdString().rfind(font.itemText(0).toStdString(), 0), 0u)
      << "without a selection the font shows its name";

  TCommandBarComboBox& size = Box(kBoxFontSize, true);
  const int index = size.findText("36");
  ASSERT_GE(index, 0);
  preview = ToolbarBoxPreview(size, index);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text, "36");
  EXPECT_EQ(preview->font.pixelSize(), 48);
  EXPECT_FALSE(ToolbarBoxPreview(size, -1)) << "no highlighted size, no preview";
}

// The font box dropped down with its hint beside the list, pictured.
TEST_F(ToolbarBoxesTest, PicturesTheOpenFontBoxWithItsHint) {
  TCommandBarComboBox& font = Box(kBoxFont, true);
  TComboBoxHint* hint = font.Hint();
  ASSERT_NE(hint, nullptr);
  DropDownToolbarBox(font);
  ASSERT_TRUE(font.DroppedDown());
  EXPECT_TRUE(hint->isVisible());
  QTest::keyClick(font.view(), Qt::Key_Down);
  EXPECT_EQ(hint->HotIndex(), font.view()->currentIndex().row());
  QApplication::processEvents();
  const QPixmap picture = hint->grab();
  const QImage image = picture.toImage();
  // Inside the frame, something besides the ground.
  const int frame = 4;
  const QRgb ground = image.pixel(frame, frame);
  bool inked = false;
  for (int y = frame; y < image.height() - frame && !inked; ++y) {
    for (int x = frame; x < image.width() - frame && !inked; ++x) inked = image.pixel(x, y) != ground;
  }
  EXPECT_TRUE(inked) << "the hint shows no sample";
  // The bar, the dropped list and the hint where they stand on the screen.
  const QRect scene(0, 0, 480, 200);
  QPixmap open(scene.size() * picture.devicePixelRatio());
  open.setDevicePixelRatio(picture.devicePixelRatio());
  open.fill(Qt::darkGray);
  {
    QPainter painter(&open);
    for (QWidget* window : {static_cast<QWidget*>(&bar_), font.view()->window(),
                            static_cast<QWidget*>(hint)}) {
      painter.drawPixmap(window->mapToGlobal(QPoint(0, 0)), window->grab());
    }
  }
  uitest::SaveForLooking(open, "toolbar-font-box-open" + uitest::ScaleSuffix());
  uitest::SaveForLooking(picture, "toolbar-font-box-hint" + uitest::ScaleSuffix());
  font.hidePopup();
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
}  // namespace qm
