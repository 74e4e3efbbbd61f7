// List labels of real RTF files against the labels LibreOffice's text export
// writes before each list paragraph: the share that agree over the corpus,
// and every label of the files that exercise list numbering hardest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Symbol-font characters are stored at their font's code in the private
// area U+F000..U+F0FF; LibreOffice's text shows the code itself, and
// Symbol's bullet as the Unicode bullet.
char16_t ShownAsText(char16_t c) {
  if (c >= 0xF000 && c <= 0xF0FF) c = static_cast<char16_t>(c - 0xF000);
  return c == 0xB7 ? u'\u2022' : c;
}

// LibreOffice's text export writes a bullet of its own for every bullet
// level, whatever character the level holds.
bool IsPeerBullet(const std::string& label) {
  return label == "\u2022" || label == "\u25E6" || label == "\u25AA";
}

std::string Utf8Line(std::u16string_view text, bool bullets) {
  std::u16string shown;
  for (char16_t c : text) shown.push_back(c < 0x20 ? u' ' : bullets ? ShownAsText(c) : c);
  return testing::NormalizedLine(Utf16ToUtf8(shown));
}

struct TLabelCheck {
  std::string file;
  int compared = 0;
  int agreed = 0;
  std::vector<std::string> differences;
  int bulletsDiffering = 0;  // agree but for the peer's own bullet character
};

// Walks the main text's list paragraphs in order and finds each one's text
// at the end of a following oracle line; what stands before it there is
// LibreOffice's label.
TLabelCheck CheckLabels(const fs::path& file, const fs::path& oracleFile) {
  TLabelCheck check{file.filename().string(), 0, 0, {}, 0};
  testing::TOpened opened = testing::OpenFile(file);
  if (!opened.ok) return check;
  TDoc& doc = *opened.document;
  if (doc.renumberLists) doc.renumberLists(doc);
  const std::vector<std::string> oracle =
      testing::NormalizedLines(testing::ReadFileBytes(oracleFile), "\n\f");
  std::size_t cursor = 0;
  for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p) {
    TPar& par = doc.Par(p);
    const auto* list = ObjectFromRef<TAutoList>(GetAttr(par.format, kParList));
    if (!list || par.length == 0) continue;
    const std::string text = Utf8Line(par.GetText().View(), false);
    if (text.size() < 3) continue;  // too short to be found for sure
    const std::string ours = par.listLabel ? Utf8Line(par.listLabel->GetText().View(), true) : "";
    for (std::size_t i = cursor; i < oracle.size() && i < cursor + 40; ++i) {
      const std::string& line = oracle[i];
      if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text))
        continue;
      const std::string theirs = testing::NormalizedLine(line.substr(0, line.size() - text.size()));
      ++check.compared;
      if (theirs == ours) {
        ++check.agreed;
      } else if (list->IsBulletLevel(par.effectiveListLevel) && IsPeerBullet(theirs)) {
        ++check.agreed;
        ++check.bulletsDiffering;
      } else {
        check.differences.push_back("ours '" + ours + "' theirs '" + theirs + "' before " +
                                    text.substr(0, 30));
      }
      cursor = i + 1;
      break;
    }
  }
  return check;
}

class ListLabelCorpusTest : public ::testing::Test, protected testing::TWithTestServices {
 protected:
  void SetUp() override {
    corpus_ = testing::SharedDir() / "corpus";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_ / "rtf-lo"))
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  }
  fs::path corpus_;
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(ListLabelCorpusTest, LabelsAgreeWithLibreOffice) {
  std::vector<TLabelCheck> checks;
  int compared = 0, agreed = 0, bullets = 0;
  for (const char* folder : {"rtf", "rtf-lo"}) {
    for (const fs::path& file : testing::RtfFiles(corpus_ / folder)) {
      const fs::path oracle = testing::OracleOf(corpus_, file);
      if (!fs::exists(oracle)) continue;
      TLabelCheck check = CheckLabels(file, oracle);
      compared += check.compared;
      agreed += check.agreed;
      bullets += check.bulletsDiffering;
      // Files built to exercise lists: every label agrees.
      const std::string& name = check.file;
      if (name == "tika-testWORD_numbered_list.rtf" || name == "german_styled_lists.rtf" ||
          name.starts_with("golden-lists")) {
        EXPECT_GT(check.compared, 0) << name;
        EXPECT_EQ(check.agreed, check.compared) << name;
      }
      if (check.agreed < check.compared) checks.push_back(std::move(check));
    }
  }
  std::sort(checks.begin(), checks.end(), [](const TLabelCheck& a, const TLabelCheck& b) {
    return a.compared - a.agreed > b.compared - b.agreed;
  });
  std::printf(
      "list labels: %d of %d agree with LibreOffice (%.1f %%), %d of them bullets that it "
      "writes with its own character\n",
      agreed, compared, compared ? 100.0 * agreed / compared : 100.0, bullets);
  for (std::size_t i = 0; i < checks.size() && i < 40; ++i) {
    const TLabelCheck& c = checks[i];
    std::printf("  %s: %d of %d agree\n", c.file.c_str(), c.agreed, c.compared);
    for (const auto& d : c.differences) std::printf("     %s\n", d.c_str());
  }
  EXPECT_GT(compared, 200);
  EXPECT_GE(agreed * 100, compared * 95);
}

}  // namespace
}  // namespace qm
