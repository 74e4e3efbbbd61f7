// The About box: its text in an installed and a portable copy, its picture,
// and OK as the only way out.
#include "dialogs/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DialogPictures.h"

namespace qm {
namespace {

TEST(AboutTextTest, PortableCopySaysSoOnItsLastLine) {
  struct {
    bool portable;
    const char* text;
  } const cases[] = {
      {false, "Quilmere Word Processor (version 5.0.0.15)\r\r\r\r"},
      {true, "Quilmere Word Processor (version 5.0.0.15)\r\r\r\rPortable copy"},
  };
  for (const auto& c : cases) EXPECT_EQ(AboutText(c.portable), c.text) << c.portable;
}

class AboutDialogPicturesTest : public test::TDialogPicturesTest {};

TEST_F(AboutDialogPicturesTest, TheBoxWithItsPicture) {
  TAboutForm form;
  EXPECT_EQ(form.windowTitle(), "About Quilmere Word Processor");
  EXPECT_TRUE(form.Lbl().text().startsWith("Quilmere Word Processor (version 5.0.0.15)\n"));
  EXPECT_TRUE(form.A().isDefault());
  Compare(form, "about-box");
}

TEST_F(AboutDialogPicturesTest, EscClosesWithOK) {
  TAboutForm form;
  form.show();
  form.reject();
  EXPECT_EQ(form.result(), kModalOK);
}

}  // namespace
}  // namespace qm
