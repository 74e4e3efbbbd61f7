// The OpenDocument text reader on packages built in the test: lengths,
// style resolution, automatic styles of both parts, date pictures, list
// levels, spaces, tables breaking the page, notes, links of a table of
// contents, trailing sections, and damaged or encrypted packages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/AutoLists.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/docx/DocxTestSupport.h"
#include "formats/odt/OdtReader.h"
#include "formats/odt/OdtReaderImpl.h"

namespace qm {
namespace {

using testing::MainTexts;
using testing::ParText8;

// Every entry starts with a space, so the whole string can follow an element name directly, as in
// "<office:document-content" plus this. The manifest root in MakeOdt declares its own namespace
// instead.
constexpr std::string_view kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// The pieces a test varies when MakeOdt builds a package. Each is pasted in as raw XML without
// escaping, and a field left empty simply leaves its parent element empty, so a test sets only
// what it is about.
struct TOdtParts {
  std::string body;             // the children of office:text
  // Kept apart from stylesAutomatic because the two parts may use one style name for different
  // formats.
  std::string automatic;        // the automatic styles of content.xml
  std::string styles;           // the children of office:styles
  std::string stylesAutomatic;  // the automatic styles of styles.xml
  std::string masters;          // the children of office:master-styles
  // These follow the entry for the package root, which MakeOdt writes itself.
  std::string manifestEntries;  // extra manifest:file-entry elements
  // Replaces the whole part, XML declaration included, so body and automatic are ignored when it
  // is set. The styles and the manifest are still built from the other fields.
  std::string content;          // when set, content.xml as it stands
  // Pairs of a member's name in the package and its bytes, added after the four standard members.
  std::vector<std::pair<std::string, std::string>> extraMembers;
};

// A 2 by 1 pixel PNG picture.
std::string ReadPictureFixture() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x44, 0x00, 0x0B, 0x1B, 0x02, 0xFE, 0x49, 0x46,
      0x7B, 0xCA, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed because the data holds zero bytes; a string built from the pointer alone
  // would end at the first of them.
  return std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng));
}

// Builds the bytes of a package from its parts: it wraps the fragments in the roots of
// content.xml, styles.xml and the manifest, then zips them with the extra members. Nothing checks
// that the fragments are well formed, which lets the tests for damaged input use it too.
std::string MakeOdt(const TOdtParts& parts) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string content =
      !parts.content.empty()
          ? parts.content
          : declaration + "<office:document-content" + std::string(kNamespaces) +
                "><office:automatic-styles>" + parts.automatic +
                "</office:automatic-styles><office:body><office:text>" + parts.body +
                "</office:text></office:body></office:document-content>";
  // Written for every package, even when content.xml is given as it stands, so such a test differs
  // from a sound package only in that one part.
  const std::string styles = declaration + "<office:document-styles" + std::string(kNamespaces) +
                             "><office:styles>" + parts.styles +
                             "</office:styles><office:automatic-styles>" + parts.stylesAutomatic +
                             "</office:automatic-styles><office:master-styles>" + parts.masters +
                             "</office:master-styles></office:document-styles>";
  const std::string manifest =
      declaration +
      "<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>" +
      parts.manifestEntries + "</manifest:manifest>";
  // The mimetype member heads the list because the OpenDocument package format wants it first in
  // the archive.
  std::vector<std::pair<std::string, std::string>> members = {
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml", content},
      {"styles.xml", styles},
      {"META-INF/manifest.xml", manifest}};
  members.insert(members.end(), parts.extraMembers.begin(), parts.extraMembers.end());
  return testing::ZipOf(members);
}

// Installs the reader before each opening, so a test can run alone or in any order and still find
// the format. The result carries the document, the success flag and the options in which the
// reader reports failures.
testing::TOpened OpenOdt(const std::string& bytes) {
  InstallOdtReader();
  return testing::OpenBytes(bytes, kFormatODT, kOpenComplete);
}

// The text of a field as UTF-8, to compare it with plain string literals.
std::string Code(const TField& field) { return Utf16ToUtf8(field.text); }

TEST(OdtReaderTest, LengthsInTwips) {
  // An inch is 1440 twips and a point is 20, so 12pt gives 240, and 10mm, about 566.9 twips,
  // rounds to 567. A percentage or an unknown unit such as "em" yields the bare number, and text
  // without a number yields 0.
  const std::pair<std::u16string_view, std::int32_t> cases[] = {
      {u"1in", 1440}, {u"2.54cm", 1440}, {u"12pt", 240}, {u"10mm", 567},
      {u"150%", 150}, {u"-0.5in", -720}, {u"abc", 0},    {u"3em", 3},
  };
  for (const auto& [text, twips] : cases)
    EXPECT_EQ(OdtLengthToTwips(text), twips) << Utf16ToUtf8(text);
}

// Follows font sizes through style inheritance and checks that an automatic style named in a
// header is looked up in styles.xml, while the same name in the body is looked up in content.xml.
TEST(OdtReaderTest, PercentSizesResolveAgainstTheParentAndHeaderStylesStayApart) {
  TOdtParts parts;
  // "Half" has a parent of 12pt to take its percentage from. "Orphan" has no parent, so its 50%
  // can only refer to the 10pt of the default style.
  parts.styles =
      "<style:default-style style:family=\"paragraph\"><style:text-properties "
      "fo:font-size=\"10pt\"/></style:default-style>"
      "<style:style style:name=\"Big\" style:family=\"paragraph\"><style:text-properties "
      "fo:font-size=\"12pt\"/></style:style>"
      "<style:style style:name=\"Half\" style:family=\"paragraph\" "
      "style:parent-style-name=\"Big\"><style:text-properties fo:font-size=\"50%\"/></style:style>"
      "<style:style style:name=\"Orphan\" style:family=\"paragraph\"><style:text-properties "
      "fo:font-size=\"50%\"/></style:style>";
  // This P1 is bold and the one in content.xml is italic, so a mix-up of the two parts would show
  // in the assertions on either paragraph.
  parts.stylesAutomatic =
      "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
      "fo:font-weight=\"bold\"/></style:style>"
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
      "fo:page-width=\"8.5in\" fo:page-height=\"11in\"/></style:page-layout>";
  // The master page ties the header to the page layout "pm1"; its paragraph names P1, meaning the
  // one in styles.xml.
  parts.masters =
      "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>"
      "<text:p text:style-name=\"P1\">Head</text:p></style:header></style:master-page>";
  parts.automatic =
      "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
      "fo:font-style=\"italic\"/></style:style>"
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
      "fo:font-size=\"200%\"/></style:style>";
  parts.body =
      "<text:p text:style-name=\"Half\">half</text:p>"
      "<text:p text:style-name=\"Orphan\">orphan</text:p>"
      "<text:p text:style-name=\"P1\">body <text:span "
      "text:style-name=\"T1\">big</text:span></text:p>";
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"half", "orphan", "body big"}));
  // A paragraph's text starts in its style's format.
  auto sizeAt = [&document](std::int32_t paragraph, std::int32_t index) {
    const TPar& par = document.Par(paragraph);
    return testing::SlotAt(par, index, kCharSize, par.GetStyle().charFormat[kCharSize]);
  };
  // Sizes are in half-points: 50% of 12pt is 6pt, stored as 12.
  EXPECT_EQ(sizeAt(0, 0), 12);
  // 50% of the default 10pt is 5pt, stored as 10.
  EXPECT_EQ(sizeAt(1, 0), 10);
  // A span's percentage never stays negative.
  EXPECT_EQ(sizeAt(2, 6), 40);
  EXPECT_EQ(testing::SlotAt(document.Par(2), 0, kCharItalic, 0), 1);
  EXPECT_EQ(testing::SlotAt(document.Par(2), 0, kCharBold, 0), 0);
  const std::vector<std::string> header = testing::StoryTexts(document, kStoryHeadersFooters);
  // Stops the test here if the header is missing, since the lines below read its first paragraph.
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header.front(), "Head");
  // StoryStart gives the index of the story's first paragraph among all paragraphs of the
  // document, which Par expects.
  const TPar& headerPar = document.Par(document.StoryStart(kStoryHeadersFooters));
  EXPECT_EQ(testing::SlotAt(headerPar, 0, kCharBold, 0), 1);
  EXPECT_EQ(testing::SlotAt(headerPar, 0, kCharItalic, 0), 0);
}

TEST(OdtReaderTest, FieldsListsAndSpaces) {
  TOdtParts parts;
  // The date style has to become a date picture, with long year, month and day parts joined by
  // dashes. The list style defines level 3 alone, so the item below must find its format there and
  // not in an earlier level.
  parts.automatic =
      "<number:date-style style:name=\"N1\"><number:year number:style=\"long\"/>"
      "<number:text>-</number:text><number:month number:style=\"long\"/>"
      "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
      "<text:list-style style:name=\"L1\">"
      "<text:list-level-style-number text:level=\"3\" style:num-format=\"1\" "
      "text:display-levels=\"3\"/></text:list-style>";
  // A "text:s" with a count stands for that many spaces and one without a count for a single
  // space. The paragraph "deep" sits in three nested lists, only the outermost of which names the
  // list style, so the inner ones have to inherit it.
  parts.body =
      "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c</text:p>"
      "<text:p><text:date style:data-style-name=\"N1\">2024-01-02</text:date></text:p>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:list><text:list-item>"
      "<text:list><text:list-item><text:p>deep</text:p></text:list-item></text:list>"
      "</text:list-item></text:list></text:list-item></text:list>";
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  EXPECT_EQ(ParText8(document.Par(0)), "a   b c");
  const auto fields = testing::FieldsOfKind(document, kFieldField);
  ASSERT_EQ(fields.size(), 1u);
  // The long year, month and day become yyyy, MM and dd, and the literal dashes between them are
  // kept.
  EXPECT_EQ(Code(*fields[0]), "DATE \\@ \"yyyy-MM-dd\"");
  EXPECT_EQ(ParText8(document.Par(1)), "2024-01-02");
  const TPar& deep = document.Par(2);
  EXPECT_EQ(ParText8(deep), "deep");
  // The attribute holds a reference to the list object, with 0 for no list, so it is checked
  // before it is turned into a pointer.
  ASSERT_NE(GetAttr(deep.format, kParList), 0);
  // Levels count from 0 in the document and from 1 in the file, so the third nesting is level 2.
  EXPECT_EQ(GetAttr(deep.format, kParListLevel), 2);
  const auto* list = ObjectFromRef<TAutoList>(GetAttr(deep.format, kParList));
  ASSERT_NE(list, nullptr);
  // Three displayed levels give the placeholders 0, 1 and 2 with dots between them. The length 5
  // is passed because the string begins with a zero character and would otherwise be taken as
  // empty.
  EXPECT_EQ(list->levels[2].levelText, std::u16string(u"\x00.\x01.\x02", 5));
}

// Combines two sources of section breaks, a table that starts a new page and a text section at the
// very end, to check that each yields one section and that no empty one is left over.
TEST(OdtReaderTest, TableBreakingThePageStartsASectionAndNoEmptySectionTrails) {
  TOdtParts parts;
  parts.stylesAutomatic =
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties "
      "fo:page-width=\"8.5in\" fo:page-height=\"11in\" fo:margin-left=\"1in\" "
      "fo:margin-right=\"1in\"/></style:page-layout>";
  parts.masters = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>";
  // The relative widths of "0*" give no proportion to divide by, so the reader has to fall back to
  // equal shares for the two columns.
  parts.automatic =
      "<style:style style:name=\"Tab1\" style:family=\"table\"><style:table-properties "
      "fo:break-before=\"page\"/></style:style>"
      "<style:style style:name=\"Sect1\" style:family=\"section\"><style:section-properties>"
      "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5in\"><style:column "
      "style:rel-width=\"0*\"/>"
      "<style:column style:rel-width=\"0*\"/></style:columns></style:section-properties>"
      "</style:style>";
  parts.body =
      "<text:p>before</text:p>"
      "<table:table table:style-name=\"Tab1\"><table:table-row>"
      "<table:table-cell><text:p>one</text:p></table:table-cell>"
      "<table:table-cell><text:p>two</text:p></table:table-cell>"
      "</table:table-row></table:table>"
      "<text:section text:style-name=\"Sect1\"><text:p>columns</text:p></text:section>";
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  EXPECT_EQ(MainTexts(document), (std::vector<std::string>{"before", "one", "two", "columns"}));
  // "before" ends the first section; the table's section runs to "two";
  // the text section is the last, with equal columns, and nothing trails it.
  ASSERT_EQ(document.Sections.size(), 3u);
  // Paragraphs are numbered through the table cells: "before" is 0, "one" is 1, "two" is 2 and
  // "columns" is 3. The two checked here are the last ones of their sections.
  EXPECT_NE(document.Par(0).EndingSection(), nullptr);
  EXPECT_NE(document.Par(2).EndingSection(), nullptr);
  const TSection& last = *document.Sections.back();
  EXPECT_EQ(last.format.columnCount, 2);
  // Widths of 0* share the text width; the first column gives up half its gap.
  EXPECT_EQ(last.format.columns[0].width + 360, last.format.columns[1].width);
  // 8.5in times 1440 is 12240, taken from the page layout of the "Standard" master page.
  EXPECT_EQ(document.Sections.front()->pageSetup.pageWidth, 12240);
}

// Covers two features in one document: links in a table of contents whose targets no bookmark in
// the body bears, and notes with and without a label of their own.
TEST(OdtReaderTest, NotesKeepTheirLabelAndTocLinksGetFreshBookmarks) {
  TOdtParts parts;
  // The body already has a bookmark "h1", so generated names must skip it and start at "h2". The
  // footnote's citation carries a text:label, the endnote's does not; that difference decides
  // which of them is numbered automatically.
  parts.body =
      "<text:table-of-content><text:table-of-content-source text:outline-level=\"2\"/>"
      "<text:index-body><text:p><text:a xlink:href=\"#__RefHeading__1_1|outline\">Intro</text:a>"
      "</text:p><text:p><text:a xlink:href=\"#__RefHeading__2_1|outline\">Deep</text:a></text:p>"
      "</text:index-body></text:table-of-content>"
      "<text:p><text:bookmark text:name=\"h1\"/>x</text:p>"
      "<text:h text:outline-level=\"1\">Intro</text:h>"
      "<text:h text:outline-level=\"2\">Deep</text:h>"
      "<text:p>y<text:note text:note-class=\"footnote\"><text:note-citation text:label=\"*\">*"
      "</text:note-citation><text:note-body><text:p>note</text:p></text:note-body></text:note>"
      "z<text:note text:note-class=\"endnote\"><text:note-citation>1</text:note-citation>"
      "<text:note-body><text:p>end</text:p></text:note-body></text:note></text:p>";
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  const TDoc& document = *opened.document;
  std::vector<std::string> links;
  for (const TField* field : testing::FieldsOfKind(document, kFieldField)) {
    // Other kinds of field may appear among these, so only the hyperlinks are collected.
    if (field->fieldType == kFieldTypeHyperlink) links.push_back(Code(*field));
  }
  ASSERT_EQ(links.size(), 2u);
  // The quotes are part of the search, so a longer name such as "h21" would not match.
  EXPECT_NE(links[0].find("\"h2\""), std::string::npos) << links[0];
  EXPECT_NE(links[1].find("\"h3\""), std::string::npos) << links[1];
  std::vector<std::string> bookmarks;
  for (const TField* field : testing::FieldsOfKind(document, kFieldBookmark))
    bookmarks.push_back(Utf16ToUtf8(field->text));
  // The existing bookmark keeps its name, and each heading gets one new bookmark, in document
  // order.
  EXPECT_EQ(bookmarks, (std::vector<std::string>{"h1", "h2", "h3"}));
  const auto references = testing::FieldsOfKind(document, kFieldNoteReference);
  ASSERT_EQ(references.size(), 2u);
  // A labelled note keeps its own mark, so the flag for automatic numbering must be clear; the
  // endnote without a label must have it set.
  EXPECT_EQ(references[0]->flags & kFieldAutoNumbered, 0);
  EXPECT_NE(references[1]->flags & kFieldAutoNumbered, 0);
  // The footnote's "*" stays in the text as a literal mark, while the endnote's cited "1" does not
  // appear, as its number is generated.
  EXPECT_EQ(testing::MainTexts(document).back(), "y*z");
  const auto notes = testing::StoryTexts(document, kStoryFootnotes);
  ASSERT_FALSE(notes.empty());
  // The note's own text starts with the same mark, directly before its first paragraph.
  EXPECT_EQ(notes.front(), "*note");
}

// Separates input that can be read in part from input that must be refused, and checks the reason
// given for each refusal.
TEST(OdtReaderTest, DamagedAndEncryptedPackagesSaySo) {
  TOdtParts truncated;
  // The text breaks off inside an open span, with no closing tags at all. Opening must still
  // succeed and keep the paragraph that was complete.
  truncated.content =
      "<?xml version=\"1.0\"?><office:document-content><office:body><office:text>"
      "<text:p>kept</text:p><text:p>cut <text:span>off";
  const testing::TOpened partial = OpenOdt(MakeOdt(truncated));
  ASSERT_TRUE(partial.ok);
  EXPECT_EQ(MainTexts(*partial.document).front(), "kept");

  TOdtParts noBody;
  // This is well-formed XML without a body, so it is refused for what it lacks and not for a
  // syntax error.
  noBody.content = "<?xml version=\"1.0\"?><office:document-content/>";
  TOdtParts garbage;
  garbage.content = "this is no XML";
  TOdtParts encrypted;
  encrypted.body = "<text:p>secret</text:p>";
  // The content itself is plain XML here; only the encryption-data element in the manifest marks
  // it as encrypted, so the reader must consult the manifest to give the right reason.
  encrypted.manifestEntries =
      "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
      "</manifest:file-entry>";
  const std::pair<const char*, TFormatFailure> cases[] = {
      {"no body", TFormatFailure::kDamaged},
      {"garbage", TFormatFailure::kDamaged},
      {"encrypted", TFormatFailure::kEncrypted},
  };
  // The order must match that of cases, because the loop pairs the two arrays by index.
  const TOdtParts* packages[] = {&noBody, &garbage, &encrypted};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const testing::TOpened opened = OpenOdt(MakeOdt(*packages[i]));
    EXPECT_FALSE(opened.ok) << cases[i].first;
    // The failure is in readResult, for a document that did not open; a document kept in part
    // reports through partialRead, as the test of the space cap shows.
    EXPECT_EQ(opened.options.readResult.failure, cases[i].second) << cases[i].first;
  }
}

TEST(OdtReaderTest, SpacesAreCappedAndPicturesStayInsideThePackage) {
  // Each "text:s" asks for 65,535 spaces: the reading stops at the cap,
  // keeps what it read and says it is incomplete.
  std::string spaces;
  // Together these ask for 6,553,500 spaces from only a few kilobytes of XML.
  for (int i = 0; i < 100; ++i) spaces += "<text:s text:c=\"65535\"/>";
  TOdtParts flood;
  flood.body = "<text:p>start</text:p><text:p>" + spaces + "</text:p><text:p>never</text:p>";
  const testing::TOpened flooded = OpenOdt(MakeOdt(flood));
  ASSERT_TRUE(flooded.ok);
  EXPECT_EQ(flooded.options.partialRead.failure, TFormatFailure::kTooLarge);
  EXPECT_EQ(ParText8(flooded.document->Par(0)), "start");
  // The first paragraph and the cut one remain; the paragraph "never" comes after the cap and must
  // not be read.
  EXPECT_EQ(MainTexts(*flooded.document).size(), 2u);

  const std::string png = ReadPictureFixture();
  TOdtParts parts;
  // Three frames, of which only the last names a picture by a path within the package. The first
  // climbs above the root and the second is a web address.
  parts.body =
      "<text:p><draw:frame svg:width=\"1in\" svg:height=\"1in\"><draw:image "
      "xlink:href=\"../outside.png\"/></draw:frame><draw:frame svg:width=\"1in\" "
      "svg:height=\"1in\"><draw:image xlink:href=\"http://example.com/Pictures/a.png\"/>"
      "</draw:frame><draw:frame svg:width=\"2in\" svg:height=\"1in\"><draw:image "
      "xlink:href=\"Pictures/a.png\"/></draw:frame></text:p>";
  // Both refused names have a near match here: dropping "../" would find "outside.png", and using
  // only the end of the address would find "Pictures/a.png". Either shortcut would raise the count
  // of shapes above one.
  parts.extraMembers = {{"Pictures/a.png", png}, {"outside.png", png}};
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  // Only the member inside the package: no name above its root, no address.
  EXPECT_EQ(opened.document->Shapes.size(), 1u);
}

// Chapter fields name "Heading n"; in a document whose headings use other
// styles they follow the style each level uses most, the later one on a tie.
// A field naming a style the document lacks stays as it is.
TEST(OdtReaderTest, ChapterFieldsFollowTheHeadingStylesInUse) {
  TOdtParts parts;
  // Each level has a "Heading n" style and at least one rival with the same outline level, except
  // level 3, which has no style at all.
  parts.styles =
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Heading 1\" style:family=\"paragraph\" "
      "style:default-outline-level=\"1\"/>"
      "<style:style style:name=\"Titre\" style:family=\"paragraph\" "
      "style:default-outline-level=\"1\"/>"
      "<style:style style:name=\"Heading 2\" style:family=\"paragraph\" "
      "style:default-outline-level=\"2\"/>"
      "<style:style style:name=\"Sous A\" style:family=\"paragraph\" "
      "style:default-outline-level=\"2\"/>"
      "<style:style style:name=\"Sous B\" style:family=\"paragraph\" "
      "style:default-outline-level=\"2\"/>";
  // At level 1 "Titre" is used twice and "Heading 1" once, so "Titre" wins although "Heading 1" is
  // in use. At level 2 "Sous A" and "Sous B" are used once each, so the later, "Sous B", is taken.
  parts.body =
      "<text:h text:style-name=\"Heading 1\" text:outline-level=\"1\">a</text:h>"
      "<text:h text:style-name=\"Titre\" text:outline-level=\"1\">b</text:h>"
      "<text:h text:style-name=\"Titre\" text:outline-level=\"1\">c</text:h>"
      "<text:h text:style-name=\"Sous A\" text:outline-level=\"2\">d</text:h>"
      "<text:h text:style-name=\"Sous B\" text:outline-level=\"2\">e</text:h>"
      "<text:p><text:chapter text:display=\"name\" text:outline-level=\"1\">b</text:chapter>"
      "<text:chapter text:display=\"name\" text:outline-level=\"2\">e</text:chapter>"
      "<text:chapter text:display=\"name\" text:outline-level=\"3\">-</text:chapter></text:p>";
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  std::vector<std::string> codes;
  for (const TField* field : testing::FieldsOfKind(*opened.document, kFieldField))
    codes.push_back(Code(*field));
  // The third field asks for level 3, for which there is neither a heading nor a style, so it
  // keeps the name "Heading 3".
  EXPECT_THAT(codes, ::testing::ElementsAre("STYLEREF \"Titre\"", "STYLEREF \"Sous B\"",
                                            "STYLEREF \"Heading 3\""));
}

// An image bullet holds its picture, and its label's size is the smallest
// whose letters reach the picture's height: 40 pixels need 35 points.
TEST(OdtReaderTest, ImageBulletsHoldTheirPictureAtTheHeightOfTheText) {
  TOdtParts parts;
  // Level 1 names a picture in the package and level 2 one above its root, so a single list shows
  // both the picture bullet and its fallback.
  parts.automatic =
      "<text:list-style style:name=\"L1\"><text:list-level-style-image text:level=\"1\" "
      "xlink:href=\"Pictures/b.png\"/><text:list-level-style-image text:level=\"2\" "
      "xlink:href=\"../b.png\"/></text:list-style>";
  parts.body =
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>x</text:p></text:list-item>"
      "</text:list>";
  // Only the header's size matters here: 2 by 40 pixels.
  std::string picture = ReadPictureFixture();
  // In a PNG file the height is a four-byte big-endian number at offsets 20 to 23, so setting the
  // last byte makes it 40 while the width stays 2.
  picture[23] = 40;
  parts.extraMembers = {{"Pictures/b.png", picture}};
  const testing::TOpened opened = OpenOdt(MakeOdt(parts));
  ASSERT_TRUE(opened.ok);
  const TPar& item = opened.document->Par(0);
  const auto* list = ObjectFromRef<TAutoList>(GetAttr(item.format, kParList));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->levels[0].pictureBullet, nullptr);
  // Character sizes are in half-points, so 70 means 35 points.
  EXPECT_EQ(list->levels[0].charFormat[kCharSize], 70);
  EXPECT_EQ(list->levels[1].pictureBullet, nullptr);
  // The level whose picture is refused gets a plain text bullet, so its items still have a label.
  EXPECT_EQ(list->levels[1].levelText, u"\u00B7");
}

}  // namespace
}  // namespace qm
