// Word starts found by WordRightPos over the plain texts of the shared
// corpus agree with ICU's word break iterator (its letter and number
// words). Where they differ by design, the difference is counted by its
// reason; any other difference is rare.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/WordsAndSentences.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Compares two sets of word starts, line by line, for the text files under this folder. Each file
// becomes a document with one paragraph per non-empty line, so that a line's index is also its
// paragraph's number and offsets on both sides count UTF-16 units from the line's start. Starts
// that only one side finds are sorted by the characters around them into named reasons. The test
// then limits both the share of all differences and the share of those without a reason.
fs::path OracleFolder() { return testing::SharedDir() / "corpus" / "oracle-lo-text"; }

// Empty lines are dropped, so a carriage return with a line feed makes no extra line. Other
// control characters are left out because the document uses some of them as codes, such as a line
// break, and a tab becomes a blank for both sides.
std::vector<std::u16string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<std::u16string> lines;
  std::u16string line;
  for (const char16_t c : Utf8ToUtf16(bytes.str())) {
    if (c == u'\n' || c == u'\r') {
      if (!line.empty()) lines.push_back(std::move(line));
      // A string that was moved from has no specified content, so it is emptied before the next
      // line is gathered.
      line.clear();
    } else if (c >= 32 || c == u'\t') {
      line += c == u'\t' ? u' ' : c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::set<std::int32_t> IcuWordStarts(icu::BreakIterator& words, const std::u16string& text) {
  std::set<std::int32_t> starts;
  // The string refers to the text's own buffer without copying it; false says that no terminating
  // zero is promised.
  const icu::UnicodeString string(false, text.data(), static_cast<int32_t>(text.size()));
  words.setText(string);
  for (int32_t start = words.first(), end = words.next(); end != icu::BreakIterator::DONE;
       start = end, end = words.next()) {
    // The status describes the stretch that ends at the boundary just returned, from start to end.
    // Blanks and punctuation lie below this range, kana and ideographs above it.
    const int32_t status = words.getRuleStatus();
    if (status >= UBRK_WORD_NUMBER && status < UBRK_WORD_LETTER_LIMIT) starts.insert(start);
  }
  return starts;
}

std::set<std::int32_t> OurWordStarts(TDoc& doc, std::int32_t paragraph,
                                     const std::u16string& text) {
  std::set<std::int32_t> starts;
  TDocPos q = MakePos(paragraph, 0);
  for (;;) {
    // WordRightPos also stops at punctuation and at the paragraph mark, which lies one past the
    // text. In "one, two three" it stops at 3, 5, 9 and 14, and only 0, 5 and 9 count as starts.
    if (q.offset < static_cast<std::int32_t>(text.size()) &&
        IsNonWordChar(text[static_cast<std::size_t>(q.offset)]) == kWordChar) {
      starts.insert(q.offset);
    }
    const TDocPos next = WordRightPos(doc, q);
    // The walk ends when it leaves the paragraph or no longer moves forward.
    if (next.paragraph != paragraph || next.offset <= q.offset) break;
    q = next;
  }
  return starts;
}

bool IsApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019' || c == u'`'; }
bool IsDigit(char16_t c) { return u_isdigit(c); }

// Why a word start is found by one side only.
std::string Reason(const std::u16string& text, std::int32_t at) {
  const char16_t c = text[static_cast<std::size_t>(at)];
  const char16_t before = at > 0 ? text[static_cast<std::size_t>(at - 1)] : 0;
  // The first reason that fits is the one counted, so the order of the tests matters. Surrogates
  // come first because half a pair has no useful properties to look up below.
  if (U16_IS_SURROGATE(c) || U16_IS_SURROGATE(before)) return "letters beyond the basic plane";
  if (IsApostrophe(before) || IsApostrophe(c)) return "apostrophes part words";
  if ((before == u'.' || before == u',') && IsDigit(c)) return "numbers part at their points";
  if (before == u'_' || c == u'_') return "underscores part words";
  if (before == u'\u00AD') return "optional hyphens part words";
  if (before == u'@') return "at signs part mail addresses";
  if (before == u'"' && u_getIntPropertyValue(c, UCHAR_SCRIPT) == USCRIPT_HEBREW)
    return "quotes part Hebrew abbreviations";
  // Digits after a stop were taken above, so this is left with letters, as in "e.g".
  if ((before == u'.' || before == u':' || before == u'\u00B7') && u_isalpha(c))
    return "stops and colons between letters part words";
  if (u_getIntPropertyValue(c, UCHAR_LINE_BREAK) == U_LB_IDEOGRAPHIC ||
      u_getIntPropertyValue(before, UCHAR_LINE_BREAK) == U_LB_IDEOGRAPHIC ||
      u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC))
    return "ideographs are one run";
  if ((U_GET_GC_MASK(before) & U_GC_M_MASK) || (U_GET_GC_MASK(c) & U_GC_M_MASK))
    return "a mark after a letter ends a word";
  // Stands ahead of the digit test, so that the 1 in "a-1" counts under hyphens.
  if (before == u'-' || before == u'\u2010' || before == u'\u2011') return "hyphens";
  if (IsDigit(before) != IsDigit(c)) return "digits beside letters";
  return "other";
}

TEST(WordBreakOracle, WordStartsAgreeWithIcuOverTheCorpusTexts) {
  const fs::path folder = OracleFolder();
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "no oracle texts at " << folder << " (QUILMERE_SHARED_DIR)";
  UErrorCode error = U_ZERO_ERROR;
  // The root locale keeps the result independent of the machine's language settings.
  std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), error));
  ASSERT_TRUE(U_SUCCESS(error));

  std::int64_t agreed = 0, ours = 0, icu = 0;
  std::map<std::string, std::int64_t> reasons;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    TDoc doc;
    const TParTextCacheScope cache;
    const std::vector<std::u16string> lines = Lines(entry.path());
    if (lines.empty()) continue;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A new document already has one paragraph, which takes the first line.
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendText(lines[i]);
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::set<std::int32_t> a = OurWordStarts(doc, static_cast<std::int32_t>(i), lines[i]);
      const std::set<std::int32_t> b = IcuWordStarts(*words, lines[i]);
      for (const std::int32_t at : a) {
        if (b.count(at)) {
          ++agreed;
        } else {
          ++ours;
          ++reasons[Reason(lines[i], at)];
        }
      }
      // Common starts were counted in the first pass. With {0, 5, 9} against {0, 5, 12}, two agree
      // and each side has one of its own, four in all.
      for (const std::int32_t at : b) {
        if (a.count(at)) continue;
        ++icu;
        ++reasons[Reason(lines[i], at)];
      }
    }
  }
  const std::int64_t all = agreed + ours + icu;
  // Fails when no text was found and keeps the percentages below from dividing by zero.
  ASSERT_GT(all, 0);
  const std::int64_t unexplained = reasons["other"];
  std::cout << "word starts: " << agreed << " agree, " << ours << " ours only, " << icu
            << " ICU's only (" << 100.0 * agreed / all << " % agree; "
            << 100.0 * agreed / (agreed + unexplained) << " % leaving out differences by design)\n";
  for (const auto& [reason, count] : reasons) std::cout << "  " << reason << ": " << count << "\n";
  // Whole numbers avoid rounding: of 10000 starts, more than 9500 must agree and fewer than 5 may
  // stay unexplained.
  EXPECT_GT(agreed * 100, all * 95) << "at least 95 % of all word starts agree";
  EXPECT_LT(unexplained * 2000, all) << "unexplained differences stay under 0.05 %";
}

}  // namespace
}  // namespace qm
