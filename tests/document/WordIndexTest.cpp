// A paragraph's word index: which words and phrases it lists, numbers kept
// whole, phrases kept within sentences and brackets, apostrophes by language.
#include "document/WordIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

constexpr std::int32_t kEnglish = 0x0409;
constexpr std::int32_t kFrench = 0x040C;

// Each UTF-16 unit is cut to one char, so this suits only ASCII keys, which is what the texts here
// produce; an accented letter would come out garbled.
std::string Narrow(std::u16string_view text) { return {text.begin(), text.end()}; }

class WordIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = WordIndexServices();
    TWordIndexServices services;
    // Sentences end at a full stop before a blank; a spellchecker that
    // knows "'tis" and no other word with a leading apostrophe.
    services.sentenceEnd = [](TDoc& document, std::int32_t p, std::int32_t offset) {
      const std::u16string_view text = document.Par(p).GetText().View();
      const std::size_t stop = text.find(u". ", static_cast<std::size_t>(offset));
      // The end lies just past the full stop: "Big red car. Fast car." gives 12 when searched from
      // 0. The last stop has no blank after it, so the second sentence ends at the text's length.
      return stop == std::u16string_view::npos ? static_cast<std::int32_t>(text.size())
                                               : static_cast<std::int32_t>(stop + 1);
    };
    services.acceptsWord = [](std::int32_t, const std::u16string& word) {
      // Words without a leading apostrophe, and the empty word, are accepted, so a test depends on
      // spelling only when a word starts with an apostrophe.
      return word.empty() || word[0] != u'\'' || word == u"'tis";
    };
    // An address: a blank-separated run starting "www.".
    services.withinLink = [](TDoc& document, std::int32_t p, std::int32_t start, std::int32_t) {
      const std::u16string_view text = document.Par(p).GetText().View();
      const std::size_t blank = text.rfind(u' ', static_cast<std::size_t>(start));
      return text.substr(blank == std::u16string_view::npos ? 0 : blank + 1, 4) == u"www.";
    };
    services.normalizeQuote = [](char16_t c) { return c == 0x2019 ? u'\'' : c; };
    SetWordIndexServices(services);
  }
  void TearDown() override { SetWordIndexServices(saved_); }

  // Appends a paragraph to doc_. The language tag goes in before the text it is to govern, and the
  // paragraph mark comes last.
  TPar& Paragraph(std::u16string_view text, std::int32_t language = kEnglish) {
    TPar& par = doc_.AppendPar();
    par.AppendTag(kCharLanguage, language);
    par.AppendText(text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  // The keys in the order found; "#" marks a number, "@n" the sentence.
  std::vector<std::string> Keys(std::u16string_view text, std::int32_t language = kEnglish) {
    TPar& par = Paragraph(text, language);
    par.BuildWordIndex(par.Index());
    std::vector<std::string> keys;
    const TParWordIndex& index = *par.wordIndex;
    // Key, records and sentence are parallel, so one k reads all three.
    for (std::size_t k = 0; k < index.KeyCount(); ++k) {
      keys.push_back(Narrow(index.Key(k)) + (index.records[k].isNumber ? "#" : "") + "@" +
                     std::to_string(index.sentence[k]));
    }
    return keys;
  }

  TDoc doc_;
  TWordIndexServices saved_;
};

using Expected = std::vector<std::string>;

TEST_F(WordIndexTest, WordsThenPhrasesOfEachSentence) {
  // Within a sentence the single words come first, then the phrases by starting word, shorter
  // before longer. No phrase joins "car" to "Fast" across the full stop.
  EXPECT_EQ(Keys(u"Big red car. Fast car."),
            (Expected{"Big@0", "red@0", "car@0", "Big red@0", "Big red car@0", "red car@0",
                      "Fast@1", "car@1", "Fast car@1"}));
}

TEST_F(WordIndexTest, NumbersDatesAndTimesStayWhole) {
  const Expected keys = Keys(u"Paid 1,000 on 12/05/2024 at 10:30, the 21st time");
  // Only selected keys are looked up, since the sentence yields many more phrases. "Paid 1,000#"
  // shows that a phrase holding a number is marked as a number too.
  for (const char* expected : {"1,000#@0", "12/05/2024#@0", "10:30#@0", "21st#@0", "Paid 1,000#@0"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), expected), keys.end()) << expected;
  EXPECT_NE(std::find(keys.begin(), keys.end(), "time@0"), keys.end());
}

TEST_F(WordIndexTest, PhrasesStopAtBracketsAndQuotesAndFollowHyphens) {
  // "big red" is missing although the words are neighbours, because a bracket lies between them.
  EXPECT_EQ(Keys(u"big (red) car"), (Expected{"big@0", "red@0", "car@0"}));
  EXPECT_EQ(Keys(u"say \"yes\" now"), (Expected{"say@0", "yes@0", "now@0"}));
  // A hyphenated compound is a phrase as a whole; its second half starts none.
  EXPECT_EQ(Keys(u"well-known fact"),
            (Expected{"well@0", "known@0", "fact@0", "well-known@0", "well-known fact@0"}));
}

TEST_F(WordIndexTest, ApostrophesByLanguage) {
  EXPECT_EQ(Keys(u"l'eau", kFrench), (Expected{"l@0", "eau@0", "l'eau@0"}));
  EXPECT_EQ(Keys(u"don't"), (Expected{"don't@0"}));
  // A leading apostrophe stays only where the spellchecker wants it; a
  // closing quote is no part of the word.
  EXPECT_EQ(Keys(u"'hello' 'tis"), (Expected{"hello@0", "'tis@0", "hello 'tis@0"}));
}

TEST_F(WordIndexTest, AddressesAndAmpersandsAreNoWords) {
  EXPECT_EQ(Keys(u"see www.example.org & more"), (Expected{"see@0", "more@0"}));
}

TEST_F(WordIndexTest, StaysValidUntilTheParagraphChanges) {
  TPar& par = Paragraph(u"one two");
  par.BuildWordIndex(par.Index());
  ASSERT_EQ(par.wordIndex->KeyCount(), 3u);
  // Find needs the word's exact start as well as its text. "two" starts at 4 and is key 1, after
  // "one"; at offset 0 the same word gives -1.
  EXPECT_EQ(par.wordIndex->Find(u"two", 4), 1);
  EXPECT_EQ(par.wordIndex->Find(u"two", 0), -1);
  par.AppendText(u" three");
  par.BuildWordIndex(par.Index());
  // Three words plus "one two", "one two three" and "two three" make 6.
  EXPECT_EQ(par.wordIndex->KeyCount(), 6u) << "a change made the index stale";
}

TEST_F(WordIndexTest, WordDelimiters) {
  // The text is "it's l'eau" with the language changing at offset 5, so offset 2 is English and
  // offset 6 French.
  TPar& par = doc_.Par(0);
  par.AppendTag(kCharLanguage, kEnglish);
  par.AppendText(u"it's ");
  par.AppendTag(kCharLanguage, kFrench);
  par.AppendText(u"l'eau");
  struct Case {
    char16_t c;
    std::int32_t offset;
    bool delimiter;
  };
  // The character is passed separately and need not be the one at the offset, which serves to pick
  // the language: at 6, where the text has an apostrophe, "a" is no delimiter and a blank is.
  for (const Case& test : {Case{u'\'', 2, false}, Case{0x2019, 2, false}, Case{u'\'', 6, true},
                           Case{u',', 2, true}, Case{u'a', 6, false}, Case{u' ', 6, true}}) {
    EXPECT_EQ(par.IsWordDelimiterAt(test.c, test.offset), test.delimiter)
        << static_cast<int>(test.c) << " at " << test.offset;
  }
}

}  // namespace
}  // namespace qm
