// LibreOffice prints what the section dialogs set, from our RTF: A4 lying
// with 2 cm margins, the "Left" columns where our column extent puts the
// second one, line numbers beside every fifth line, and footnotes turned
// endnotes right after the body. One LibreOffice start prints them all.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/PaperSizes.h"
#include "dialogs/ColumnsDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/NotesDialog.h"
#include "dialogs/PageSettingsDialog.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/PdfWords.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using namespace qm::dialogtest;
using testing::TPdfPage;
using testing::TPdfWord;

// Gives the first word with exactly this text that also passes the extra test; an empty function
// means no extra test. The result points into page.words, so the page must outlive it. Null means
// the word is not there.
const TPdfWord* FindWord(const TPdfPage& page, const std::string& text,
                         const std::function<bool(const TPdfWord&)>& also = {}) {
  for (const TPdfWord& word : page.words) {
    if (word.text == text && (!also || also(word))) return &word;
  }
  return nullptr;
}


class SectionDialogsPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check stands in SetUp so that a run without the tools stops before documents are built.
    SKIP_WITHOUT_LIBREOFFICE_PDF();
  }

  // One document at a time: the layout fixture counts the boxes alive.
  static void Prepare(TRuleWorld& w, std::initializer_list<std::u16string_view> paragraphs) {
    InstallSectionDialogs();
    // With no query set, OK in Page Settings asks nothing about the printable area. A question
    // here would have no scripted answer.
    SetPrinterMarginsQuery({});
    SetDefaultPageSetup(w.doc.Sections.back()->pageSetup);
    w.Text(paragraphs);
    w.Caret(0, 0);
  }
  void Write(TRuleWorld& w, const std::string& name) {
    // The order of the Write calls fixes the indexes used on pdfs below: 0 landscape, 1 columns, 2
    // line numbers, 3 endnotes. A new document belongs at the end, or those indexes must move.
    rtfs.push_back(work.Path() / (name + ".rtf"));
    EXPECT_FALSE(testing::WriteToFile(w.doc, rtfs.back(), kFormatRTF, 0).empty());
  }

  std::vector<fs::path> rtfs;
  testing::TTempFolder work;
};

TEST_F(SectionDialogsPeersTest, LibreOfficePrintsWhatTheDialogsSet) {
  // A4 lying, margins 2 cm (0.79 in: the unit of the boxes here).
  {
    TRuleWorld w;
    Prepare(w, {u"Alpha beta gamma", u"Delta"});
    uitest::TOnModal act([](QWidget& modal) {
      // The paper is chosen upright and the landscape button then exchanges its sides, giving
      // 16838 by 11905 twips. At 20 twips to the point that is about 841.9 by 595.3 points, which
      // pdfinfo must report.
      Choose(modal, "SizeBx", PaperSizeIndex(11905, 16838));
      Child<QRadioButton>(modal, "LandBtn").click();
      for (const char* box : {"TMEdt", "BMEdt", "LMEdt", "RMEdt"}) Type(modal, box, "0.79");
      Press(modal, TDlgButtonKind::kOK);
    });
    EditPageSettings(w.doc);
    ASSERT_TRUE(act.Ran());
    Write(w, "landscape");
  }
  // The "Left" pattern over enough lines to fill the first column.
  std::vector<std::u16string> lines;
  for (int k = 0; k < 120; ++k) lines.push_back(u"Line");
  double columnsLeft = 0, secondColumn = 0;
  {
    TRuleWorld w;
    Prepare(w, {});
    for (const std::u16string& line : lines) w.P(line);
    uitest::TOnModal act([](QWidget& modal) {
      // Pattern 3 is "Left": the first column gets one third of the room and the second two
      // thirds.
      dynamic_cast<TColumnEditForm&>(modal).Pattern(3).onClick();
      Press(modal, TDlgButtonKind::kOK);
    });
    ExecColumnsDialog(w.doc);
    ASSERT_TRUE(act.Ran());
    Write(w, "left-columns");
    const TSection& section = *w.doc.Sections.front();
    TPageParams page = section.pageSetup;
    // GetColumnExtent works from the text width, so it is set on a copy of the page first. The
    // extent starts at the left margin, so the margin is added, and dividing by 20 turns twips
    // into the points of the PDF.
    page.textWidth = page.pageWidth - page.leftMargin - page.rightMargin;
    columnsLeft = page.leftMargin / 20.0;
    secondColumn = (page.leftMargin + GetColumnExtent(section.format, page, 1).left) / 20.0;
  }
  // Line numbers every fifth line.
  double numbersLeft = 0;
  {
    TRuleWorld w;
    Prepare(w, {u"alpha", u"bravo", u"charlie", u"delta", u"echo", u"foxtrot", u"golf", u"hotel",
                u"india", u"juliett", u"kilo"});
    uitest::TOnModal act([](QWidget& modal) {
      // The handler for the inner dialog is set up inside the outer one, just before the button
      // that opens it. That click does not return until the inner dialog is closed.
      uitest::TOnModal numbers([](QWidget& inner) {
        Child<QCheckBox>(inner, "EnableChkBx").click();
        Type(inner, "ModEdt", "5");
        Child<QRadioButton>(inner, "ContBtn").click();
        Press(inner, TDlgButtonKind::kOK);
      });
      Child<QPushButton>(modal, "LineNumBtn").click();
      Press(modal, TDlgButtonKind::kOK);
    });
    EditPageSettings(w.doc);
    ASSERT_TRUE(act.Ran());
    Write(w, "line-numbers");
    // Taken while the document is still alive; the PDF is read long after this block has ended.
    numbersLeft = w.doc.Sections.front()->pageSetup.leftMargin / 20.0;
  }
  // Two footnotes turned endnotes.
  {
    TRuleWorld w;
    Prepare(w, {});
    const auto first = w.Note(u"firstnote");
    const auto second = w.Note(u"secondnote");
    w.P(u"Body" + TRuleWorld::RefMarks(first) + u" text" + TRuleWorld::RefMarks(second));
    // Prepare put the caret into an empty document, so it is set again now that the body paragraph
    // exists.
    w.Caret(0, 0);
    // OK alone is enough: with footnotes and no endnotes, the dialog opens with footnotes to
    // endnotes already chosen.
    uitest::TOnModal act([](QWidget& modal) { Press(modal, TDlgButtonKind::kOK); });
    ASSERT_TRUE(ExecConvertNotesDialog(w.doc));
    Write(w, "endnotes");
  }

  const std::vector<fs::path> pdfs = testing::LibreOfficePdfs(rtfs, work.Path());

  {
    SCOPED_TRACE("A4 landscape");
    const auto info = testing::CommandOutput("pdfinfo " + testing::ShellQuoted(pdfs[0]));
    ASSERT_TRUE(info);
    EXPECT_NE(info->find(" 841.89 x 595.3"), std::string::npos) << *info;
    const auto pages = testing::PdfPages(pdfs[0]);
    ASSERT_FALSE(pages.empty());
    const TPdfWord* alpha = FindWord(pages[0], "Alpha");
    ASSERT_TRUE(alpha);
    // 0.79 inch is 56.9 points, so the first word has to start within a point of 57.
    EXPECT_NEAR(alpha->xMin, 57, 1.0);
  }
  {
    SCOPED_TRACE("Left columns");
    const auto pages = testing::PdfPages(pdfs[1]);
    ASSERT_FALSE(pages.empty());
    // Looks for the leftmost "Line" more than 20 points right of the first column's edge, which
    // skips the first column. If there is no second column the start value stays, and the
    // comparison fails.
    double found = 1e9;
    for (const TPdfWord& word : pages[0].words) {
      if (word.text == "Line" && word.xMin > columnsLeft + 20) found = std::min(found, word.xMin);
    }
    EXPECT_NEAR(found, secondColumn, 1.0);
  }
  {
    SCOPED_TRACE("line numbers");
    const double left = numbersLeft;
    const auto pages = testing::PdfPages(pdfs[2]);
    ASSERT_FALSE(pages.empty());
    // A word counts as a line number only when its right edge is left of the text, so the same
    // digits in the body could not pass for one.
    const auto inMargin = [left](const TPdfWord& word) { return word.xMax < left; };
    for (const auto& [number, line] :
         {std::pair<const char*, const char*>{"5", "echo"}, {"10", "juliett"}}) {
      const TPdfWord* shown = FindWord(pages[0], number, inMargin);
      const TPdfWord* text = FindWord(pages[0], line);
      ASSERT_TRUE(shown && text) << number;
      EXPECT_NEAR(shown->yMax, text->yMax, 1.0) << number;
    }
    EXPECT_FALSE(FindWord(pages[0], "4", inMargin));
    EXPECT_FALSE(FindWord(pages[0], "1", inMargin));
  }
  {
    SCOPED_TRACE("footnotes turned endnotes");
    // Endnotes follow the body, on its page or after it; a footnote would
    // stand at the foot of the body's page.
    const auto pages = testing::PdfPages(pdfs[3]);
    ASSERT_FALSE(pages.empty());
    const TPdfWord* body = FindWord(pages[0], "text");
    ASSERT_TRUE(body);
    std::size_t notePage = 0;
    const TPdfWord* note = nullptr;
    // The loop stops at the first page with the note. notePage is set in the body, so it keeps
    // that page's index even though k is raised once more.
    for (std::size_t k = 0; k < pages.size() && !note; ++k) {
      note = FindWord(pages[k], "firstnote");
      notePage = k;
    }
    ASSERT_TRUE(note);
    EXPECT_TRUE(FindWord(pages[notePage], "secondnote"));
    // A note on a later page needs no further proof. On the body's page it must be below the body,
    // as y grows downwards, and still in the top third; a footnote would be near the bottom.
    if (notePage == 0) {
      EXPECT_GT(note->yMin, body->yMax);
      EXPECT_LT(note->yMin, pages[0].height / 3) << "right after the body, not at the page bottom";
    }
  }
}

}  // namespace
}  // namespace qm::test
