// The list format dialog and the bullet picture size dialog on a document:
// what each opening shows, how the boxes edit the working list, what OK
// refuses, that one visit through the List command is one undo step, and
// the pictures of the tabs and the no-list texts.
#include "dialogs/ListFormatDialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "dialogs/BulletPictureSizeDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/LevelTextEdit.h"
#include "document/DocGraphic.h"
#include "document/NumberFormats.h"
#include "document/Shapes.h"
#include "editing/StyleListFormat.h"
#include "platform/gui/GuiPaintSupport.h"
#include "core/ProgramState.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/ParagraphFormatCommands.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm::test {
namespace {

using dialogtest::Child;
using dialogtest::Choose;
using dialogtest::Press;
using qm::testing::TScriptedUserInterfaceScope;
using qm::TFreshProgramState;

// A three-paragraph document with the paragraph commands installed, plus helpers that put a list
// on it and build a dialog request. The requests hold plain pointers into doc, so a world has to
// outlive the forms opened on it; the tests declare it first.
class TListDialogWorld : public TRuleWorld {
 public:
  TListDialogWorld() {
    InstallParagraphCommands();
    Text({u"One", u"Two", u"Three"});
  }
  // A copy of the kind's default gallery entry on the paragraphs.
  TAutoList& GiveList(int kind, std::int32_t from, std::int32_t to) {
    // The document holds the copy through a pointer, so the reference handed back does not go
    // stale when ListDefs grows later. Editing it leaves the gallery entry alone.
    doc.ListDefs.push_back(NewAutoListFrom(*LoadListGallery().Default(kind)));
    TAutoList& list = *doc.ListDefs.back();
    // Both ends are included: GiveList(kind, 0, 2) covers all three paragraphs. The paragraphs
    // store the list's Ref() number and not a pointer, which is why a test reading it back goes
    // through ObjectFromRef.
    for (std::int32_t p = from; p <= to; ++p)
      SetAttr(doc.Par(p).format, kParList, static_cast<std::int32_t>(list.Ref()));
    return list;
  }
  // A null list means that the selection has no current list. Levels count from 0, and flags,
  // mixed and previewStyle keep their defaults unless a test sets them.
  TListFormatRequest Request(TAutoList* list, int level = 0) {
    TListFormatRequest request;
    request.document = &doc;
    request.caption = "List";
    request.list = list;
    request.level = level;
    return request;
  }
};

// findData answers -1 when no entry of the box carries the style, so a style that is not offered
// shows up as a failed choice rather than as a wrong one.
int StyleIndexOf(const QComboBox& box, std::int32_t style) { return box.findData(style); }

// ---- What an opening shows ----

TEST(ListFormatDialogTest, OpeningsWithoutAListSayWhy) {
  // A style of -1 means that no style is being edited; 0 is an index into the document's styles.
  // The three cases share a null list and differ just in these two fields.
  const struct {
    const char* name;
    bool mixed;
    int style;
    const char* starts;
  } cases[] = {
      {"no list", false, -1, "The current specification is \"no list\"."},
      {"a mix of lists", true, -1, "The document selection contains multiple lists"},
      {"a style without a list", false, 0, "This style currently has no list-formatting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TListDialogWorld w;
    TListFormatRequest request = w.Request(nullptr);
    request.mixed = c.mixed;
    request.previewStyle = c.style;
    // The scope question is asked for on purpose: without the flag, the missing ApplyCmbBx below
    // would prove nothing.
    request.flags = kListDialogAskScope;
    TListForm form(request, ListDialogDefaults());
    // The form has not been shown, so isVisible() would be false for any child. isHidden() tells
    // whether the dialog itself hid the panel.
    EXPECT_FALSE(form.NoListPanel().isHidden());
    EXPECT_TRUE(form.NoListText().text().startsWith(QString::fromUtf8(c.starts)));
    EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("ApplyCmbBx")), nullptr)
        << "nothing to change as a whole";
    EXPECT_EQ(form.KindTabs().count(), 3);
    // A kind tab starts a list from that kind's default, the one shown too.
    Q_EMIT form.KindTabs().tabBarClicked(form.KindTabs().currentIndex());
    // The click was emitted by hand for the tab that is already current. Setting the same index
    // again sends no currentChanged, so a dialog listening to that signal alone would still have
    // no list here.
    ASSERT_NE(form.Record().Current(), nullptr);
    EXPECT_EQ(form.Record().Current()->Kind(), form.KindTabs().currentIndex());
    form.KindTabs().setCurrentIndex(kListKindNumbered);
    EXPECT_TRUE(form.NoListPanel().isHidden());
    ASSERT_NE(form.Record().Current(), nullptr);
    EXPECT_EQ(form.Record().Current()->Kind(), kListKindNumbered);
  }
}

// ---- Editing the level ----

TEST(ListFormatDialogTest, TheNumberStyleAndTheLevelTextFollowEachOther) {
  TListDialogWorld w;
  TAutoList& list = w.GiveList(kListKindNumbered, 0, 2);
  TListFormatRequest request = w.Request(&list);
  TListForm form(request, ListDialogDefaults());
  // A level text holds a level's number as one character whose code is the zero-based level, so
  // {0, '.'} shows as "1." on the first level. It is built from a list of characters because a
  // plain literal would end at the 0.
  ASSERT_EQ(list.Level(0).levelText, (std::u16string{0, u'.'}));
  QComboBox& style = form.NumberStyleBox();
  // Choosing no numbering takes the 0 character out and leaves the full stop, and the start value
  // loses its meaning, so its box is disabled. Choosing decimal puts the number back in front of
  // the full stop.
  Choose(style, StyleIndexOf(style, kNumberingNone));
  EXPECT_EQ(form.LevelText().Text(), u".");
  EXPECT_FALSE(form.StartAtBox().isEnabled());
  Choose(style, StyleIndexOf(style, kNumberingDecimal));
  EXPECT_EQ(form.LevelText().Text(), (std::u16string{0, u'.'}));
  EXPECT_TRUE(form.StartAtBox().isEnabled());
  // Deleting the number in the editor takes the number style away.
  form.LevelText().Items().SetCaret(1);
  // The caret stands at 1, just behind the number, so Backspace deletes the number character and
  // not the full stop. The change then runs the other way, from the text to the style box.
  QTest::keyClick(&form.LevelText(), Qt::Key_Backspace);
  EXPECT_EQ(style.currentData().toInt(), kNumberingNone);
  EXPECT_FALSE(form.StartAtBox().isEnabled());
  EXPECT_EQ(list.Level(0).levelText, (std::u16string{0, u'.'})) << "the dialog edits a copy";
}

TEST(ListFormatDialogTest, StartAtZeroIsRefusedForRomanNumbers) {
  // Roman numerals have no zero while decimal numbers do, so the same entry has to be refused for
  // one style and accepted for the other.
  const struct {
    std::int32_t style;
    bool accepted;
  } cases[] = {{kNumberingUpperRoman, false}, {kNumberingDecimal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    TListDialogWorld w;
    TScriptedUserInterfaceScope ui;
    TAutoList& list = w.GiveList(kListKindNumbered, 0, 0);
    TListFormatRequest request = w.Request(&list);
    TListForm form(request, ListDialogDefaults());
    Choose(form.NumberStyleBox(), StyleIndexOf(form.NumberStyleBox(), c.style));
    // The zero is typed after the style is chosen. In the other order the record would raise a
    // start value of 0 to 1 on the switch to Roman, and there would be nothing left to refuse.
    form.StartAtBox().setText(QStringLiteral("0"));
    Press(form, TDlgButtonKind::kOK);
    // A refused OK leaves the modal result at kModalNone.
    EXPECT_EQ(form.ModalResult(), c.accepted ? kModalOK : kModalNone);
    if (c.accepted) {
      EXPECT_EQ(form.Record().Edited().startValue, 0);
    }
  }
}

TEST(ListFormatDialogTest, ANewTextIndentKeepsTheBulletWhereItWas) {
  TListDialogWorld w;
  TAutoList& list = w.GiveList(kListKindBulleted, 0, 0);
  // The first-line indent counts from the left indent, so the bullet stands at 720 - 360 = 360.
  SetAttr(list.Level(0).parFormat, kParLeftIndent, 720);
  SetAttr(list.Level(0).parFormat, kParFirstIndent, -360);
  TListFormatRequest request = w.Request(&list);
  TListForm form(request, ListDialogDefaults());
  auto& text = Child<TUpDownEdit>(form, "IndentTextUpDnEdt");
  auto& bullet = Child<TUpDownEdit>(form, "IndentBulUpDnEdt");
  EXPECT_EQ(bullet.GetMeasure(), 360);
  // Moving the text to 1080 has to change the first-line indent as well: 360 - 1080 = -720 keeps
  // the bullet at 360. Moving the bullet to 0 afterwards leaves the text at 1080 and gives -1080.
  text.SetMeasure(1080);
  // A reference into the working list, so the checks below see later edits without asking again.
  const TListLevel& level = form.Record().Edited();
  EXPECT_EQ(GetAttr(level.parFormat, kParLeftIndent), 1080);
  EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), -720);
  EXPECT_EQ(NumberPosition(level), 360);
  bullet.SetMeasure(0);
  EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), -1080);
}

TEST(ListFormatDialogTest, AnOutlineLevelSwitchedToBulletsAndBackIsTheUsers) {
  TListDialogWorld w;
  TAutoList& list = w.GiveList(kListKindOutline, 0, 2);
  TListFormatRequest request = w.Request(&list, 1);
  TListForm form(request, ListDialogDefaults());
  ASSERT_EQ(form.LevelList().currentRow(), 1);
  form.LevelList().setCurrentRow(2);
  ASSERT_EQ(form.Record().CurrentLevel(), 2);
  Choose(form.NumberStyleBox(), StyleIndexOf(form.NumberStyleBox(), kNumberingLowerRoman));
  // Copied by value, because the switch to bullets changes what Edited() returns and the old text
  // is needed for the comparison.
  const TListLevel edited = form.Record().Edited();
  Child<QRadioButton>(form, "BulLvlRadBtn").click();
  EXPECT_TRUE(form.Record().EditsBulletLevel());
  EXPECT_FALSE(Child<QWidget>(form, "BulPntBx").isHidden());
  Child<QRadioButton>(form, "NumLvlRadBtn").click();
  EXPECT_EQ(form.Record().Edited().numberingStyle, kNumberingLowerRoman);
  EXPECT_EQ(form.Record().Edited().levelText, edited.levelText);
  // "Insert level number" offers the levels up to the current one.
  EXPECT_EQ(Child<QComboBox>(form, "PrevLvlNumCmbBx").count(), 3);
}

// ---- One visit, one undo step ----

TEST(ListFormatDialogTest, TheListCommandAppliesTheDialogsListAsOneStep) {
  TListDialogWorld w;
  TScriptedUserInterfaceScope ui;
  // The command's request for a list format is answered by running the real dialog, so the test
  // covers the whole way from the command to the document.
  ui->listFormatAnswers = {ExecListFormatDialog};
  w.Sel(0, 0, 2, 2);
  const std::string before = w.Dump();
  const std::int32_t index = w.doc.UndoIndex;
  // The callback has to be in place before the command runs, since ExecuteCommand does not return
  // until the modal dialog is closed. act.Ran() afterwards proves that a dialog opened at all;
  // otherwise the checks inside would be skipped silently.
  uitest::TOnModal act([](QWidget& modal) {
    // The cast to a reference throws when some other modal window comes up, instead of driving the
    // wrong one.
    auto& form = dynamic_cast<TListForm&>(modal);
    form.KindTabs().setCurrentIndex(kListKindOutline);
    // Level 1's text becomes "Step %1:".
    TLevelTextEdit& text = form.LevelText();
    text.setFocus();
    // End puts the caret behind the last character, so that Backspace can empty the whole text
    // whatever the default entry contained.
    QTest::keyClick(&text, Qt::Key_End);
    while (!text.Text().empty()) QTest::keyClick(&text, Qt::Key_Backspace);
    // Typed without the number: "Step :" has its colon at index 5, so a caret at 5 makes the
    // drop-down insert the first level's number between the space and the colon.
    QTest::keyClicks(&text, "Step :");
    text.Items().SetCaret(5);
    Choose(form, "PrevLvlNumCmbBx", 0);
    Press(modal, TDlgButtonKind::kOK);
  });
  ExecuteCommand(9315);
  ASSERT_TRUE(act.Ran());
  // The middle paragraph is looked at, to show that the list reached the selection and not just
  // its ends.
  const std::int32_t ref = GetAttr(w.doc.Par(1).format, kParList);
  ASSERT_GT(ref, 0);
  const auto* list = ObjectFromRef<TAutoList>(ref);
  EXPECT_EQ(list->Kind(), kListKindOutline);
  EXPECT_EQ(list->Level(0).levelText, (std::u16string{u'S', u't', u'e', u'p', u' ', 0, u':'}));
  // Emptying the text took the number style away; inserting the level's number through the
  // drop-down is what brings decimal back.
  EXPECT_EQ(list->Level(0).numberingStyle, kNumberingDecimal);
  ASSERT_GT(w.doc.UndoIndex, index);
  // A single Undo has to restore both the dump and the undo index. If the dialog's edits were
  // recorded in several steps, one of the two checks below would fail.
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
  EXPECT_EQ(w.doc.UndoIndex, index);
}

TEST(ListFormatDialogTest, CancelLeavesTheDocumentAsItWas) {
  TListDialogWorld w;
  TScriptedUserInterfaceScope ui;
  ui->listFormatAnswers = {ExecListFormatDialog};
  w.GiveList(kListKindBulleted, 0, 2);
  w.Caret(1, 1);
  const std::string before = w.Dump();
  uitest::TOnModal act([](QWidget& modal) {
    // The kind is changed first so that there is an edit for Cancel to throw away.
    dynamic_cast<TListForm&>(modal).KindTabs().setCurrentIndex(kListKindNumbered);
    Press(modal, TDlgButtonKind::kCancel);
  });
  ExecuteCommand(9315);
  ASSERT_TRUE(act.Ran());
  EXPECT_EQ(w.Dump(), before);
  // GiveList writes the attributes directly, without an undo step, so anything in the undo list
  // would come from the cancelled visit.
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// ---- The lower half ----

TEST(ListFormatDialogTest, TheGalleryLoadsEntriesAndItsChangesTurnCancelIntoClose) {
  // Declared before the world and the form, so that it is destroyed after them. The test changes
  // the gallery's defaults, which must not reach other tests.
  TFreshProgramState fresh;
  TListDialogWorld w;
  TScriptedUserInterfaceScope ui;
  TListFormatRequest request = w.Request(nullptr);
  request.flags = kListDialogGallery | kListDialogNoList;
  TListForm form(request, ListDialogDefaults());
  ASSERT_NE(form.Cells(), nullptr);
  EXPECT_EQ(form.LowerTabs()->count(), 1) << "no style-controlled lists";
  // "(No list)" and every entry while there is no current list.
  const TListGallery& gallery = LoadListGallery();
  // One cell for "(No list)" and 20 for the gallery entries of the three kinds together.
  EXPECT_EQ(form.Cells()->count(), 21);
  EXPECT_EQ(form.CellList(0), nullptr);
  QPushButton& cancel = *form.Buttons().Button(TDlgButtonKind::kCancel);
  // Kept for comparison, since the button is expected to change its wording later in the test.
  const QString cancelText = cancel.text();

  const TAutoList* numbered = gallery.kinds[kListKindNumbered][2];
  // Cell 0 is "(No list)", the bulleted entries follow, and then the numbered ones. With n
  // bulleted entries the numbered ones begin at n + 1, and adding 2 reaches the third of them,
  // index 2 in its kind.
  const int cell = 1 + static_cast<int>(gallery.kinds[kListKindBulleted].size()) + 2;
  ASSERT_EQ(form.CellList(cell), numbered);
  form.Cells()->setCurrentRow(cell);
  // Command 9501 loads the selected cell into the working list.
  form.RunGalleryCommand(9501);
  ASSERT_NE(form.Record().Current(), nullptr);
  EXPECT_TRUE(SameAutoList(*form.Record().Current(), *numbered, 0));
  // Loading leaves the cells alone; loading the same entry again is moot.
  EXPECT_EQ(form.Cells()->count(), 21);
  EXPECT_EQ(form.Cells()->currentRow(), cell);
  EXPECT_FALSE(form.GalleryCommandEnabled(9501));
  EXPECT_TRUE(form.GalleryCommandEnabled(9507));
  EXPECT_EQ(cancel.text(), cancelText);

  form.RunGalleryCommand(9507);
  // The reference was taken before the command and already shows the new default, so the gallery
  // is changed at once and not on OK. That is why leaving the dialog can no longer be called
  // cancelling.
  EXPECT_EQ(gallery.Default(kListKindNumbered), numbered);
  EXPECT_EQ(cancel.text(), QStringLiteral("Close"));
  EXPECT_TRUE(form.GalleryCommandEnabled(9508)) << "the gallery is customised";
  // Rebuilt after the change: "(No list)" and the current kind's entries.
  EXPECT_EQ(form.Cells()->count(),
            1 + static_cast<int>(gallery.kinds[kListKindNumbered].size()));

  // Loading the "(No list)" cell goes through the same command as an entry does, but leaves no
  // current list and brings the explanation back.
  form.Cells()->setCurrentRow(0);
  form.RunGalleryCommand(9501);
  EXPECT_EQ(form.Record().Current(), nullptr);
  EXPECT_FALSE(form.NoListPanel().isHidden());
}

TEST(ListFormatDialogTest, AStyleAssociatedWithAnotherStylesListKeepsThatList) {
  TFreshProgramState fresh;
  TListDialogWorld w;
  TScriptedUserInterfaceScope ui;
  TAutoList& shared = w.GiveList(kListKindOutline, 0, 0);
  TStyle& other = w.doc.Styles.AddNewStyle();
  other.name = u"Heading list";
  // The other style refers to the very list that the first paragraph uses, so an edit of it has
  // more than one user.
  SetAttr(other.parFormat, kParList, static_cast<std::int32_t>(shared.Ref()));
  TListFormatRequest request = w.Request(nullptr);
  request.flags = kListDialogGallery | kListDialogNoList;
  request.previewStyle = 0;
  TListForm form(request, ListDialogDefaults());
  EXPECT_TRUE(form.NoListText().text().contains(QStringLiteral("three ways")));
  // The second tab appears because a style is being edited and the document has a list that
  // belongs to a style.
  ASSERT_EQ(form.LowerTabs()->count(), 2);
  form.LowerTabs()->setCurrentIndex(1);
  ASSERT_EQ(form.Cells()->count(), 1);
  using TLabels = std::vector<std::pair<std::u16string, int>>;
  // A label pairs the style's name with the level it is tied to, here the first.
  EXPECT_EQ(form.PreviewOptions(0).styleLabels, (TLabels{{u"Heading list", 0}}));
  EXPECT_EQ(form.PreviewOptions().styleLabels, TLabels{}) << "no list yet";
  form.Cells()->setCurrentRow(0);
  // Command 9520 ties the edited style to the list in the selected cell. The result is compared by
  // address, because the style has to share that list and not receive a copy of it.
  form.RunGalleryCommand(9520);
  EXPECT_EQ(form.Associated(), &shared);
  // The edited style labels the level shown, beside the styles it now
  // shares the list with.
  EXPECT_EQ(form.PreviewOptions().styleLabels,
            (TLabels{{StyleLabelName(w.doc.Styles[0]), 0}, {u"Heading list", 0}}));
  // The scripted interface records the question, so the warning about sharing can be checked
  // without a message box.
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_TRUE(ui->asked[0].text.starts_with("A word of caution."));
  EXPECT_TRUE(form.GalleryCommandEnabled(9521));
  // The style's edit of the shared list reaches the list itself on OK.
  Choose(form.NumberStyleBox(), StyleIndexOf(form.NumberStyleBox(), kNumberingUpperLetter));
  Press(form, TDlgButtonKind::kOK);
  ASSERT_EQ(form.ModalResult(), kModalOK);
  // Answer() writes the outcome into the request. With an associated list it names the existing
  // one and leaves created null, as there is no new list to add to the document.
  form.Answer(request);
  EXPECT_EQ(request.list, &shared);
  EXPECT_EQ(request.created, nullptr);
  EXPECT_EQ(shared.Level(0).numberingStyle, kNumberingUpperLetter);
}

// An outline list never shows all nine levels in the large preview or in a
// cell: while the dialog lives both offer the full preview, as tall as
// every level needs and raised by the levels scrolled past.
TEST(ListFormatDialogTest, CutOffPreviewsOfferTheFullPreview) {
  TFreshProgramState fresh;
  TListDialogWorld w;
  TAutoList& outline = w.GiveList(kListKindOutline, 0, 2);
  // Opened on level 7 so that the preview has to scroll, which leaves earlier levels above its
  // upper edge.
  TListFormatRequest request = w.Request(&outline, 7);
  request.flags = kListDialogGallery;
  // Counted before the form exists. The form registers two managers, one for the large preview and
  // one for the cells, and the inner block ends its life so that the last check can show both are
  // gone again.
  const std::size_t before = ListManagers().size();
  {
    TListForm form(request, ListDialogDefaults());
    form.show();
    // Shown and rendered before anything is looked up, so that the positions below belong to a
    // form that has been laid out.
    uitest::RenderedWidget(form);
    EXPECT_EQ(ListManagers().size(), before + 2);
    QWidget& preview = form.PreviewBox();
    // The lookup takes a position inside the widget, but the anchor it answers with is in screen
    // coordinates, hence the mapToGlobal in the next check.
    const auto hit = form.PreviewManager().CutOffItemAt(preview.rect().center());
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->anchor, preview.mapToGlobal(QPoint(1, 1)));
    EXPECT_GT(hit->item.top(), 0) << "level 7 is shown, the levels above it scrolled past";
    EXPECT_GT(hit->item.height(), preview.height());
    EXPECT_FALSE(form.PreviewManager().CutOffItemAt(QPoint(-5, -5)).has_value());

    // visualItemRect() speaks in coordinates of the viewport and not of the list widget, so the
    // mapping to the screen has to start from the viewport too.
    QWidget& cells = *form.Cells()->viewport();
    const QRect first = form.Cells()->visualItemRect(form.Cells()->item(0));
    const auto cell = form.CellsManager().CutOffItemAt(first.center());
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->index, 0);
    EXPECT_EQ(cell->anchor, cells.mapToGlobal(first.topLeft() + QPoint(2, 2)));
    QImage full(cell->item.size(), QImage::Format_RGB32);
    // Filled with black first, so that a white corner can come from PaintItem alone.
    full.fill(Qt::black);
    QPainter painter(&full);
    form.CellsManager().PaintItem(painter, *cell);
    EXPECT_EQ(full.pixel(0, 0), qRgb(255, 255, 255)) << "painted like the cell";
  }
  EXPECT_EQ(ListManagers().size(), before);
}

// ---- Bullet picture size ----

std::vector<std::uint8_t> SquarePng() {
  QImage square(8, 8, QImage::Format_RGB32);
  square.fill(QColor(0x20, 0x60, 0xC0));
  QByteArray bytes;
  // The buffer writes straight into bytes without owning it, so the array has to live as long as
  // the buffer does.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  square.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

TEST(BulletPictureSizeTest, TheNaturalSizeIsTheSmallestFontThatHoldsThePicture) {
  // At 96 dpi 29 pt is about 38.7 pixels, and 85 % of that is 32.9, which counts as 32 whole
  // pixels and holds the picture; 28 pt stops at 31. A picture 64 pixels high at 50 % needs the
  // same 32.
  const struct {
    const char* name;
    std::int32_t heightPixels;
    std::int32_t scaleY;
    std::int32_t points;
  } cases[] = {
      // 85 % of 28 pt is 31 pixels, of 29 pt 32.
      {"32 pixels", 32, 100, 29},
      {"scaled to half", 64, 50, 29},
      {"no height at all", 0, 100, 2},
      {"taller than any font", 3000, 100, 3000 * 15 / 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TShape picture;
    // Heights are stored in twips, 15 to a pixel at 96 dpi. For the tallest case that makes 45000
    // twips, or 2250 points at 20 twips each.
    picture.props.naturalHeight = c.heightPixels * 15;
    picture.props.scaleY = c.scaleY;
    EXPECT_EQ(NaturalBulletPointSize(picture, 96), c.points);
  }
}

// A bulleted list whose first level uses a picture of 32 by 32 pixels. The document in w owns both
// the picture and the list; the two pointers are borrowed from it and last as long as w.
class BulletPictureSizeDialogTest : public ::testing::Test {
 protected:
  BulletPictureSizeDialogTest() {
    w.doc.Shapes.push_back(std::make_unique<TShape>());
    picture = w.doc.Shapes.back().get();
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(picture->graphic.AttachData(kGraphicPng, SquarePng()));
    picture->props.naturalWidth = picture->props.naturalHeight = 32 * 15;
    list = &w.GiveList(kListKindBulleted, 0, 0);
    list->Level(0).pictureBullet = picture;
  }
  TListDialogWorld w;
  TShape* picture = nullptr;
  TAutoList* list = nullptr;
};

TEST_F(BulletPictureSizeDialogTest, VariableSizeStoresNoSizeAndFixedSizesAreChecked) {
  TScriptedUserInterfaceScope ui;
  // The character size is stored in half points, so 48 appears as 24 in the box. A stored size
  // also makes the dialog open on the fixed choice.
  list->Level(0).charFormat[kCharSize] = 48;
  TBulPicSizeForm form(*list, 0, w.doc, nullptr, kPreviewBulletOnly);
  EXPECT_TRUE(form.FixedBtn().isChecked());
  EXPECT_EQ(form.SizeEdt().Value(), 24);
  // Both values lie just outside what the box accepts, one below and one above.
  for (const char* refused : {"1", "2001"}) {
    form.SizeEdt().setText(QString::fromUtf8(refused));
    Press(form, TDlgButtonKind::kOK);
    EXPECT_EQ(form.ModalResult(), kModalNone) << refused;
  }
  form.VarBtn().click();
  EXPECT_FALSE(form.SizeEdt().isEnabled());
  Press(form, TDlgButtonKind::kOK);
  EXPECT_EQ(form.ModalResult(), kModalOK);
  // A variable size is reported as kUndefined, meaning that the level carries no size of its own.
  EXPECT_EQ(form.ChosenSize(), kUndefined);
  EXPECT_EQ(list->Level(0).charFormat[kCharSize], 48) << "written only by the caller on OK";
}

TEST_F(BulletPictureSizeDialogTest, APictureWithoutHeightOpensAndPaints) {
  // No size is stored on the level, so the dialog opens on the variable choice and the box shows
  // the natural size: 29 for a height of 32 pixels.
  TBulPicSizeForm natural(*list, 0, w.doc, nullptr, kPreviewBulletOnly);
  EXPECT_TRUE(natural.VarBtn().isChecked());
  EXPECT_EQ(natural.SizeEdt().Value(), 29);
  // Changed between the two openings, so that the second form starts from a height of zero. It has
  // to fall back to 2 points and still be able to paint.
  picture->props.naturalHeight = 0;
  TBulPicSizeForm flat(*list, 0, w.doc, nullptr, kPreviewBulletOnly);
  EXPECT_EQ(flat.SizeEdt().Value(), 2);
  flat.show();
  const QImage shown = uitest::RenderedWidget(flat);
  EXPECT_FALSE(shown.isNull());
}

// ---- Pictures ----

class ListFormatDialogPicturesTest : public qm::testing::TWithFreshProgramState,
                                     public ::testing::Test {
 protected:
  // The pictures show the dialog with no picture chooser installed, whatever
  // an earlier test in the same process installed.
  ListFormatDialogPicturesTest() : insertDialogs_(InsertDialogs()) {
    // The member initialiser has already copied the installed dialogs, so they can be cleared
    // here; the destructor puts the copy back for the tests that follow.
    SetInsertDialogs({});
    InitCommandBars();
    // The toolbar images are prepared for the screen's pixel ratio, as the reference pictures are
    // kept apart by scale through the suffix added in Compare.
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, qApp->devicePixelRatio());
  }
  ~ListFormatDialogPicturesTest() override {
    DoneCommandBars();
    SetInsertDialogs(insertDialogs_);
  }
  const TInsertDialogs insertDialogs_;
  static void Compare(QWidget& widget, const QString& name) {
    const QImage picture = uitest::RenderedWidget(widget);
    const QString full = name + uitest::ScaleSuffix();
    // A mismatch does not end the test, so the picture is still saved for looking at and the
    // remaining ones are compared in the same run.
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           full.toUtf8().constData()));
    uitest::SaveForLooking(QPixmap::fromImage(picture), full);
  }
};

TEST_F(ListFormatDialogPicturesTest, EachTabAndTheNoListTexts) {
  TListDialogWorld w;
  TAutoList& outline = w.GiveList(kListKindOutline, 0, 2);
  {
    TListFormatRequest request = w.Request(&outline, 2);
    request.flags = kListDialogAskScope;
    TListForm form(request, ListDialogDefaults());
    form.show();
    Compare(form, "list-dialog-outline");
    // The same form is switched from kind to kind, so these pictures also depend on the switch
    // repainting what the outline tab had shown.
    form.KindTabs().setCurrentIndex(kListKindBulleted);
    Compare(form, "list-dialog-bulleted");
    form.KindTabs().setCurrentIndex(kListKindNumbered);
    Compare(form, "list-dialog-numbered");
  }
  {
    TListFormatRequest request = w.Request(nullptr);
    request.mixed = true;
    TListForm form(request, ListDialogDefaults());
    form.show();
    Compare(form, "list-dialog-mixed");
  }
  {
    TListFormatRequest request = w.Request(nullptr);
    request.previewStyle = 0;
    request.caption = "\"Normal\" Style - List Format";
    TListForm form(request, ListDialogDefaults());
    form.show();
    Compare(form, "list-dialog-style");
  }
  {
    // The gallery below, and the style tab of a style whose list another
    // style shares.
    TStyle& other = w.doc.Styles.AddNewStyle();
    other.name = u"Outline items";
    SetAttr(other.parFormat, kParList, static_cast<std::int32_t>(outline.Ref()));
    TListFormatRequest request = w.Request(nullptr);
    request.flags = kListDialogGallery | kListDialogNoList;
    TListForm gallery(request, ListDialogDefaults());
    gallery.show();
    Compare(gallery, "list-dialog-gallery");
    request.previewStyle = 0;
    request.caption = "\"Normal\" Style - List Format";
    TListForm style(request, ListDialogDefaults());
    style.show();
    // The style tab has to be opened before a cell is selected, because the cells shown depend on
    // the lower tab.
    style.LowerTabs()->setCurrentIndex(1);
    style.Cells()->setCurrentRow(0);
    Compare(style, "list-dialog-style-tab");
  }
}

}  // namespace
}  // namespace qm::test
