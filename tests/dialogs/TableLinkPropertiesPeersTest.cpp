// LibreOffice reads what the table, hyperlink and document-properties
// dialogs leave in our RTF: the DOCX it makes of our file carries the table
// width, alignment, borders, shading and row flags we set, the link's
// target, anchor and tip, and the eight document properties; and its PDF
// of our file prints the page, page-count, file-name and date fields as we
// show them.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "dialogs/DialogPeers.h"
#include "dialogs/HyperlinkDialog.h"
#include "dialogs/TableProps.h"
#include "dialogs/TablePropsDialog.h"
#include "document/Fields.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/DocumentCommands.h"
#include "editing/FieldUpdate.h"
#include "formats/OpenSaveTestSupport.h"
#include "ui/commands/EditCommands.h"

namespace qm::dialogtest {
namespace {

namespace fs = std::filesystem;

// The fixture pairs two helpers: PeerMember saves a document to the test's work folder and returns
// one member of the DOCX LibreOffice makes of it, and ExpectMatches searches that text for
// patterns. The fields test uses neither, because it compares a PDF.
class TableLinkPropertiesPeers : public TDialogPeersTest {
 protected:
  // LibreOffice's DOCX of `doc` saved as RTF: the named member's text.
  std::string PeerMember(TDoc& doc, const std::string& member) {
    // The name is fixed: soffice names its result after it, hence lo/ours.docx below, and tests
    // read ours.rtf again themselves once this has run.
    const fs::path rtf = work.Path() / "ours.rtf";
    // The RTF is written again on each call, even when the DOCX is reused. This is EXPECT, not
    // ASSERT, because a fatal gtest assertion cannot stand in a function that returns a value.
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    // The conversion runs only if no DOCX is there yet, so asking for a second member of the same
    // document is cheap. A test that changes its document must remove lo first, or it reads the
    // earlier result.
    if (!fs::exists(work.Path() / "lo" / "ours.docx")) {
      // The profile inside the work folder keeps this run apart from the user's own LibreOffice
      // settings and from an instance that is already open.
      testing::CommandOutput("soffice -env:UserInstallation=file://" +
                             (work.Path() / "profile").string() +
                             " --headless --convert-to docx --outdir " +
                             testing::ShellQuoted(work.Path() / "lo") + " " +
                             testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    }
    testing::CommandOutput("mkdir -p /tmp/hpk && cp -r " + testing::ShellQuoted(work.Path()) + " /tmp/hpk/");
    // unzip -p writes the member to standard output and leaves nothing on disk. If the command
    // yields nothing, the text becomes, for example, "(no word/document.xml)", so a failed pattern
    // prints which member was wanted.
    return testing::CommandOutput("unzip -p " + testing::ShellQuoted(work.Path() / "lo" / "ours.docx") +
                                  " " + member)
        .value_or("(no " + member + ")");
  }
  static void ExpectMatches(const std::string& xml, const std::vector<std::string>& patterns) {
    // Each pattern is checked on its own and may match anywhere, so one failure does not hide the
    // next. An empty list checks nothing, which two of the link cases rely on for their relations.
    for (const std::string& pattern : patterns)
      EXPECT_TRUE(std::regex_search(xml, std::regex(pattern))) << pattern << "\nin\n" << xml;
  }
};

TEST_F(TableLinkPropertiesPeers, ATableSetInTheDialogArrivesWithItsLayoutBordersAndRowFlags) {
  const fs::path file = testing::SharedDir() / "corpus" / "rtf" / "tika-testRTFTableCellSeparation.rtf";
  if (!fs::exists(file)) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus";
  testing::TOpened opened = testing::OpenFile(file);
  ASSERT_TRUE(opened.ok);
  TDoc& doc = *opened.document;
  // The scan stops at the first paragraph inside a table. Without one it ends at ParCount, which
  // the assertion below catches before that index is used for the caret.
  std::int32_t first = 0;
  while (first < doc.ParCount() && GetAttr(doc.Par(first).format, kParTableLevel) == 0) ++first;
  ASSERT_LT(first, doc.ParCount()) << "the file holds a table";
  doc.Caret = MakePos(first, 0);

  TRowFormatChange change;
  const TDocRange table = TableRangeAtSelection(doc, change.rows);
  ASSERT_GE(change.rows.size(), 2u);
  // formats[i] is a copy of the format of rows[i]. The dialog model edits the copies, and the
  // document stays as it is until Perform runs.
  for (const TTableRow* row : change.rows) change.formats.push_back(row->format);
  std::vector<TCellRef> cells;
  std::vector<std::int32_t> selectedRows;
  SelectionTargets(doc, change.rows, cells, selectedRows);
  const std::int32_t available = TableAvailableWidth(doc, change.rows);
  TTableProps props(change.formats, cells, selectedRows, available);
  // Per cent mode is switched on before the value. The value is in tenths, so 800 is 80 %; the RTF
  // holds it in fiftieths, 80 * 50 = 4000, the number looked for below.
  props.SetTableWidthPercent(true);
  props.SetTablePercent(800);
  props.SetAlignment(1);
  props.SetVerticalAlignment(2);
  props.SetAllowSplitState(0);
  ASSERT_TRUE(props.HeaderRowAllowed());
  props.SetHeaderState(1);
  // This goes before the border and shading calls, since it makes the model work on the whole
  // table instead of the cells at the caret.
  props.wholeTable = true;
  props.borderWidth = 60;  // 3 pt
  props.ApplyBorders(0, SegmentBit(kSegLeft) | SegmentBit(kSegTop) | SegmentBit(kSegRight) |
                            SegmentBit(kSegBottom));
  props.SetShading(0x99CCFF);
  // The edited copies go back in the same order, so they still pair with change.rows.
  change.formats = props.rows;
  change.tableParagraph = table.start.paragraph;
  Perform(doc, dcFormatTableRows, &change);
  // The flag is checked in the document first, so that a later miss in the file points at the RTF
  // writer and not at the command.
  ASSERT_TRUE(doc.TableRows.front()->format.headerRow);

  // LibreOffice's RTF reader drops the header-row flag and keeps a width
  // in per cent as the twips it comes to, so those two are checked on our
  // file and by the width LibreOffice lays out.
  const std::string xml = PeerMember(doc, "word/document.xml");
  // This has to follow PeerMember, which is what writes ours.rtf.
  const std::string rtf = testing::ReadFileBytes(work.Path() / "ours.rtf");
  EXPECT_NE(rtf.find("\\trowd\\trhdr"), std::string::npos);
  EXPECT_NE(rtf.find("\\trftsWidth2\\trwWidth4000"), std::string::npos);
  // w:sz counts eighths of a point, so the 60 twips set above (3 pt) arrive as 24. The shading
  // 0x99CCFF has red in its low byte and turns into FFCC99. [^] matches line breaks too, which a
  // dot would not.
  ExpectMatches(xml, {
                         R"(<w:tblPr>[^]*?<w:jc w:val="center"/>)",
                         R"(<w:vAlign w:val="bottom"/>)",
                         R"(<w:(top|left|bottom|right|start|end) w:val="single" w:sz="24")",
                         R"(<w:shd [^>]*w:fill="FFCC99")",
                         R"(<w:cantSplit( w:val="true")?/>)",
                     });
  std::smatch width;
  ASSERT_TRUE(std::regex_search(xml, width, std::regex(R"re(<w:tblW w:w="([0-9]+)" w:type="(pct|dxa)")re")));
  if (width[2] == "pct") {
    EXPECT_EQ(width[1], "4000");
  } else {
    // dxa means twips. With 9000 available the target is 7200, and 7198 to 7202 pass, which leaves
    // room for rounding.
    EXPECT_NEAR(std::stoi(width[1]), available * 8 / 10, 2) << "80 % of the text column";
  }
}

TEST_F(TableLinkPropertiesPeers, LinksKeepTheirTargetAnchorAndTip) {
  // LibreOffice files a link's tip as its target frame, and keeps a link
  // with both an address and an anchor as a field code; the tip's text must
  // arrive either way.
  const struct {
    const char* target;
    const char* tip;
    // Both lists hold regular expressions, not plain text. A bare "#part2" points into the
    // document itself, so no external relation is listed for it.
    std::vector<std::string> document;   // in word/document.xml
    std::vector<std::string> relations;  // in word/_rels/document.xml.rels
  } cases[] = {
      {"https://example.com/rules.html", "Read the rules",
       {R"(<w:hyperlink r:id="[^"]+" w:(tooltip|tgtFrame)="Read the rules")"},
       {R"(Target="https://example.com/rules.html" TargetMode="External")"}},
      {"https://example.com/rules.html#part2", "Part two",
       {R"((HYPERLINK &quot;https://example\.com/rules\.html&quot; \\l &quot;part2&quot;[^<]* Part two)|)"
        R"((<w:hyperlink r:id="[^"]+" w:anchor="part2" w:(tooltip|tgtFrame)="Part two"))"},
       {}},
      {"#part2", "Gr\u00fc\u00dfe",
       {"<w:hyperlink w:anchor=\"part2\" w:(tooltip|tgtFrame)=\"Gr\u00fc\u00dfe\""},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Every case saves under the same name, so without this the second case would be checked
    // against the first one's DOCX.
    fs::remove_all(work.Path() / "lo");
    test::TRuleWorld w;
    InstallHyperlinkDialog();
    w.Object(kFieldBookmark)->text = u"part2";
    w.P(u"see the rules");
    // The markers put "part two" inside object 0, the bookmark named part2 above, which gives the
    // anchors a place to lead to.
    w.P(u"[0part two]0");
    // Characters 4 to 13 of the first paragraph are "the rules", the text that becomes the link.
    w.Sel(0, 4, 0, 13);
    // The handler is set up before the command, because the dialog is modal and the command
    // returns only once it has closed.
    uitest::TOnModal act([&](QWidget& modal) {
      Child<QLineEdit>(modal, "URLEdt").setText(QString::fromUtf8(c.target));
      Child<QLineEdit>(modal, "TipEdt").setText(QString::fromUtf8(c.tip));
      PeerOK(modal);
    });
    ExecuteEditCommand(4540);
    ASSERT_TRUE(act.Ran());
    ExpectMatches(PeerMember(w.doc, "word/document.xml"), c.document);
    ExpectMatches(PeerMember(w.doc, "word/_rels/document.xml.rels"), c.relations);
  }
}

TEST_F(TableLinkPropertiesPeers, TheEightDocumentPropertiesArrive) {
  test::TRuleWorld w;
  w.P(u"text");
  std::u16string comments;
  while (comments.size() < 2047) comments += u"Stra\u00dfe ";
  // "Straße " has 7 characters, so 293 rounds give 2051, cut here to 2047. The é added next makes
  // 2048 and is the one character that would go missing if the text were cut one short.
  comments.resize(2047);
  comments += u"\u00e9";
  TDocProps props = w.doc.Props;
  props.Title = u"Gr\u00fc\u00dfe, \u6771\u4eac";
  props.Subject = u"\u00c9t\u00e9 report";
  props.Author = u"J\u00f8rgen \u00c5se";
  props.Manager = u"Ma\u00f1ana Boss";
  props.Company = u"\u0160koda Works";
  props.Category = u"Na\u00efve \u03b1\u03b2\u03b3";
  props.Keywords = u"caf\u00e9 cr\u00e8me";  // LibreOffice splits keywords at commas
  props.Comments = comments;
  ChangeDocProperties(w.doc, props);
  ASSERT_EQ(w.doc.Props.Comments.size(), 2048u);

  const auto u8 = [](const std::u16string& text) { return Utf16ToUtf8(text); };
  // LibreOffice's RTF reader drops the manager and the category, so those
  // two are checked on our file.
  const std::string core = PeerMember(w.doc, "docProps/core.xml");
  const std::string app = PeerMember(w.doc, "docProps/app.xml");
  const struct {
    const std::string& xml;
    std::string element;
    std::string value;
  } cases[] = {
      {core, "dc:title", u8(props.Title)},       {core, "dc:subject", u8(props.Subject)},
      {core, "dc:creator", u8(props.Author)},
      {core, "cp:keywords", u8(props.Keywords)}, {core, "dc:description", u8(props.Comments)},
      {app, "Company", u8(props.Company)},
  };
  const std::string rtf = testing::ReadFileBytes(work.Path() / "ours.rtf");
  EXPECT_NE(rtf.find("{\\manager Ma\\'f1ana Boss}"), std::string::npos) << rtf.substr(0, 2000);
  // ï is byte EF in Windows-1252. The search stops before the Greek letters, so it says nothing
  // about how those are written.
  EXPECT_NE(rtf.find("{\\category Na\\'efve"), std::string::npos);
  for (const auto& c : cases) {
    const std::string open = "<" + c.element + ">";
    const std::size_t at = c.xml.find(open);
    ASSERT_NE(at, std::string::npos) << c.element << " in\n" << c.xml;
    const std::size_t end = c.xml.find("</" + c.element + ">", at);
    // The text between the tags is compared as it stands, without undoing XML escapes, so the
    // values above must not contain characters such as & or <.
    EXPECT_EQ(c.xml.substr(at + open.size(), end - at - open.size()), c.value) << c.element;
  }
}

TEST_F(TableLinkPropertiesPeers, LibreOfficePrintsThePageCountFileAndDateFieldsAsWeShowThem) {
  if (!testing::HaveCommand("pdftotext")) SKIP_WITHOUT_TOOL() << "pdftotext is not installed";
  test::TRuleWorld w;
  const fs::path rtf = work.Path() / "fields.rtf";
  // The name is set before the fields are updated and equals the path saved to below, so FILENAME
  // \p gives the same text here and in LibreOffice.
  w.doc.FileName = Utf8ToUtf16(rtf.string());
  const std::pair<std::uint8_t, const char16_t*> fields[] = {
      {kFieldTypePage, u"PAGE \\* ROMAN"},
      {kFieldTypeNumPages, u"NUMPAGES"},
      {kFieldTypeFileName, u"FILENAME \\p"},
      {kFieldTypeDate, u"DATE \\@ \"d MMMM yyyy\""},
  };
  // Objects are numbered in the order of this list, and the markers [0x]0 to [3x]3 in the
  // paragraph refer to them by that number. The x is what a field shows until it is updated.
  for (const auto& [type, code] : fields) w.Object(kFieldField, type)->text = code;
  w.P(u"page [0x]0 of [1x]1 in [2x]2 on [3x]3.");
  UpdateAllFields(w.doc, nullptr, nullptr);
  const std::u16string shown(w.doc.Par(0).GetText().View());
  const std::u16string shownStart = u"page I of 1 in " + Utf8ToUtf16(rtf.string()) + u" on ";
  // rfind from position 0 tests for a prefix. The date is left out of it because it changes daily;
  // the search in the printed text covers it.
  EXPECT_EQ(shown.rfind(shownStart, 0), 0u) << Utf16ToUtf8(shown);
  ASSERT_FALSE(testing::WriteToFile(w.doc, rtf, kFormatRTF, 0).empty());
  const fs::path pdf = testing::LibreOfficePdf(rtf, work.Path() / "lo");
  // Lines broken where LibreOffice wraps them read as one.
  const std::string printed = std::regex_replace(
      testing::CommandOutput("pdftotext " + testing::ShellQuoted(pdf) + " -").value_or(""),
      std::regex(R"(\s+)"), " ");
  std::string ours = Utf16ToUtf8(shown.substr(0, shown.size() - 1));
  EXPECT_NE(printed.find(ours), std::string::npos) << "ours: " << ours << "\nprinted: " << printed;
}

}  // namespace
}  // namespace qm::dialogtest
