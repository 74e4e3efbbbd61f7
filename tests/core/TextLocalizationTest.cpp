// Tests of the user-interface texts: the built-in table, placeholder filling
// with its fallback, the language pack's text file and the pack's files.
#include "core/TextLocalization.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// ---- The built-in table ----

TEST(UiTextTableTest, IdsAreUniqueAscendingAndInRange) {
  // A fatal check, because front() and back() below are undefined on an empty table.
  ASSERT_GT(kUiTextTable.size(), 0u);
  for (std::size_t i = 0; i < kUiTextTable.size(); ++i) {
    const TUiTextEntry& entry = kUiTextTable[i];
    // A slot is also the entry's index in the table, so the enumeration and the table must keep
    // the same order. An entry added to one alone shifts the slots behind it and fails here.
    EXPECT_EQ(static_cast<std::size_t>(entry.slot), i);
    EXPECT_GE(entry.id, kFirstUiTextId);
    EXPECT_LE(entry.id, kLastUiTextId);
    EXPECT_FALSE(entry.text.empty()) << entry.id;
    if (i > 0) {
      // Strictly ascending ids also rule out duplicates.
      EXPECT_LT(kUiTextTable[i - 1].id, entry.id);
    }
  }
  EXPECT_EQ(kUiTextTable.front().id, 100);
  EXPECT_EQ(kUiTextTable.back().id, kLastUiTextId);
}

TEST(UiTextTableTest, QuotedIdsGiveTheirTexts) {
  struct TCase {
    int id;
    std::string text;
  };
  const std::vector<TCase> cases = {
      {100, "Quilmere Word Processor"},
      {135, "Close"},
      {150, "&Yes"},
      {206, "Cannot open file \"%s\"."},
      {214,
       "%s\r\rPlease make sure that Quilmere is not blocked by your security software "
       "(firewall/antivirus) in any way.\r\rYou might want to temporarily disable your security "
       "software and try again.\r\rOr you might need to whitelist the home folder and the main "
       "executable of Quilmere with your security software:\r\r%s\r%s"},
      {221, "Open as\rread-only"},
      {264, "Zipping file \"%s\" ..."},
      {304, "Are you sure that you want to close and delete the following document(s)?\r\r%s"},
      {577, "The \"%s\" font is unavailable on this system. Use this font anyway?"},
      {622,
       "Currently, a number of non-contiguous fragments are selected in this document. This "
       "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
       "fragment and try again."},
      {631, "<Unknown language (%d)>"},
      {646, "Previous find"},
      {671, "Next table"},
      {689, "Rich Text Format"},
      {696,
       "All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*"},
      {857, "RGB(%d,%d,%d)"},
      {879, "Auto text"},
      {919, "\""},
      {942, "US Letter, ^8 1/2^ x ^11^ in"},
      {977, "custom"},
      {1010, "&Undo %s"},
      {1020, "operation"},
      {1087, "drop caps"},
      {1243, "font: %s"},
      {1289, "character scale: %d%%"},
      {1326, "\"don't add space between paragraphs of the same style\" turned off"},
      {1380,
       "Words: %s\rSentences: %s\rChar. (without spaces): %s\rChar. (with spaces): %s\rParagraphs: "
       "%s\rLines: %s\rFootnotes: %d\rEndnotes: %d\rTables: %d\rPictures: %d\r\r\rFile size: "
       "%s\rFormat: %s"},
      {1444, "File"},
      {1454, "Hyperlink\rHistory"},
      {1491,
       "The Daderu Vavi is automatically saved to file every %d minute(s) and on Quilmere close. "
       "To change the Daderu Vavi autosave interval, adjust the \"Safeguard every NN minutes\" "
       "option on the \"Load/Save\" tab of the \"Tools | Options...\" dialog."},
      {1532, "^p^p^DThis command is currently unavailable because %s.^A"},
      {1535, "there is no active document"},
      {1644, "no document is selected that can be deleted"},
      {1645, "The \"%s\" command is currently unavailable because %s."},
      {1686,
       "Veded Orar is not available for the \"%s\" language because you do not have a spellchecker "
       "for this language. Please install a spellchecker for \"%0:s\" first."},
      {1746, "Replace \"ae\" with \"æ\", \"oe\" with \"œ\""},
      {1749, "Replace \"a\" and \"o\" in ordinals with \"ª\" and \"º\" (\"1o\" >> \"1º\")"},
      {1786,
       "Bookmark \"%s\" already exists.\rWould you like to delete the existing bookmark \"%0:s\" "
       "first?"},
      {1840,
       "Cannot connect to the remote host %s.\rPlease make sure that your computer is online, and "
       "your security software (antivirus, firewall, etc) does not prevent Quilmere from accessing "
       "the internet."},
      {1916, "\"%s\" Style - List Format"},
      {2173,
       "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole "
       "footnote/endnote, you must delete the corresponding footnote/endnote reference mark in the "
       "document main text. The note itself will be removed automatically."},
      {2471, "Error\rdisplaying\rSVG."},
      {2496, "B4 (JIS), ^257^ x ^364^ mm"},
      {2500, "the active document was opened as read-only"},
      {2502, "the table contains vertically merged cells"},
      {2505,
       "The password can contain only characters from the Latin-1 character set (the first 256 "
       "Unicode characters)."},
  };
  // Goes from id to slot, then from the slot to both text and id, so a lookup that lands on a
  // neighbour is caught in either direction. The check for a slot is fatal because the next lines
  // dereference it.
  for (const TCase& c : cases) {
    const std::optional<TUiText> slot = UiTextSlotOfId(c.id);
    ASSERT_TRUE(slot.has_value()) << c.id;
    EXPECT_EQ(UiText(*slot), c.text) << c.id;
    EXPECT_EQ(UiTextId(*slot), c.id);
  }
  // 101 falls in a gap between two entries, 99 lies below the first entry and 70000 above the last
  // one.
  EXPECT_FALSE(UiTextSlotOfId(101).has_value());
  EXPECT_FALSE(UiTextSlotOfId(99).has_value());
  EXPECT_FALSE(UiTextSlotOfId(70000).has_value());
}

// A base slot plus an offset must reach the text meant, so no entry may be inserted inside such a
// run. The quoted ids agree with this: "operation" is 1020 and "drop caps", 67 slots on, is 1087;
// "there is no active document" is 1535 and the text 109 slots on is 1644.
TEST(UiTextTableTest, IndexedRunsAreConsecutiveSlots) {
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtOperationKindOperation + 24)), "join paragraphs");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtOperationKindOperation + 67)), "drop caps");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtReasonNoActiveDocument + 109)),
            "no document is selected that can be deleted");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtPreviousFind + 12)), "Previous table");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtFormatNameRtf + 6)), "Plain Text");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtToolbarFile + 31)), "Document Bar");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtStyleNormal + 91)), "TOC Title");
  EXPECT_EQ(UiText(static_cast<TUiText>(kTxtBlockBasicLatin + 119)),
            "Halfwidth and Fullwidth Forms");
}

// One placeholder as the scanner below reads it. An empty index means the argument after the one
// used last, which the caller has to work out.
struct TPlaceholder {
  std::optional<std::size_t> index;  // "%1:s" names one
  char type;
};

// The placeholders "%[index:][-][width][.precision]type" of a text, "%%" left
// out; anything else after a "%" is no placeholder.
std::vector<TPlaceholder> PlaceholdersOf(std::string_view text) {
  std::vector<TPlaceholder> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // substr accepts a start equal to the size and then gives an empty view, so a "%" at the very
    // end needs no check of its own. The same holds for the other one-character looks ahead at j.
    if (text.substr(i + 1, 1) == "%") {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Moves j past a run of digits and returns the run, which is empty if there is none. The
    // callers use both effects.
    const auto skipDigits = [&] {
      const std::size_t start = j;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      return text.substr(start, j - start);
    };
    std::optional<std::size_t> index;
    const std::string_view leading = skipDigits();
    // Leading digits are an index only if a colon follows. In "%1:s" they name argument 1; in
    // "%5s" they are a width, so j goes back to just behind the "%" and the digits are read again
    // below.
    if (!leading.empty() && text.substr(j, 1) == ":") {
      index = std::stoul(std::string(leading));
      ++j;
    } else {
      j = i + 1;
    }
    if (text.substr(j, 1) == "-") ++j;
    skipDigits();
    if (text.substr(j, 1) == ".") {
      // A dot without digits is no precision. j returns to the dot, which is no type letter, so
      // the whole sequence is then rejected.
      const std::size_t dot = j++;
      if (skipDigits().empty()) j = dot;
    }
    // Just the lower-case type letters count here. If none is found, i stays on the "%" and the
    // scan resumes with the next character, so a stray "%" hides no placeholder behind it.
    if (j < text.size() && std::string_view("sdugx").find(text[j]) != std::string_view::npos) {
      found.push_back({index, text[j]});
      i = j;
    }
  }
  return found;
}

// A stray "%" in a built-in text would make every use of it fail.
TEST(UiTextTableTest, EveryBuiltinTextFitsArgumentsOfItsPlaceholderTypes) {
  // Builds for each text an argument list that suits its own placeholders and then formats it. The
  // scanner above skips a stray "%", so such a text gets no argument for it and the formatter's
  // refusal shows up as a failure.
  for (const TUiTextEntry& entry : kUiTextTable) {
    const std::string text(entry.text);
    std::map<std::size_t, char> types;
    // The argument that a placeholder without an index takes. An indexed one moves it as well: in
    // "%s ... %0:s" both use argument 0, so one argument is enough, and a plain "%s" after them
    // would take argument 1.
    std::size_t next = 0;
    for (const TPlaceholder& placeholder : PlaceholdersOf(text)) {
      const std::size_t index = placeholder.index.value_or(next);
      types[index] = placeholder.type;
      next = index + 1;
    }
    std::vector<TFormatArg> arguments;
    // The list must reach the highest index used, so its length is that index plus one. The test
    // for an empty map comes first because rbegin() of an empty map must not be dereferenced.
    for (std::size_t i = 0; i < (types.empty() ? 0 : types.rbegin()->first + 1); ++i) {
      // An index that no placeholder names is filled with a text, to keep the later arguments in
      // place. Asking count() first keeps operator[] from inserting such an index into the map.
      switch (types.count(i) ? types[i] : 's') {
        case 's':
          arguments.emplace_back("x");
          break;
        case 'g':
          arguments.emplace_back(1.5);
          break;
        default:
          // The integer serves "d", "u" and "x" alike.
          arguments.emplace_back(7);
          break;
      }
    }
    EXPECT_TRUE(TryFormatText(text, arguments).has_value()) << entry.id << ": " << text;
  }
}

// ---- Placeholders ----

TEST(FormatTextTest, FillsPlaceholders) {
  struct TCase {
    std::string format;
    std::vector<TFormatArg> arguments;
    std::string expected;
  };
  // In the "left ... top ... right" case the arguments are used in the order 0, 1, 2, 1, 3, 1:
  // after "%s" took 1 the plain "%g" takes 2, and "%1:s" goes back for the unit. The two "%u"
  // cases show that -1 wraps at the width of its own type, 32 or 64 bits. In "%.2s" the precision
  // counts characters, not bytes, so the two-byte "é" stays whole.
  const std::vector<TCase> cases = {
      {"Cannot open file \"%s\".", {"a.rtf"}, "Cannot open file \"a.rtf\"."},
      {"Processing image %d of %d ...", {3, 10}, "Processing image 3 of 10 ..."},
      {"Zoom %d%%", {150}, "Zoom 150%"},
      {"%1:s before %0:s", {"b", "a"}, "a before b"},
      {"%s then %0:s again", {"x"}, "x then x again"},
      // After an indexed placeholder the plain ones continue behind it.
      {"left %g%s, top %g%1:s, right %3:g%1:s",
       {2.5, " cm", 1.0, 0.75},
       "left 2.5 cm, top 1 cm, right 0.75 cm"},
      {"%x", {255}, "FF"},
      {"%.4x", {std::uint16_t{0xAB}}, "00AB"},
      {"%u", {-1}, "4294967295"},
      {"%u", {std::int64_t{-1}}, "18446744073709551615"},
      {"%.3d|%.3d", {7, -7}, "007|-007"},
      {"[%5s][%-5s]", {"ab", "cd"}, "[   ab][cd   ]"},
      {"%.2s", {"h\xC3\xA9llo"}, "h\xC3\xA9"},
      {"%g %g %g", {10.5, 3, 0.1}, "10.5 3 0.1"},
      {"%s", {u"\u00E9t\u00E9"}, "\xC3\xA9t\xC3\xA9"},
      {"%D and %S", {5, "up"}, "5 and up"},
      {"no placeholders", {"unused"}, "no placeholders"},
  };
  for (const TCase& c : cases) {
    // The result is an optional, and an empty one equals no string, so a refused format fails here
    // just as a wrong text does.
    EXPECT_EQ(TryFormatText(c.format, c.arguments), c.expected) << c.format;
  }
}

TEST(FormatTextTest, RefusesFormatsThatDoNotFitTheArguments) {
  struct TCase {
    std::string format;
    std::vector<TFormatArg> arguments;
  };
  // Refusal means an empty optional, not an exception. FormatUiText relies on this difference to
  // try the built-in text when a pack's text does not fit.
  const std::vector<TCase> cases = {
      {"%s and %s", {"one"}},  // too few
      {"%d", {"text"}},        // a text where a number is expected
      {"%s", {42}},            // a number where a text is expected
      {"%x", {1.5}},
      {"%2:s", {"a", "b"}},  // index beyond the arguments
      {"50%", {}},           // a lone "%" at the end
      {"%q", {"a"}},         // unknown type
      {"%1:", {"a", "b"}},
      {"%*d", {1, 2}},
      {"%99999d", {1}},  // a width no text of ours asks for
  };
  for (const TCase& c : cases) {
    EXPECT_FALSE(TryFormatText(c.format, c.arguments).has_value()) << c.format;
  }
}

// Replacements apply to the whole process, so they are taken back after each test, even one that
// stopped at a failed assertion. Otherwise later tests would read foreign texts.
class UiTextReplacementTest : public ::testing::Test {
 protected:
  void TearDown() override { RestoreBuiltinUiTexts(); }
};

TEST_F(UiTextReplacementTest, PackTextThatDoesNotFitFallsBackToEnglish) {
  // The first text fits its argument and is used. The second wants a number but gets a file name,
  // and the third wants two texts but gets one; both give way to the built-in English text.
  ApplyUiTextReplacements({{kTxtTypewriterN, "Schreibmaschine %d"},
                           {kTxtCannotOpenFile, "Datei %d nicht offen"},
                           {kTxtZippingFile, "Zippe %s %s"}});
  EXPECT_EQ(FormatUiText(kTxtTypewriterN, 3), "Schreibmaschine 3");
  EXPECT_EQ(FormatUiText(kTxtCannotOpenFile, std::u16string(u"a.rtf")),
            "Cannot open file \"a.rtf\".");
  EXPECT_EQ(FormatUiText(kTxtZippingFile, "m.xml"), "Zipping file \"m.xml\" ...");
}

TEST_F(UiTextReplacementTest, BuiltinTextThatDoesNotFitIsOurBug) {
  // With no replacement in place there is nothing to fall back to, so a missing argument or one of
  // the wrong type throws.
  EXPECT_THROW(FormatUiText(kTxtTypewriterN), EInternalError);
  EXPECT_THROW(FormatUiText(kTxtTypewriterN, "three"), EInternalError);
  ApplyUiTextReplacements({{kTxtTypewriterN, "%s"}});
  // Here both candidates fail: the pack's "%s" refuses a number, and the built-in "%d" refuses
  // 2.5. The fallback is tried once and then the error comes out.
  EXPECT_THROW(FormatUiText(kTxtTypewriterN, 2.5), EInternalError);
}

TEST_F(UiTextReplacementTest, RestoringBringsBackTheEnglishTexts) {
  ApplyUiTextReplacements({{kTxtClose, "Fermer"}});
  EXPECT_EQ(UiText(kTxtClose), "Fermer");
  // BuiltinUiText reads past the replacements, so it gives the English text while a pack is in
  // force.
  EXPECT_EQ(BuiltinUiText(kTxtClose), "Close");
  RestoreBuiltinUiTexts();
  EXPECT_EQ(UiText(kTxtClose), "Close");
}

// ---- The pack's text file ----

std::map<int, std::string> ParsedById(std::string_view content) {
  std::map<int, std::string> byId;
  // Keyed by id, so the cases below can be written with the numbers that stand in the file. A
  // later pair for the same id overwrites an earlier one.
  for (const auto& [slot, text] : ParseLangPackTexts(content)) byId[UiTextId(slot)] = text;
  return byId;
}

TEST(LangPackTextsTest, ReadsEntriesByTheRulesOfTheFormat) {
  struct TCase {
    std::string name;
    std::string content;
    std::map<int, std::string> expected;
  };
  // Some literals are split because a hexadecimal escape takes in all hexadecimal digits that
  // follow: "\x0C" directly before "c", or "\xFF" before "B", would be read as one longer escape.
  // In the markup case "[br]" becomes a carriage return, "[B]" a form feed, and both "[Tab]" and
  // "[checked]" a tab. "[[]" and "[;]" stand for a literal "[" and ";". The name that stays
  // bracketed has 19 letters, one over the limit. "\n\r" is one line end, but "\r\r" is two and so
  // leaves an empty line that closes the entry.
  const std::vector<TCase> cases = {
      {"entries separated by empty lines",
       "135\tFermer\n\n139\tAppliquer\n",
       {{135, "Fermer"}, {139, "Appliquer"}}},
      {"an empty line after the id: the next line is the text, digits included",
       "100\n\n135\tClose\n",
       {{100, "135\tClose"}}},
      {"a continuation line joins without a separator, its blank kept",
       "135\tone\n two\nthree\n",
       {{135, "one twothree"}}},
      {"markup names in any case",
       "135\ta[br]b[B]c[Tab]d[checked]e\n",
       {{135,
         "a\rb\x0C"
         "c\td\te"}}},
      {"brackets that are no markup stay", "135\t[nope] [[] [;] [x\n", {{135, "[nope] [ ; [x"}}},
      {"a bracketed name longer than 18 letters stays",
       "135\t[abcdefghijklmnopqrs]\n",
       {{135, "[abcdefghijklmnopqrs]"}}},
      {"comment lines separate entries and may stand anywhere",
       "; header\n135 ; note\n; more\nFermer\n; next\n139\tAppliquer",
       {{135, "Fermer"}, {139, "Appliquer"}}},
      {"CR LF, LF CR and CR line ends",
       "135\tA\r\nB\r\n\r\n139\tC\n\rD\r\r140\tE",
       {{135, "AB"}, {139, "CD"}, {140, "E"}}},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "135\tFermer",
       {{135, "Fermer"}}},
      {"the later of two entries wins", "135\tA\n\n135\tB\n", {{135, "B"}}},
      {"ids outside the table are read and dropped",
       "99999\tX\nY\n\n101\tZ\n\n135\tW\n",
       {{135, "W"}}},
      {"a letter where an id belongs ends the reading", "135\tA\n\nxyz\n\n139\tB\n", {{135, "A"}}},
      {"an id too large to convert ends the reading",
       "135\tA\n\n99999999999999\tB\n\n139\tC\n",
       {{135, "A"}}},
      {"an id without a text", "135\t\n\n", {}},
      {"the byte 0xFF ends the texts",
       "135\tA\xFF"
       "B\n\n139\tC\n",
       {{135, "A"}}},
      {"UTF-8 text passes unchanged", "135\tFerm\xC3\xA9\n", {{135, "Ferm\xC3\xA9"}}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ParsedById(c.content), c.expected) << c.name;
  }
}

TEST(LangPackTextsTest, ArbitraryBytesNeverBreakTheReader) {
  // A fixed seed makes the same 2000 inputs on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  // The characters are those the format reacts to, among them the end byte 0xFF, the first byte of
  // a byte-order mark and the letters of "[br]", so short random strings often reach the special
  // paths.
  const std::string alphabet = "0123456789 \t\r\n;[]bBrR\xFF\xEFx";
  for (int round = 0; round < 2000; ++round) {
    std::string content;
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) content += alphabet[random() % alphabet.size()];
    for (const auto& [slot, text] : ParseLangPackTexts(content)) {
      // Each slot returned must be usable as an index into the table, even when the input held ids
      // outside it.
      EXPECT_LT(static_cast<std::size_t>(slot), kUiTextTable.size());
      // Reading can only shorten: markup shrinks to one character, and line ends, ids and comments
      // drop out. A longer text would mean that bytes were read twice or from outside the input.
      EXPECT_LE(text.size(), content.size());
    }
  }
}

// An empty list and no list are different results. A line without a tilde is skipped, but a line
// with a tilde and a bad id or an empty name discards the whole list, good lines included. "$d20"
// is hexadecimal: 13 * 256 + 2 * 16 = 3360. 4294967296 is 2^32, the first value that no longer
// fits 32 bits.
TEST(LangPackNameListTest, ReadsNamesAndDiscardsAListWithOneBadLine) {
  struct TCase {
    std::string name;
    std::string content;
    std::optional<TLangPackNames> expected;
  } const cases[] = {
      {"names trimmed, comments cut, lines without a tilde ignored",
       "\xEF\xBB\xBF; header\r\n 3340 ~ Copy here ; remark\r\nno tilde\n\n$d20~Paste",
       TLangPackNames{{3340, "Copy here"}, {3360, "Paste"}}},
      {"an id named twice keeps its first name", "5~a\n5~b\n", TLangPackNames{{5, "a"}}},
      {"the text after the first tilde is the name", "7 ~ a~b", TLangPackNames{{7, "a~b"}}},
      {"a comment hides a tilde", "; 7 ~ x\n", TLangPackNames{}},
      {"an empty file", "", TLangPackNames{}},
      {"an id that is not a number", "3340~Copy\nCopy~Kopieren\n", std::nullopt},
      {"an id with a sign", "-5~x", std::nullopt},
      {"an id beyond 32 bits", "4294967296~x", std::nullopt},
      {"an empty name", "3340~Copy\n3360 ~  ; nothing\n", std::nullopt},
      {"a hexadecimal id without digits", "$~x", std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ParseLangPackNameList(c.content), c.expected) << c.name;
  }
}

// ---- The pack and its files ----

class LangPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root, "Lang" would be a relative path and the folder would be made in the
    // current directory. A fatal failure in SetUp also keeps the test body from running.
    ASSERT_FALSE(root_.empty());
    langFolder_ = root_ / "Lang";
    fs::create_directories(langFolder_);
  }

  // The loaded pack is global and its hooks hold a pointer to this fixture, so it has to be
  // unloaded here, while the members still exist. Some tests unload by themselves, so a second
  // call must do no harm.
  void TearDown() override { UnloadLangPack(); }

  static void WriteFile(const fs::path& path, const std::string& content) {
    testing::WriteFileBytes(path, content);
  }

  static std::string ReadFile(const fs::path& path) { return testing::ReadFileBytes(path); }

  // Options whose archive hook hands over an in-memory pack.
  TLangPackOptions ArchiveOptions(std::string language, std::map<std::string, std::string> files) {
    TLangPackOptions options;
    options.interfaceLanguage = std::move(language);
    options.langFolder = langFolder_;
    // The map is captured by value because the hook is called after this function has returned.
    // The archive's path is ignored: what the file on disk holds plays no part.
    options.openArchive = [files](const fs::path&, const fs::path& folder) {
      return MakeMemoryLangPack(files, folder);
    };
    // Folders are numbered from 1 in the order they are asked for, which lets a test name the one
    // it expects, such as "extract1".
    options.makeTempFolder = [this]() -> std::optional<fs::path> {
      const fs::path folder = root_ / ("extract" + std::to_string(++foldersMade_));
      fs::create_directories(folder);
      return folder;
    };
    // Records the folder before removing it, so a test can check both that the hook was called and
    // how often.
    options.deleteFolderTree = [this](const fs::path& folder) {
      deletedFolders_.push_back(folder);
      fs::remove_all(folder);
    };
    return options;
  }

  // Must stay above root_, which is initialised from it; members are initialised in the order of
  // their declaration.
  testing::TTempFolder temp_{"qm-langpack-"};
  fs::path root_ = temp_.Path();
  fs::path langFolder_;
  int foldersMade_ = 0;
  std::vector<fs::path> deletedFolders_;
};

TEST_F(LangPackTest, TestFolderReplacesTextsAndServesItsFiles) {
  WriteFile(langFolder_ / "Test" / "General.txt", "135\tSchliessen\n\n145\tWarnung\n");
  WriteFile(langFolder_ / "Test" / "Version.txt", " 7\r\n");
  WriteFile(langFolder_ / "Test" / "Dialogs" / "_Font.txt", "font dialog");
  // A pack for the requested language lies ready, yet the "Test" folder wins: the current language
  // stays empty below although "fr" was asked for.
  WriteFile(langFolder_ / "fr.zip", "an archive that must be ignored");

  TLangPackOptions options;
  options.interfaceLanguage = "fr";
  options.langFolder = langFolder_;
  LoadLangPack(options);

  EXPECT_TRUE(IsLangPackTestMode());
  EXPECT_EQ(CurrentInterfaceLanguage(), "");
  EXPECT_EQ(LangPackVersion(), 7);
  EXPECT_EQ(UiText(kTxtClose), "Schliessen");
  EXPECT_EQ(UiText(kTxtTitleWarning), "Warnung");
  // The pack has no entry for this text, so the English one remains.
  EXPECT_EQ(UiText(kTxtTitleError), "Error");
  // Names are matched without regard to case, and the backslash separates folders on every
  // platform.
  const std::optional<fs::path> dialog = GetLangPackFile("dialogs\\_FONT.txt");
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(ReadFile(*dialog), "font dialog");
  EXPECT_FALSE(GetLangPackFile("Dialogs\\_Missing.txt").has_value());
  // This path leads back to a file that does exist, so the empty result comes from refusing ".."
  // and not from a missing file.
  EXPECT_FALSE(GetLangPackFile("..\\Test\\General.txt").has_value());

  UnloadLangPack();
  EXPECT_EQ(UiText(kTxtClose), "Close");
  EXPECT_FALSE(IsLangPackTestMode());
}

TEST_F(LangPackTest, ArchiveMembersAreExtractedOnceAndRemovedAtExit) {
  // The file has to exist for the pack to be found; the members come from the hook.
  WriteFile(langFolder_ / "fr.zip", "archive");
  LoadLangPack(ArchiveOptions("fr", {{"General.txt", "135\tFermer\n"},
                                     {"Version.txt", "12"},
                                     {"Menus\\Main.txt", "menu"},
                                     {"../../escape.txt", "outside"}}));

  EXPECT_EQ(CurrentInterfaceLanguage(), "fr");
  EXPECT_TRUE(IsFrenchInterface());
  EXPECT_EQ(LangPackVersion(), 12);
  EXPECT_EQ(UiText(kTxtClose), "Fermer");

  const std::optional<fs::path> menu = GetLangPackFile("MENUS\\main.txt");
  ASSERT_TRUE(menu.has_value());
  // Two levels up from the file is the folder from the first makeTempFolder call, so the member
  // kept its "Menus" subfolder when it was extracted.
  EXPECT_EQ(menu->parent_path().parent_path(), root_ / "extract1");
  EXPECT_EQ(ReadFile(*menu), "menu");
  // Changing the extracted copy shows whether the next request extracts again: that would bring
  // "menu" back. The second request also spells the name differently and must still find the same
  // copy.
  WriteFile(*menu, "edited after extraction");
  EXPECT_EQ(ReadFile(*GetLangPackFile("Menus\\Main.txt")), "edited after extraction");
  EXPECT_FALSE(GetLangPackFile("../../escape.txt").has_value());
  // "../../escape.txt", taken from root_/extract1, would land beside root_, so that is where the
  // check looks.
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escape.txt"));

  UnloadLangPack();
  // One entry means that one folder was made for the whole pack and was deleted once.
  EXPECT_EQ(deletedFolders_, std::vector<fs::path>{root_ / "extract1"});
  EXPECT_FALSE(fs::exists(root_ / "extract1"));
  EXPECT_EQ(UiText(kTxtClose), "Close");
  EXPECT_EQ(CurrentInterfaceLanguage(), "");
}

TEST_F(LangPackTest, ButtonPicturesGoOutInNameOrderWithTheirCommands) {
  WriteFile(langFolder_ / "de.zip", "archive");
  // The map holds "Buttons\4226.png" before "buttons\180.png", because upper case sorts first.
  // Getting 180 first therefore shows that the pictures are ordered by name without regard to
  // case. "name.png" has no command number and "200.png" lies in another folder, so both are left
  // out.
  LoadLangPack(ArchiveOptions("de", {{"Buttons\\4226.png", "b"},
                                     {"buttons\\180.png", "a"},
                                     {"Buttons\\name.png", "not a command"},
                                     {"Other\\200.png", "elsewhere"}}));
  std::vector<std::pair<std::int32_t, std::string>> copied;
  ApplyLangPackButtons([&](std::int32_t command, const fs::path& picture) {
    // The picture is read inside the callback, so the extracted file must already be there when
    // the callback runs.
    copied.emplace_back(command, ReadFile(picture));
  });
  const std::vector<std::pair<std::int32_t, std::string>> expected = {{180, "a"}, {4226, "b"}};
  EXPECT_EQ(copied, expected);
}

TEST_F(LangPackTest, MissingPackOrFailedDownloadKeepsEnglish) {
  struct TCase {
    std::string name;
    std::string language;
    std::optional<std::string> uilp;
    bool downloadSucceeds;
    // Tells a pack that was not asked for from one whose download failed, since both end in
    // English.
    int expectedDownloads;
  };
  const std::vector<TCase> cases = {
      {"a language without a pack and no download step", "de", std::nullopt, true, 0},
      {"\"uilp\" with \"en\" asks for no download", "de", "en", true, 0},
      {"a failed download", "", "it", false, 1},
      {"a language code that is no file name", "../x", std::nullopt, true, 0},
  };
  for (const TCase& c : cases) {
    int downloads = 0;
    // The archive hook would deliver "X" for the Close text, so a pack loaded by mistake is seen
    // at once. No archive is put into the language folder, so the hook should not be reached.
    TLangPackOptions options = ArchiveOptions(c.language, {{"General.txt", "135\tX\n"}});
    options.uilpSwitch = c.uilp;
    // Captures the loop's variables by reference, which works because loading and unloading both
    // happen within the same round.
    options.downloadPack = [&](const std::string&, const fs::path&) {
      ++downloads;
      return c.downloadSucceeds;
    };
    LoadLangPack(options);
    EXPECT_EQ(CurrentInterfaceLanguage(), "") << c.name;
    EXPECT_EQ(UiText(kTxtClose), "Close") << c.name;
    EXPECT_EQ(downloads, c.expectedDownloads) << c.name;
    EXPECT_FALSE(GetLangPackFile("General.txt").has_value()) << c.name;
    // The next case must start without a pack; TearDown runs just once, after the last case.
    UnloadLangPack();
  }
}

TEST_F(LangPackTest, DownloadedPackIsLoaded) {
  TLangPackOptions options = ArchiveOptions("", {{"General.txt", "135\tChiudi\n"}});
  // The language setting is empty, so the code that is requested and then becomes current comes
  // from this switch.
  options.uilpSwitch = "it";
  std::string requested;
  options.downloadPack = [&](const std::string& code, const fs::path& target) {
    requested = code;
    // The hook has to leave a file at the target as well as return true; the archive hook then
    // supplies the members.
    WriteFile(target, "archive");
    return true;
  };
  LoadLangPack(options);
  EXPECT_EQ(requested, "it");
  EXPECT_TRUE(fs::exists(langFolder_ / "it.zip"));
  EXPECT_EQ(CurrentInterfaceLanguage(), "it");
  EXPECT_EQ(UiText(kTxtClose), "Chiudi");
}

TEST_F(LangPackTest, FetchingAgainReplacesTheOldPack) {
  WriteFile(langFolder_ / "it.zip", "old");
  TLangPackOptions options = ArchiveOptions("it", {{"General.txt", "135\tChiudi\n"}});
  // A pack for "it" is already there, so without this flag there would be no reason to download.
  // The code comes from the language setting here, as the switch is not set.
  options.fetchAgain = true;
  int downloads = 0;
  options.downloadPack = [&](const std::string&, const fs::path& target) {
    ++downloads;
    // The old archive must be gone before the download starts, so the new file is written to a
    // free name.
    EXPECT_FALSE(fs::exists(target));
    WriteFile(target, "new");
    return true;
  };
  LoadLangPack(options);
  // One load makes one download, and the new archive is opened in the same call, so no second
  // LoadLangPack is needed.
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(ReadFile(langFolder_ / "it.zip"), "new");
  EXPECT_EQ(CurrentInterfaceLanguage(), "it");
}

}  // namespace
}  // namespace qm
