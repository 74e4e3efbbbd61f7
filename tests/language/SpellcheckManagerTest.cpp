// The spellcheck manager: the folder scan, spellcheckers by language, broken
// ones set aside, the check generation, uninstalling, and the seeded folder;
// with the language utilities it relies on.
#include <gtest/gtest.h>

#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "language/LanguageIds.h"
#include "language/SpellFiles.h"
#include "language/SpellTestSupport.h"
#include "language/SpellingText.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using testing::TSpellFolder;
using testing::WriteFileBytes;

// The folder starts unseeded, so the count covers just the three files written here. Two of them
// are left out: one is no readable settings file, the other has an engine but no Language.
TEST(SpellcheckManagerTest, OnlySettingsFilesThatNameALanguageCount) {
  TSpellFolder folder(false);
  WriteFileBytes(folder.File("English.asc"), "[General]\nLanguage=1033\n");
  // The explicit length of 12 keeps the leading zero byte; built from the literal alone, the
  // string would end before its first character.
  WriteFileBytes(folder.File("Broken.asc"), std::string("\x00\xFF\x01 not [ini", 12));
  WriteFileBytes(folder.File("Empty.asc"), "[General]\nEngine=hunspell\n");
  EXPECT_EQ(folder.Manager().Spellcheckers().size(), 1u);
}

// Regional ids are answered by the spellchecker of the language they fold to, such as 3081 by 2057
// and 3084 by 1036. Id 1031 has none in this folder, because the test's system dictionary path
// adds nothing to the built-in lexicons.
TEST(SpellcheckManagerTest, LanguagesFindTheirRegisteredSpellchecker) {
  TSpellFolder folder;
  TSpellcheckManager& manager = folder.Manager();
  struct TCase {
    std::int32_t asked;
    std::int32_t found;  // 0: none
  };
  for (const TCase c : {TCase{3081, 2057}, TCase{13321, 1033}, TCase{1033, 1033}, TCase{2057, 2057},
                        TCase{3084, 1036}, TCase{1031, 0}}) {
    TSpellchecker* spellchecker = manager.FindSpellchecker(c.asked, false, true);
    // A null result is turned into 0, so one comparison covers both the found and the unfound
    // cases.
    EXPECT_EQ(spellchecker ? spellchecker->Language() : 0, c.found) << c.asked;
    EXPECT_EQ(manager.HasLanguage(c.asked), c.found != 0) << c.asked;
  }
  // Only the language that went unfound is listed, and just once, although both FindSpellchecker
  // and HasLanguage were asked about it.
  EXPECT_EQ(manager.MissingLanguages(), std::vector<std::int32_t>{1031});
}

// The settings file is valid, but its one lexicon does not exist in the folder, so the failure
// shows only when the engine is needed. The spellchecker then leaves the list and its file is
// renamed, not deleted, which keeps the user's settings on disk.
TEST(SpellcheckManagerTest, ASpellcheckerWhoseEngineFailsIsSetAside) {
  TSpellFolder folder(false);
  WriteFileBytes(
      folder.File("Klingon.asc"),
      "[General]\nLanguage=1031\nEngine=hunspell\n[Fixed Lexicons]\nCount=1\nLexicon1=xx_XX.dic\n");
  // The scripted interface has to stand before the lookup, since the error message is raised
  // during it and is collected in asked.
  testing::TScriptedUserInterfaceScope ui;
  EXPECT_EQ(folder.Manager().FindSpellchecker(1031, true, false), nullptr);
  EXPECT_TRUE(folder.Manager().Spellcheckers().empty());
  EXPECT_FALSE(std::filesystem::exists(folder.File("Klingon.asc")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("Klingon._sc")));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kError);
  EXPECT_NE(ui->asked[0].text.find("Klingon.asc"), std::string::npos);
}

TEST(SpellcheckManagerTest, InvalidatingMarksEmptiesCachesAndRestartsScans) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  // This fills the cache of good words. Without a cached word to begin with, the later check that
  // the cache is empty would prove nothing.
  ASSERT_EQ(us.CheckWord(u"house", true, nullptr, 1033), kSpellCorrect);
  EXPECT_TRUE(us.IsGoodWordCached(u"house"));

  TDoc started;
  TDoc notStarted;
  std::vector<TDoc*> restarted;
  // Working on a copy of the current services keeps the system dictionary folder that TSpellFolder
  // has set.
  TSpellServices services = SpellServices();
  services.openDocuments = [&] { return std::vector<TDoc*>{&started, &notStarted}; };
  // One document reports that its scan has not begun. It needs no restart, so only the other may
  // turn up in restarted.
  services.spellScanNotStarted = [&](TDoc& document) { return &document == &notStarted; };
  SetSpellServices(services);
  TUndoServices undo = UndoServices();
  undo.restartSpellScan = [&](TDoc& document) { restarted.push_back(&document); };
  SetUndoServices(undo);

  const std::uint32_t generation = folder.Manager().CheckGeneration();
  folder.Manager().InvalidateMarks();
  EXPECT_EQ(folder.Manager().CheckGeneration(), generation + 1);
  EXPECT_FALSE(us.IsGoodWordCached(u"house"));
  EXPECT_EQ(restarted, std::vector<TDoc*>{&started});
  // The callback writes to a vector local to this test, so it is taken out before the test ends.
  // The spell services are reset by the folder's destructor.
  undo.restartSpellScan = nullptr;
  SetUndoServices(undo);
}

// Uninstalling removes the settings file, the cache and uk.zlx, but english.zlx stays because the
// American spellchecker lists it too. Deleting every listed lexicon would break the spellcheckers
// that remain.
TEST(SpellcheckManagerTest, UninstallingKeepsFilesAnotherSpellcheckerLists) {
  TSpellFolder folder;
  // The cache is written by hand under the settings file's base name, so its removal can be seen
  // whether or not a check would have made one.
  WriteFileBytes(folder.File("English (UK).cache"), "cache");
  TSpellcheckManager& manager = folder.Manager();
  manager.FindSpellchecker(2057, true, false);
  const auto& list = manager.Spellcheckers();
  // Uninstall takes an index into the list, so the entry is looked up by its file name and no
  // order of the folder scan is assumed.
  const auto uk = std::find_if(list.begin(), list.end(), [](const auto& s) {
    return FileNameOf(s->SettingsPath()) == u"English (UK).asc";
  });
  ASSERT_NE(uk, list.end());
  // The iterator is turned into an index here and not used again, as the call changes the list it
  // points into.
  manager.Uninstall(static_cast<std::size_t>(uk - list.begin()));
  EXPECT_FALSE(std::filesystem::exists(folder.File("English (UK).asc")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("uk.zlx")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("English (UK).cache")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("english.zlx")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("us.zlx")));
  EXPECT_EQ(manager.FindSpellchecker(2057, false, false), nullptr);
}

// The German dictionary gets a settings file of its own and is used through the engine, while
// en_GB is passed over. The system files must be written first, because the TSpellFolder
// constructor does the seeding.
TEST(SpellcheckManagerTest, ASeededFolderServesEnglishFrenchAndTheSystemsDictionaries) {
  testing::TTempFolder system;
  WriteFileBytes(system / "de_DE.dic", "1\nHaus\n");
  WriteFileBytes(system / "de_DE.aff", "SET UTF-8\n");
  WriteFileBytes(system / "en_GB.dic", "1\ncolour\n");
  WriteFileBytes(system / "en_GB.aff", "SET UTF-8\n");
  TSpellFolder folder(true, Utf8ToUtf16(system.Path().string()) + u"/");
  // Seeding happens only into an empty folder.
  EXPECT_FALSE(SeedSpellcheckFolder(folder.Folder()));
  EXPECT_TRUE(std::filesystem::exists(folder.File("français.zlx")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("en_GB.asc")));  // English is built in
  TSpellchecker* german = folder.Manager().FindSpellchecker(1031, true, false);
  ASSERT_NE(german, nullptr);
  EXPECT_TRUE(german->UsesEngine());
  // The word list holds this single word, so the two answers can come only from the system's
  // de_DE.dic.
  EXPECT_EQ(german->CheckWord(u"Haus", false, nullptr, 1031), kSpellCorrect);
  EXPECT_EQ(german->CheckWord(u"Hous", false, nullptr, 1031), kSpellMisspelt);
}

// The word at the caret, with a word finder that takes runs of letters.
TEST(SpellcheckManagerTest, TheCaretWordIsCheckedWithItsNeighbours) {
  TSpellFolder folder;
  TDoc document;
  document.Par(0).AppendText(u"the the cta");
  TSpellServices services = SpellServices();
  services.activeDocument = [&] { return &document; };
  // The finder grows the word both ways from the caret. In "the the cta", caret 9 moves start to 8
  // and end to 11; caret 11 is already at the end of the text, so only start moves, and both give
  // "cta".
  services.findWordForSpelling = [](TDoc& doc, const TDocPos& at) -> std::optional<TSpellWord> {
    const std::u16string text(doc.Par(at.paragraph).GetText().View());
    const auto isLetter = [](char16_t c) { return c >= u'a' && c <= u'z'; };
    std::int32_t start = at.offset;
    std::int32_t end = at.offset;
    while (start > 0 && isLetter(text[static_cast<std::size_t>(start - 1)])) --start;
    while (end < static_cast<std::int32_t>(text.size()) &&
           isLetter(text[static_cast<std::size_t>(end)]))
      ++end;
    // A caret that touches no letter on either side gives no word.
    if (start == end) return std::nullopt;
    return TSpellWord{
        {MakePos(at.paragraph, start), MakePos(at.paragraph, end)},
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
        1033,
        false};
  };
  SetSpellServices(services);
  TSpellcheckManager& manager = folder.Manager();
  struct TCase {
    std::int32_t caret;
    bool misspelt;
    bool doubled;
    const char16_t* firstSuggestion;
  };
  // Only the second of two equal words counts as doubled: caret 1 lies in the first "the" and is
  // fine, caret 6 lies in the second and is marked. Carets 9 and 11 show that the end of a word
  // belongs to it.
  for (const TCase c : {TCase{1, false, false, nullptr}, TCase{6, true, true, nullptr},
                        TCase{9, true, false, u"cat"}, TCase{11, true, false, u"cat"}}) {
    document.Caret = MakePos(0, c.caret);
    manager.CheckCaretWord();
    EXPECT_EQ(manager.caretWord.misspelt, c.misspelt) << c.caret;
    EXPECT_EQ(manager.caretWord.doubled, c.doubled) << c.caret;
    if (c.doubled) {
      EXPECT_EQ(manager.caretWord.doubledText, u"the the");
    }
    if (c.firstSuggestion) {
      ASSERT_FALSE(manager.caretWord.suggestions.empty()) << c.caret;
      EXPECT_EQ(manager.caretWord.suggestions[0], c.firstSuggestion);
    }
  }
}

TEST(LanguageUtilitiesTest, IdsAndWordsNormalise) {
  // Regional variants fold to a base id, while ids such as 2070 and 2108 stay as they are.
  for (const auto& [id, normalized] : std::vector<std::pair<int, int>>{{3081, 2057},
                                                                       {13321, 1033},
                                                                       {2058, 1034},
                                                                       {2108, 2108},
                                                                       {1033, 1033},
                                                                       {2070, 2070},
                                                                       {1050, 1050}}) {
    EXPECT_EQ(NormalizeLangId(id), normalized) << id;
  }
  // The result is an index, so a language without an entry gives -1 and not 0, which could be a
  // valid position.
  for (const auto& [id, index] :
       std::vector<std::pair<int, int>>{{2070, 20}, {1046, 19}, {2055, 8}, {1041, -1}}) {
    EXPECT_EQ(DownloadableLanguageIndex(id), index) << id;
  }
  struct TWordCase {
    std::u16string word;
    std::u16string normalized;
  };
  // Endings after an apostrophe are dropped, a curly apostrophe that stays becomes straight, and
  // the character 0x0C inside a word becomes a hyphen. That literal is split in two because the
  // "d" of "do" would otherwise be read as a further hex digit.
  for (const TWordCase& c : {TWordCase{u"dog’s", u"dog"}, TWordCase{u"o’", u"o'"},
                             TWordCase{u"dogs’", u"dogs"}, TWordCase{u"we’ll", u"we"},
                             TWordCase{u"re\x0C"
                                       u"do",
                                       u"re-do"}}) {
    std::u16string word = c.word;
    NormalizeSpellingWord(word, 1033, true);
    EXPECT_EQ(word, c.normalized);
  }
  // The position and length name the text inside the parentheses: in "book(s)" the "s" is at 5
  // with length 1. "(s)" alone is refused because no word stands before it.
  EXPECT_TRUE(IsParenthesizedEnding(u"book(s)", 5, 1, 1033));
  EXPECT_FALSE(IsParenthesizedEnding(u"(s)", 1, 1, 1033));
  EXPECT_TRUE(IsParenthesizedEnding(u"ami(e)", 4, 1, 1036));
  // Digits and apostrophes do not spoil a class: "1st" counts as lower case, and the second
  // capital of "O'Neil" is accepted after the apostrophe, unlike the one in "McDonald".
  const std::pair<std::u16string, TCaseClass> classes[] = {
      {u"house", kCaseAllLower},     {u"HOUSE", kCaseAllUpper},     {u"House", kCaseCapitalized},
      {u"O'Neil", kCaseCapitalized}, {u"McDonald", kCaseIrregular}, {u"hOuse", kCaseIrregular},
      {u"1st", kCaseAllLower}};
  for (const auto& [word, kind] : classes) EXPECT_EQ(CaseClassOf(word), kind) << Utf16ToUtf8(word);
}

}  // namespace
}  // namespace qm
