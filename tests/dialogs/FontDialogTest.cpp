// The Font Format dialog on a shown document, opened by its command: a
// choice changes only what the user touched, as one step that Undo takes
// back, and Cancel changes nothing; the checks at OK with their messages;
// mixed values on the controls; and the dialog's pages as pictures.
#include "dialogs/FontDialog.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "program/Templates.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

constexpr std::int32_t kFontTestRed = 0x0000FF;

struct TFontTestSpan {
  int slot;
  std::int32_t value;
  std::int32_t from, to;
};

class FontDialogTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  FontDialogTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallCharacterCommands();
    InstallFontDialogs();
  }
  ~FontDialogTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // One paragraph of 12-point text with the attributes given, no history,
  // the range selected.
  TDoc& Open(const std::u16string& text, const std::vector<TFontTestSpan>& spans, std::int32_t from,
             std::int32_t to) {
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    TPar& par = doc.Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    doc.InitNewDocument();
    uitest::ShowAsActiveDocument(doc, context_, 600, 300);
    for (const TFontTestSpan& span : spans) {
      TFontFormat change = AllUndefinedCharFormat();
      change[span.slot] = span.value;
      const TDocRange range{MakePos(0, span.from), MakePos(0, span.to)};
      PerformCommand(doc, dcFormatFont, nullptr, PointerArg(&range), PointerArg(&change), 0);
    }
    doc.ClearUndoHistory();
    TDocPos caret = MakePos(0, from);
    LayOutToPos(doc, caret, false);
    SetCaret(doc, caret, kCaretCollapseSelection);
    Select(doc, 0, from, 0, to, 0);
    return doc;
  }

  // Bold, size and colour of each character of the first paragraph.
  std::vector<std::string> Look(TDoc& doc) {
    std::vector<std::string> look;
    for (std::int32_t i = 0; i + 1 < doc.Par(0).length; ++i) {
      const TFontFormat f = CharFormatAt(doc, MakePos(0, i + 1));
      look.push_back(std::to_string(f[kCharBold]) + "/" + std::to_string(f[kCharSize]) + "/" +
                     std::to_string(f[kCharColor]));
    }
    return look;
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

void ClickFontOK(TFontFormatForm& form) { form.Buttons().Button(TDlgButtonKind::kOK)->click(); }
void ClickFontCancel(TFontFormatForm& form) {
  form.Buttons().Button(TDlgButtonKind::kCancel)->click();
}

// A part bold, in 10 and 12 points: red turns only the colour, keeps the
// bold states and sizes, as one step; Cancel changes nothing.
TEST_F(FontDialogTest, RedOverMixedBoldAndSizesIsOneStepAndCancelChangesNothing) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TDoc& doc = Open(u"abcdef", {{kCharBold, 1, 0, 3}, {kCharSize, 20, 0, 2}}, 0, 6);
    const std::string before = DumpDocument(doc);
    const std::vector<std::string> look = Look(doc);
    bool mixedShown = false;
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TFontFormatForm&>(modal);
      mixedShown = form.Effect(kCharBold).checkState() == Qt::PartiallyChecked &&
                   form.SizeEdit().text().isEmpty() && form.SizeList().currentRow() < 0;
      form.ColorBox().SetValue(static_cast<TColor>(kFontTestRed));
      form.ColorBox().onChange(form.ColorBox());
      if (ok) {
        ClickFontOK(form);
      } else {
        ClickFontCancel(form);
      }
    });
    ExecuteCommand(12000);
    EXPECT_TRUE(act.Ran());
    EXPECT_TRUE(mixedShown);
    if (!ok) {
      EXPECT_EQ(DumpDocument(doc), before);
      EXPECT_TRUE(doc.UndoList.empty());
      continue;
    }
    std::vector<std::string> red = look;
    for (std::string& entry : red)
      entry = entry.substr(0, entry.rfind('/') + 1) + std::to_string(kFontTestRed);
    EXPECT_EQ(Look(doc), red);
    ASSERT_EQ(doc.UndoList.size(), 1u);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// "&Default..." asks, then gives the dialog's format to the whole default
// template, here open in a window, as one step; the dialog stays open.
TEST_F(FontDialogTest, DefaultGoesToTheTemplateAfterTheQuestion) {
  testing::TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes};
  TDoc& doc = Open(u"abcdef", {}, 0, 1);
  const TDefDocTemplates& templates = GetConfigMan().Options().templates;
  doc.FileName = TemplatePath(TemplateOfFormat(templates, templates.defaultFormat));
  const std::string before = DumpDocument(doc);
  bool stayedOpen = false;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TFontFormatForm&>(modal);
    form.ColorBox().SetValue(static_cast<TColor>(kFontTestRed));
    form.ColorBox().onChange(form.ColorBox());
    form.DefaultButton().click();
    stayedOpen = form.isVisible();
    ClickFontCancel(form);
  });
  ExecuteCommand(12000);
  ASSERT_TRUE(act.Ran());
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text.substr(0, 71),
            "Do you want the current font settings to become the default font settin");
  for (const std::string& entry : Look(doc))
    EXPECT_EQ(entry.substr(entry.rfind('/') + 1), std::to_string(kFontTestRed));
  ASSERT_EQ(doc.UndoList.size(), 1u);
  doc.Undo();
  EXPECT_EQ(DumpDocument(doc), before);
}

// The grayed Bold box cycles unchecked, checked, grayed; left grayed the
// runs keep their own bold.
TEST_F(FontDialogTest, AGrayedBoxCyclesAndLeftGrayedChangesNothing) {
  TFontFormat format = AllUndefinedCharFormat();
  TFontFormatForm form(format, 0);
  TFontCheckBox& bold = form.Effect(kCharBold);
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    bold.click();
    seen.push_back(form.Record().format[kCharBold]);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, kUndefined}));
  EXPECT_EQ(bold.checkState(), Qt::PartiallyChecked);
}

// Typed 10.3 keeps its text until another control refills the box with
// 10.5; Down in the box moves the list to the next size and shows it.
TEST_F(FontDialogTest, ATypedSizeIsKeptUntilAnotherControlRefills) {
  TFontFormat format = AllUndefinedCharFormat();
  format[kCharSize] = 24;
  TFontFormatForm form(format, 0);
  form.show();
  form.SizeEdit().selectAll();
  QTest::keyClicks(&form.SizeEdit(), "10.3");
  EXPECT_EQ(form.Record().format[kCharSize], 21);
  EXPECT_EQ(form.SizeEdit().text().toStdString(), "10.3");
  form.Effect(kCharItalic).click();
  EXPECT_EQ(form.SizeEdit().text().toStdString(), "10.5");

  TFontFormatForm other(format, 0);
  other.show();
  QTest::keyClick(&other.SizeEdit(), Qt::Key_Down);
  EXPECT_EQ(other.Record().format[kCharSize], 28);
  EXPECT_EQ(other.SizeEdit().text().toStdString(), "14");
}

// An unknown font is asked about and refused on No; an emptied name is
// refused with the blank message; both keep the dialog open.
TEST_F(FontDialogTest, TheNameChecksAtOKKeepTheDialogOpen) {
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultNo, kResultYes};
  TFontFormat format = AllUndefinedCharFormat();
  SetDefaultCharFormatWithFont(format);
  std::vector<bool> openAfter;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TFontFormatForm&>(modal);
    form.FontEdit().selectAll();
    QTest::keyClicks(&form.FontEdit(), "Zorblax Sans");
    ClickFontOK(form);
    openAfter.push_back(form.isVisible());
    ClickFontOK(form);  // Yes this time
    openAfter.push_back(form.isVisible());
  });
  ASSERT_TRUE(ExecFontFormatDialog(format, 0, 9000));
  EXPECT_EQ(openAfter, (std::vector<bool>{true, false}));
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_EQ(ui->asked[0].text,
            "The \"Zorblax Sans\" font is unavailable on this system. Use this font anyway?");
  const TRegFont* font = RegFontByRef(format[kCharFont]);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->name, u"Zorblax Sans");
  EXPECT_EQ(format[kCharLanguage], kUndefined);

  std::string blank;
  bool stayed = false;
  uitest::TOnModal emptied([&](QWidget& modal) {
    auto& form = dynamic_cast<TFontFormatForm&>(modal);
    form.FontEdit().selectAll();
    QTest::keyClick(&form.FontEdit(), Qt::Key_Delete);
    uitest::TOnModal message([&](QWidget& box) {
      blank = dynamic_cast<TMessageDlgForm&>(box).TextLabel()->text().toStdString();
      dynamic_cast<QDialog&>(box).reject();
    });
    ClickFontOK(form);
    stayed = form.isVisible();
    ClickFontCancel(form);
  });
  const TFontFormat kept = format;
  EXPECT_FALSE(ExecFontFormatDialog(format, 0, 9000));
  EXPECT_EQ(blank, "This value cannot be blank.");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(format.slots, kept.slots);
}

// A search condition: "(Any)" highlight stays in the record, and "&Clear"
// leaves a value undefined, which OK accepts as a blank box.
TEST_F(FontDialogTest, ASearchConditionKeepsAnyHighlightAndClearedValues) {
  TFontFormat format = AllUndefinedCharFormat();
  format[kCharSize] = 24;
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TFontFormatForm&>(modal);
    form.HighlightBox().SetValue(static_cast<TColor>(kAnyHighlight));
    form.HighlightBox().onChange(form.HighlightBox());
    form.ClearControl(&form.SizeEdit());
    ClickFontOK(form);
  });
  ASSERT_TRUE(
      ExecFontFormatDialog(format, kFontDialogUndefinedAllowed | kFontDialogAnyHighlight, 9000));
  EXPECT_EQ(format[kCharHighlight], kAnyHighlight);
  EXPECT_EQ(format[kCharSize], kUndefined);
}

// Cancel keeps the page of the last OK and empties the caller's sample text.
TEST_F(FontDialogTest, PageMemoryAndPreviewText) {
  TFontFormat format = AllUndefinedCharFormat();
  int shownPage = -1;
  {
    uitest::TOnModal act([](QWidget& modal) {
      auto& form = dynamic_cast<TFontFormatForm&>(modal);
      form.Pages().setCurrentIndex(1);
      ClickFontOK(form);
    });
    ASSERT_TRUE(ExecFontFormatDialog(format, 0, 9000));
  }
  {
    SetFontPreviewText(u"1.");
    uitest::TOnModal act([&](QWidget& modal) {
      auto& form = dynamic_cast<TFontFormatForm&>(modal);
      shownPage = form.ActivePage();
      form.Pages().setCurrentIndex(0);
      ClickFontCancel(form);
    });
    EXPECT_FALSE(ExecFontFormatDialog(format, 0, 9000));
  }
  EXPECT_EQ(shownPage, 1);
  TFontFormatForm again(format, 0);
  EXPECT_EQ(again.ActivePage(), 1);
}

// Both pages at the scale the tests run at, on a bold red 14-point format
// with a dotted underline and 2 pt expanded spacing.
TEST_F(FontDialogTest, Pictures) {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  format[kCharFont] = FindOrAddFont(u"DejaVu Sans").ref;
  format[kCharSize] = 28;
  format[kCharBold] = 1;
  format[kCharColor] = kFontTestRed;
  format[kCharUnderline] = 4;
  format[kCharSpacing] = 40;
  format[kCharItalic] = kUndefined;
  SetFontPreviewText(u"Sample");
  TFontFormatForm form(format, 0);
  form.show();
  for (int page = 0; page < 2; ++page) {
    form.Pages().setCurrentIndex(page);
    const QImage image = uitest::RenderedWidget(form);
    const QString name = QString("font-format-page%1").arg(page + 1) + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                           name.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(image), name);
  }
  SetFontPreviewText({});
}

}  // namespace
}  // namespace qm
