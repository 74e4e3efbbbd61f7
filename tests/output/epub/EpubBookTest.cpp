// Books written from small documents: one fixture's package document,
// navigation, content and style sheet as golden files, and tables of what
// the title, cover, identifier, language, classes and spans become.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/containers/ZipReader.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "formats/Open.h"
#include "formats/OpenSaveTestSupport.h"
#include "output/epub/EpubChunks.h"
#include "output/epub/EpubWriter.h"
#include "platform/fonts/FontMatch.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// A failed load is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller owns the document.
std::unique_ptr<TDoc> RtfDocument(const std::string& rtf) {
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
  EXPECT_TRUE(opened.ok);
  return std::move(opened.document);
}

// The outermost group stays open: each user appends its body and the closing brace. Outline levels
// count from 0, so style 7 is a seventh-level heading, one deeper than HTML has. Sizes are in half
// points, which makes \fs32 16 points.
const std::string kHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fswiss Liberation Sans;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs32 heading 1;}"
    "{\\s2\\outlinelevel1\\fs28 heading 2;}{\\s7\\outlinelevel6\\fs24 heading 7;}}";

// The text gathers what needs care on the way to XHTML: two spaces in a row, an ampersand and
// angle brackets, a link with & in its address, a javascript link, an empty paragraph and a
// heading below level six. The page break before Chapter Two is what gives the book its second
// file.
std::string SmallBookRtf() {
  return kHead +
         "{\\info{\\title Small Book}{\\author Jane Austen}}"
         "\\pard\\plain\\s1\\outlinelevel0\\b\\fs32 Chapter One\\par"
         "\\pard\\plain\\fs24\\fi360 Plain text with a {\\b bold} word,  two spaces & <tags>.\\par"
         "\\pard\\plain\\fs24\\fi360 See {\\field{\\*\\fldinst HYPERLINK \"http://example.com/?a=1&b=2\"}"
         "{\\fldrslt the site}} or {\\field{\\*\\fldinst HYPERLINK \"javascript:alert('x@y')\"}"
         "{\\fldrslt this}}.\\par"
         "\\pard\\plain\\s2\\outlinelevel1\\fs28 A Section\\par"
         "\\pard\\plain\\fs24\\par"
         "\\pard\\plain\\s1\\outlinelevel0\\pagebb\\b\\fs32 Chapter Two\\par"
         "\\pard\\plain\\s7\\outlinelevel6\\fs24 Deep heading\\par"
         "\\pard\\plain\\fs24\\fi360 The end.\\par}";
}

// The identifier is fixed because a book without one gets a new one at each export, and the golden
// files could then never match. No language is set, so the tests that look for one see what the
// document's text gives.
TEbookMetadata Metadata() {
  TEbookMetadata metadata;
  metadata.title = u"Small Book";
  metadata.author = u"Jane Austen";
  metadata.identifier = u"urn:isbn:9780000000002";
  return metadata;
}

// The folder "small-book" beside this file. The build names the file
// relative to the build folder, the parent of the test program's own.
std::filesystem::path GoldenFolder() {
  // __FILE__ may be relative to the build folder, and the current folder of a test run can be
  // anywhere. The program's own path is the fixed point: one parent_path gives its folder, the
  // second the build folder.
  std::filesystem::path source(__FILE__);
  if (source.is_relative())
    source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
  // Normalising works on the text of the path and removes any ".." steps before the file name is
  // cut off.
  return source.lexically_normal().parent_path() / "small-book";
}

TEST(EpubBook, SmallBookMatchesItsGoldenFiles) {
  const auto document = RtfDocument(SmallBookRtf());
  // Without a chunk limit the book splits at its parts alone, which keeps the numbered files the
  // same however long the text is.
  const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
  for (const char* name : {"content.opf", "toc.ncx", "001.html", "002.html", "style.css"}) {
    SCOPED_TRACE(name);
    const std::string* written = book.Find(std::string("Ops/") + name);
    ASSERT_NE(written, nullptr);
    const std::filesystem::path golden = GoldenFolder() / name;
    // Binary mode on both sides keeps the CRLF line ends the writer produces, so the comparison is
    // byte for byte.
    std::ifstream in(golden, std::ios::binary);
    // A missing golden file is written from the current output and the test still fails, so new
    // output cannot pass before someone has looked at it. The loop goes on, so one run creates all
    // that are missing. To accept a changed output, delete the old file and run twice.
    if (!in) {
      std::filesystem::create_directories(GoldenFolder());
      std::ofstream(golden, std::ios::binary) << *written;
      ADD_FAILURE() << "golden file written, look at it: " << golden;
      continue;
    }
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(*written, expected.str());
  }
}

// A missing file yields a text naming it instead of a null pointer, so a failed search prints
// which file was not there.
std::string File(const TEpubBook& book, const std::string& name) {
  const std::string* bytes = book.Find("Ops/" + name);
  return bytes ? *bytes : "(missing " + name + ")";
}

TEST(EpubBook, TitlesNavigationAndIdentifiers) {
  {
    SCOPED_TRACE("no headings: one file titled with the book");
    const auto document = RtfDocument(kHead + "\\pard\\plain\\fs24 Only text.\\par\\pard\\fs24 More.\\par}");
    const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
    // With no heading there is nothing to split at, and the single navigation point takes the
    // book's title.
    EXPECT_EQ(book.Find("Ops/002.html"), nullptr);
    EXPECT_NE(File(book, "toc.ncx").find("<text>Small Book</text>\r\n</navLabel>\r\n<content src=\"001.html\"/>"),
              std::string::npos);
    EXPECT_NE(File(book, "001.html").find("<title>Small Book</title>"), std::string::npos);
  }
  {
    SCOPED_TRACE("German parts: an untitled first part is the title page");
    // Language 1031 is German. It reaches both the package and the navigation, and it also picks
    // the wording of the title the writer makes up for the untitled part. The two page breaks give
    // three files, so Teil zwei is 003.html.
    const auto document = RtfDocument(kHead +
                                      "\\pard\\plain\\lang1031\\fs24 Vorwort ohne Titel.\\par"
                                      "\\pard\\plain\\s1\\outlinelevel0\\pagebb\\lang1031 Teil eins\\par"
                                      "\\pard\\plain\\lang1031 Text.\\par"
                                      "\\pard\\plain\\s1\\outlinelevel0\\pagebb\\lang1031 Teil zwei\\par}");
    const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
    const std::string ncx = File(book, "toc.ncx");
    EXPECT_NE(ncx.find("xml:lang=\"de\""), std::string::npos);
    EXPECT_NE(ncx.find("playOrder=\"1\">\r\n<navLabel>\r\n<text>Titelblatt</text>"), std::string::npos);
    EXPECT_NE(ncx.find("<text>Teil zwei</text>\r\n</navLabel>\r\n<content src=\"003.html\"/>"), std::string::npos);
    EXPECT_NE(File(book, "content.opf").find("<dc:language>de</dc:language>"), std::string::npos);
  }
  {
    SCOPED_TRACE("a section on a new page starts a file, a continuous one does not");
    // \sbknone lets Two run on in the file of One, while \sbkpage moves Three to the second file.
    const auto document = RtfDocument(kHead +
                                      "\\pard\\plain One\\par\\sect\\sectd\\sbknone"
                                      "\\pard\\plain Two\\par\\sect\\sectd\\sbkpage"
                                      "\\pard\\plain Three\\par}");
    const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
    EXPECT_NE(File(book, "001.html").find("Two"), std::string::npos);
    EXPECT_NE(File(book, "002.html").find("Three"), std::string::npos);
  }
  {
    SCOPED_TRACE("a new identifier each time unless one is given");
    const auto document = RtfDocument(SmallBookRtf());
    TEbookMetadata metadata = Metadata();
    metadata.identifier.clear();
    // Each call exports the book afresh. The 27 is the length of the opening tag searched for, so
    // the cut runs from just behind it to the next "<".
    const auto identifier = [&] {
      const std::string opf = File(WriteEpub(*document, metadata, {}, kNoChunkLimit), "content.opf");
      const std::size_t at = opf.find("<dc:identifier id=\"BookId\">");
      return at == std::string::npos ? std::string() : opf.substr(at + 27, opf.find('<', at + 27) - at - 27);
    };
    const std::string first = identifier();
    const std::string second = identifier();
    EXPECT_TRUE(first.starts_with("XQV-")) << first;
    // Four characters of prefix and 36 after it.
    EXPECT_EQ(first.size(), 40u) << first;
    EXPECT_NE(first, second);
  }
}

TEST(EpubBook, NotesAndBookmarksAreReachedAcrossFiles) {
  // Inside a C++ literal four backslashes leave two, which RTF reads as the one backslash of the
  // field's \l switch, a link to a bookmark instead of an address.
  const auto document = RtfDocument(
      kHead +
      "\\pard\\plain\\s1\\outlinelevel0 Start\\par"
      "\\pard\\plain {\\*\\bkmkstart here}Text{\\*\\bkmkend here} with a note"
      "{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} The note text.}} and a "
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"here\"}{\\fldrslt jump}}.\\par"
      "\\pard\\plain\\s1\\outlinelevel0\\pagebb Notes\\par}");
  // Anchors are numbered through the whole book, not per file: a0 is the bookmark, a1 the note's
  // reference and a2 the note's text in the other file, so the two ends of the note never share a
  // name.
  const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
  const std::string text = File(book, "001.html");
  const std::string notes = File(book, "notes.html");
  // The note's reference and its text link to each other; a link to a
  // bookmark in the same file names the anchor alone.
  EXPECT_NE(text.find("<a id=\"a0\"></a>Text with a note<a id=\"a1\"></a><a href=\"notes.html#a2\">"
                      "<span class=\"t1\">{1}</span></a> and a <a href=\"#a0\">jump</a>."),
            std::string::npos)
      << text;
  EXPECT_NE(notes.find("<a id=\"a2\"></a><a href=\"001.html#a1\"><span class=\"t1\">{1}</span></a> The note text."),
            std::string::npos)
      << notes;
  // The closing heading opens the notes file and keeps its title.
  EXPECT_EQ(book.Find("Ops/002.html"), nullptr);
  EXPECT_NE(notes.find("<title>Notes</title>"), std::string::npos);
  EXPECT_NE(File(book, "toc.ncx").find("<text>Notes</text>\r\n</navLabel>\r\n<content src=\"notes.html\"/>"),
            std::string::npos);
}

TEST(EpubBook, NoteReferencesFollowTheNumberingOptions) {
  // Footnotes numbered from 5 in the document, starting again at 1 in the
  // second section.
  const std::string note = "{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} A note.}}";
  // The second section is continuous, which keeps all three references in 001.html, where the loop
  // below collects them in one pass.
  const auto document = RtfDocument(kHead + "\\ftnstart5\\pard\\plain One" + note + " two" + note +
                                    ".\\par\\sect\\sectd\\sbknone\\pard\\plain Three" + note + ".\\par}");
  ASSERT_EQ(document->Sections.size(), 2u);
  // The restart is set on the loaded sections, not in the RTF. Two notes fall in the first section
  // and one in the second: their own numbering gives 5 6 1, and continuous numbering ignores both
  // the start and the restart and gives 1 2 3.
  document->Sections[1]->footnoteOptions.restart = kNotesRestartEachSection;
  document->Sections[1]->footnoteOptions.startNumber = 1;
  const struct {
    bool brackets;
    bool continuous;
    const char* references;
  } cases[] = {
      {true, true, "{1} {2} {3}"},
      {false, true, "1 2 3"},
      {false, false, "5 6 1"},
      {true, false, "{5} {6} {1}"},
  };
  for (const auto& c : cases) {
    TEbookOptions options;
    options.bracketNoteReferences = c.brackets;
    options.numberNotesContinuously = c.continuous;
    const TEpubBook book = WriteEpub(*document, Metadata(), options, kNoChunkLimit);
    // Both files must show the same list, the references in the text and the numbers that stand
    // before the notes.
    for (const std::string name : {"001.html", "notes.html"}) {
      // The references' texts, each the text of a link to the other file.
      std::string seen;
      const std::string html = File(book, name);
      for (std::size_t at = html.find("<a href=\""); at != std::string::npos; at = html.find("<a href=\"", at + 1)) {
        const std::size_t end = html.find("</a>", at);
        // The piece still begins with the link's own tag. Erasing from "<" to ">" until none is
        // left turns the link and its inner span into the bare number, such as {1}.
        std::string inner = html.substr(at, end - at);
        while (inner.find('<') != std::string::npos) inner.erase(inner.find('<'), inner.find('>') - inner.find('<') + 1);
        seen += (seen.empty() ? "" : " ") + inner;
      }
      EXPECT_EQ(seen, c.references) << name << " brackets " << c.brackets << " continuous " << c.continuous;
    }
  }
}

TEST(EpubBook, ListsTheReaderCanNumberBecomeListElements) {
  const auto document = RtfDocument(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}{\\f3\\fcharset2 Symbol;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}"
      "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid2}"
      "{\\list\\listtemplateid3{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}\\listid3}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}}"
      "\\f0\\fs24{\\pard Before\\par}"
      "{\\pard\\ls1\\ilvl0\\fi-360\\li720 Apples\\par}{\\pard\\ls1\\ilvl0\\fi-360\\li720 Pears\\par}"
      "{\\pard\\ls2\\ilvl0\\fi-360\\li720 Plums\\par}{\\pard\\ls3\\ilvl0\\fi-360\\li720 Figs\\par}"
      "{\\pard After\\par}}");
  const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
  const std::string text = File(book, "001.html");
  const std::string css = File(book, "style.css");
  // Numbered from 1 with "1." and a tab: the reader numbers it. A bullet
  // of a symbol font is the reader's own; one of a text font stays text.
  EXPECT_NE(text.find("<ol>\r\n<li class=\"li0\">Apples</li>\r\n<li class=\"li0\">Pears</li>\r\n</ol>\r\n"
                      "<p class=\"p1\">\u2022 Plums</p>\r\n<ul>\r\n<li class=\"li1\">Figs</li>\r\n</ul>\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(css.find("ol,ul{margin:0}\r\nli{"), std::string::npos) << css;
  // The indent of 720 twips is 36 points, three em of the 12 point text. List items count their
  // classes apart from paragraphs: the numbered items share li0 and the bullet is li1.
  EXPECT_NE(css.find(".li0{list-style-type:decimal;margin-left:3em;"), std::string::npos) << css;
  EXPECT_NE(css.find(".li1{list-style-type:disc;margin-left:3em;"), std::string::npos) << css;

  // "Save manual lists": every label stays text, no list element at all.
  TEbookOptions manual;
  manual.manualLists = true;
  const TEpubBook kept = WriteEpub(*document, Metadata(), manual, kNoChunkLimit);
  const std::string keptText = File(kept, "001.html");
  // Figs is looked for without its label, as its bullet is a symbol font's character.
  for (const char* label : {">1. Apples</p>", ">2. Pears</p>", ">\u2022 Plums</p>", "Figs</p>"})
    EXPECT_NE(keptText.find(label), std::string::npos) << label << "\n" << keptText;
  // The space in "<li " matters: without it the search would also hit any <link> element in a
  // page's head.
  for (const char* element : {"<ol>", "<ul>", "<li ", "ol,ul{"})
    EXPECT_EQ((keptText + File(kept, "style.css")).find(element), std::string::npos) << element;
}

TEST(EpubBook, TheGuideLeadsToTheContentsAndTheBeginning) {
  // The contents field stands in the first file. The heading's page break puts the chapter and the
  // bookmark "text" in 002.html, so both guide entries and the contents' own link have to name the
  // right file.
  const std::string contents =
      "\\pard\\plain Title\\par"
      "\\pard\\plain {\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt "
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt Chapter}}\\par}}"
      "\\pard\\plain\\s1\\outlinelevel0\\pagebb {\\*\\bkmkstart _Toc1}Chapter{\\*\\bkmkend _Toc1}\\par"
      "\\pard\\plain {\\*\\bkmkstart text}Text.{\\*\\bkmkend text}\\par}";
  const auto document = RtfDocument(kHead + contents);
  const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
  const std::string opf = File(book, "content.opf");
  // The contents field is reached by an anchor at its start; a bookmark
  // "text" is the beginning rather than the contents' first link.
  EXPECT_NE(opf.find("<guide>\r\n<reference type=\"toc\" title=\"Table of Contents\" href=\"001.html#a"),
            std::string::npos)
      << opf;
  // The search stops after "#a" because the anchor's number is not fixed here; it is read from the
  // entry and then looked up in the page.
  const std::size_t beginning = opf.find("<reference type=\"text\" title=\"Beginning\" href=\"002.html#a");
  ASSERT_NE(beginning, std::string::npos) << opf;
  const std::size_t hash = opf.find('#', beginning) + 1;
  const std::string anchor = opf.substr(hash, opf.find('"', hash) - hash);
  // The anchor must stand directly before "Text.". One at the heading, which is where the
  // contents' first link leads, would not match.
  EXPECT_NE(File(book, "002.html").find("<a id=\"" + anchor + "\"></a>Text."), std::string::npos) << anchor;
  // The hidden bookmark the contents links to has its anchor too.
  EXPECT_NE(File(book, "001.html").find("<a href=\"002.html#a"), std::string::npos);
}

// A picture of 2 x 3 pixels shown more than three inches each way.
const std::string kLargePicture =
    "{\\pict\\pngblip\\picw2\\pich3\\picwgoal5000\\pichgoal6000 "
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001149444154789c63f8cfc00044"
    "60024e03003ed605fb5882cf460000000049454e44ae426082}";

TEST(EpubBook, ALargeFirstPictureBecomesTheCoverPage) {
  // The picture comes three times: alone in the first paragraph, which makes it the cover, and
  // twice within the text after the heading.
  const auto document = RtfDocument(kHead + "\\pard\\plain " + kLargePicture +
                                    "\\par\\pard\\plain\\s1\\outlinelevel0 Chapter\\par\\pard\\plain Text " +
                                    kLargePicture + " and again " + kLargePicture + "\\par}");
  const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
  const std::string opf = File(book, "content.opf");
  EXPECT_NE(opf.find("<meta name=\"cover\" content=\"cover\"/>"), std::string::npos);
  // Reading systems show a cover only as JPEG.
  EXPECT_NE(opf.find("<item id=\"cover\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>"),
            std::string::npos);
  const std::string* cover = book.Find("Ops/images/cover.jpg");
  ASSERT_NE(cover, nullptr);
  // FF D8 opens a JPEG. The source picture is a PNG, so these bytes show it was converted and not
  // just renamed.
  EXPECT_TRUE(cover->starts_with("\xFF\xD8"));
  // The cover is listed but marked as outside the reading order, so reading starts with the second
  // file.
  EXPECT_NE(opf.find("<itemref idref=\"id001\" linear=\"no\"/>\r\n<itemref idref=\"id002\"/>"),
            std::string::npos);
  EXPECT_NE(opf.find("<reference type=\"cover\" title=\"Cover\" href=\"001.html\"/>"), std::string::npos);
  EXPECT_NE(opf.find("<meta name=\"schema:accessModeSufficient\" content=\"textual,visual\"/>"),
            std::string::npos);
  EXPECT_NE(File(book, "cover.css").find(".p0{text-indent:0;margin:0;text-align:center}"), std::string::npos);
  const std::string page = File(book, "001.html");
  EXPECT_NE(page.find("href=\"cover.css\""), std::string::npos);
  EXPECT_NE(page.find("<p class=\"p0\"><img src=\"images/cover.jpg\" style=\"height:100%;max-width:100%\" alt=\"\"/></p>"),
            std::string::npos)
      << page;
  // The picture used twice in the text is stored once.
  const std::string text = File(book, "002.html");
  // The pictures in the text keep their PNG form and count from 1; the cover is stored under its
  // own name and takes no number.
  EXPECT_NE(text.find("Text <img src=\"images/img1.png\""), std::string::npos) << text;
  EXPECT_NE(text.find("again <img src=\"images/img1.png\""), std::string::npos) << text;
  EXPECT_EQ(book.Find("Ops/images/img2.png"), nullptr);
}

// Readers refuse a spine with nothing to read in order and a navigation
// without a point: a book that is only its cover, or has no title at all,
// still gets both.
TEST(EpubBook, EveryBookHasAFileReadInOrderAndANavigationPoint) {
  // When the cover is all there is, its entry must lose linear="no", or nothing would be left to
  // read in order. The closing spine tag belongs to the expected text to show that no further file
  // follows.
  const struct {
    const char* name;
    std::string body;
    const char* spine;
  } cases[] = {
      {"only a cover", "\\pard\\plain " + kLargePicture + "\\par", "<itemref idref=\"id001\"/>\r\n</spine>"},
      {"a leading page break and no heading", "\\pard\\plain \\page\\par\\pard\\plain Text.\\par",
       "<itemref idref=\"id001\"/>\r\n<itemref idref=\"id002\"/>\r\n</spine>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = RtfDocument(kHead + c.body + "}");
    const TEpubBook book = WriteEpub(*document, Metadata(), {}, kNoChunkLimit);
    EXPECT_NE(File(book, "content.opf").find(c.spine), std::string::npos) << File(book, "content.opf");
    // With no heading to name it, the one sure navigation point carries the book's title and leads
    // to the first file.
    EXPECT_NE(File(book, "toc.ncx").find("<text>Small Book</text>\r\n</navLabel>\r\n<content src=\"001.html\"/>"),
              std::string::npos)
        << File(book, "toc.ncx");
  }
}

// Sizes are relative to 11 points: 12 points give 12 / 11 = 109% and 14 points give 127%.
// Underlining goes on a span even where most of the text has it, because CSS does not let a child
// switch off its parent's text-decoration. A heading that is not bold has to say so, since reading
// systems make headings bold by default.
TEST(EpubBook, ClassesAndSpansHoldOnlyWhatDiffers) {
  const struct {
    const char* name;
    std::string body;
    bool saveFonts;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"a bold word in body text",
       "\\pard\\plain\\fs24 Some {\\b bold} text in the usual font.\\par",
       true,
       {".t1{font-weight:bold}", "Some <span class=\"t1\">bold</span> text",
        "p{font-family:\"Liberation Serif\"", "font-size:109%}"},
       {"<span class=\"t0\""}},
      {"mostly underlined text",
       "\\pard\\plain\\fs24\\ul Underlined most of the time\\ul0  not here.\\par",
       true,
       {".t1{text-decoration:underline}", "<span class=\"t1\">Underlined most of the time</span> not here."},
       {"p{font-family:\"Liberation Serif\",serif;font-size:109%;text-decoration"}},
      {"classes in order of first use",
       "\\pard\\plain\\qc\\fs24 Centred first.\\par\\pard\\plain\\fs24 Left.\\par\\pard\\plain\\fs24 Left.\\par",
       true,
       {"<p class=\"p0\">Centred first.</p>", "<p class=\"p1\">Left.</p>", ".p0{text-indent:0;margin-left:0;margin-right:0;text-align:center;"},
       {}},
      {"a heading style that is not bold",
       "\\pard\\plain\\s2\\outlinelevel1\\fs28 Light heading\\par\\pard\\plain\\s1\\outlinelevel0\\b\\fs32 Top\\par",
       true,
       {"h2{font-family:\"Liberation Serif\"", "font-size:127%;font-weight:normal}"},
       {}},
      {"fonts not saved",
       "\\pard\\plain\\fs24 Serif {\\f1 sans} serif.\\par",
       false,
       {"p{font-size:109%}"},
       {"font-family"}},
      {"headings below level six",
       "\\pard\\plain\\s1\\outlinelevel0\\b\\fs32 Top\\par\\pard\\plain\\s7\\outlinelevel6\\fs24 Deep\\par",
       true,
       {"<h6 class=\"h60\">", "Deep</h6>"},
       {"<h7", "h7{"}},
      {"two spaces and an empty paragraph",
       "\\pard\\plain\\fs24 a  b\\par\\pard\\plain\\fs24\\par",
       true,
       {"a\xC2\xA0 b", "<p class=\"p0\">&#160;</p>"},
       {"&nbsp;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = RtfDocument(kHead + c.body + "}");
    TEbookOptions options;
    options.saveFonts = c.saveFonts;
    const TEpubBook book = WriteEpub(*document, Metadata(), options, kNoChunkLimit);
    // Style sheet and pages are joined into one text, so a case can list rules and markup together
    // and an absent string is absent from all of them.
    std::string all = File(book, "style.css");
    for (const auto& [name, bytes] : book.files) {
      if (name.ends_with(".html")) all += "\n" + bytes;
    }
    for (const std::string& text : c.present) EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    for (const std::string& text : c.absent) EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
  }
}

// Text whose markup is five times its characters ("&" is "&amp;"): cutting
// by characters alone would give files of a megabyte, so the size switch
// narrows its limit over further passes while the status bar's progress
// moves on and never back.
TEST(EpubBook, TheSizeSwitchKeepsPackedFilesSmallWhileProgressMovesOn) {
  // 1000 paragraphs of 400 ampersands are 400,000 characters but 2,000,000 bytes once each is
  // written as five. Cut into pieces of 250,000 bytes that makes eight, the least number of
  // content files expected below.
  std::string rtf = kHead;
  for (int i = 0; i < 1000; ++i) rtf += "\\pard\\plain " + std::string(400, '&') + "\\par";
  const auto document = RtfDocument(rtf + "}");
  const testing::TTempFolder temp;
  const std::string path = (temp / "ampersands.epub").string();

  // The scripted interface has to be in place before the export, which reports its progress to it.
  testing::TScriptedUserInterfaceScope ui;
  // These names refer to the recorder's own fields instead of copying them, so they show what the
  // export below reports, and "ended" can be read again after the second one.
  const auto& [caption, maximum, steps, ended] = ui->progressSeen;
  TEbookOptions options;
  options.limitSize = true;
  ASSERT_TRUE(RunEbookExport(*document, path, Metadata(), options).Ok());

  EXPECT_NE(caption.find("ampersands.epub"), std::string::npos) << caption;
  ASSERT_FALSE(steps.empty());
  // Sorted and without equal neighbours together mean strictly rising: a step repeated by a later
  // pass fails just as a step back does.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()) &&
              std::adjacent_find(steps.begin(), steps.end()) == steps.end());
  EXPECT_GT(steps.back(), maximum / 2) << "a further pass shows in the second half";
  EXPECT_LE(steps.back(), maximum);
  EXPECT_EQ(ended, true);

  TUnpackedZip zip;
  ASSERT_TRUE(zip.Open(Utf8ToUtf16(path)).Ok());
  int contentFiles = 0;
  for (const auto& member : zip.Members()) {
    if (!member.entry.name.ends_with(".html")) continue;
    ++contentFiles;
    EXPECT_LT(member.entry.size, 250000u) << member.entry.name;
  }
  EXPECT_GE(contentFiles, 8);

  // The target folder does not exist. The export must fail, end its progress as unsuccessful and
  // not create the folder on the way.
  EXPECT_FALSE(RunEbookExport(*document, (temp / "no-folder" / "book.epub").string(), Metadata(), {}).Ok());
  EXPECT_EQ(ended, false);
  EXPECT_FALSE(std::filesystem::exists(temp / "no-folder"));

  // Custom data a reader could not parse leaves the earlier book alone.
  TEbookMetadata faulty = Metadata();
  // The bare ampersand is on the second line, and the message has to lead the user there.
  faulty.customData = "<dc:source>A</dc:source>\n<dc:source>Tom & Jerry</dc:source>";
  const auto before = std::filesystem::last_write_time(path);
  const TFormatResult refused = RunEbookExport(*document, path, faulty, {});
  EXPECT_EQ(refused.failure, TFormatFailure::kDamaged);
  EXPECT_NE(refused.detail.find("line 2"), std::string::npos) << refused.detail;
  // An unchanged write time shows the refusal came before the existing book was opened for
  // writing.
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST(EpubBook, EmbeddedFontsAreTheInstalledFilesOfTheFamiliesUsed) {
  // Matching may answer with a substitute family, so the name found is compared with the one asked
  // for before the test relies on it.
  const std::vector<platform::TFontFile> serif = platform::MatchFontFiles("Liberation Serif", false, false, false);
  if (serif.empty() || serif.front().family != "Liberation Serif" || !serif.front().path.ends_with(".ttf"))
    GTEST_SKIP() << "Liberation Serif is not installed";
  // Serif is used upright and bold and Sans upright only, which gives three rules. The third
  // family is not installed and must get no rule, not even one for the font that stands in for it.
  const auto document = RtfDocument(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fswiss Liberation Sans;}"
      "{\\f2\\fswiss Nowhere Grotesque;}}\\pard\\plain\\fs24 Serif text with {\\b bold} words,"
      " {\\f1 a sans part} and {\\f2 a font nobody has}.\\par}");
  const struct {
    const char* name;
    bool save;
    bool embed;
    std::vector<std::u16string> exceptions;
    std::vector<std::string> families;  // "Family/weight" of each rule, in order
  } cases[] = {
      {"every installed family", true, true, {}, {"Liberation Serif/normal", "Liberation Serif/bold", "Liberation Sans/normal"}},
      {"an exception, named in another case", true, true, {u"liberation SANS"}, {"Liberation Serif/normal", "Liberation Serif/bold"}},
      {"saved but not embedded", true, false, {}, {}},
      {"not saved", false, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEbookOptions options;
    options.saveFonts = c.save;
    options.embedFonts = c.embed;
    options.embedExceptions = c.exceptions;
    const TEpubBook book = WriteEpub(*document, Metadata(), options, kNoChunkLimit);
    const std::string css = File(book, "style.css");
    const std::string opf = File(book, "content.opf");
    std::vector<std::string> families;
    // Rules are collected in the order they are written, so the lists in the table fix the order
    // as well as the set. The numbers added to each find are the lengths of the searched texts, 13
    // for the family, 12 for the weight and 10 for the address.
    for (std::size_t at = css.find("@font-face{"); at != std::string::npos; at = css.find("@font-face{", at + 1)) {
      const std::string rule = css.substr(at, css.find('}', at) - at);
      const std::size_t name = rule.find("font-family:\"") + 13;
      const std::size_t weight = rule.find("font-weight:") + 12;
      families.push_back(rule.substr(name, rule.find('"', name) - name) + "/" +
                         rule.substr(weight, rule.find(';', weight) - weight));
      // The file the rule names is in the book, not empty, and listed.
      const std::size_t url = rule.find("url(fonts/") + 10;
      const std::string file = rule.substr(url, rule.find(')', url) - url);
      // The address in the rule is not quoted, and CSS does not accept a space in an unquoted one.
      EXPECT_EQ(file.find(' '), std::string::npos) << file;
      const std::string* bytes = book.Find("Ops/fonts/" + file);
      EXPECT_TRUE(bytes && bytes->size() > 1000) << file;
      EXPECT_NE(opf.find("href=\"fonts/" + file + "\" media-type=\"application/vnd.ms-opentype\""), std::string::npos)
          << file;
    }
    EXPECT_EQ(families, c.families) << css;
    // Font ids in the package count from 1, so with three rules idfont4 must not exist, and with
    // none not even idfont1: no font is packed that the style sheet does not use.
    EXPECT_EQ(opf.find("idfont" + std::to_string(c.families.size() + 1)), std::string::npos);
  }
}

}  // namespace
}  // namespace qm
