// The word-completion popup: where it opens, its picture, and typing into a
// document window with it: a word typed a few times completes from its
// first letters, Enter takes it, and at the screen's bottom the list opens
// above the caret with the best completion nearest it.
#include "ui/windows/VededOrarPopup.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/VededOrarCompletion.h"
#include "layout/CaretAndScroll.h"
#include "platform/gui/KeyCodes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/TypedCharServices.h"
#include "ui/input/HotKeys.h"
#include "ui/input/TypingPopups.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

TEST(VededOrarPlacementTest, BelowTheCaretUnlessTheWorkAreaEndsAboveItsBottom) {
  const QRect work(0, 0, 800, 600);
  const QSize size(120, 100);
  const struct {
    const char* name;
    QRect caret;
    int typedWidth;
    std::optional<QPoint> shownAt;
    QPoint topLeft;
    bool above;
  } cases[] = {
      {"below the caret line, left at the typed text", QRect(200, 100, 1, 20), 30, {},
       QPoint(166, 120), false},
      {"above when the bottom is near", QRect(200, 520, 1, 20), 30, {}, QPoint(166, 420), true},
      {"kept inside the right edge", QRect(790, 100, 1, 20), 0, {}, QPoint(680, 120), false},
      {"kept inside the left edge", QRect(10, 100, 1, 20), 40, {}, QPoint(0, 120), false},
      {"does not drift right while typing", QRect(220, 100, 1, 20), 30, QPoint(166, 120),
       QPoint(166, 120), false},
      {"moves left with the typed text", QRect(180, 100, 1, 20), 30, QPoint(166, 120),
       QPoint(146, 120), false},
      {"moves with a new line", QRect(220, 140, 1, 20), 30, QPoint(166, 120), QPoint(186, 160),
       false},
  };
  for (const auto& c : cases) {
    const TVededOrarPlacement placement =
        PlaceVededOrarPopup(c.caret, c.typedWidth, size, work, c.shownAt);
    EXPECT_EQ(placement.topLeft, c.topLeft) << c.name;
    EXPECT_EQ(placement.above, c.above) << c.name;
  }
}

TEST(VededOrarPopupPicturesTest, TheListAndItsButtonMatchTheirGoldenPictures) {
  // The pointer away from both: the button is drawn flat, not hovered.
  QCursor::setPos(700, 500);
  TVededOrarForm form;
  QFont font("DejaVu Sans");
  font.setPointSize(11);
  form.SetEntries({u"This", u"Thinking", u"Thirteen"}, font, 600);
  form.Select(0);
  form.move(40, 40);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TCustomizeVededOrarForm companion;
  companion.move(240, 40);
  companion.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&companion));
  // Neither window takes the focus from the document.
  EXPECT_FALSE(form.isActiveWindow());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(companion.Button().toolTip(), "Veded Orar options");
  for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&companion)}) {
    const QImage picture = window->grab().toImage();
    const QString name = QString(window == &form ? "vededorar-list" : "vededorar-button") +
                         uitest::ScaleSuffix();
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
  }
}

// An American English document in a window of its own, with completion on
// and following every typed character.
class VededOrarPopupTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  VededOrarPopupTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    InstallVededOrarPopup();
    TTypedCharServices typed = TypedCharServices();
    typed.afterTyped = VededOrarAfterTyped;
    SetTypedCharServices(typed);
    TEditOptions& options = GetConfigMan().Options().editing;
    options.flags |= 1 << 12;
    options.suggestionAddedLength = 1;
  }
  ~VededOrarPopupTest() override {
    HideTypingPopups();
    document_.reset();
    SetTypedCharServices({});
    SetDocFormServices({});
    SetWindowFactory(std::move(savedFactory_));
  }

  TDocForm& Open(const QPoint& at) {
    document_ = std::make_unique<TDoc>(true);
    TPar& par = document_->Par(0);
    par.AppendTag(kCharSize, 24);
    par.AppendTag(kCharLanguage, 1033);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    document_->InitNewDocument();
    TDocForm* form = uitest::ShowAsActiveDocument(*document_, context_, 500, 160);
    form->move(at);
    QApplication::processEvents();
    return *form;
  }

  std::unique_ptr<TDoc> document_;
  testing::TTempHome home_;
  testing::TScriptedCommandContextScope context_;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
};

TEST_F(VededOrarPopupTest, AWordTypedBeforeCompletesAndEnterTakesIt) {
  TDocForm& form = Open(QPoint(20, 20));
  QTest::keyClicks(&form, "This is it. This was it. ");
  TSpellchecker& english = *GetSpellcheckManager().FindSpellchecker(1033, true, false);
  EXPECT_EQ(english.vededOrarWords.CountOf(u"this", -1), 1);
  EXPECT_EQ(english.vededOrarWords.CountOf(u"is", -1), -1);  // two letters

  QTest::keyClicks(&form, "Thi");
  ASSERT_TRUE(VededOrarShown());
  TVededOrarForm& popup = *VededOrarForm();
  EXPECT_EQ(popup.Text(popup.Selected()), u"This");
  // Below the caret line, its left edge before the typed text.
  const QRect caret(form.mapToGlobal(form.CaretRect().topLeft()), form.CaretRect().size());
  EXPECT_GT(popup.geometry().top(), caret.top());
  EXPECT_LT(popup.geometry().left(), caret.left());
  EXPECT_TRUE(CustomizeVededOrarForm()->isVisible());

  QTest::keyClick(&form, Qt::Key_Return);
  EXPECT_FALSE(VededOrarShown());
  EXPECT_EQ(uitest::ParText(*document_, 0), u"This is it. This was it. This");
  EXPECT_EQ(document_->Caret.offset, 29);
  // Taking a completion is no use of its own: the word counts once more
  // when the separator after it is typed, as a typed word does.
  EXPECT_EQ(english.vededOrarWords.CountOf(u"this", -1), 1);

  // Esc closes the list and leaves the text.
  QTest::keyClicks(&form, " Thi");
  EXPECT_EQ(english.vededOrarWords.CountOf(u"this", -1), 2);
  ASSERT_TRUE(VededOrarShown());
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(VededOrarShown());
  EXPECT_EQ(uitest::ParText(*document_, 0), u"This is it. This was it. This Thi");

  // Typed onto the start of a word, the start completes too.
  QTest::keyClick(&form, Qt::Key_Home);
  QTest::keyClicks(&form, "Thi");
  EXPECT_TRUE(VededOrarShown());
}

TEST_F(VededOrarPopupTest, AtTheScreenBottomTheListOpensAboveWithTheBestNearest) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  TDocForm& form = Open(QPoint(20, work.bottom() - 80));
  QTest::keyClicks(&form, "thinking thinking thinking thirteen this ");
  QTest::keyClicks(&form, "thi");
  ASSERT_TRUE(VededOrarShown());
  TVededOrarForm& popup = *VededOrarForm();
  const QRect caret(form.mapToGlobal(form.CaretRect().topLeft()), form.CaretRect().size());
  EXPECT_LE(popup.geometry().bottom(), caret.top());
  ASSERT_GE(popup.Count(), 2);
  // "thinking" was typed most: it is the last row, the one nearest the
  // caret, and the one highlighted.
  EXPECT_EQ(popup.Text(popup.Count() - 1), u"thinking");
  EXPECT_EQ(popup.Selected(), popup.Count() - 1);
  QTest::keyClick(&form, Qt::Key_Return);
  EXPECT_EQ(uitest::ParText(*document_, 0), u"thinking thinking thinking thirteen this thinking");

  // A list the caret has left behind takes nothing: it would replace text
  // that was never typed.
  QTest::keyClicks(&form, " thi");
  ASSERT_TRUE(VededOrarShown());
  SetCaret(*document_, MakePos(0, 3), kCaretCollapseSelection);
  EXPECT_TRUE(TypingPopupKey(platform::kVkReturn));
  EXPECT_EQ(uitest::ParText(*document_, 0),
            u"thinking thinking thinking thirteen this thinking thi");
}

}  // namespace
}  // namespace qm
