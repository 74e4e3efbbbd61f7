// Compressed lexicons and built-in word lists: the front coding both ways,
// a whole system word list through writer and reader, and damaged files.
#include "language/LexiconCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/text/CodePages.h"
#include "language/Lexicon.h"
#include "language/SpellTestSupport.h"
#include "language/WordListResources.h"
#include "resources/WordLists.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

using lexicon::ReadZlx;
using lexicon::TZlxError;

// Shifts the low byte out first, so the file's numbers are little-endian: 12 becomes 0C 00 00 00.
// The Python check further down reads the same order with '<I'.
std::string Uint32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return bytes;
}

// A file around raw front-coded data, its header counts given.
std::string ZlxFile(std::string_view data, std::uint32_t count, std::uint32_t textSize,
                    bool extraData = false) {
  // The header is five 32-bit numbers, one flag byte and three zero bytes, 24 bytes in all, and
  // the zlib stream follows it. The third number is the size of the front-coded data before
  // compression, while textSize is the size of the text after the front coding is expanded. The
  // counts are taken as given and not checked, so a test can state wrong ones.
  std::string file = Uint32(lexicon::kZlxMagic) + Uint32(count) +
                     Uint32(static_cast<std::uint32_t>(data.size())) + Uint32(textSize) + Uint32(0);
  file.push_back(extraData ? 1 : 0);
  file.append(3, '\0');
  return file + lexicon::Deflate(data);
}

// Turns the expanded text back into readable entries. Entry i runs from starts[i] to starts[i +
// 1], so starts needs one element more than there are words, and the last byte of that span is a
// terminator, hence the - 1. A NUL inside an entry parts the word from its extra data and is shown
// as '|', so "teh" with "the" reads "teh|the".
std::vector<std::string> Entries(const lexicon::TExpandedLexicon& expanded) {
  std::vector<std::string> entries;
  for (std::uint32_t i = 0; i < expanded.wordCount; ++i) {
    const std::size_t from = expanded.starts[i];
    const std::size_t to = expanded.starts[i + 1];
    std::string slot = expanded.text.substr(from, to - from - 1);
    std::replace(slot.begin(), slot.end(), '\0', '|');
    entries.push_back(slot);
  }
  return entries;
}

// Feeds hand-written bytes to the reader, so the stored format is pinned down without help from
// the writer. 0x7F ends an entry, and a low byte before a suffix says how many letters to keep
// from the previous entry: after "apple", 0x03 keeps "app" and "ly" makes "apply".
TEST(LexiconCodecTest, FrontCodedDataExpandsAsStored) {
  struct TCase {
    std::string data;
    std::uint32_t count;
    bool extraData;
    std::vector<std::string> entries;
  };
  // The strings that hold a NUL give their length (9 and 15), as the constructor would otherwise
  // stop at the first NUL. In the second case 5 keeps all of "paris" and the zero after it changes
  // the case of the first letter. In the third, "'tis" and "4th" follow an explicit zero count,
  // since their first characters lie in the range read as counts. That literal is split before
  // "4th" because \x00 would swallow the 4 as a hex digit.
  const TCase cases[] = {
      {std::string("apple\x7F\x03ly\x7F"), 2, false, {"apple", "apply"}},
      {std::string("paris\x7F\x05\x00\x7F", 9), 2, false, {"paris", "Paris"}},
      {std::string("zoo\x7F\x00'tis\x7F\x00"
                   "4th\x7F",
                   15),
       3,
       false,
       {"zoo", "'tis", "4th"}},
      {std::string("teh\tthe\x7F"), 1, true, {"teh|the"}},
      {std::string("alot\t\x7F"), 1, true, {"alot|"}},
  };
  for (const TCase& c : cases) {
    std::size_t textSize = 0;
    // Adds one terminator to the length of an entry: "apple" and "apply" need 6 + 6 = 12. The '|'
    // stands for one stored NUL, so it counts correctly too.
    for (const std::string& entry : c.entries) textSize += entry.size() + 1;
    const auto read =
        ReadZlx(ZlxFile(c.data, c.count, static_cast<std::uint32_t>(textSize), c.extraData));
    ASSERT_TRUE(read.lexicon) << c.entries[0];
    EXPECT_EQ(Entries(*read.lexicon), c.entries);
  }
}

// The words go in unsorted and come back in the lexicon's own order, in which "Paris" and "paris"
// are neighbours. That lets the writer share their letters and lets a lookup return both as one
// range.
TEST(LexiconCodecTest, WriterSharesPrefixesAndMarksCaseChanges) {
  const auto file = lexicon::WriteZlx({"apply", "Paris", "apple", "paris", "4th", "'tis"}, false);
  ASSERT_TRUE(file);
  const auto read = ReadZlx(*file);
  ASSERT_TRUE(read.lexicon);
  EXPECT_EQ(Entries(*read.lexicon),
            (std::vector<std::string>{"'tis", "4th", "apple", "apply", "Paris", "paris"}));
  // An entry that breaks the format is refused rather than written.
  EXPECT_FALSE(lexicon::WriteZlx({"ok", std::string("bad\x7F")}, false));
  // The byte 0x05 is also a count of shared letters in the data of the test above. An entry that
  // begins with it gets no file, just like the one holding 0x7F, the end mark.
  EXPECT_FALSE(lexicon::WriteZlx({"ok", "\x05starts low"}, false));
}

TEST(LexiconCodecTest, CaseVariantsShareOneLetterRange) {
  const auto file = lexicon::WriteZlx({"paris", "Paris", "pear", "Quebec", "apple"}, false);
  const auto lexicon = TSpellcheckLexicon::FromExpanded(
      u"x.zlx", std::move(*ReadZlx(*file).lexicon), kCodePageWestern);
  // The range is half open, so end - begin is the number of entries. Whatever case the key is in,
  // it yields both stored spellings, and a caller who needs the exact one must compare the bytes
  // itself.
  for (const std::string_view key : {"paris", "PARIS", "Paris"}) {
    const auto [begin, end] = lexicon->EqualRange(key);
    EXPECT_EQ(end - begin, 2u) << key;
  }
  EXPECT_EQ(lexicon->EqualRange("quebec").second - lexicon->EqualRange("quebec").first, 1u);
  // "pea" begins "pear" but is no entry, so the range must be empty: a prefix doesn't count as a
  // match.
  EXPECT_EQ(lexicon->EqualRange("pea").first, lexicon->EqualRange("pea").second);
}

TEST(LexiconCodecTest, DamagedFilesAreRefusedWithTheirFault) {
  struct TCase {
    const char* name;
    std::string file;
    TZlxError error;
  };
  // The sound file which several cases damage. Its text size of 12 is "apple" and "apply" with a
  // terminator for each.
  const std::string good = ZlxFile("apple\x7F\x03ly\x7F", 2, 12);
  // The expected errors also fix which fault is reported first. Where the text size is given as
  // 100 it is wrong as well, yet the bad entry or the wrong count must be named. In the prefix
  // case 0x3F asks for 63 letters of the two-letter "ab". Cutting six bytes off the sound file
  // removes zlib's four-byte checksum and the end of the compressed data.
  const TCase cases[] = {
      {"short", good.substr(0, 20), TZlxError::kTooShort},
      {"magic", "XXXX" + good.substr(4), TZlxError::kBadMagic},
      {"huge count", ZlxFile("a\x7F", 0xFFFFFFF0u, 2), TZlxError::kTooLarge},
      {"huge text", ZlxFile("a\x7F", 1, 0xFFFFFFF0u), TZlxError::kTooLarge},
      {"stream cut", good.substr(0, good.size() - 6), TZlxError::kBadStream},
      {"stream garbage", good.substr(0, 24) + "garbage-not-zlib", TZlxError::kBadStream},
      {"prefix beyond previous entry",
       ZlxFile("ab\x7F\x3F"
               "c\x7F",
               2, 100),
       TZlxError::kBadEntry},
      {"empty suffix", ZlxFile("ab\x7F\x7F", 2, 100), TZlxError::kBadEntry},
      {"more entries than counted",
       ZlxFile("a\x7F"
               "b\x7F"
               "c\x7F",
               2, 100),
       TZlxError::kCountMismatch},
      {"fewer entries than counted", ZlxFile("a\x7F", 2, 2), TZlxError::kCountMismatch},
      {"text larger than stated",
       ZlxFile("apple\x7F"
               "apply\x7F",
               2, 8),
       TZlxError::kSizeMismatch},
      {"text smaller than stated", ZlxFile("a\x7F", 1, 9), TZlxError::kSizeMismatch},
  };
  for (const TCase& c : cases) {
    const auto read = ReadZlx(c.file);
    EXPECT_FALSE(read.lexicon) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
  }
}

// The whole American list through writer and reader: every word comes back
// in its place, nothing else does, and any zlib reader takes the stream.
TEST(LexiconCodecTest, AmericanWordListRoundTrips) {
  const std::vector<std::string> lines = testing::ReadLines(testing::kAmericanWords);
  if (lines.empty()) SKIP_WITHOUT_TOOL() << "wamerican is not installed";
  std::vector<std::string> words;
  // Lexicon entries hold one byte per character, so the UTF-8 lines are recoded to code page 1252
  // before they are written.
  for (const std::string& line : lines) {
    std::string word;
    for (const char16_t c : Utf8ToUtf16(line))
      word.push_back(static_cast<char>(EncodeSingleByteChar(c, 1252)));
    words.push_back(word);
  }
  const auto file = lexicon::WriteZlx(words, false);
  ASSERT_TRUE(file);
  const auto read = ReadZlx(*file);
  ASSERT_TRUE(read.lexicon);
  // Sorted with the lexicon's own order, because the writer sorts too. Comparing whole vectors
  // catches lost, added and misplaced words alike.
  std::vector<std::string> expected = words;
  lexicon::SortForLexicon(expected);
  EXPECT_EQ(Entries(*read.lexicon), expected);

  // Moves the expanded data out of read, so the comparison with expected has to come before this
  // line.
  const auto lexicon = TSpellcheckLexicon::FromExpanded(u"us.zlx", std::move(*read.lexicon), 1252);
  std::size_t missing = 0;
  for (const std::string& word : words) {
    const auto [begin, end] = lexicon->EqualRange(word);
    bool exact = false;
    // EqualRange ignores case, so a range that isn't empty doesn't prove that this spelling is
    // there; the bytes of the entries are compared for that.
    for (std::uint32_t i = begin; i < end; ++i) exact = exact || lexicon->EntryBytes(i) == word;
    missing += exact ? 0 : 1;
  }
  EXPECT_EQ(missing, 0u);

  testing::TTempFolder folder;
  testing::WriteFileBytes(folder / "us.zlx", *file);
  // Reads the number at byte 8 and unpacks what follows the 24-byte header. It prints "True" and
  // the size when the unpacked length agrees with the header, which is why just the first four
  // characters are compared below.
  const std::string command =
      "python3 -c \"import sys,struct,zlib; d=open(sys.argv[1],'rb').read(); "
      "n=struct.unpack('<I',d[8:12])[0]; print(len(zlib.decompress(d[24:]))==n, n)\" " +
      (folder / "us.zlx").string();
  const std::optional<std::string> answer = testing::CommandOutput(command);
  if (!answer) GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(answer->substr(0, 4), "True") << *answer;
}

TEST(LexiconCodecTest, WordListsFrontCodeEachColumn) {
  // The lines share beginnings in both columns, "tho" in the first and "that" in the second, and
  // some have no second column. All must come back unchanged, tabs included.
  const std::vector<std::string> lines = {"there are", "there is", "these", "those\tthat",
                                          "thousand\tthatch"};
  const auto read = lexicon::ReadWordList(lexicon::WriteWordList(lines));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, lines);
  EXPECT_FALSE(lexicon::ReadWordList("not a zlib stream"));
}

TEST(LexiconCodecTest, BuiltInWordListsAreThere) {
  EXPECT_EQ(BuiltInLexicons().size(), 4u);
  const auto& priority = LoadWordListResource("PRIORITYWORDS_9");
  EXPECT_GT(priority.size(), 40000u);
  EXPECT_TRUE(ContainsNoCase(priority, "receive"));
  EXPECT_TRUE(ContainsNoCase(LoadWordListResource("PLHARB_9"), "one of the"));
  EXPECT_TRUE(ContainsNoCase(LoadWordListResource("SNHARB_9"), "There is"));
  // A name without a list yields an empty list, so callers can ask without checking first.
  EXPECT_TRUE(LoadWordListResource("SNHARB_7").empty());
}

}  // namespace
}  // namespace qm
