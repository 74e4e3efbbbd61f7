// The passes after reading: styles with "Normal" first and relative to their
// bases, old-style numbering merged into lists, tables repaired and their
// borders completed, shapes renumbered in z-order.
#include <gtest/gtest.h>

#include "core/Formats.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/PostLoad.h"
#include "formats/rtf/RtfTestSupport.h"

namespace qm {
namespace {

// The styles start as Custom 0, Other 1 and Normal 2. Moving Normal to the front maps 2 to 0, 0 to
// 1 and 1 to 2, and every stored index has to be mapped the same way: the base 2 of Other becomes
// 0, its next style 0 becomes 1, and the paragraphs' 2, 0, 1 become 0, 1, 2.
TEST(PostLoadTest, NormalMovesToTheFrontAndEveryStyleReferenceFollows) {
  TDoc doc(false);
  TStyle& custom = doc.Styles.AddNewStyle();
  custom.name = u"Custom";
  TStyle& other = doc.Styles.AddNewStyle();
  other.name = u"Other";
  other.basedOn = 2;
  other.nextStyle = 0;
  TStyle& normal = doc.Styles.AddNewStyle();
  normal.name = u"Normal";
  SetAttr(doc.Par(0).format, kParStyle, 2);
  doc.AppendPar();
  SetAttr(doc.Par(1).format, kParStyle, 0);
  doc.AppendPar();
  SetAttr(doc.Par(2).format, kParStyle, 1);

  TDocOpeningOptions options;
  TDocOpeningContext context(doc, options);
  context.stylesFlag = false;
  NormalizeStyles(context, kFormatTXT);
  ASSERT_EQ(doc.Styles.Count(), 3);
  EXPECT_EQ(doc.Styles[0].name, u"Normal");
  EXPECT_EQ(doc.Styles[1].name, u"Custom");
  EXPECT_EQ(doc.Styles[2].name, u"Other");
  EXPECT_EQ(doc.Styles[2].basedOn, 0);
  EXPECT_EQ(doc.Styles[2].nextStyle, 1);
  // A style's own paragraph format also names a style, and it must be the style's new index.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetAttr(doc.Styles[i].parFormat, kParStyle), i);
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParStyle), 0);
  EXPECT_EQ(GetAttr(doc.Par(1).format, kParStyle), 1);
  EXPECT_EQ(GetAttr(doc.Par(2).format, kParStyle), 2);
}

TEST(PostLoadTest, CompleteStyleFormatsKeepOnlyWhatDiffersFromTheirBase) {
  TDoc doc(false);
  TStyle& normal = doc.Styles.AddNewStyle();
  normal.name = u"Normal";
  normal.charFormat = DefaultCharFormat();
  TStyle& heading = doc.Styles.AddNewStyle();
  heading.name = u"heading 1";
  heading.basedOn = 0;
  // Both styles start from the full default format, so at first every attribute of the heading is
  // set, whether it differs from Normal or not.
  heading.charFormat = DefaultCharFormat();
  heading.charFormat[kCharBold] = 1;
  heading.charFormat[kCharLanguage] = 1031;

  TDocOpeningOptions options;
  TDocOpeningContext context(doc, options);
  // Set here because the formats above are complete; the pass then reduces them to differences.
  // Bold differs from Normal and stays 1, while the size equals that of Normal and becomes
  // undefined, which means inherited.
  context.stylesFlag = true;
  NormalizeStyles(context, kFormatTXT);
  const TStyle& resolved = doc.Styles[1];
  // Nothing assigned the identifier: it is found from the name "heading 1". The outline level 0
  // checked below was not set by hand either.
  EXPECT_EQ(resolved.identifier, kStyleHeading1);
  EXPECT_EQ(resolved.charFormat[kCharBold], 1);
  EXPECT_EQ(resolved.charFormat[kCharSize], kUndefined);
  EXPECT_EQ(resolved.charFormat[kCharLanguage], kUndefined);  // styles carry no language
  EXPECT_EQ(GetAttr(resolved.parFormat, kParOutlineLevel), 0);
  EXPECT_EQ(GetAttr(resolved.parFormat, kParList), 0);
}

// The \pard clears the paragraph settings, so each paragraph repeats its whole numbering
// definition. The merging pass has to recognise the equal neighbours as one list.
std::string NumberedParagraph(const std::string& text) {
  return "\\pard{\\*\\pn\\pnlvl1\\pnstart1{\\pntxta .}}" + text + "\\par ";
}

// Paragraphs 0 to 2 form the first run, the plain paragraph 3 breaks it, and 4 and 5 form the
// second. The definitions are the same in both runs, so only the break makes two lists.
TEST(PostLoadTest, OldStyleNumberingBecomesOneListPerRunOfParagraphs) {
  const std::string rtf = "{\\rtf1 " + NumberedParagraph("one") + NumberedParagraph("two") +
                          NumberedParagraph("three") + "\\pard plain\\par " +
                          NumberedParagraph("four") + NumberedParagraph("five") + "}";
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF);
  ASSERT_TRUE(opened.ok);
  const TDoc& doc = *opened.document;
  ASSERT_EQ(doc.ListDefs.size(), 2u);
  auto listOf = [&](int p) { return GetAttr(doc.Par(p).format, kParList); };
  // Paragraphs name a list by its Ref, not by its position in ListDefs.
  EXPECT_EQ(listOf(0), doc.ListDefs[0]->Ref());
  EXPECT_EQ(listOf(1), listOf(0));
  EXPECT_EQ(listOf(2), listOf(0));
  EXPECT_EQ(listOf(4), doc.ListDefs[1]->Ref());
  EXPECT_EQ(listOf(5), listOf(4));
  // Character zero marks the place of the number in the level text, and the full stop follows it.
  // The explicit length 2 is needed, since a string built from the bare literal would end at the
  // zero and be empty.
  EXPECT_EQ(doc.ListDefs[0]->Level(0).levelText, std::u16string(u"\0.", 2));
  EXPECT_TRUE(doc.ListDefs[0]->IsSingleLevel());
}

// The rows disagree slightly on purpose: their cell edges are 1000 and 1001, then 2003 and 2000
// twips. One border is very thin, another very thick, and no paragraph follows the last \row.
TEST(PostLoadTest, TablesGetTheirLastRowClosedEdgesSnappedAndBordersCompleted) {
  const std::string rtf =
      "{\\rtf1\\trowd\\trgaph108\\clbrdrt\\brdrdb\\brdrw3\\cellx1000\\cellx2003"
      "\\pard\\intbl a\\cell b\\cell\\row"
      "\\trowd\\clbrdrb\\brdrs\\brdrw200\\cellx1001\\cellx2000\\pard\\intbl c\\cell d\\cell\\row}";
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
  ASSERT_TRUE(opened.ok);
  const TDoc& doc = *opened.document;
  ASSERT_EQ(doc.TableRows.size(), 2u);
  const TRowFormat& first = doc.TableRows[0]->format;
  const TRowFormat& second = doc.TableRows[1]->format;
  // Edges one and three twips apart are taken as the same column line and become equal, so the
  // columns of the two rows meet exactly.
  EXPECT_EQ(second.cells[0].rightEdge, first.cells[0].rightEdge);
  EXPECT_EQ(second.cells[1].rightEdge, first.cells[1].rightEdge);
  const TBorder& top = first.cells[0].borders[1];
  EXPECT_EQ(top.style, 1);  // a double line becomes single
  // Border widths are brought into a range: the 3 of the file comes out as 10, and the 200 of the
  // bottom border below as 120.
  EXPECT_EQ(top.width, 10);
  EXPECT_EQ(second.cells[0].borders[3].width, 120);
  EXPECT_EQ(first.cells[1].borders[0].style, kNoBorder);  // nothing set anywhere
  // The table ended the document: an ordinary paragraph follows it.
  const TPar& last = doc.Par(doc.StoryLen[kStoryMain] - 1);
  // A length of 1 with the paragraph mark as last character means an empty paragraph, and table
  // level 0 puts it outside the table.
  EXPECT_EQ(last.length, 1);
  EXPECT_EQ(last.LastChar(), kSpecialParMark);
  EXPECT_EQ(GetAttr(last.format, kParTableLevel), 0);
}

TEST(PostLoadTest, FloatingShapesAreNumberedInZOrderAfterTheHeaderShapes) {
  TDoc doc(false);
  // The returned pointers stay good while Shapes grows and is reordered, because the vector holds
  // owning pointers and only those move.
  auto add = [&](std::int32_t z, std::int32_t wrap, std::uint8_t layer) {
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShape& shape = *doc.Shapes.back();
    shape.props.zOrder = z;
    shape.props.wrapType = wrap;
    shape.layer = layer;
    // The polygon has a doubled corner and ends on its starting point, the two redundancies the
    // clean-up has to remove.
    shape.props.wrapPolygon = {{0, 0}, {5, 5}, {5, 5}, {9, 0}, {0, 0}};
    return &shape;
  };
  TShape* five = add(5, kWrapSquare, 0);
  TShape* nine = add(9, kWrapTight, 0);
  TShape* two = add(2, kWrapNone, 0);
  TShape* header = add(7, kWrapSquare, 3);
  two->props.Set(954, 1);
  NormalizeShapes(doc, kFormatRTF);
  // The header shape comes first although its z-order 7 lies between the others. It is numbered
  // apart from them: it gets 0, and the body shapes start again at 0, so 2, 5 and 9 become 0, 1
  // and 2.
  EXPECT_EQ(doc.Shapes[0].get(), header);
  EXPECT_EQ(header->props.zOrder, 0);
  EXPECT_EQ(two->props.zOrder, 0);
  EXPECT_EQ(five->props.zOrder, 1);
  EXPECT_EQ(nine->props.zOrder, 2);
  EXPECT_EQ(five->props.Get(1, 0), 75);
  EXPECT_EQ(five->props.Get(120, 0), 1);  // RTF pictures keep their aspect ratio
  EXPECT_EQ(nine->props.Get(954, 0), 1);  // tight wrapping goes behind the text
  EXPECT_EQ(two->props.Get(954, 0), 1);   // no wrapping keeps its choice
  EXPECT_FALSE(five->props.Has(954));
  // Square wrapping has no use for an outline, so the polygon is dropped; the tight shape keeps
  // its own, without the second (5, 5) and the closing (0, 0).
  EXPECT_TRUE(five->props.wrapPolygon.empty());
  const std::vector<std::pair<std::int32_t, std::int32_t>> cleaned = {{0, 0}, {5, 5}, {9, 0}};
  EXPECT_EQ(nine->props.wrapPolygon, cleaned);
}

// ---- Note reference styles ------------------------------------------------------------------

// The character a range object holds when it holds exactly one:
// (paragraph, character index), else (-1, -1).
std::pair<std::int32_t, std::int32_t> HeldCharacter(const TDoc& document, const TField& field) {
  const auto start = testing::MarkPosition(document, field, true);
  const auto end = testing::MarkPosition(document, field, false);
  // An empty range, a longer one and one that runs into another paragraph all give (-1, -1), which
  // matches no real position, so a wrong range fails the comparison.
  if (start.first != end.first || end.second != start.second + 1) return {-1, -1};
  return start;
}

TEST(PostLoadTest, NoteNumbersAreHeldByTheirReferenceOrANoteMark) {
  // The passes know the reference styles by these names; the numbers 19 and 20 only tie the runs
  // below to them.
  const std::string styles =
      "{\\stylesheet{\\s0 Normal;}{\\*\\cs19\\super Footnote Reference;}"
      "{\\*\\cs20\\super Endnote Reference;}}";
  testing::TOpened styled = testing::OpenBytes(
      "{\\rtf1 " + styles +
          "Text{\\super\\cs19 \\chftn{\\footnote\\pard\\plain{\\cs19\\super \\chftn} One.}} "
          "y{\\cs20 z}"
          "{\\super\\cs19 \\chftn{\\footnote\\pard\\plain{\\super 2} Two.}}\\par}",
      kFormatRTF);
  ASSERT_TRUE(styled.ok);
  const TDoc& doc = *styled.document;
  // The superscript comes from the style named Footnote Reference, not from a run in the text.
  EXPECT_EQ(doc.FootnoteRefFormat[kCharVerticalPosition], 1);
  // The reference starts before the switch to superscript, so the text
  // after it is not typed in superscript.
  const auto references = testing::FieldsOfKind(doc, kFieldNoteReference);
  ASSERT_EQ(references.size(), 2u);
  // The four letters of "Text" take the indexes 0 to 3, so the reference holds character 4.
  EXPECT_EQ(HeldCharacter(doc, *references[0]), std::make_pair(0, 4));
  bool superscriptInside = false;
  // Walks the stream in order up to the first switch to superscript; the flag is set by then only
  // if the start tag of the first reference came earlier.
  for (const TStreamItem& item : testing::Items(doc.Par(0))) {
    if (item.isTag && item.code == kTagFieldStart && item.value == references[0]->Ref()) {
      superscriptInside = true;
    } else if (item.isTag && item.code == kCharVerticalPosition && item.value == 1) {
      EXPECT_TRUE(superscriptInside) << "the superscript switch lies inside the reference";
      break;
    }
  }
  // A run in a reference style without a reference before it, the number
  // mark of a note text and the superscript number of a note without one
  // become note marks.
  std::vector<std::pair<std::int32_t, std::int32_t>> marks;
  for (const TField* mark : testing::FieldsOfKind(doc, kFieldNoteMark))
    marks.push_back(HeldCharacter(doc, *mark));
  // Sorted by paragraph and then by character, so that the comparison does not depend on the order
  // in which the fields are stored.
  std::sort(marks.begin(), marks.end());
  const std::int32_t firstNote = doc.StoryStart(kStoryFootnotes);
  // Character 7 of the first paragraph is the "z", after "Text", the reference, a blank and "y".
  // Each note is one paragraph, so the two number marks open the first two paragraphs of the
  // footnote story; the second is the typed "2".
  EXPECT_EQ(marks, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                       {0, 7}, {firstNote, 0}, {firstNote + 1, 0}}));

  // A file that names no reference style: the number of each note text is
  // held by a note mark all the same, so that it shows.
  testing::TOpened plain = testing::OpenBytes(
      "{\\rtf1 Text{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} One.}}\\par}",
      kFormatRTF);
  ASSERT_TRUE(plain.ok);
  const auto plainMarks = testing::FieldsOfKind(*plain.document, kFieldNoteMark);
  ASSERT_EQ(plainMarks.size(), 1u);
  EXPECT_EQ(HeldCharacter(*plain.document, *plainMarks[0]),
            std::make_pair(plain.document->StoryStart(kStoryFootnotes), 0));
  EXPECT_EQ(testing::FieldsOfKind(*plain.document, kFieldNoteReference).size(), 1u);
}

// ---- Linked pictures --------------------------------------------------------------------

// The INCLUDEPICTURE fields of a document read through the open routine.
std::vector<std::string> LinkedPictureCodes(const TDoc& document) {
  std::vector<std::string> codes;
  for (const TField* field : testing::FieldsOfKind(document, kFieldField)) {
    if (field->fieldType == 67) codes.push_back(Utf16ToUtf8(field->text));
  }
  return codes;
}

// With the default empty result the file brings no picture of its own, so the passes after reading
// have to fetch one.
std::string IncludePicture(const std::string& address, const std::string& result = "") {
  return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + address + "\"}{\\fldrslt " + result + "}}";
}

TEST(PostLoadTest, LinkedPicturesAreFetchedInPlaceOfTheirFieldOrStayLinked) {
  testing::TTempFolder folder;
  const std::string local = (folder.Path() / "local.png").string();
  testing::WriteFileBytes(local, "picture");
  const std::string missing = (folder.Path() / "missing.png").string();
  // The services below capture these variables by reference, so changing the base address or the
  // download option between two openings takes effect without installing the services again. They
  // are declared before the scope and so outlive it.
  std::u16string base;
  bool download = false;
  std::vector<std::u16string> inserted;
  std::vector<std::string> downloaded;
  TShape placed;
  TFormatServices services;
  services.settings = [&] {
    TFormatSettings settings;
    if (download) settings.loadSaveFlags |= kLoadSaveDownloadImages;
    return settings;
  };
  services.clipboardSourceAddress = [&] { return base; };
  services.insertPictureFile = [&](TDoc&, const std::u16string& file) {
    inserted.push_back(file);
    // The shape belongs to the test and no file is decoded, which is why the word "picture" can
    // serve as the content of an image file.
    return &placed;
  };
  services.downloadFile = [&](const std::string& address, const std::u16string& file, long,
                              std::int64_t) {
    downloaded.push_back(address);
    // A real file is written, so that the last check can tell whether it was deleted afterwards.
    testing::WriteFileBytes(Utf16ToUtf8(file), "downloaded");
    return true;
  };
  testing::TFormatServicesScope scope(services);
  auto open = [](const std::string& body) {
    testing::TOpened opened = testing::OpenBytes("{\\rtf1 " + body + "}", kFormatRTF);
    EXPECT_TRUE(opened.ok);
    return opened;
  };

  // A file that exists replaces the blank picture the reader put in the
  // empty result; a missing one leaves the field; a real picture stays and
  // its field goes.
  testing::TOpened files = open(IncludePicture(local) + IncludePicture(missing) +
                                IncludePicture(local, "{\\pict\\pngblip 89504e47}"));
  // Only the first field inserts a file: the second names none that exists, and the third already
  // has its picture.
  EXPECT_EQ(inserted, std::vector<std::u16string>{Utf8ToUtf16(local)});
  EXPECT_EQ(LinkedPictureCodes(*files.document),
            std::vector<std::string>{"INCLUDEPICTURE \"" + missing + "\""});

  // Addresses of pasted HTML resolve against its source; the web is asked
  // only when the option allows it, once per address.
  inserted.clear();
  base = u"http://example.com/dir/page.html";
  testing::TOpened offline = open(IncludePicture("pic.png"));
  // The field stays, but its address has been completed: pic.png now lies in the folder dir of the
  // page it was pasted from.
  EXPECT_EQ(LinkedPictureCodes(*offline.document),
            std::vector<std::string>{"INCLUDEPICTURE \"http://example.com/dir/pic.png\""});
  EXPECT_TRUE(downloaded.empty());
  EXPECT_TRUE(inserted.empty());

  download = true;
  testing::TOpened online = open(IncludePicture("pic.png") + IncludePicture("pic.png"));
  EXPECT_TRUE(LinkedPictureCodes(*online.document).empty());
  // Two fields with one address cause a single download, and both pictures are then inserted from
  // the same temporary file. It therefore has to last until the second insertion.
  EXPECT_EQ(downloaded, std::vector<std::string>{"http://example.com/dir/pic.png"});
  ASSERT_EQ(inserted.size(), 2u);
  EXPECT_EQ(inserted[0], inserted[1]);
  EXPECT_FALSE(std::filesystem::exists(Utf16ToUtf8(inserted[0]))) << "the download is removed";
}

}  // namespace
}  // namespace qm
