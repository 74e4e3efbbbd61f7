// The manual hyphenation dialog answered through the windowed user-interface
// service: the reserves at either end of the word, the last allowed
// suggestion preselected, a click choosing the nearest allowed gap, each
// button's answer, the red lines where an independent hyphenator divides
// the words, and Customize suggesting anew.
#include "ui/dialogs/ManualHyphenationForm.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "language/HyphenationData.h"
#include "language/LanguageDataImport.h"
#include "support/FreshProgramState.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/dialogs/QtUserInterface.h"

namespace qm {
namespace {

const std::u16string kWord = u"hyphenation";

class ManualHyphenationForm : public testing::TWithFreshProgramState, public ::testing::Test {};

TEST_F(ManualHyphenationForm, TheReservesBoundWhatCanBeChosen) {
  const struct {
    const char* name;
    std::u16string word;
    std::vector<std::int32_t> suggested;
    std::int32_t trailing, leading;
    std::int32_t first, last;  // the allowed points; first > last: none
    std::int32_t preselected;
  } cases[] = {
      {"one character on each side", kWord, {2, 6, 10}, 1, 0, 1, 10, 10},
      {"c 2 and b 3 on nine letters", u"hyphenate", {2, 6, 7}, 3, 2, 3, 6, 6},
      {"no suggestion allowed", u"hyphenate", {2, 7}, 3, 2, 3, 6, -1},
      {"too short a word", u"abcd", {2}, 3, 2, 3, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TManualHyphForm form(c.word, 1033, c.suggested, c.trailing, c.leading);
    THyphenationBox& box = form.Box();
    EXPECT_EQ(box.Chosen(), c.preselected);
    for (std::int32_t p = 0; p <= static_cast<std::int32_t>(c.word.size()); ++p)
      EXPECT_EQ(box.Allowed(p), p >= c.first && p <= c.last) << p;
    box.Choose(0);
    EXPECT_EQ(box.Chosen(), c.first <= c.last ? c.first : -1);
    // A click near the first letter and one past the end stay in the range.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(box.Chosen(), c.first <= c.last ? c.first : -1);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() / 2));
    EXPECT_EQ(box.Chosen(), c.first <= c.last ? c.last : -1);
    EXPECT_EQ(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled(), box.Chosen() >= 0);
  }
}

TEST_F(ManualHyphenationForm, EachButtonGivesItsAnswer) {
  struct TCase {
    const char* name;
    std::function<void(TManualHyphForm&)> act;
    int expected;
  } cases[] = {
      {"hyphenate where clicked",
       [](TManualHyphForm& form) {
         THyphenationBox& box = form.Box();
         QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() / 2));
         if (const char* shot = std::getenv("QUILMERE_HYPHENATION_SHOT")) form.grab().save(shot);
         form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
       },
       10},
      {"don't hyphenate",
       [](TManualHyphForm& form) {
         form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kApply));
       },
       IUserInterface::kHyphenSkip},
      {"escape", [](TManualHyphForm& form) { QTest::keyClick(&form, Qt::Key_Escape); },
       IUserInterface::kHyphenCancel},
  };
  TQtUserInterface service;
  for (const TCase& c : cases) {
    uitest::TOnModal script([&](QWidget& modal) {
      auto& form = dynamic_cast<TManualHyphForm&>(modal);
      c.act(form);
      if (form.isVisible()) {
        ADD_FAILURE() << c.name << " left the dialog open";
        form.done(kModalCancel);
      }
    });
    EXPECT_EQ(service.AskHyphenation(kWord, 1033, 5, {2, 6}), c.expected) << c.name;
    EXPECT_TRUE(script.Ran()) << c.name;
  }
}

// The dialog opens where the last one was closed.
TEST_F(ManualHyphenationForm, TheNextDialogStandsWhereTheLastOneWasClosed) {
  QPoint leftBottom;
  {
    TManualHyphForm first(kWord, 1033, {2}, 1, 0);
    first.show();
    first.move(40, 60);
    QTest::qWait(20);
    leftBottom = first.geometry().bottomLeft();
    first.done(kModalCancel);
  }
  TManualHyphForm second(kWord, 1033, {}, 1, 0);
  second.Place();
  second.show();
  QTest::qWait(20);
  EXPECT_EQ(second.geometry().bottomLeft(), leftBottom);
}

// Customize hands the word with its suggestions to the custom word list;
// after OK the box suggests what the list now says.
TEST_F(ManualHyphenationForm, CustomizeSuggestsWhatTheListThenSays) {
  std::u16string offered;
  SetCustomizeHyphenation([&offered](std::int32_t language, const std::u16string& text) {
    offered = text;
    GetPatternHyphManager().LoadedData(language).SetCustomWords({u"hyph-ena-tion"});
    return true;
  });
  GetPatternHyphManager();
  TManualHyphForm form(u"Hyphenation", 1033, {2, 6}, 1, 0);
  form.CustomizeButton().click();
  EXPECT_EQ(offered, u"hy-phen-ation");
  EXPECT_EQ(form.Box().Suggested(), (std::vector<std::int32_t>{4, 7}));
  EXPECT_EQ(form.Box().Chosen(), 7);
}

// The x of every pure red column of the box, as gaps.
std::set<std::int32_t> RedGaps(THyphenationBox& box, std::int32_t length) {
  box.Choose(-1);
  const QImage image = box.grab().toImage();
  std::set<std::int32_t> gaps;
  const qreal ratio = image.devicePixelRatio();
  for (std::int32_t gap = 0; gap <= length; ++gap) {
    const int x = static_cast<int>(box.LineX(gap) * ratio);
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixelColor(x, y) == QColor(Qt::red)) gaps.insert(gap);
    }
  }
  return gaps;
}

// The red lines stand where an independent hyphenator divides the words
// with the same patterns (skipped where it is not installed).
TEST_F(ManualHyphenationForm, RedLinesStandWhereTheWordsDivide) {
  const QString dictionary = QStringLiteral("/usr/share/hyphen/hyph_en_US.dic");
  QFile file(dictionary);
  if (!QFile::exists(QStringLiteral("/usr/bin/python3")) || !file.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "no python3 or no English hyphenation patterns";
  const std::vector<std::string> words = {"hyphenation", "combination", "dictionary",
                                          "consecutive", "manual",      "typewriter",
                                          "anticipation"};
  QStringList script = {QStringLiteral("-c"),
                        QStringLiteral("import pyphen,sys\n"
                                       "d=pyphen.Pyphen(filename=sys.argv[1],left=2,right=3)\n"
                                       "for w in sys.argv[2:]: print(d.inserted(w))"),
                        dictionary};
  for (const std::string& word : words) script << QString::fromStdString(word);
  QProcess pyphen;
  pyphen.start(QStringLiteral("/usr/bin/python3"), script);
  if (!pyphen.waitForFinished(20000) || pyphen.exitCode() != 0)
    GTEST_SKIP() << "python3-pyphen is not installed";
  const QStringList divided =
      QString::fromUtf8(pyphen.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(divided.size(), static_cast<qsizetype>(words.size()));

  // The patterns as the program imports them from the system's file.
  const std::optional<std::string> patterns = HyphFromPatternFile(file.readAll().toStdString());
  ASSERT_TRUE(patterns.has_value());
  const TPatternHyphData data(1033, *patterns, u"");
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    std::set<std::int32_t> expected;
    std::int32_t letters = 0;
    for (const QChar c : divided[static_cast<qsizetype>(i)]) {
      if (c == '-')
        expected.insert(letters);
      else
        ++letters;
    }
    const std::u16string word = Utf8ToUtf16(words[i]);
    std::vector<std::int32_t> points;
    data.GetHyphenPoints(word, points);
    TManualHyphForm form(word, 1033, points, 1, 0);
    EXPECT_EQ(RedGaps(form.Box(), static_cast<std::int32_t>(word.size())), expected)
        << divided[static_cast<qsizetype>(i)].toStdString();
  }
}

}  // namespace
}  // namespace qm
