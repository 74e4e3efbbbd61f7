// Drops of other programs' data on a shown document window: text goes in
// at the drop point as one undo step and answers move or (Ctrl) copy, RTF
// and HTML keep their bold, a file list opens its files, a read-only
// document or a switched-off drag and drop refuses, and the paste reads the
// drag while the clipboard keeps its own content.
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/text/Unicode.h"
#include "document/StateFlags.h"
#include "editing/ClipboardManager.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "program/DocDispatcher.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/DocMouse.h"
#include "ui/input/HotKeys.h"
#include "ui/ShownDocument.h"
#include "ui/windows/DocumentFiles.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

class DocumentDropsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  DocumentDropsTest()
      : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))),
        savedClipboard_(SetClipboard(std::make_unique<testing::TFakeClipboard>())) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallViewCommands();
    Clipboard().SetData({{std::string(kClipUnicodeText), "on the clipboard"}});
  }
  ~DocumentDropsTest() override {
    ResetDocDispatcher();
    document_.reset();
    SetClipboard(std::move(savedClipboard_));
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open() {
    document_ = uitest::NewDocumentOfParagraphs({u"alpha beta gamma"});
    form_ = uitest::ShowAsActiveDocument(*document_, context_, 600, 300);
    return *document_;
  }

  // The window point of a character position of the first paragraph; the
  // caret goes back to the start.
  QPoint PointAt(std::int32_t offset) {
    TDoc& doc = *document_;
    SetCaret(doc, MakePos(0, offset), kCaretCollapseSelection);
    const QPoint at = form_->CaretRect().center();
    SetCaret(doc, MakePos(0, 0), kCaretCollapseSelection);
    return at;
  }

  // Enters, moves over and drops at the point; the action the drop
  // answered, none when the window refused the drag or the drop.
  Qt::DropAction DropAt(const QMimeData& data, QPoint at, Qt::KeyboardModifiers keys = {},
                        Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction) {
    QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(form_, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(at, allowed, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(form_, &move);
    QDropEvent drop(QPointF(at), allowed, &data, Qt::LeftButton, keys);
    drop.ignore();
    QCoreApplication::sendEvent(form_, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  static std::unique_ptr<QMimeData> Text(const char* text) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromUtf8(kClipUnicodeText.data()), QByteArray(text));
    return data;
  }

  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<IClipboard> savedClipboard_;
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
};

TEST_F(DocumentDropsTest, DroppedTextGoesInAtTheDropPointAsOneUndoStep) {
  struct TCase {
    const char* name;
    Qt::KeyboardModifiers keys;
    Qt::DropActions allowed;
    Qt::DropAction answered;
  };
  const TCase cases[] = {
      {"a move", {}, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
      {"Ctrl copies", Qt::ControlModifier, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
      {"Ctrl+Shift moves", Qt::ControlModifier | Qt::ShiftModifier,
       Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
      {"a source that only copies", {}, Qt::CopyAction, Qt::CopyAction},
  };
  for (const TCase& c : cases) {
    TDoc& doc = Open();
    const std::size_t steps = doc.UndoList.size();
    const std::unique_ptr<QMimeData> data = Text("XY");
    EXPECT_EQ(DropAt(*data, PointAt(6), c.keys, c.allowed), c.answered) << c.name;
    const std::u16string text = uitest::ParText(doc, 0);
    EXPECT_EQ(text.find(u"XY"), 6u) << c.name << ": " << Utf16ToUtf8(text);
    EXPECT_EQ(doc.UndoList.size(), steps + 1) << c.name;
    doc.Undo();
    EXPECT_EQ(uitest::ParText(doc, 0), u"alpha beta gamma") << c.name;
    // The drop read the drag, not the clipboard, and left the clipboard alone.
    EXPECT_EQ(Clipboard().Data(kClipUnicodeText), "on the clipboard") << c.name;
  }
}

TEST_F(DocumentDropsTest, DroppedRtfAndHtmlKeepTheirBold) {
  struct TCase {
    const char* format;
    const char* bytes;
  };
  const TCase cases[] = {
      {"text/rtf", "{\\rtf1\\ansi plain {\\b BOLD}}"},
      {"text/html", "<html><body>plain <b>BOLD</b></body></html>"},
  };
  for (const TCase& c : cases) {
    TDoc& doc = Open();
    QMimeData data;
    data.setData(QString::fromUtf8(c.format), QByteArray(c.bytes));
    data.setText(QStringLiteral("plain BOLD"));
    EXPECT_EQ(DropAt(data, PointAt(0)), Qt::MoveAction) << c.format;
    const std::u16string text = uitest::ParText(doc, 0);
    const std::size_t bold = text.find(u"BOLD");
    ASSERT_NE(bold, std::u16string::npos) << c.format << ": " << Utf16ToUtf8(text);
    EXPECT_EQ(CharFormatAt(doc, MakePos(0, static_cast<std::int32_t>(bold) + 1))[kCharBold], 1)
        << c.format;
    EXPECT_EQ(CharFormatAt(doc, MakePos(0, 1))[kCharBold], 0) << c.format;
  }
}

TEST_F(DocumentDropsTest, ADroppedFileListOpensTheFilesAndLeavesTheTextAlone) {
  TDoc& doc = Open();
  ClipboardManager().Options.openDroppedFiles = OpenDroppedFilesLater;
  const testing::TTempFolder folder;
  QList<QUrl> urls;
  for (const char* name : {"one.rtf", "two.rtf"}) {
    std::ofstream(folder / name) << "{\\rtf1\\ansi " << name << "\\par}";
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString((folder / name).string())));
  }
  QMimeData data;
  data.setUrls(urls);
  // Files are never moved away from their source, whatever the keys.
  EXPECT_EQ(DropAt(data, PointAt(6)), Qt::CopyAction);
  // They open once the drop's command is over.
  QCoreApplication::processEvents();
  for (const char* name : {"one.rtf", "two.rtf"}) {
    EXPECT_NE(DocDispatcher().FindOpenDoc(Utf8ToUtf16((folder / name).string()), false), nullptr)
        << name;
  }
  EXPECT_EQ(uitest::ParText(doc, 0), u"alpha beta gamma");
}

// The paste that reads the file list runs inside a command on the target,
// and the untouched document made at start closes when the first file
// opens: the files must open only once that command is over.
TEST_F(DocumentDropsTest, FilesDroppedOnTheUntouchedStartDocumentOpenOnceItGaveWay) {
  ClipboardManager().Options.openDroppedFiles = OpenDroppedFilesLater;
  TDocDispatcher& dispatcher = DocDispatcher();
  ASSERT_TRUE(dispatcher.NewDocument({}, kFormatRTF, false));
  TDoc& start = *dispatcher.ActiveDocument();
  form_ = uitest::ShowAsActiveDocument(start, context_, 600, 300);
  const testing::TTempFolder folder;
  const std::filesystem::path file = folder / "dropped.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi dropped\\par}";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  EXPECT_EQ(DropAt(data, QPoint(100, 100)), Qt::CopyAction);
  QCoreApplication::processEvents();
  ASSERT_EQ(dispatcher.Documents().size(), 1u);
  EXPECT_EQ(dispatcher.Documents().front()->FileName, Utf8ToUtf16(file.string()));
  context_->documents.clear();
  context_->active = nullptr;
}

TEST_F(DocumentDropsTest, ReadOnlyDocumentsAndSwitchedOffDragAndDropRefuse) {
  const std::unique_ptr<QMimeData> data = Text("XY");
  {
    TDoc& doc = Open();
    doc.SetFlag(kFlagOpenedReadOnly, true);
    EXPECT_EQ(DropAt(*data, PointAt(6)), Qt::IgnoreAction);
    EXPECT_EQ(uitest::ParText(doc, 0), u"alpha beta gamma");
  }
  {
    TDoc& doc = Open();
    MouseOptions().dragAndDrop = false;
    EXPECT_EQ(DropAt(*data, PointAt(6)), Qt::IgnoreAction);
    MouseOptions().dragAndDrop = true;
    EXPECT_EQ(uitest::ParText(doc, 0), u"alpha beta gamma");
  }
  {
    // Nothing the paste can read: no drop, so the source keeps its data.
    TDoc& doc = Open();
    QMimeData odd;
    odd.setData(QStringLiteral("application/x-unknown"), QByteArray("??"));
    EXPECT_EQ(DropAt(odd, PointAt(6)), Qt::IgnoreAction);
    EXPECT_EQ(uitest::ParText(doc, 0), u"alpha beta gamma");
  }
}

// The inactive pane of a split takes the drag by becoming the live one, so
// that the text goes in there.
TEST_F(DocumentDropsTest, ADragOverTheInactivePaneMakesItTheLiveOne) {
  TDoc& doc = Open();
  context_->splitView = true;
  ExecuteViewCommand(kCmdSplit);
  QCoreApplication::processEvents();
  const TBoxRect inactive = form_->Panes().inactive;
  ASSERT_GT(inactive.Width(), 0);
  const QPoint at((inactive.left + inactive.right) / 2, (inactive.top + inactive.bottom) / 2);
  const std::unique_ptr<QMimeData> data = Text("XY");
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(form_, &enter);
  EXPECT_TRUE(enter.isAccepted());
  const TBoxRect active = form_->Panes().active;
  EXPECT_TRUE(at.x() >= active.left && at.x() < active.right && at.y() >= active.top &&
              at.y() < active.bottom);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(form_, &drop);
  EXPECT_NE(uitest::ParText(doc, 0).find(u"XY"), std::u16string::npos);
}

}  // namespace
}  // namespace qm
