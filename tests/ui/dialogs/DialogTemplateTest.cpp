// Dialogs built from templates: the built-in print dialog's controls, their
// places in dialog units, radio groups, and a language pack's translation
// that replaces it (or, when it does not read, leaves it).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/DialogTemplateText.h"
#include "core/TextLocalization.h"
#include "support/TempFiles.h"
#include "ui/dialogs/DialogBuilder.h"
#include "ui/UiTestSupport.h"

namespace qm {
namespace {

// Builds dialogs from templates and checks them control by control, looked up by their numeric
// ids. LoadDialogTemplate gives the built-in text or, while a language pack is loaded, the pack's
// translation, and TTemplateDialog turns the result into widgets. The first test relies on the
// built-in template, so a loaded pack must not outlast its own test; the fixture further down sees
// to that.
TEST(DialogTemplateTest, ThePrintDialogsControlsStandWhereTheTemplatePutsThem) {
  const auto print = LoadDialogTemplate("PRINTDLG");
  ASSERT_TRUE(print);
  TTemplateDialog dialog(*print);
  const TDialogUnits& units = dialog.Units();
  // Dialog units scale with the font's character size, so a width of zero would make the size and
  // place checks below meaningless.
  ASSERT_GT(units.averageCharWidth, 0);
  EXPECT_EQ(dialog.size(), QSize(units.X(print->width), units.Y(print->height)));
  EXPECT_EQ(dialog.windowTitle(), "Print");

  auto* name = qobject_cast<QLabel*>(dialog.Control(1093));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->geometry(), QRect(units.X(14), units.Y(18), units.X(38), units.Y(8)));
  EXPECT_EQ(name->buddy(), dialog.Control(1139)) << "Alt+N reaches the printer list";
  ASSERT_NE(qobject_cast<QComboBox*>(dialog.Control(1139)), nullptr);
  EXPECT_FALSE(qobject_cast<QComboBox*>(dialog.Control(1139))->isEditable());
  EXPECT_FALSE(dialog.Control(1149)->isEnabled()) << "the booklet size starts disabled";
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.Control(1039))->isDefault());
  // isHidden() tells that the control was hidden explicitly. isVisible() would be false for all
  // the controls here, since the dialog is not shown.
  EXPECT_TRUE(dialog.Control(1)->isHidden());
  // An id the template does not have gives null rather than some other control.
  EXPECT_EQ(dialog.Control(4242), nullptr);

  auto* all = qobject_cast<QRadioButton*>(dialog.Control(1056));
  auto* pages = qobject_cast<QRadioButton*>(dialog.Control(1066));
  // Both buttons are checked in turn, so the first must lose its mark if the two form one group.
  all->setChecked(true);
  pages->setChecked(true);
  EXPECT_FALSE(all->isChecked()) << "the range buttons answer together";
  auto* reverse = qobject_cast<QCheckBox*>(dialog.Control(1049));
  reverse->setChecked(true);
  EXPECT_TRUE(pages->isChecked()) << "a check box is no member of the group";
}

class DialogTemplatePicturesTest : public ::testing::Test {
 protected:
  // The loaded pack is global state. It is unloaded here even when an ASSERT ends the test early,
  // and before folder_ is destroyed.
  void TearDown() override { UnloadLangPack(); }

  // The file has to be written before the pack is loaded. A second call overwrites the template of
  // the first.
  void LoadPack(const std::string& printTemplate) {
    testing::WriteFileBytes(folder_ / "Lang/Test/Dialogs/_PRINTDLG.txt", printTemplate);
    TLangPackOptions options;
    options.langFolder = folder_ / "Lang";
    LoadLangPack(options);
  }

  testing::TTempFolder folder_;
};

// A translated print dialog, built and grabbed to be looked at; a file with
// one bad line gives the built-in dialog.
TEST_F(DialogTemplatePicturesTest, APacksTemplateBuildsTheDialog) {
  // The first line holds the title and the size; each further line has nine values, the eighth
  // being the id that Control() looks up. The ids match those of the built-in dialog, while places
  // and captions are the pack's own.
  const std::string translated =
      "\"Imprimer\", 220, 96\n"
      "\"Imprimante\", 7, 4, 206, 40, $50000007, 0, 1075, $80\n"
      "\"&Nom :\", 14, 18, 38, 8, $50000000, 0, 1093, $82\n"
      "\"\", 56, 16, 150, 120, $50210103, 0, 1139, $85\n"
      "\"Imprimer dans un &fichier\", 14, 30, 120, 10, $50010003, 0, 1040, $80\n"
      "\"Toutes les pages\", 14, 50, 120, 10, $50030009, 0, 1056, $80\n"
      "\"Page courante\", 14, 62, 120, 10, $50000009, 0, 1065, $80\n"
      "\"OK\", 106, 76, 52, 14, $50010001, 0, 1039, $80\n"
      "\"Annuler\", 162, 76, 52, 14, $50010000, 0, 2, $80\n";
  LoadPack(translated);
  const auto loaded = LoadDialogTemplate("PRINTDLG");
  ASSERT_TRUE(loaded);
  TTemplateDialog dialog(*loaded);
  EXPECT_EQ(dialog.windowTitle(), "Imprimer");
  qobject_cast<QComboBox*>(dialog.Control(1139))->addItem("Imprimante de bureau");
  qobject_cast<QRadioButton*>(dialog.Control(1056))->setChecked(true);
  dialog.show();
  const QPixmap picture = dialog.grab();
  // grab() gives device pixels, so the dialog's size is multiplied by the ratio.
  EXPECT_EQ(picture.size(), dialog.size() * dialog.devicePixelRatio());
  uitest::SaveForLooking(picture, "template-pack" + uitest::ScaleSuffix());

  UnloadLangPack();
  // The added line has eight values where the others have nine. That one line makes the whole file
  // unusable, including the lines that read well a moment ago, so the title goes back to "Print".
  LoadPack(translated + "\"Inverser\", 14, 80, 100, 10, $50010003, 0, 1049\n");
  const auto fallback = LoadDialogTemplate("PRINTDLG");
  ASSERT_TRUE(fallback);
  TTemplateDialog builtin(*fallback);
  EXPECT_EQ(builtin.windowTitle(), "Print");
  builtin.show();
  uitest::SaveForLooking(builtin.grab(), "template-builtin" + uitest::ScaleSuffix());
}

}  // namespace
}  // namespace qm
