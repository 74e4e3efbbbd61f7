// The paste commands read the clipboard: whether it holds anything pasteable,
// and from the program's own marker what kind of table data it holds, so that
// the table paste modes are offered only where they fit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "editing/Clipboard.h"
#include "ui/RuleWorld.h"
#include "ui/SystemClipboard.h"

namespace qm::test {
namespace {

// What a copy of table cells of that kind puts on the clipboard.
std::vector<TClipFormat> CopiedCells(std::uint8_t kind) {
  const std::uint16_t marker = static_cast<std::uint16_t>(kOwnDataTableCells | kind << 8);
  return {{"text/rtf", "{\\rtf1 cells}"}, {std::string(kClipOwnData), OwnDataBytes(marker)}};
}

TEST(PasteEnablingTest, TablePasteModesFollowTheCopiedTableKind) {
  enum TContent { kText, kCells, kColumns, kRows, kTable, kNothing };
  struct TCase {
    TContent content;
    std::int32_t command;
    std::int32_t caretParagraph;  // the table's rows start at 1 and 4
    bool selection;
    bool enabled;
  } const cases[] = {
      {kColumns, 3382, 1, false, true},  {kColumns, 3382, 2, false, true},
      {kColumns, 3382, 4, false, false}, {kColumns, 3382, 7, false, false},
      {kColumns, 3382, 1, true, false},  {kTable, 3382, 1, false, true},
      {kRows, 3382, 1, false, false},    {kCells, 3382, 1, false, false},
      {kRows, 3381, 4, false, true},     {kCells, 3383, 4, false, true},
      {kCells, 3384, 1, false, true},    {kCells, 3384, 0, false, false},
      {kText, 3381, 1, false, false},    {kText, 3360, 1, false, true},
      {kColumns, 3360, 4, false, true},  {kNothing, 3360, 1, false, false},
  };
  for (const TCase& c : cases) {
    TRuleWorld w;
    w.Table();
    switch (c.content) {
      case kText:
        w.ClipboardText();
        break;
      case kCells:
        w.clipboard->SetData(CopiedCells(0));
        break;
      case kColumns:
        w.clipboard->SetData(CopiedCells(1));
        break;
      case kRows:
        w.clipboard->SetData(CopiedCells(2));
        break;
      case kTable:
        w.clipboard->SetData(CopiedCells(3));
        break;
      case kNothing:
        break;
    }
    if (c.selection) {
      w.Sel(c.caretParagraph, 0, c.caretParagraph, 1);
    } else {
      w.Caret(c.caretParagraph, 0);
    }
    EXPECT_EQ(IsCommandEnabled(c.command), c.enabled)
        << "command " << c.command << ", content " << c.content << ", paragraph "
        << c.caretParagraph << (c.selection ? ", selected" : "");
  }
}

TEST(PasteEnablingTest, TheMarkerIsReadOncePerClipboardChange) {
  TRuleWorld w;
  w.Table();
  w.clipboard->SetData(CopiedCells(1));
  EXPECT_TRUE(IsCommandEnabled(3382));
  EXPECT_EQ(GetCommandManager().tableClipboardKind, 1);
  EXPECT_EQ(w.context->uiUpdatesRequested, 0);

  // Another program replaces the content: the kind is forgotten, and the
  // change asks for one fresh update, not one per test (the toolbars test
  // on every update, which would then never end).
  w.ClipboardText();
  EXPECT_FALSE(IsCommandEnabled(3382));
  EXPECT_TRUE(IsCommandEnabled(3360));
  EXPECT_TRUE(IsCommandEnabled(3360));
  EXPECT_EQ(GetCommandManager().tableClipboardKind, 255);
  EXPECT_EQ(w.context->uiUpdatesRequested, 1);

  // The clipboard manager's own data makes Paste available without any.
  w.clipboard->SetData({});
  EXPECT_FALSE(IsCommandEnabled(3360));
  EXPECT_EQ(DisabledReasonText(), "the clipboard contains no data in any of the supported formats");
  w.context->clipboardManagerData = true;
  EXPECT_TRUE(IsCommandEnabled(3360));
}

// The same through the desktop clipboard of the off-screen platform.
TEST(PasteEnablingTest, WholeColumnsThroughTheRealClipboard) {
  TRuleWorld w;
  w.Table();
  std::unique_ptr<IClipboard> previous = SetClipboard(MakeSystemClipboard());
  IClipboard& clipboard = Clipboard();
  const std::uint64_t before = clipboard.ChangeCount();
  clipboard.SetData(CopiedCells(1));
  EXPECT_GT(clipboard.ChangeCount(), before);
  EXPECT_TRUE(clipboard.HasFormat(kClipOwnData));
  EXPECT_EQ(OwnDataValue(clipboard), 0x0102);
  ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("text/rtf"));

  w.Caret(1, 0);
  EXPECT_TRUE(IsCommandEnabled(3382));
  w.Caret(4, 0);
  EXPECT_FALSE(IsCommandEnabled(3382));

  // Another program's text: the columns are gone.
  QGuiApplication::clipboard()->setText("plain words");
  w.Caret(1, 0);
  EXPECT_FALSE(IsCommandEnabled(3382));
  EXPECT_TRUE(IsCommandEnabled(3360));
  SetClipboard(std::move(previous));
}

}  // namespace
}  // namespace qm::test
