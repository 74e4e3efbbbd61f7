// Our paragraph-style bookkeeping against python-docx and LibreOffice on
// corpus DOCX files: the used and unused styles we find (what "Delete all
// unused styles" deletes) are python-docx's; deleting them changes no text
// LibreOffice reads from our saved file and keeps every used style in it. A
// corpus file applied as document template gives our saved file its page
// size in LibreOffice's PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "dialogs/DocTemplateDialog.h"
#include "dialogs/StyleListWork.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "program/Templates.h"
#include "support/ExternalTools.h"
#include "support/PeerSample.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm::dialogtest {
namespace {

namespace fs = std::filesystem;

// python-docx's paragraph styles of a DOCX: "used\tNAME" for a style of a
// paragraph of the body (tables and text boxes included) or of a note,
// "unused\tNAME" for the others less the bases of used styles; "style\tNAME"
// for every paragraph style.
constexpr const char* kStyleUsePeerScript = R"PY(
import sys, docx
from docx.enum.style import WD_STYLE_TYPE
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
paragraph = [s for s in d.styles if s.type == WD_STYLE_TYPE.PARAGRAPH]
by_id = {s.style_id: s for s in paragraph}
default = next((s for s in paragraph if s.element.get(qn('w:default')) in ('1', 'true')), None)
roots = [d.element.body]
for rel in d.part.rels.values():
    if rel.reltype.endswith('/footnotes') or rel.reltype.endswith('/endnotes'):
        from lxml import etree
        # The separators are no notes of the text.
        roots += [n for n in etree.fromstring(rel.target_part.blob) if n.get(qn('w:type')) is None]
used = set()
for root in roots:
    for p in root.iter(qn('w:p')):
        ps = p.find(qn('w:pPr') + '/' + qn('w:pStyle'))
        s = by_id.get(ps.get(qn('w:val'))) if ps is not None else None
        s = s or default
        if s is not None:
            used.add(s.name)
bases = set()
for s in paragraph:
    if s.name in used:
        b = s.base_style
        while b is not None and b.name not in bases:
            bases.add(b.name)
            b = b.base_style
for s in paragraph:
    print('style\t' + s.name)
    print(('used\t' if s.name in used else 'unused\t') + s.name) if s.name in used or s.name not in bases else None
)PY";

// Names our reader gives styles that python-docx names otherwise: the
// second of two styles of one name gets a new one.
struct TRenamedStyle {
  // File name with its extension, without the folder; PeerStyleName compares it whole.
  const char* file;
  const char* ours;
  // May keep python-docx's capitals: PeerStyleName lowercases after renaming.
  const char* peers;
};
constexpr TRenamedStyle kReaderRenamedStyles[] = {
    {"0_level_headers.docx", "Style 1", "Subtitle1"},
};

// Files whose text in LibreOffice changes for reasons outside the deleting,
// with the reason; their styles are still compared.
struct TKnownTextChange {
  const char* file;
  const char* reason;
};
constexpr TKnownTextChange kKnownTextChanges[] = {
    {"0_level_headers.docx",
     "LibreOffice indents the heading's list label otherwise once the unused levels' styles are "
     "gone from the list"},
};

// Gives the reason for a listed file and null for any other; the test takes null as "the text must
// stay the same". The pointer is to a literal of the table, so it may be kept.
const char* KnownTextChange(const std::string& file) {
  for (const TKnownTextChange& known : kKnownTextChanges)
    if (file == known.file) return known.reason;
  return nullptr;
}

// Brings a style name to the form both sides are compared in. Renaming comes first because the
// table holds names with their capitals: in 0_level_headers.docx our "Style 1" becomes "Subtitle1"
// and then "subtitle1". Names python-docx printed are passed without a file, since they need
// lowercasing only.
std::string PeerStyleName(std::string name, const std::string& file = {}) {
  for (const TRenamedStyle& renamed : kReaderRenamedStyles)
    if (file == renamed.file && name == renamed.ours) name = renamed.peers;
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // the bytes of non-ASCII UTF-8 letters can be where char is signed.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// Names in PeerStyleName's form. An unused style that a used one is based on stands in neither
// used nor unused, but still in all.
struct TStyleUse {
  std::set<std::string> used;
  std::set<std::string> unused;
  std::set<std::string> all;
};

// Sorts the script's lines by the word before the tab: "used\tHeading 1" puts "heading 1" into
// used. The script also prints a "style" line for the same style, which puts it into all.
TStyleUse ParsePeerStyleUse(const std::string& listing) {
  TStyleUse use;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    // PeerListing mixes error output into the listing; lines without a tab, such as those of a
    // Python traceback, are no styles.
    if (tab == std::string::npos) continue;
    const std::string kind = line.substr(0, tab);
    const std::string name = PeerStyleName(line.substr(tab + 1));
    (kind == "used" ? use.used : kind == "unused" ? use.unused : use.all).insert(name);
  }
  return use;
}

// The paragraph styles our document uses, and those unused less the bases of
// used ones: what the unused-styles report lists and deletes.
struct TOurStyleUse {
  // Indexes into doc.Styles, in rising order. They hold only until styles are deleted.
  std::vector<int> used;
  std::vector<int> unused;
};

// Works in three passes: mark the styles that paragraphs have, mark every ancestor of those, then
// sort the paragraph styles. With style 3 used and based on 1, which is based on 0, styles 1 and 0
// are bases and are not reported as unused.
TOurStyleUse OurStyleUse(TDoc& doc) {
  const TStyleList& styles = doc.Styles;
  std::vector<bool> used(styles.Count()), base(styles.Count());
  for (int i = 0; i < styles.Count(); ++i)
    used[i] = !styles[i].characterStyle && SelectParagraphsOfStyle(doc, i, true) > 0;
  for (int i = 0; i < styles.Count(); ++i) {
    if (!used[i]) continue;
    // The walk ends at an index outside the list, and after as many hops as there are styles, so
    // styles based on each other in a circle cannot keep it running.
    for (int b = styles[i].basedOn, hops = 0; b >= 0 && b < styles.Count() && hops < styles.Count();
         b = styles[b].basedOn, ++hops)
      base[b] = true;
  }
  TOurStyleUse use;
  for (int i = 0; i < styles.Count(); ++i) {
    // Character styles were never marked as used, so without this they would all be taken for
    // unused ones.
    if (styles[i].characterStyle) continue;
    // Being used goes first: a style that is both used and a base of another counts as used.
    if (used[i]) use.used.push_back(i);
    else if (!base[i]) use.unused.push_back(i);
  }
  return use;
}

// The indexes must come from the document as it is now, so this has to run before any style is
// deleted.
std::set<std::string> PeerNames(const TDoc& doc, const std::vector<int>& indexes,
                                const std::string& file) {
  std::set<std::string> names;
  for (int i : indexes) names.insert(PeerStyleName(Utf16ToUtf8(doc.Styles[i].name), file));
  return names;
}

// Deletes the unused styles as "Delete all unused styles" does: by display
// name from one working copy, the style of index 0 kept, one step.
void DeleteUnusedStyles(TDoc& doc, const std::vector<int>& unused) {
  // The names are collected before anything is deleted, because a deletion can shift the indexes
  // in the list handed in.
  std::vector<std::u16string> names;
  for (int i : unused)
    if (i != 0) names.push_back(doc.Styles[i].displayName);
  TStyleListVisit visit(doc);
  for (const std::u16string& name : names) {
    for (int i = 0; i < visit.Styles().Count(); ++i) {
      if (visit.Styles()[i].displayName != name) continue;
      // The call gets a copy, not the loop's counter. The search stops after the one deletion,
      // since the list it was walking has changed.
      int index = i;
      ConfirmDeleteStyle(visit.Copy(), index, true);
      break;
    }
  }
  // Comes after all the deletions, so that the document gets them together.
  visit.Perform();
}

// One string per set makes a failed comparison show both lists whole. The set gives the order, so
// {"title", "body"} becomes "[body] [title] ".
std::string JoinedNames(const std::set<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += "[" + name + "] ";
  return joined;
}

class StylePeersTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The import itself is tried, because Python can be installed without the docx module.
  void SetUp() override {
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
    if (!testing::CommandOutput("/usr/bin/python3 -c 'import docx' 2>/dev/null"))
      SKIP_WITHOUT_TOOL() << "python3-docx is not installed; scripts/install-deps installs it";
  }

  // Gives null when loading fails; the caller owns the document.
  std::unique_ptr<TDoc> Open(const fs::path& file) {
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(file.string());
    options.format = kDetectFormat;
    options.mode = kOpenComplete;
    if (!LoadFromFile(*doc, options)) return nullptr;
    return doc;
  }

  // Never fails by itself: a command without a result gives an empty listing, whose empty sets
  // then differ from the styles we found.
  std::string PeerListing(const fs::path& docx) {
    const fs::path script = work.Path() / "styles.py";
    if (!fs::exists(script)) testing::WriteFileBytes(script, kStyleUsePeerScript);
    return testing::CommandOutput("/usr/bin/python3 " + testing::ShellQuoted(script) + " " +
                                  testing::ShellQuoted(docx) + " 2>&1")
        .value_or("");
  }

  // Holds the script, the saved files, LibreOffice's profile and its output for one test.
  testing::TTempFolder work;
};

// Runs in two rounds. The first compares the styles of each sampled file and saves it before and
// after the deletion; the second reads all the saved files back, after a single LibreOffice run
// over them.
TEST_F(StylePeersTest, UsedAndUnusedStylesAreTheReadersAndDeletingTheUnusedKeepsTheText) {
  std::vector<fs::path> corpus;
  for (const auto& entry : fs::directory_iterator(testing::SharedDir() / "corpus" / "docx"))
    if (entry.path().extension() == ".docx") corpus.push_back(entry.path());
  if (corpus.empty()) GTEST_SKIP() << "no corpus DOCX files in the shared folder";
  // A directory is listed in no set order; sorting gives the sampling the same input on each run.
  std::sort(corpus.begin(), corpus.end());

  struct TSaved {
    fs::path before, after;
    std::set<std::string> used;
    // Null where the text must stay the same.
    const char* knownChange;
  };
  std::vector<TSaved> saved;
  for (const fs::path& file : testing::PeerSample(corpus, 12, "style use")) {
    SCOPED_TRACE(file.filename().string());
    const TStyleUse peer = ParsePeerStyleUse(PeerListing(file));
    std::unique_ptr<TDoc> doc = Open(file);
    // Ends the whole test, not just this file's turn.
    ASSERT_TRUE(doc);
    const TOurStyleUse ours = OurStyleUse(*doc);
    EXPECT_EQ(JoinedNames(PeerNames(*doc, ours.used, file.filename().string())), JoinedNames(peer.used));
    EXPECT_EQ(JoinedNames(PeerNames(*doc, ours.unused, file.filename().string())), JoinedNames(peer.unused));

    const std::string stem = file.stem().string();
    // The used names are taken here, while the indexes in ours still fit the document.
    TSaved files{work.Path() / (stem + "-before.docx"), work.Path() / (stem + "-after.docx"),
                 PeerNames(*doc, ours.used, file.filename().string()),
                 KnownTextChange(file.filename().string())};
    // Our own writer makes the file from before the deletion too, so the later comparison shows
    // what the deletion changed and not what our saving did to the original.
    EXPECT_FALSE(testing::WriteToFile(*doc, files.before, kFormatDOCX, 0).empty());
    DeleteUnusedStyles(*doc, ours.unused);
    EXPECT_FALSE(testing::WriteToFile(*doc, files.after, kFormatDOCX, 0).empty());
    saved.push_back(files);
  }

  // The profile of its own keeps this run apart from a LibreOffice the user may have open and from
  // that user's settings.
  std::string command = "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
                        " --headless --convert-to txt:Text --outdir " +
                        testing::ShellQuoted(work.Path() / "txt");
  for (const TSaved& files : saved)
    command += " " + testing::ShellQuoted(files.before) + " " + testing::ShellQuoted(files.after);
  // The command's result is not looked at here: a failed conversion shows below as an empty text.
  testing::CommandOutput(command + " >/dev/null 2>&1");

  for (const TSaved& files : saved) {
    SCOPED_TRACE(files.after.filename().string());
    // LibreOffice names its output after the input: report-before.docx is read from
    // txt/report-before.txt.
    const auto text = [&](const fs::path& docx) {
      return testing::ReadFileBytes(work.Path() / "txt" / (docx.stem().string() + ".txt"));
    };
    const std::string before = text(files.before);
    // Without this, two missing texts would count as equal.
    EXPECT_FALSE(before.empty());
    if (files.knownChange) {
      std::cout << files.after.filename().string() << ": text not compared: " << files.knownChange
                << "\n";
    } else {
      EXPECT_EQ(text(files.after), before);
    }
    // The peer reads the saved file, and the names are looked for among all its paragraph styles,
    // whatever it says of their use.
    const TStyleUse after = ParsePeerStyleUse(PeerListing(files.after));
    for (const std::string& name : files.used) EXPECT_TRUE(after.all.count(name)) << name;
  }
}

TEST_F(StylePeersTest, ACorpusTemplateGivesOurSavedFileItsPageSize) {
  if (!testing::HaveCommand("pdfinfo"))
    SKIP_WITHOUT_TOOL() << "pdfinfo is not installed; scripts/install-deps installs it";
  const fs::path corpus = testing::SharedDir() / "corpus" / "docx";
  // A landscape Letter template over an A4 portrait document.
  const fs::path templateFile = corpus / "60329.docx";
  const fs::path target = corpus / "table_captions_no_field.docx";
  if (!fs::exists(templateFile) || !fs::exists(target)) GTEST_SKIP() << "corpus files missing";
  // The template is a document of its own, kept alive until it has been applied.
  std::unique_ptr<TDoc> source = LoadStyleSourceDoc(Utf8ToUtf16(templateFile.string()));
  ASSERT_TRUE(source);
  std::unique_ptr<TDoc> doc = Open(target);
  ASSERT_TRUE(doc);
  ApplyDocumentTemplate(*doc, *source);
  const fs::path ours = work.Path() / "ours.docx";
  ASSERT_FALSE(testing::WriteToFile(*doc, ours, kFormatDOCX, 0).empty());

  // The results are used in the order of the inputs: first the template's PDF, then ours.
  const std::vector<fs::path> pdfs = testing::LibreOfficePdfs({templateFile, ours}, work.Path());
  // Cuts the "Page size:" line out of pdfinfo's output. Without such a line the whole output is
  // returned, so that a failure shows what pdfinfo said.
  const auto pageSize = [](const fs::path& pdf) {
    const std::string info =
        testing::CommandOutput("pdfinfo " + testing::ShellQuoted(pdf) + " 2>&1").value_or("");
    const std::size_t at = info.find("Page size:");
    return at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at);
  };
  const std::string wanted = pageSize(pdfs[0]);
  // Landscape Letter is 11 by 8.5 inches, 792 by 612 points. Checking it first keeps two equal
  // error messages from passing as equal sizes.
  ASSERT_NE(wanted.find("792 x 612"), std::string::npos) << wanted;
  EXPECT_EQ(pageSize(pdfs[1]), wanted);
}

}  // namespace
}  // namespace qm::dialogtest
