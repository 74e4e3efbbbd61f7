// The clip-name popup: which typed text is a trigger, where the popup
// opens, and typing into a document window with it: "*" and a name list
// the clips, Enter inserts the clip in place of the typed text and one Undo
// brings the text back; "**" lists folders that Enter opens; the focus
// stays in the document.
#include "ui/windows/ClipNamePopup.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "platform/gui/GuiPaintSupport.h"
#include "platform/gui/KeyCodes.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/TypedCharServices.h"
#include "ui/input/HotKeys.h"
#include "ui/input/TypingPopups.h"
#include "ui/windows/ClipLibPanel.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A single or double asterisk needs at least three characters after it, three asterisks need none,
// and four or more are no trigger at all, however much text follows. "*ab" and "**Te" are the
// longest inputs that still give nothing.
TEST(ClipTriggerTest, TheTextBeforeTheCaretNamesClipsFoldersOrTheCurrentFolder) {
  const struct {
    const char16_t* typed;
    // The number in the trigger counts the asterisks and the text after them, but nothing typed
    // before: "see *abc" gives 4, "a*b *abcd" gives 5 because the earlier asterisk is passed over,
    // and "**Tex" gives 2 + 3 = 5.
    std::optional<TClipTrigger> trigger;
  } cases[] = {
      {u"*abc", TClipTrigger{kSearchAllClips, u"abc", 4}},
      {u"see *abc", TClipTrigger{kSearchAllClips, u"abc", 4}},
      {u"a*b *abcd", TClipTrigger{kSearchAllClips, u"abcd", 5}},
      {u"*ab", std::nullopt},
      {u"**Tex", TClipTrigger{kSearchFolders, u"Tex", 5}},
      {u"**Te", std::nullopt},
      {u"***", TClipTrigger{kSearchCurrentFolderClips, u"", 3}},
      {u"***g", TClipTrigger{kSearchCurrentFolderClips, u"g", 4}},
      {u"****x", std::nullopt},
      {u"****abc", std::nullopt},
      {u"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadClipTrigger(c.typed), c.trigger) << Utf16ToUtf8(c.typed);
  }
}

// With the 200 x 100 popup in an 800 x 600 area, the top is normally the caret's top plus its
// height, 100 + 20 = 120. At 520 the popup would end at 640, so it goes to 520 - 100 = 420
// instead. At the right edge 700 + 200 is too far, and the left becomes 800 - 200 = 600.
TEST(ClipPopupPlacementTest, BelowTheCaretLineOrAboveItNearTheBottom) {
  const QRect work(0, 0, 800, 600);
  const QSize size(200, 100);
  const struct {
    const char* name;
    QRect caret;
    // Empty for a popup that is about to open. When it has a value, that left edge wins over the
    // caret's: 300 stays although the caret has moved on to 340, so the popup does not slide along
    // while the user types.
    std::optional<int> shownLeft;
    QPoint topLeft;
  } cases[] = {
      {"below, at the caret", QRect(300, 100, 1, 20), {}, QPoint(300, 120)},
      {"above near the bottom", QRect(300, 520, 1, 20), {}, QPoint(300, 420)},
      {"inside the right edge", QRect(700, 100, 1, 20), {}, QPoint(600, 120)},
      {"a shown popup keeps its left edge", QRect(340, 100, 1, 20), 300, QPoint(300, 120)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceClipPopup(c.caret, size, work, c.shownLeft), c.topLeft) << c.name;
  }
}

// A library of texts and pictures, the option on, and a document in a
// window of its own that follows every typed character with the popup.
class ClipNamePopupTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // SetWindowFactory hands back the factory it replaces, which is kept so that the destructor can
  // restore it for later tests.
  ClipNamePopupTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    SetUIFontHeight(kDesignFontHeight);
    // The capitals differ on purpose: the lower-case "abc" has to find "Abc", and the listing
    // order Abc, abx, Xab has to ignore case.
    testing::WriteFileBytes(library_ / "Texts/Abc.rtf", "{\\rtf1\\ansi Clip text}");
    testing::WriteFileBytes(library_ / "Texts/abx.rtf", "{\\rtf1\\ansi Other}");
    testing::WriteFileBytes(library_ / "Texts/Xab.rtf", "{\\rtf1\\ansi Never}");
    testing::WriteFileBytes(library_ / "Letters/Dear.rtf", "{\\rtf1\\ansi Dear}");
    TMiscOptions& misc = GetConfigMan().Options().misc;
    misc.clipLibraryFolder = Utf8ToUtf16(library_.Path().string());
    misc.clipFlags = kClipFlagReplaceNames;
    // The recent clip decides which folder "***" lists. It lies in Letters, apart from the Texts
    // clips, so the tests can tell the two folders' listings apart.
    misc.recentClip = misc.clipLibraryFolder + u"/Letters/Dear.rtf";
    InitHotKeyManager();
    InstallEditCommands();
    InstallClipLibPanel();
    InstallClipNamePopup();
    // The current services are copied, changed in one member and set again, so the other
    // typed-character services stay as they were.
    TTypedCharServices typed = TypedCharServices();
    typed.afterTyped = ClipPopupAfterTyped;
    SetTypedCharServices(typed);
  }
  // The order matters: the popup is hidden while the document it types into still exists, and the
  // document goes before the services and the window factory are taken away.
  ~ClipNamePopupTest() override {
    HideTypingPopups();
    document_.reset();
    SetTypedCharServices({});
    SetDocFormServices({});
    SetWindowFactory(std::move(savedFactory_));
  }

  TDocForm& Open(const QPoint& at) {
    document_ = std::make_unique<TDoc>(true);
    document_->InitNewDocument();
    TDocForm* form = uitest::ShowAsActiveDocument(*document_, context_, 500, 160);
    form->move(at);
    // Handles the pending events, so that the move has been dealt with before a test maps the
    // caret to screen coordinates.
    QApplication::processEvents();
    return *form;
  }

  // Call it only after ClipPopupShown() has been asserted, since the form is dereferenced
  // unchecked. Rows are read from top to bottom, so a comparison with the result also checks their
  // order.
  std::vector<std::u16string> Listed() const {
    std::vector<std::u16string> names;
    for (int row = 0; row < ClipPopupForm()->LstBx().count(); ++row)
      names.push_back(ClipPopupForm()->LstBx().item(row)->text().toStdU16String());
    return names;
  }

  // Declared first and therefore destroyed last, so the library outlives the document and the
  // command context.
  testing::TTempFolder library_;
  std::unique_ptr<TDoc> document_;
  testing::TTempHome home_;
  testing::TScriptedCommandContextScope context_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(ClipNamePopupTest, AStarAndANameListTheClipsAndEnterInsertsOneUndoStep) {
  TDocForm& form = Open(QPoint(20, 20));
  // Two letters after the asterisk are one short of a trigger; the "c" typed next completes it.
  QTest::keyClicks(&form, "See *ab");
  EXPECT_FALSE(ClipPopupShown());
  QTest::keyClicks(&form, "c");
  ASSERT_TRUE(ClipPopupShown());
  // "abc" begins Abc only: not abx, not Xab.
  EXPECT_EQ(Listed(), std::vector<std::u16string>{u"Abc"});
  TReplaceClipFileNameForm& popup = *ClipPopupForm();
  EXPECT_EQ(popup.MainLbl().text(), "Press Enter to insert highlighted clip:");
  EXPECT_FALSE(popup.PreviewButton().isHidden());
  // The popup never took the focus; it opens below the caret line.
  EXPECT_FALSE(popup.isActiveWindow());
  EXPECT_TRUE(form.hasFocus());
  // CaretRect() is relative to the form while the popup's geometry is in screen coordinates, so
  // the corner is mapped before the two are compared.
  const QRect caret(form.mapToGlobal(form.CaretRect().topLeft()), form.CaretRect().size());
  EXPECT_GT(popup.geometry().top(), caret.top());

  const std::size_t steps = document_->UndoList.size();
  // The key goes to the document's form, not to the popup: the focus never leaves the form, which
  // has to pass Enter on while the popup is shown.
  QTest::keyClick(&form, Qt::Key_Return);
  EXPECT_FALSE(ClipPopupShown());
  EXPECT_EQ(uitest::ParText(*document_, 0), u"See Clip text");
  // "RecentClip" was the clip's only for the insertion.
  EXPECT_EQ(GetConfigMan().Options().misc.recentClip,
            GetConfigMan().Options().misc.clipLibraryFolder + u"/Letters/Dear.rtf");
  {
    // Makes this document the command's target for the length of the block only.
    const TCommandTargetScope target(document_.get());
    ExecuteCommand(3840);
  }
  EXPECT_EQ(uitest::ParText(*document_, 0), u"See *abc");
  // UndoIndex is zero-based and must be back at the step that was last before Enter: with 3 steps
  // then, it is 2 now. An insertion recorded as two steps would leave it one higher.
  EXPECT_EQ(document_->UndoIndex + 1, static_cast<std::int32_t>(steps));
}

// Each part works in a paragraph of its own: 0 keeps the four asterisks, 1 is emptied by Esc, and
// 2 receives the inserted clip.
TEST_F(ClipNamePopupTest, TwoStarsListFoldersThreeTheCurrentFolderFourNothing) {
  TDocForm& form = Open(QPoint(20, 20));
  QTest::keyClicks(&form, "****abc");
  EXPECT_FALSE(ClipPopupShown());
  // With no popup shown, Enter is an ordinary paragraph break, and the next trigger starts at the
  // beginning of paragraph 1.
  QTest::keyClick(&form, Qt::Key_Return);

  // Three asterisks: the clips of the folder of the clip used last.
  QTest::keyClicks(&form, "***");
  ASSERT_TRUE(ClipPopupShown());
  EXPECT_EQ(Listed(), std::vector<std::u16string>{u"Dear"});
  // Esc gives up the clip and takes the typed trigger with it.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(ClipPopupShown());
  EXPECT_EQ(uitest::ParText(*document_, 1), u"");
  QTest::keyClick(&form, Qt::Key_Return);

  // Two: folders; Enter opens the highlighted one and Enter again inserts
  // its clip in place of what was typed.
  QTest::keyClicks(&form, "**Tex");
  ASSERT_TRUE(ClipPopupShown());
  EXPECT_EQ(Listed(), std::vector<std::u16string>{u"Texts"});
  EXPECT_EQ(ClipPopupForm()->MainLbl().text(), "Press Enter to open highlighted folder:");
  EXPECT_TRUE(ClipPopupForm()->PreviewButton().isHidden());
  QTest::keyClick(&form, Qt::Key_Return);
  ASSERT_TRUE(ClipPopupShown());
  // The whole folder is listed: "Tex" chose the folder and does not filter the clips inside it.
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Abc", u"abx", u"Xab"}));
  // Moves from the first row, Abc, to abx, whose text is "Other". The exact paragraph text below
  // also proves that all of "**Tex" was removed.
  QTest::keyClick(&form, Qt::Key_Down);
  QTest::keyClick(&form, Qt::Key_Return);
  EXPECT_EQ(uitest::ParText(*document_, 2), u"Other");
}

TEST_F(ClipNamePopupTest, NearTheBottomThePopupOpensAboveTheCaretLine) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Leaves just 80 pixels between the window's top and the bottom of the work area, too little for
  // the popup below the caret line.
  TDocForm& form = Open(QPoint(20, work.bottom() - 80));
  QTest::keyClicks(&form, "*abx");
  ASSERT_TRUE(ClipPopupShown());
  const QRect caret(form.mapToGlobal(form.CaretRect().topLeft()), form.CaretRect().size());
  // QRect::bottom() is the last row inside the rectangle. A popup of height 100 placed at 420 ends
  // at 519, just above a caret line starting at 520.
  EXPECT_LE(ClipPopupForm()->geometry().bottom(), caret.top());
}

TEST_F(ClipNamePopupTest, PicturesOfThePopup) {
  // Parks the pointer away from the window at (20, 20), so that hovering cannot change the
  // picture.
  QCursor::setPos(900, 700);
  TDocForm& form = Open(QPoint(20, 20));
  QTest::keyClicks(&form, "*Abc");
  ASSERT_TRUE(ClipPopupShown());
  TReplaceClipFileNameForm& popup = *ClipPopupForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
  // The suffix gives each screen scale a reference picture of its own.
  const QString name = "clippopup" + uitest::ScaleSuffix();
  const QImage picture = popup.grab().toImage();
  uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                         name.toUtf8().constData()));
}

}  // namespace
}  // namespace qm
