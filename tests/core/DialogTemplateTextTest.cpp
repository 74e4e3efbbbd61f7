// Dialog template files of language packs: what reads, what rejects the
// whole file, and the fallback to the built-in template.
#include "core/DialogTemplateText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/TextLocalization.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Decimal and $ hexadecimal numbers mix freely here: $64 is the height 100, and 1342242817 is the
// style 0x50010001. The comma inside the quoted label does not split the field, and the blanks
// around that line do not count.
constexpr const char* kGoodTemplate =
    "; a translated dialog\r\n"
    "\"Imprimer\", 200, $64\r\n"
    "\r\n"
    "  \"&Nom, complet:\", 7, 8, 50, 8, $50000000, 0, 1093, $82  \r\n"
    "\"OK\", 140, 80, 52, 14, 1342242817, 0, 1039, 128\r\n";

TEST(DialogTemplateTextTest, AFileReadsIntoTheRecord) {
  const auto parsed = ParseDialogTemplateText(kGoodTemplate);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->caption, "Imprimer");
  EXPECT_EQ(parsed->width, 200);
  EXPECT_EQ(parsed->height, 100);
  ASSERT_EQ(parsed->controls.size(), 2u);
  const TDialogControl label{"&Nom, complet:", 7, 8, 50, 8, 0x50000000, 0, 1093, kClassStatic};
  EXPECT_EQ(parsed->controls[0], label);
  EXPECT_EQ(parsed->controls[1].style, 0x50010001u);
  EXPECT_EQ(parsed->controls[1].classAtom, kClassButton);
}

TEST(DialogTemplateTextTest, ABadLineRejectsTheWholeFile) {
  // Two good lines ending in a line break, so that a third line added by a case decides the
  // outcome alone.
  const std::string head = "\"Print\", 200, 100\n\"OK\", 1, 2, 3, 4, 0, 0, 1, $80\n";
  struct TCase {
    std::string text;
    const char* why;
  } const cases[] = {
      {head + "\"x\", 1, 2, 3, 4, 0, 0, 5", "a control line of eight fields"},
      {head + "\"x\", 1, 2, 3, 4, 0, 0, 5, $80, 9", "ten fields"},
      {head + "x, 1, 2, 3, 4, 0, 0, 5, $80", "an unquoted text"},
      {head + "\", 1, 2, 3, 4, 0, 0, 5, $80", "a lone quote is no quoted text"},
      {head + "\"x\", 1, 2, 3, 4, 0, 0, -1, $80", "-1 counts as no number"},
      {head + "\"x\", 1, 2, 3, 4, $FFFFFFFF, 0, 5, $80", "so does its hexadecimal form"},
      {head + "\"x\", 1, 2, 3, four, 0, 0, 5, $80", "a word for a number"},
      {head + "\"x\", 1, 2, 3, 4, 0, 0, 5, $86", "a class that is not predefined"},
      {head + "\"x\", 1, 2, 3, 40000, 0, 0, 5, $80", "a size beyond 16 bits"},
      {head + "\"x\", 1, 2, 3, 4, 0, 0, 70000, $80", "an id beyond 16 bits"},
      {head + "\"x\", 1, 2, 3, 4, 0, 0, 5, 2147483648", "beyond 32 bits"},
      {"\"Print\", 0, 100\n\"a\", 1, 2, 3, 4, 0, 0, 1, $80\n\"b\", 1, 2, 3, 4, 0, 0, 1, $80",
       "a dialog of width 0"},
      {"\"Print\", 200\n\"a\", 1, 2, 3, 4, 0, 0, 1, $80\n\"b\", 1, 2, 3, 4, 0, 0, 1, $80",
       "a dialog line of two fields"},
      {head, "fewer than three lines"},
      {"", "an empty file"},
  };
  // The two bad dialog lines are followed by two controls each, so those texts have three lines
  // and cannot be rejected for being too short.
  for (const TCase& c : cases) EXPECT_FALSE(ParseDialogTemplateText(c.text)) << c.why;
  // The counter-check: with a good third line the same head reads, so the rejections above are not
  // the head's doing.
  EXPECT_TRUE(ParseDialogTemplateText(head + "\"x\", -3, 2, 3, 4, $D0000000, 0, 5, $80"))
      << "negative positions and styles with the top bit are numbers";
}

class DialogTemplatePackTest : public ::testing::Test {
 protected:
  // The loaded pack is shared by the whole process. TearDown runs before folder_ is destroyed, so
  // the pack is unloaded while its files still exist.
  void TearDown() override { UnloadLangPack(); }

  // A pack author's test folder holding the print dialog's template.
  void LoadPackWithPrintTemplate(const std::string& text) {
    // A test may call this twice; the old pack goes first, then the file is replaced and read
    // anew.
    UnloadLangPack();
    testing::WriteFileBytes(folder_ / "Lang/Test/Dialogs/_PRINTDLG.txt", text);
    TLangPackOptions options;
    options.langFolder = folder_ / "Lang";
    LoadLangPack(options);
  }

  testing::TTempFolder folder_;
};

TEST_F(DialogTemplatePackTest, ThePacksTemplateWinsAndABadOneFallsBack) {
  // This pointer is used again after two pack loads, so the built-in record must stay in place
  // while packs come and go.
  const TDialogTemplate* builtin = BuiltinDialogTemplate("PRINTDLG");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(LoadDialogTemplate("PRINTDLG"), *builtin);
  EXPECT_FALSE(LoadDialogTemplate("NOSUCHDLG"));

  LoadPackWithPrintTemplate(kGoodTemplate);
  ASSERT_TRUE(IsLangPackTestMode());
  EXPECT_EQ(LoadDialogTemplate("PRINTDLG")->caption, "Imprimer");

  // The good lines before the eight-field one do not survive: the result equals the built-in
  // template as a whole, not a mix of both.
  LoadPackWithPrintTemplate(std::string(kGoodTemplate) + "\"x\", 1, 2, 3, 4, 0, 0, 5\n");
  EXPECT_EQ(LoadDialogTemplate("PRINTDLG"), *builtin);
}

}  // namespace
}  // namespace qm
