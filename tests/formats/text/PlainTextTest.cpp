// Plain text both ways: the encoding found for real text in every code page,
// byte-for-byte agreement with iconv in all twelve encodings, malformed input,
// line-break styles, the "File Conversion" dialog's part in opening, and the
// writer's special characters, byte-order marks and line ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/Fields.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/text/PlainText.h"
#include "platform/base/Locale.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// `encoding` is the program's own number for a code page and `iconvName` the same page for iconv,
// here offset by 1246: 4 is CP1250 and 11 is CP1257. Each text must be encodable in its page,
// because the tests compare whole files byte for byte.
struct TSample {
  std::int32_t encoding;
  const char* iconvName;
  std::string text;  // UTF-8, lines separated by "\n"
};

// Text in the languages of each code page, with the letters that tell them apart.
const std::vector<TSample>& Samples() {
  // The order matters as well as the content: the dialog test takes entry 1 for Russian and entry
  // 3 for Greek. A new sample belongs at the end, or those indexes must follow.
  static const std::vector<TSample> samples = {
      {4, "CP1250",
       "Příliš žluťoučký kůň úpěl ďábelské ódy.\nČeština je západoslovanský jazyk, nejbližší "
       "slovenštině.\nZażółć gęślą jaźń, język polski należy do języków zachodniosłowiańskich."},
      {5, "CP1251",
       "Съешь же ещё этих мягких французских булок, да выпей чаю.\nРусский язык является одним из "
       "восточнославянских языков."},
      {6, "CP1252",
       "Les élèves étudient à l'école près de la forêt; ils écrivent des rédactions très "
       "détaillées.\nZwölf Boxkämpfer jagen Viktor quer über den großen Sylter Deich."},
      {7, "CP1253",
       "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.\nΗ ελληνική γλώσσα είναι μία από τις αρχαιότερες "
       "γλώσσες."},
      {8, "CP1254",
       "Pijamalı hasta yağız şoföre çabucak güvendi.\nTürkçe, Türk dilleri ailesine ait bir dildir "
       "ve çok yaygın konuşulur."},
      {9, "CP1255", "דג סקרן שט בים מאוכזב ולפתע מצא חברה.\nהשפה העברית היא שפה שמית."},
      {10, "CP1256",
       "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر.\nاللغة العربية هي لغة سامية."},
      {11, "CP1257",
       "Įlinkdama fechtuotojo špaga sublykčiojusi pragręžė apvalų arbūzą.\nGlāžšķūņa rūķīši "
       "dzērumā čiepj Baha koncertflīģeļu vākus."},
  };
  return samples;
}

// Only "\n" is replaced and every other byte is copied, so the input must not already hold "\r\n":
// with "\r\n" as `lineEnd` that would become "\r\r\n". Text without a closing "\n" gets no closing
// line end either.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

// A document holding the text, one paragraph per line.
std::unique_ptr<TDoc> DocumentOf(const std::string& utf8) {
  // The document is made by the plain text reader itself, so its paragraphs and remembered
  // line-break style are those of a CRLF file.
  const std::string bytes = WithLineEnds(utf8, "\r\n");
  testing::TOpened opened = testing::OpenBytes(bytes, kFormatTXT, kOpenComplete);
  // An ASSERT returns from its function without a value, which does not compile in a function that
  // returns a pointer, so this check can only be an EXPECT.
  EXPECT_TRUE(opened.ok);
  return std::move(opened.document);
}

// Finds a surrogate without its partner. A high one (D800 to DBFF) must be followed at once by a
// low one (DC00 to DFFF), and the pair is then stepped over together so that its second half is
// not judged alone. D83D DE00 passes, while D83D 0041, a high one at the end, or a low one first
// gives true.
bool HasLoneSurrogate(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The text goes out through the plain text writer as UTF-8 with LF and is turned back to UTF-16.
// In memory the writer ends the last paragraph too, so a file holding "plain" gives "plain\n",
// which is why expected texts carry a final "\n".
std::u16string DocumentText(TDoc& document) {
  return Utf8ToUtf16(testing::TextInMemory(document, kEncodingUtf8, kBreakLf));
}

// The encoding chosen in the dialog is remembered beyond a single opening. It is forgotten before
// and after each test, so that no test sees an answer given in another; each test also gets its
// own folder, since the framework builds a new fixture for it.
class PlainTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetTextEncodingChoice(); }
  void TearDown() override { ForgetTextEncodingChoice(); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    testing::WriteFileBytes(path, bytes);
    return path;
  }

  TTempFolder folder_;
};

// ---- Finding the encoding -------------------------------------------------------------------

TEST_F(PlainTextTest, LetterStatisticsFindTheCodePageOfEachLanguage) {
  for (const TSample& sample : Samples()) {
    // The sample is UTF-8 in the source, so it is first turned into bytes of its own code page.
    // The search then gets bare bytes with 1252 as the default, which the other seven languages
    // have to outweigh.
    const std::string bytes = EncodeText(Utf8ToUtf16(sample.text), sample.encoding);
    EXPECT_EQ(EncodingByLetterStatistics(bytes, kEncoding1252), sample.encoding)
        << sample.iconvName;
  }
  // The telling weights.
  EXPECT_EQ(EncodingScore(6, "E"), 193);
  EXPECT_EQ(EncodingScore(6, "a"), 122);
  EXPECT_EQ(EncodingScore(5, "\xC0"), 164);
  EXPECT_EQ(EncodingScore(5, "\xEE"), 112);
  EXPECT_EQ(EncodingScore(9, "\xE9"), 111);
  // Half of the 164 that "\xC0" scores alone: the sum is shared between the two counted letters,
  // 164 / 2 = 82. The blank is not counted, or the result would be a third.
  EXPECT_EQ(EncodingScore(5, "a \xC0"), 82);  // ASCII letters count, but weigh nothing in 1251
}

TEST_F(PlainTextTest, ATieGoesToTheDefaultEncodingThenToWindows1252) {
  // The blank after \x81 also ends the hex escape; without it the digits 1 and 2 would be read as
  // part of the same number.
  const std::string neutral = "\x80\x81 12";  // counted bytes that no code page weighs
  EXPECT_EQ(EncodingByLetterStatistics(neutral, 5), 5);
  // UTF-8 is not one of the code pages the statistics choose between, so it cannot win a tie and
  // 1252 is taken instead.
  EXPECT_EQ(EncodingByLetterStatistics(neutral, kEncodingUtf8), kEncoding1252);
  // Empty text is a tie as well, with nothing counted, and gives the default.
  EXPECT_EQ(EncodingByLetterStatistics("", 9), 9);
}

// The default encoding is the system's code page when it is one of 1250 to
// 1257 (by the language of the user's locale), else Windows-1252.
TEST_F(PlainTextTest, TheDefaultEncodingFollowsTheLanguageOfTheLocale) {
  const std::pair<platform::Lcid, std::int32_t> cases[] = {
      {0x0405, 4},   // Czech: 1250
      {0x0419, 5},   // Russian: 1251
      {0x0407, 6},   // German: 1252
      {0x0408, 7},   // Greek: 1253
      {0x041F, 8},   // Turkish: 1254
      {0x040D, 9},   // Hebrew: 1255
      {0x0401, 10},  // Arabic: 1256
      {0x0426, 11},  // Latvian: 1257
      {0x0411, 6},   // Japanese: 932 is none of them
  };
  for (const auto& [locale, encoding] : cases) {
    platform::SetUserDefaultLocale(locale);
    // Both ways of asking are checked after each change of locale, so neither may keep a value
    // worked out for an earlier one.
    EXPECT_EQ(SystemTextEncoding(), encoding) << locale;
    EXPECT_EQ(CurrentFormatSettings().defaultTextEncoding, encoding) << locale;
  }
  // The locale set in the loop would otherwise stay in force for later tests. The loop uses
  // EXPECT, which carries on after a mismatch, so this line is still reached; an ASSERT would
  // return before it.
  platform::SetUserDefaultLocale(0);
}

// `text` is what DocumentText gives, with the "\n" it adds after the last paragraph. UTF-16
// `bytes` need an explicit length, because a plain literal would end at its first NUL.
struct TBomCase {
  const char* what;
  std::string bytes;
  std::int32_t encoding;
  std::u16string text;
};

TEST_F(PlainTextTest, ByteOrderMarksAndUtf8ChooseTheEncoding) {
  // The surrogate case holds D83D DE00 in little-endian order, which is U+1F600. The two cut cases
  // have an odd number of bytes after the mark: the half character left over becomes one U+FFFD
  // and is neither dropped nor joined to anything else.
  const TBomCase cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBFh\xC3\xA9", kEncodingUtf8Bom, u"hé\n"},
      {"UTF-8 without mark", "h\xC3\xA9", kEncodingUtf8, u"hé\n"},
      {"ASCII", "plain", kEncodingUtf8, u"plain\n"},
      {"UTF-16 little-endian", std::string("\xFF\xFEh\0\xE9\0", 6), kEncodingUtf16LE, u"hé\n"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0h\0\xE9", 6), kEncodingUtf16BE, u"hé\n"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), kEncodingUtf16LE,
       u"\U0001F600\n"},
      {"UTF-16 cut in its last character", std::string("\xFF\xFEh\0\xE9\0x", 7), kEncodingUtf16LE,
       u"hé\uFFFD\n"},
      {"UTF-16 big-endian cut short", std::string("\xFE\xFF\0h\0", 5), kEncodingUtf16BE,
       u"h\uFFFD\n"},
  };
  int index = 0;
  for (const TBomCase& c : cases) {
    const fs::path path = Write("bom" + std::to_string(index++) + ".txt", c.bytes);
    testing::TOpened opened = testing::OpenFile(path);
    // The checks below use the document, so a failed opening has to stop the test here.
    ASSERT_TRUE(opened.ok) << c.what;
    EXPECT_EQ(opened.options.format, kFormatTXT) << c.what;
    EXPECT_EQ(opened.document->TextEncoding, c.encoding) << c.what;
    EXPECT_EQ(DocumentText(*opened.document), c.text) << c.what;
  }
}

TEST_F(PlainTextTest, MalformedUtf8NeverPutsLoneSurrogatesIntoTheDocument) {
  const std::string pieces[] = {
      "\xED\xA0\x80",      // an encoded high surrogate
      "\xED\xBF\xBF",      // an encoded low surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xC0\xAF",          // overlong
      "\xF0\x9F\x98",      // cut short
      "\xE2\x82",          // cut short
      "\x80\xBF",          // continuation bytes alone
  };
  int index = 0;
  for (const std::string& piece : pieces) {
    // In the first block, and after it (where the check no longer looks).
    for (const std::size_t lead : {std::size_t{2}, std::size_t{70000}}) {
      // Valid text follows the bad piece on purpose: "y" shows whether the decoder swallows a good
      // byte after bad ones, and the four-byte character whether it still builds proper pairs
      // afterwards.
      const std::string bytes = std::string(lead, 'x') + piece + "y\xF0\x9F\x98\x80z";
      // Each combination gets its own file name, so none of them reopens a file whose encoding
      // choice may already be remembered.
      const fs::path path = Write("bad" + std::to_string(index++) + ".txt", bytes);
      testing::TOpened opened = testing::OpenFile(path);
      ASSERT_TRUE(opened.ok);
      const std::u16string text = DocumentText(*opened.document);
      EXPECT_FALSE(HasLoneSurrogate(text)) << index;
      // Beyond the first block the text stays UTF-8; within it a sequence the
      // check refuses makes the text a code page's.
      if (lead > TDocOpeningContext::kBufferSize) {
        // Only the long lead can be checked this way. With the short one the file is read in a
        // code page, where the four bytes of U+1F600 are separate characters.
        EXPECT_NE(text.find(u"y\U0001F600z"), std::u16string::npos) << index;
      }
    }
  }
  // The decoder is also called directly, without the encoding search in front of it: first with
  // D800 written as three UTF-8 bytes, then with D800 followed by "A" in UTF-16. The length 4
  // keeps the NUL bytes in the second string.
  EXPECT_FALSE(HasLoneSurrogate(DecodeText("\xED\xA0\x80", kEncodingUtf8)));
  EXPECT_FALSE(HasLoneSurrogate(DecodeText(std::string("\x00\xD8\x41\x00", 4), kEncodingUtf16LE)));
}

// `style` is the line-break style the document should remember, and `paragraphs` the lines
// expected from its start.
struct TLineCase {
  std::string bytes;
  std::uint8_t style;
  std::vector<std::string> paragraphs;
};

TEST_F(PlainTextTest, LinesBecomeParagraphsAndTheirBreaksAreRemembered) {
  // Two equal characters are two breaks, so "\r\r" leaves an empty paragraph between, while "\n\r"
  // is a single break. Text without any break, as in the last case, gets the CRLF style.
  const TLineCase cases[] = {
      {"a\r\nb\r\n", kBreakCrLf, {"a", "b"}},
      {"a\nb\n\nc", kBreakLf, {"a", "b", "", "c"}},
      {"a\nb\nc", kBreakLf, {"a", "b", "c"}},
      {"a\r\rb", kBreakCr, {"a", "", "b"}},
      {"a\n\rb\n\r", kBreakLfCr, {"a", "b"}},
      {"a\r\n\r\nb\n\nc", kBreakCrLf, {"a", "", "b", "", "c"}},  // mixed pairs
      {std::string("ab\0cd\nef\0", 9), kBreakLf, {"ab cd", "ef "}},  // a NUL is a blank
      {"tab\there\x0Cpage", kBreakCrLf, {"tab\there\x0Cpage"}},
  };
  for (const TLineCase& c : cases) {
    testing::TOpened opened = testing::OpenBytes(c.bytes, kFormatTXT, kOpenComplete);
    ASSERT_TRUE(opened.ok);
    TDoc& doc = *opened.document;
    EXPECT_EQ(doc.TextSaveOption, c.style) << c.bytes;
    std::string expected;
    for (const std::string& line : c.paragraphs) expected += line + "\n";
    const std::string text = testing::TextInMemory(doc, kEncodingUtf8, kBreakLf);
    // Only the front is compared, so a case makes no claim about what comes after its listed
    // paragraphs, such as an empty one after a closing line break.
    EXPECT_EQ(text.substr(0, expected.size()), expected) << c.bytes;
  }
}

// Saved again as plain text, a text file keeps its line breaks, the last
// one included.
TEST_F(PlainTextTest, ATextFileIsWrittenBackWithItsOwnLineBreaks) {
  // The list holds pairs such as "a\nb\n" and "a\nb" because the two must stay different: a
  // closing break may be neither lost nor added.
  for (const std::string bytes :
       {"a\nb\n", "a\nb", "a\r\nb\r\n", "a\rb\r", "x\n\n", "\n", "a\n\rb\n\r"}) {
    testing::TOpened opened = testing::OpenBytes(bytes, kFormatTXT, kOpenComplete);
    ASSERT_TRUE(opened.ok);
    const fs::path file = folder_ / "again.txt";
    // The style found on opening is handed back to the writer. Saving to a file adds no break
    // after the last paragraph, unlike writing to memory, so "a\nb" comes back as the same three
    // bytes.
    ASSERT_EQ(
        testing::SaveText(*opened.document, file, kEncodingUtf8, opened.document->TextSaveOption),
        kWriteDone);
    EXPECT_EQ(testing::ReadFileBytes(file), bytes);
  }
}

// ---- The dialog --------------------------------------------------------------------------

TEST_F(PlainTextTest, CodePageTextIsConfirmedInTheDialogOnceAndCancellingSaysNothing) {
  // The callback holds these three by reference, so the test can change the answer between
  // openings and count the dialogs shown. They are declared before the scope that installs the
  // callback and therefore outlive it.
  std::vector<TTextConvInfo> shown;
  std::int32_t answer = 5;
  bool confirm = true;
  TFormatServices services;
  services.showTextConvDialog = [&](TTextConvInfo& info) {
    shown.push_back(info);
    info.encoding = answer;
    return confirm;
  };
  testing::TFormatServicesScope scope(services);
  testing::TScriptedUserInterfaceScope ui;
  const std::string russian = EncodeText(Utf8ToUtf16(Samples()[1].text), 5);
  const fs::path path = Write("russian.txt", russian);

  testing::TOpened first = testing::OpenFile(path);
  ASSERT_TRUE(first.ok);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].mode, 0);
  // The dialog comes up with the encoding found by the letter statistics already chosen.
  EXPECT_EQ(shown[0].encoding, 5);
  EXPECT_EQ(shown[0].bytes.size(), russian.size());
  EXPECT_EQ(first.document->TextEncoding, 5);

  // The answer is changed to 4 so that a second dialog would show in the result; the document
  // still opening as 5 proves that the remembered choice was used.
  answer = 4;
  testing::TOpened again = testing::OpenFile(path);
  EXPECT_EQ(shown.size(), 1u);  // the same file: the choice is remembered
  EXPECT_EQ(again.document->TextEncoding, 5);

  const fs::path utf8 = Write("plain.txt", "\xEF\xBB\xBFno question");
  EXPECT_TRUE(testing::OpenFile(utf8).ok);
  // A byte-order mark settles the encoding, so there is nothing to ask and the count stays at one.
  EXPECT_EQ(shown.size(), 1u);

  confirm = false;
  const fs::path greek = Write("greek.txt", EncodeText(Utf8ToUtf16(Samples()[3].text), 7));
  testing::TOpened cancelled = testing::OpenFile(greek);
  EXPECT_FALSE(cancelled.ok);
  // A cancelled dialog is reported as a failed reader, but no message follows: the scripted user
  // interface must not have been asked anything.
  EXPECT_EQ(cancelled.options.failure, TOpenFailure::kReaderFailed);
  EXPECT_TRUE(ui->asked.empty());
  // A cancel forgets the earlier choice instead of cancelling its file too.
  confirm = true;
  EXPECT_TRUE(testing::OpenFile(path).ok);
  // One dialog for the first Russian opening, one for the cancelled Greek file, and one for the
  // Russian file again, whose choice the cancel had dropped.
  EXPECT_EQ(shown.size(), 3u);
}

TEST_F(PlainTextTest, ThePreviewDecodesAndShowsEveryLineBreakAsCrLf) {
  TTextConvInfo opening;
  // The text holds all four styles, CRLF, LF, LFCR and CR, and each must come out as exactly one
  // CRLF; taking "\n\r" as two breaks would add an empty line.
  const std::string bytes = EncodeText(u"Ελλάδα\r\nδύο\nτρία\n\rend\r", 7);
  opening.bytes = bytes;
  opening.encoding = 7;
  EXPECT_EQ(TextConvPreview(opening), u"Ελλάδα\r\nδύο\r\nτρία\r\nend\r\n");
  TTextConvInfo saving;
  // Mode 1 previews saving: it starts from `text` instead of `bytes` and shows what would survive
  // the encoding. Each character the code page lacks becomes one "?".
  saving.mode = 1;
  saving.text = u"Łódź €";
  saving.encoding = 6;  // Windows-1252 holds € but neither Ł nor ź
  EXPECT_EQ(TextConvPreview(saving), u"?ód? €");
  EXPECT_EQ(EncodingName(4), "Windows-1250 (Central European)");
  EXPECT_EQ(EncodingName(0), "UTF-8 (without BOM)");
}

// ---- Agreement with iconv -----------------------------------------------------------------

class PlainTextIconvPeersTest : public PlainTextTest {
 protected:
  // Looking for the tool here covers every test of the class, with no check of its own in each.
  // The base SetUp still has to run, since it forgets the remembered encoding.
  void SetUp() override {
    PlainTextTest::SetUp();
    if (!testing::HaveCommand("iconv")) SKIP_WITHOUT_TOOL() << "iconv is not installed (libc-bin)";
  }

  // The text goes through a file, so the shell never sees its characters and only the path needs
  // quotes. When the command fails, the marker text is returned and makes the comparison fail
  // readably.
  std::string Iconv(const std::string& utf8, const char* to) {
    const fs::path in = folder_ / "iconv-in.txt";
    testing::WriteFileBytes(in, utf8);
    return testing::CommandOutput(std::string("iconv -f UTF-8 -t ") + to + " '" + in.string() + "'")
        .value_or("<iconv failed>");
  }
};

TEST_F(PlainTextIconvPeersTest, CodePagesAreWrittenAndReadByteForByte) {
  for (const TSample& sample : Samples()) {
    const std::string crlf = WithLineEnds(sample.text, "\r\n");
    const std::string expected = Iconv(crlf, sample.iconvName);
    std::unique_ptr<TDoc> document = DocumentOf(sample.text);
    const fs::path written = folder_ / (std::string("out-") + sample.iconvName + ".txt");
    ASSERT_EQ(testing::SaveText(*document, written, sample.encoding, kBreakCrLf), kWriteDone);
    EXPECT_EQ(testing::ReadFileBytes(written), expected) << sample.iconvName;

    // The reader is given iconv's bytes and not the file just written, so a mistake made alike in
    // writing and reading cannot cancel itself out.
    const fs::path source = Write(std::string("in-") + sample.iconvName + ".txt", expected);
    testing::TOpened read = testing::OpenFile(source);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.document->TextEncoding, sample.encoding) << sample.iconvName;
    // The extra "\r\n" is the break that writing to memory puts after the last paragraph; the file
    // compared above has none.
    EXPECT_EQ(testing::TextInMemory(*read.document, kEncodingUtf8, kBreakCrLf), crlf + "\r\n")
        << sample.iconvName;
  }
}

// Every byte from 0x80 up, in each code page, decodes as iconv decodes it and
// encodes back to itself; a byte iconv leaves undefined is not guessed at
// (U+FFFD, or the C1 control of the same number, as Windows keeps them).
TEST_F(PlainTextIconvPeersTest, EveryByteOfTheCodePagesDecodesAsIconvDecodesIt) {
  std::string bytes;
  // A line for each byte keeps the results apart even when iconv leaves one out: the line is then
  // empty and the following ones keep their places.
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += {static_cast<char>(byte), '\n'};
  const fs::path in = Write("all-bytes.txt", bytes);
  for (std::int32_t encoding = 4; encoding <= 11; ++encoding) {
    const std::string codePage = "CP" + std::to_string(CodePageOfEncoding(encoding));
    // "-c" leaves an undefined byte out, so its line stays empty.
    const std::optional<std::string> decoded =
        testing::CommandOutput("iconv -c -f " + codePage + " -t UTF-8 '" + in.string() + "'");
    ASSERT_TRUE(decoded.has_value()) << codePage;
    std::vector<std::string> expected;
    // Splits at each "\n" and keeps empty pieces, which stand for undefined bytes. `end` is set in
    // the condition, and the loop stops when no further line end is found.
    for (std::size_t start = 0, end; (end = decoded->find('\n', start)) != std::string::npos;
         start = end + 1) {
      expected.push_back(decoded->substr(start, end - start));
    }
    // 0x80 to 0xFF are 128 bytes. The lookup below depends on this count, since byte 0xE9 is found
    // at index 0xE9 - 0x80 = 105.
    ASSERT_EQ(expected.size(), 128u) << codePage;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      const std::u16string ours = DecodeText(one, encoding);
      const std::string& theirs = expected[static_cast<std::size_t>(byte - 0x80)];
      if (theirs.empty()) {
        EXPECT_TRUE(ours == u"\uFFFD" || ours == std::u16string(1, static_cast<char16_t>(byte)))
            << codePage << " byte " << byte;
      } else {
        EXPECT_EQ(Utf16ToUtf8(ours), theirs) << codePage << " byte " << byte;
        // The way back is checked only for bytes iconv defines; an undefined one may have become
        // U+FFFD, which no longer tells which byte it was.
        EXPECT_EQ(EncodeText(ours, encoding), one) << codePage << " byte " << byte;
      }
    }
  }
}

TEST_F(PlainTextIconvPeersTest, UnicodeEncodingsAreWrittenAndReadByteForByte) {
  // The last two characters before the line break, U+1F600 and U+20000, lie beyond U+FFFF, so
  // UTF-16 needs surrogate pairs for them and UTF-8 four bytes each.
  const std::string text = "Grüße, Ελλάδα, Москва, 北京 \xF0\x9F\x98\x80 \xF0\xA0\x80\x80\nend";
  const std::string crlf = WithLineEnds(text, "\r\n");
  // iconv writes no byte-order mark when the byte order is part of the encoding's name, so the
  // expected UTF-16 files get theirs put in front by hand.
  const struct {
    std::int32_t encoding;
    std::string expected;
  } cases[] = {
      {kEncodingUtf8, crlf},
      {kEncodingUtf8Bom, "\xEF\xBB\xBF" + crlf},
      {kEncodingUtf16LE, "\xFF\xFE" + Iconv(crlf, "UTF-16LE")},
      {kEncodingUtf16BE, "\xFE\xFF" + Iconv(crlf, "UTF-16BE")},
  };
  std::unique_ptr<TDoc> document = DocumentOf(text);
  for (const auto& c : cases) {
    const fs::path written = folder_ / ("unicode" + std::to_string(c.encoding) + ".txt");
    ASSERT_EQ(testing::SaveText(*document, written, c.encoding), kWriteDone);
    EXPECT_EQ(testing::ReadFileBytes(written), c.expected) << c.encoding;
    testing::TOpened read = testing::OpenFile(written);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.document->TextEncoding, c.encoding);
    // The mark must not turn up as a character of the text: all four files give the same content
    // back.
    EXPECT_EQ(testing::TextInMemory(*read.document, kEncodingUtf8, kBreakCrLf), crlf + "\r\n");
  }
}

// ---- Writing --------------------------------------------------------------------------------

TEST_F(PlainTextTest, TheWriterKeepsTheMarkOnlyInMemoryAndEndsLinesAsAsked) {
  std::unique_ptr<TDoc> abc = DocumentOf("abc");
  const fs::path file = folder_ / "abc.txt";
  ASSERT_EQ(testing::SaveText(*abc, file, kEncodingUtf8Bom), kWriteDone);
  // The file has the mark and no break after "abc". The literal is in two parts because "a", "b"
  // and "c" are hex digits and would otherwise continue the \xBF escape.
  EXPECT_EQ(testing::ReadFileBytes(file),
            "\xEF\xBB\xBF"
            "abc");
  // In memory there is no mark, and the last paragraph gets its break in the style asked for:
  // three letters and two break characters at two bytes each make the 10 bytes.
  EXPECT_EQ(testing::TextInMemory(*abc, kEncodingUtf16LE, kBreakCrLf),
            std::string("a\0b\0c\0\r\0\n\0", 10));
  EXPECT_EQ(testing::TextInMemory(*abc, kEncodingUtf16BE, kBreakLfCr),
            std::string("\0a\0b\0c\0\n\0\r", 10));
  EXPECT_EQ(testing::TextInMemory(*abc, kEncodingUtf8, kBreakCr), "abc\r");

  std::unique_ptr<TDoc> astral = DocumentOf("\xF0\x9F\x98\x80\xF0\xA0\x80\x80");
  EXPECT_EQ(testing::TextInMemory(*astral), "\xF0\x9F\x98\x80\xF0\xA0\x80\x80\n");
}

TEST_F(PlainTextTest, SpecialCharactersTablesAndListsBecomePlainText) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc23{\\leveltext\\'"
      "01\\u8226 "
      "?;}}}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
      "\\pard\\ls1 item\\par\\pard a\\tab b\\line c\\~d\\_e\\-f\\page g\\par"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl x\\cell y\\cell z\\cell\\row"
      "\\pard after\\par}";
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
  ASSERT_TRUE(opened.ok);
  const std::string text = testing::TextInMemory(*opened.document, kEncodingUtf8, kBreakLf);
  // A line break inside a paragraph becomes "\n" like a paragraph's end, a page break 0x0C, and
  // the nonbreaking hyphen 0x10. Cells are parted by tabs and the row ends with one "\n". The list
  // item comes without its bullet in memory; the file saved below has it.
  EXPECT_EQ(text,
            "item\n"
            "a\tb\nc\xC2\xA0"
            "d\x10"
            "e\xC2\xAD"
            "f\x0Cg\n"
            "x\ty\tz\n"
            "after\n");
  const fs::path file = folder_ / "list.txt";
  ASSERT_EQ(testing::SaveText(*opened.document, file, kEncodingUtf8, kBreakLf), kWriteDone);
  EXPECT_TRUE(testing::ReadFileBytes(file).starts_with("\u2022 item\n"));
}

TEST_F(PlainTextTest, BulletsAreWrittenAsTheCharactersTheyShow) {
  // A bullet of a symbol font, one of an ordinary font, and a picture bullet
  // whose level keeps a character for programs without pictures.
  const std::string png =
      "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000b49444154789c63"
      "60000200000500017a5eab3f0000000049454e44ae426082";
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2 Courier New;}}"
      "{\\*\\listtable{\\*\\listpicture{\\shppict{\\pict\\pngblip\\picw1\\pich1 " +
      png +
      "}}}"
      "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}\\listid1}"
      "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01o;}\\f2}\\listid2}"
      "{\\list{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u9632 ?;}}\\listid3}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}"
      "{\\listoverride\\listid3\\ls3}}"
      "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls3 c\\par}";
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
  ASSERT_TRUE(opened.ok);
  const fs::path file = folder_ / "bullets.txt";
  ASSERT_EQ(testing::SaveText(*opened.document, file, kEncodingUtf8, kBreakLf), kWriteDone);
  EXPECT_EQ(testing::ReadFileBytes(file), "\u2022 a\no b\n\u25A0 c");
}

TEST_F(PlainTextTest, NoteReferencesShowTheirMarksAsOnThePage) {
  // Footnotes in figures, endnotes in small roman figures, each counted apart.
  const std::string rtf =
      "{\\rtf1\\ansi\\aftnnrlc A{\\super\\chftn{\\footnote\\pard{\\super\\chftn} one}} "
      "B{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn} two}} "
      "C{\\super\\chftn{\\footnote\\pard{\\super\\chftn} three}}\\par}";
  testing::TOpened opened = testing::OpenBytes(rtf, kFormatRTF, kOpenComplete);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  std::vector<TField*> references;
  for (const auto& field : document.Fields) {
    if (field && field->kind == kFieldNoteReference) references.push_back(field.get());
  }
  // \chftn stands six times in the text, but the three that open the notes' own paragraphs are not
  // references of this kind.
  ASSERT_EQ(references.size(), 3u);
  // Before any layout numbered them: counted in the order of the text.
  for (TField* reference : references) reference->markText.clear();
  // With the marks empty the writer counts for itself. The endnote at B takes "i" from its own
  // series, so the second footnote, at C, is 2 and not 3.
  EXPECT_EQ(testing::TextInMemory(document), "A1 Bi C2\n");
  // The marks the layout set are the ones the page shows.
  for (TField* reference : references) reference->markText = u"\u2020";
  // A mark that is set is written as it stands, even when all three are the same, and no counting
  // takes place.
  EXPECT_EQ(testing::TextInMemory(document), "A\u2020 B\u2020 C\u2020\n");
}

}  // namespace
}  // namespace qm
