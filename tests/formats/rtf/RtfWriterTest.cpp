// The RTF writer on small documents: how text is escaped and encoded, the
// font table's character-set entries, normal and compact mode, the
// document-level groups a save writes or leaves out, fields and pictures,
// and the program's own control words written and read back.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/rtf/RtfTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"

namespace qm {
namespace {

// Test bodies pick fonts by these numbers: \f1 is the Cyrillic entry, so bytes written under it
// are read by code page 1251, and \f2 carries the symbol character set. \f0 names no character
// set.
constexpr std::string_view kFonts =
    "{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset204 Arial;}{\\f2\\fcharset2 Symbol;}}";
// Serves both as input and as expected output. The tests look for it as one unbroken run, so it
// has to stay in lower case and the writer may not split it over lines.
constexpr std::string_view kPngHex =
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c63600002"
    "00000500017a5eab3f0000000049454e44ae426082";
// <svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect .../></svg>, deflated.
constexpr std::string_view kSvgHex =
    "78dab3292e4b57a8c8cdc92bb655ca282929b0d2d72f2f2fd72b37d6cb2f4ad737323030d007aa505228cf4c29c9"
    "b05532345052c848cd4ccf2801b3ed6c8a52934b7048eadbd980f4da010038121ea3";

// The body follows the font table directly, so it can open with further header groups, such as
// \info or \colortbl, before its text.
std::string Document(std::string_view body) {
  return "{\\rtf1\\ansi" + std::string(kFonts) + std::string(body) + "}";
}

class RtfWriterTest : public ::testing::Test {
 protected:
  testing::TOpened Read(std::string_view rtf) {
    // A reading that fails is reported with EXPECT, because the ASSERT macros return without a
    // value and cannot stand in a function that returns one.
    testing::TOpened read = testing::OpenRtf(rtf);
    EXPECT_TRUE(read.ok) << rtf;
    return read;
  }
  // The body as a copy to memory writes it (normal mode).
  std::string Body(std::string_view body) {
    testing::TOpened read = Read(Document(body));
    const std::string written = testing::RtfInMemory(*read.document);
    // Cuts off the header, so that a match in the font table or another leading group cannot
    // satisfy a test about the body. If the writer stopped writing \fet, find would give npos and
    // substr would throw std::out_of_range, which fails the test.
    return written.substr(written.find("\\fet"));
  }
  // Reads the written text and expects the same content as the original.
  testing::TOpened ReadBackAlike(const TDoc& original, std::string_view written) {
    // The two models are compared as text dumps, and equality shows as an empty difference; a
    // failure therefore prints where they part. The second document is returned so that a test can
    // look at single objects in it.
    testing::TOpened back = Read(written);
    EXPECT_EQ(testing::FirstDifference(testing::RoundTripDump(original),
                                       testing::RoundTripDump(*back.document)),
              "");
    return back;
  }
  std::string Compact(TDoc& document) {
    // Compact output is obtained through a real file save with the compact flag, while the other
    // helpers write to memory. Each call in a test writes to the same file name.
    return testing::WriteToFile(document, folder_ / "compact.rtf", kFormatRTF, kLoadSaveCompactRtf);
  }

  // Held as a member, so it is in place before the test body reads anything and ends only after
  // the last document of the test is gone.
  testing::TDefaultFontScope defaults_;
  testing::TTempFolder folder_;
};

TEST_F(RtfWriterTest, TextIsEscapedAndEncodedByCharacterSet) {
  // Each expected text is a fragment to be found in the body, not the whole of it. The euro sign,
  // 8364, is byte 80 in the Western code page but 88 in 1251, so the byte shows which set was in
  // force. Code units above 32767 are written as signed 16-bit numbers: 65281 becomes 65281 -
  // 65536 = -255. The "?" fallbacks of the input are not expected back.
  const struct {
    std::string_view body;
    std::string_view written;
  } cases[] = {
      {"a\\{b\\}\\par", "a\\{b\\}"},
      {"a{\\b b}c\\par", "a{\\b b}c"},  // the group restores, no "b0"
      {"\\u20013?\\u-255?\\par", "\\u20013\\u-255"},
      {"Western \\u8364?\\par", "Western \\'80"},
      // The euro sign is in code page 1251 too: no switch back to Western.
      {"{\\f1 \\'c0\\u8364?}\\par", "\\'c0\\'88"},
      // A blank after every word before text: signs and punctuation would
      // otherwise be taken for the word's number or its delimiter.
      {"x{\\b (V)}\\tab -2\\par", "x{\\b (V)}\\tab -2"},
  };
  for (const auto& [body, written] : cases) {
    EXPECT_NE(Body(body).find(written), std::string::npos) << body << "\n" << Body(body);
  }
}

TEST_F(RtfWriterTest, DisplayedTextsAreWrittenWesternAndUnicodeWhenNotAscii) {
  testing::TOpened read = Read(Document("{\\info{\\title D\\'e9j\\'e0 vu}{\\author Plain}}x\\par"));
  const std::string written = testing::RtfInMemory(*read.document);
  EXPECT_NE(written.find("{\\upr{\\title D\\'e9j\\'e0 vu}{\\*\\ud{\\title D\\u233 j\\u224  vu}}}"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("{\\author Plain}"), std::string::npos);
}

TEST_F(RtfWriterTest, FontsHaveOneEntryPerCharacterSetTheirTextNeeds) {
  // Gives the font table and the body joined by "|", leaving out what lies between them. The input
  // names one font without a character set, so every further entry in the result was added by the
  // writer.
  const auto table = [&](std::string_view body) {
    testing::TOpened read =
        Read("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\f0 " + std::string(body) + "\\par}");
    const std::string written = testing::RtfInMemory(*read.document);
    const std::size_t start = written.find("{\\fonttbl");
    // The first "}}" after the start is the end of the last font entry together with the end of
    // the table; adding 2 keeps both braces in the piece.
    return written.substr(start, written.find("}}", start) + 2 - start) + "|" +
           written.substr(written.find("\\fet"));
  };
  const std::string western = table("abc");
  EXPECT_NE(western.find("{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}"), std::string::npos)
      << western;
  // Greek text needs a second entry of the same font and switches to it.
  const std::string greek = table("caf\\'e9 \\u945?");
  EXPECT_NE(greek.find("{\\f0\\fcharset0 Times New Roman;}{\\f1\\fcharset161 Times New Roman;}"),
            std::string::npos)
      << greek;
  // The Western run stays in entry 0, where é is byte e9. Alpha, 945, is not in that code page, so
  // the writer switches to entry 1 and writes it as e1, its byte in the Greek code page 1253.
  EXPECT_NE(greek.find("caf\\'e9 \\f1\\'e1"), std::string::npos) << greek;
}

TEST_F(RtfWriterTest, CompactModeWritesRawBytesAndNoLineEnds) {
  testing::TOpened read = Read(Document("caf\\'e9\\par second\\par"));
  const std::string normal = testing::RtfInMemory(*read.document);
  // The line end after \par is layout only: RTF readers skip bare CR and LF, so it adds nothing to
  // the text.
  EXPECT_NE(normal.find("caf\\'e9\\par\r\nsecond"), std::string::npos) << normal;
  const std::string compact = Compact(*read.document);
  // A backslash followed by a carriage return means the same as \par in RTF, and é is a single raw
  // byte instead of a four-character escape.
  EXPECT_NE(compact.find("caf\xe9\\\rsecond"), std::string::npos) << compact;
  // The lookahead lets \pard and other longer words pass; only a \par standing by itself counts as
  // a failure.
  EXPECT_FALSE(std::regex_search(compact, std::regex("\\\\par(?![a-z])")));
  EXPECT_EQ(compact.find('\n'), std::string::npos);
  // Both read back as the same document.
  EXPECT_EQ(testing::RoundTripDump(*Read(normal).document),
            testing::RoundTripDump(*Read(compact).document));
}

TEST_F(RtfWriterTest, DocumentGroupsFollowWhatIsSaved) {
  testing::TOpened read = Read(Document("one\\par two words\\par"));
  TDoc& document = *read.document;
  // The same document is written with two values: 3 leaves the separator group out, 1 writes it
  // with the standard separator mark.
  document.NoteSeparators = 3;
  EXPECT_EQ(testing::RtfInMemory(document).find("ftnsep"), std::string::npos);
  document.NoteSeparators = 1;
  EXPECT_NE(testing::RtfInMemory(document).find("{\\*\\ftnsep\\pard\\plain\\chftnsep\\par}"),
            std::string::npos);

  EXPECT_NE(testing::RtfInMemory(document).find("{\\version"), std::string::npos);
  document.SetFlag(kFlagSelectionCopy, true);
  EXPECT_EQ(testing::RtfInMemory(document).find("{\\version"), std::string::npos);
  // Cleared again so that the copy below is written from an ordinary document, not from one marked
  // as a selection.
  document.SetFlag(kFlagSelectionCopy, false);

  // A Safe Copy names its document and keeps the caret whatever the option says.
  document.Caret = MakePos(1, 3);
  // The options are filled in by hand because this save needs a purpose and a file name of its
  // own. No caret option is among the flags, yet the position (1, 3) is expected as
  // \dskparnr1\dskcharnr3.
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatRTF;
  options.flags = kSaveCopy;
  options.purpose = kSaveSafeCopy;
  options.ownFileName = u"/home/me/own.rtf";
  options.range = WholeDocumentRange(document);
  // ASSERT, since the checks below read options.memory, which means something only after a
  // finished write.
  ASSERT_EQ(WriteDocument(document, options), kWriteDone);
  for (const char* expected : {"{\\*\\autosavedorigname /home/me/own.rtf}",
                               "{\\*\\autosavedorigfmt RTF}", "\\dskparnr1\\dskcharnr3"}) {
    EXPECT_NE(options.memory.find(expected), std::string::npos) << expected;
  }
}

TEST_F(RtfWriterTest, SymbolFieldWritesItsCodeButNotItsResult) {
  const std::string body =
      Body("x{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"Symbol\"}{\\fldrslt {\\f2 A}}}y\\par");
  EXPECT_NE(body.find("{\\*\\fldinst{  SYMBOL 65 \\\\f \"Symbol\" }}"), std::string::npos) << body;
  const std::size_t result = body.find("{\\fldrslt");
  ASSERT_NE(result, std::string::npos);
  const std::string inside = body.substr(result, body.find("}}}}", result) - result);
  // Removes every control word, with its number and one delimiting blank, and every brace. For
  // "{\fldrslt {\f2 }}" nothing remains; a result character such as the A of the input would be
  // left over and fail the test.
  EXPECT_EQ(std::regex_replace(inside, std::regex("\\\\[a-z]+-?[0-9]* ?|[{}]"), ""), "") << inside;
}

TEST_F(RtfWriterTest, PictureFittedToThePageWritesItsScaleAndTheFitWord) {
  const std::string body = Body(
      "{\\pict\\pngblip\\picw100\\pich100\\picwgoal1440\\pichgoal1440"
      "\\picscalex80\\picscaley80\\zoomtofitpage " +
      std::string(kPngHex) + "}\\par");
  EXPECT_NE(body.find("\\picscalex80\\picscaley80\\zoomtofitpage"), std::string::npos) << body;
  // The closing brace in the search shows that nothing follows the picture data inside its group.
  EXPECT_NE(body.find(std::string(kPngHex) + "}"), std::string::npos);
}

TEST_F(RtfWriterTest, PicturesThatCannotBeDecodedSaveBackByteForByte) {
  // A PNG cut short, a JPEG without a frame, a metafile this build cannot
  // play: each keeps its kind and its bytes.
  const std::string body = Body(
      "{\\pict\\pngblip\\picwgoal567\\pichgoal567 89504e470d0a1a0a0000}"
      "{\\pict\\jpegblip\\picwgoal567\\pichgoal567 ffd8ffd9}"
      "{\\pict\\emfblip\\picw100\\pich100\\picwgoal567\\pichgoal567 0100000002000000}\\par");
  for (const char* expected : {"\\pngblip", "\\jpegblip", "\\emfblip"})
    EXPECT_NE(body.find(expected), std::string::npos) << expected << " in " << body;
  // The blank before and the brace after each byte run make the match cover the whole data, so
  // bytes added at either end or cut off would be noticed.
  for (const char* bytes : {" 89504e470d0a1a0a0000}", " ffd8ffd9}", " 0100000002000000}"})
    EXPECT_NE(body.find(bytes), std::string::npos) << bytes << " in " << body;
}

TEST_F(RtfWriterTest, PicturePropertiesReadBackTheSame) {
  const std::string picture = "{\\pict\\pngblip " + std::string(kPngHex) + "}";
  // Two pictures with the same image: the first floats as a shape with the image in its pib
  // property, the second is inline and keeps its properties in \picprop. Their descriptions differ
  // so that each can be found again after the round trip.
  testing::TOpened original = Read(
      Document("a{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom700\\shpwr4"
               "\\shpwrk1\\shpz3{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv 2}}"
               "{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn dxWrapDistLeft}{\\sv 114300}}"
               "{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
               "{\\sp{\\sn wzDescription}{\\sv A picture}}"
               "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;3;(0,0);(21600,0);(10800,21600)}}"
               "{\\sp{\\sn pib}{\\sv " +
               picture +
               "}}}}b{\\pict{\\*\\picprop{\\sp{\\sn fillColor}{\\sv 65280}}"
               "{\\sp{\\sn wzDescription}{\\sv inline}}}\\pngblip " +
               std::string(kPngHex) + "}\\par"));
  ASSERT_EQ(original.document->Shapes.size(), 2u);
  const std::string written = testing::RtfInMemory(*original.document);
  const testing::TOpened back = Read(written);
  ASSERT_EQ(back.document->Shapes.size(), 2u) << written;
  // Looks a shape up by its description, so the comparison does not depend on the order in which
  // the shapes are stored.
  auto described = [](const TDoc& document, std::u16string_view description) {
    for (const auto& shape : document.Shapes) {
      if (shape->props.description == description) return shape.get();
    }
    // The cast gives both return statements one type; a bare nullptr would make the lambda's
    // return type ambiguous.
    return static_cast<TShape*>(nullptr);
  };
  for (const std::u16string_view description : {u"A picture", u"inline"}) {
    const TShape* before = described(*original.document, description);
    const TShape* after = described(*back.document, description);
    ASSERT_NE(before, nullptr) << "the fixture holds what it means to test";
    ASSERT_NE(after, nullptr) << written;
    EXPECT_EQ(after->props, before->props) << written;
    EXPECT_TRUE(after->graphic.SameBytes(before->graphic));
  }
  // Checks values from the fixture itself. Without this, two shapes whose properties had both been
  // dropped on reading would still compare equal.
  const TShapeProps& floating = described(*original.document, u"A picture")->props;
  EXPECT_EQ(floating.Get(kPropPosH, 0), 2);
  EXPECT_EQ(floating.wrapPolygon.size(), 3u);
}

TEST_F(RtfWriterTest, RowBordersAndShadingPatternsAreWrittenAsTheFileGaveThem) {
  // Red is colour 1, blue colour 2; the second cell and the unnamed borders give nothing.
  testing::TOpened read =
      Read(Document("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                    "\\trowd\\trcfpat2\\trshdng2500\\trbrdrt\\brdrs\\brdrw15\\brdrcf1"
                    "\\trbrdrl\\brdrs\\brdrw10\\trbrdrh\\brdrs\\brdrw5\\brsp20"
                    "\\clcfpat1\\clshdng5000\\cellx3000\\cellx6000"
                    "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par"));
  const std::string written = testing::RtfInMemory(*read.document);
  // The backslash that ends the third text closes the number, so \brsp20 is not matched by a
  // longer value such as \brsp200.
  for (const char* expected :
       {"\\trcfpat2\\trshdng2500",
        "\\trbrdrt\\brdrs\\brdrw15\\brdrcf1\\trbrdrl\\brdrs\\brdrw10\\trbrdrh",
        "\\trbrdrh\\brdrs\\brdrw5\\brsp20\\", "\\clcfpat1\\clshdng5000\\cellx3000"}) {
    EXPECT_NE(written.find(expected), std::string::npos) << expected << "\n" << written;
  }
  for (const char* absent : {"trbrdrb", "trbrdrr", "trbrdrv"})
    EXPECT_EQ(written.find(absent), std::string::npos) << absent;
  // A cell's properties stand before its \cellx, so what lies between \cellx3000 and \cellx6000
  // belongs to the second cell. It was given no shading and must not inherit that of the first.
  const std::size_t firstCell = written.find("\\cellx3000");
  const std::string secondCell = written.substr(firstCell, written.find("\\cellx6000") - firstCell);
  EXPECT_EQ(secondCell.find("pat"), std::string::npos) << secondCell;
  EXPECT_EQ(secondCell.find("shdng"), std::string::npos) << secondCell;

  ReadBackAlike(*read.document, written);
}

// One document names Wingdings without the symbol set; the other writes
// Wingdings text with it and a SYMBOL field in the Symbol font, which it does
// not name. Their text, read and written, is the same whichever the process
// read first: the font records they share are made by the first reading.
TEST_F(RtfWriterTest, SymbolFontTextIsTheSameWhateverWasReadBefore) {
  // The field's result is empty, so its character must come from the code: 61555 is 0xF073, and
  // taking off 0xF000 leaves 0x73, the letter s. Hence the "sigma s" expected in the plain text
  // below.
  const std::string symbolSet =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Wingdings;}}"
      "\\f0 arrow {\\f1 \\'e0} sigma "
      "{\\field{\\*\\fldinst SYMBOL 61555 \\\\f \"Symbol\"}{\\fldrslt }}\\par}";
  const std::string noSymbolSet =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset0 Wingdings;}}"
      "\\f0 check {\\f1 \\u61692?}\\par}";
  struct TRead {
    std::string text, rtf;
    // Compares the plain text and the RTF together, so a difference in either output fails the
    // comparison.
    bool operator==(const TRead&) const = default;
  };
  auto read = [&](const std::string& rtf) {
    testing::TOpened opened = Read(rtf);
    return TRead{testing::TextInMemory(*opened.document), testing::RtfInMemory(*opened.document)};
  };
  // The order of these four readings is the test: the symbol document is read once after the other
  // one and once after itself, and then the other is read after it. Reordering them would lose a
  // combination.
  const TRead noSymbolFirst = read(noSymbolSet), symbolSecond = read(symbolSet);
  const TRead symbolFirst = read(symbolSet), noSymbolSecond = read(noSymbolSet);
  EXPECT_EQ(symbolFirst, symbolSecond);
  EXPECT_EQ(noSymbolFirst, noSymbolSecond);
  for (const TRead* symbol : {&symbolFirst, &symbolSecond}) {
    // Equality alone would also hold if both readings were wrong in the same way, so each is
    // checked against fixed text as well.
    EXPECT_NE(symbol->text.find("sigma s"), std::string::npos) << symbol->text;
    // Font names match in any case; the process keeps the first spelling it read.
    EXPECT_TRUE(std::regex_search(symbol->rtf,
                                  std::regex("\\\\fcharset2 Wingdings;\\}", std::regex::icase)))
        << symbol->rtf;
    // The writer numbers the fonts itself, so any font number is accepted.
    EXPECT_TRUE(std::regex_search(symbol->rtf, std::regex("arrow \\{\\\\f[0-9]+\\\\'e0\\}")))
        << symbol->rtf;
  }
}

// ---- The program's own control words ------------------------------------------------------

// Writes with the LoadSave options given (flags as a save of the document,
// not a copy) and reads the text back under the same options.
class RtfOwnWordsTest : public RtfWriterTest {
 protected:
  void UseSettings(std::uint32_t loadSaveFlags, std::int32_t collapsibleHeadings) {
    TFormatServices services;
    // Captured by value, because the function is called by later reads and writes, when the
    // arguments of UseSettings no longer exist.
    services.settings = [=] {
      TFormatSettings settings;
      settings.loadSaveFlags = loadSaveFlags;
      settings.collapsibleHeadings = collapsibleHeadings;
      settings.silent = true;
      return settings;
    };
    // Has to come before the assignment. Otherwise the new scope would be built while the old one
    // still stood, and the old one, destroyed last, would put the defaults back over the new
    // settings.
    scope_.reset();  // its end restores the default services
    scope_ = std::make_unique<testing::TFormatServicesScope>(std::move(services));
  }
  std::string Write(TDoc& document) { return testing::RtfInMemory(document, 0); }

  // Being a member of the derived class, it is destroyed before the font scope and the temporary
  // folder of the base class.
  std::unique_ptr<testing::TFormatServicesScope> scope_;
};

TEST_F(RtfOwnWordsTest, CaretAndWritingTargetTravelWithTheDocument) {
  UseSettings(kLoadSaveCursorPosition, 0);
  testing::TOpened read = Read(Document("one\\par two words\\par"));
  TDoc& document = *read.document;
  // Paragraphs count from 0, so this is the second one, just before "words". The target values all
  // differ, so a mix-up between two of the words would show.
  document.Caret = MakePos(1, 4);
  document.WritingTargetKind = 1;
  document.WritingTarget = 500;
  document.WritingTargetRelativeTo = 20;
  const std::string written = Write(document);
  EXPECT_NE(written.find("\\dskparnr1\\dskcharnr4\\wrttargtype1\\wrttarg500\\wrttargrelto20"),
            std::string::npos)
      << written;
  testing::TOpened back = Read(written);
  EXPECT_EQ(back.document->Caret.paragraph, 1);
  EXPECT_EQ(back.document->Caret.offset, 4);
  EXPECT_EQ(back.document->WritingTargetKind, 1);
  EXPECT_EQ(back.document->WritingTarget, 500);
  EXPECT_EQ(back.document->WritingTargetRelativeTo, 20);

  // Without the option the caret stays out of the file.
  UseSettings(0, 0);
  EXPECT_EQ(Write(document).find("\\dskparnr"), std::string::npos);
}

TEST_F(RtfOwnWordsTest, CollapsedHeadingsAreSavedOnlyWhenTheSettingSaysSo) {
  UseSettings(0, 0);
  testing::TOpened read =
      Read(Document("\\pard\\outlinelevel0\\collapsedh Heading\\par\\pard Text\\par"));
  ASSERT_EQ(GetAttr(read.document->Par(0).format, kParCollapsed), 1);
  const std::string written = Write(*read.document);
  EXPECT_NE(written.find("\\collapsedh"), std::string::npos) << written;
  EXPECT_EQ(GetAttr(Read(written).document->Par(0).format, kParCollapsed), 1);

  UseSettings(0, 1);  // enabled, but not saved to document files
  // The same document in memory as above, whose heading is still collapsed; the setting acts on
  // the writing, not on the model.
  EXPECT_EQ(Write(*read.document).find("\\collapsedh"), std::string::npos);
}

TEST_F(RtfOwnWordsTest, RelativeCellWidthsAndSvgPicturesReadBack) {
  UseSettings(0, 0);
  // The picture carries the SVG data in a nested group and a PNG beside it. The checks below
  // expect the reader to take the SVG as the graphic.
  const std::string svgPicture = "{\\pict{\\*\\svgdata " + std::string(kSvgHex) +
                                 "}\\pngblip\\picw100\\pich100\\picwgoal567\\pichgoal567 " +
                                 std::string(kPngHex) + "}";
  testing::TOpened read =
      Read(Document("\\trowd\\clrltvwdth\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row"
                    "\\pard " +
                    svgPicture + "\\par"));
  const std::string written = Write(*read.document);
  EXPECT_NE(written.find("\\clrltvwdth"), std::string::npos) << written;
  EXPECT_NE(written.find("{\\*\\svgdata "), std::string::npos) << written;

  testing::TOpened back = ReadBackAlike(*read.document, written);
  const TTableRow* row = nullptr;
  const TShape* picture = nullptr;
  // Rows and pictures are found through the tags in the content stream, whose values are
  // references to the objects. The pointers are used only while the document read back is alive.
  for (std::int32_t p = 0; p < back.document->ParCount(); ++p) {
    for (const TStreamItem& item : testing::Items(back.document->Par(p))) {
      if (item.isTag && item.code == kTagRowEnd) row = ObjectFromRef<TTableRow>(item.value);
      if (item.isTag && item.code == kTagShape) picture = ObjectFromRef<TShape>(item.value);
    }
  }
  ASSERT_NE(row, nullptr);
  // \clrltvwdth stood only before the first \cellx, so it is the first cell that has to carry it.
  EXPECT_EQ(row->format.cells[0].relativeWidth, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->graphic.Kind(), kGraphicSvg);
  const std::vector<std::uint8_t> bytes = picture->graphic.Bytes().value();
  const std::string source(bytes.begin(), bytes.end());
  // The data in the file is compressed, so finding readable markup shows that it was unpacked and
  // is whole at its start.
  EXPECT_NE(source.find("<svg xmlns"), std::string::npos) << source;
}

}  // namespace
}  // namespace qm
