// A spellchecker's settings file, its lexicon lists and user dictionaries,
// and the question a lexicon that cannot be loaded raises.
#include <gtest/gtest.h>

#include "language/SpellFiles.h"
#include "language/SpellTestSupport.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using testing::ReadFileBytes;
using testing::TSpellFolder;
using testing::WriteFileBytes;

// Keeps the order of the entries, so a comparison also checks the order of the list, and leaves
// out the folder, which differs from the paths in the settings text.
std::vector<std::u16string> Names(const std::vector<TLexiconEntry>& entries) {
  std::vector<std::u16string> names;
  for (const TLexiconEntry& entry : entries) names.push_back(FileNameOf(entry.path));
  return names;
}

TEST(SpellcheckerTest, SettingsNameTheLexiconsInTheSpellcheckFolder) {
  TSpellFolder folder;
  // The folders written in the settings do not count: C:\x\my.tlx becomes my.tlx in the test's
  // folder, and C:\x\.. ends in no file name and is dropped, so a Count of 2 yields one editable
  // entry.
  WriteFileBytes(folder.File("Test.asc"),
                 "[General]\nLanguage=1033\n[Fixed Lexicons]\nCount=1\nLexicon1=C:\\x\\old.zlx\n"
                 "[Editable Lexicons]\nCount=2\nLexicon1=C:\\x\\my.tlx\nLexicon2=C:\\x\\..\n");
  TSpellchecker spellchecker(folder.Manager(), Utf8ToUtf16(folder.File("Test.asc").string()));
  ASSERT_TRUE(spellchecker.LoadSettings());
  // The built-in set replaces the fixed list while all its files are there.
  EXPECT_EQ(Names(spellchecker.FixedLexicons()),
            (std::vector<std::u16string>{u"english.zlx", u"us.zlx"}));
  // Only a file of the folder, never a folder around it.
  ASSERT_EQ(spellchecker.EditableLexicons().size(), 1u);
  EXPECT_EQ(spellchecker.EditableLexicons()[0].path, folder.Folder() + u"my.tlx");
  // With us.zlx gone the built-in set is incomplete, so the list from the settings applies. The
  // second load replaces the entries of the first rather than adding to them, which leaves old.zlx
  // alone.
  std::filesystem::remove(folder.File("us.zlx"));
  ASSERT_TRUE(spellchecker.LoadSettings());
  EXPECT_EQ(Names(spellchecker.FixedLexicons()), std::vector<std::u16string>{u"old.zlx"});

  // A language of 0 is enough to make the settings fail to load.
  WriteFileBytes(folder.File("Broken.asc"), "[General]\nLanguage=0\n");
  TSpellchecker broken(folder.Manager(), Utf8ToUtf16(folder.File("Broken.asc").string()));
  EXPECT_FALSE(broken.LoadSettings());
}

TEST(SpellcheckerTest, SharedLexiconsLoadOnceAndLiveWhileHeld) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  // Taken before the second spellchecker exists, so that the growth of the table shows only what
  // British English adds.
  const std::size_t afterUs = folder.Manager().LexiconTableSize();
  TSpellchecker& uk = folder.Spellchecker(2057);
  EXPECT_EQ(folder.Manager().LexiconTableSize(), afterUs + 1);  // english.zlx is shared
  EXPECT_EQ(us.FixedLexicons()[0].lexicon, uk.FixedLexicons()[0].lexicon);
  // The British spellchecker still holds the shared lexicon, so its words must stay usable after
  // the American one lets go. The table empties only when the second holder unloads too.
  us.UnloadLexicons();
  EXPECT_EQ(uk.CheckWord(u"house", false, nullptr, 2057), kSpellCorrect);
  uk.UnloadLexicons();
  EXPECT_EQ(folder.Manager().LexiconTableSize(), 0u);
}

TEST(SpellcheckerTest, IgnoredWordsSurviveAReloadOnly) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  us.IgnoreAll(u"Zorbl");
  us.ReloadLexicons();
  EXPECT_EQ(us.CheckWord(u"Zorbl", false, nullptr, 1033), kSpellCorrect);
  // Unlike a reload, an unload followed by a load starts without the ignored words.
  us.UnloadLexicons();
  us.LoadLexicons();
  EXPECT_EQ(us.CheckWord(u"Zorbl", false, nullptr, 1033), kSpellMisspelt);
}

TEST(SpellcheckerTest, UserDictionariesAreWrittenCleanAndOnlyWhenAllowed) {
  TSpellFolder folder;
  // The words stand out of order, below a comment line and a blank one, so that the save has
  // something to tidy.
  WriteFileBytes(folder.File("Mine.tlx"), "# my words\r\n\r\nzebra\r\nquux\r\n");
  TSpellchecker& us = folder.Spellchecker(1033);
  us.AddLexiconFile(Utf8ToUtf16(folder.File("Mine.tlx").string()), 1);
  EXPECT_EQ(us.CheckWord(u"quux", false, nullptr, 1033), kSpellCorrect);
  EXPECT_EQ(us.CheckWord(u"# my words", false, nullptr, 1033), kSpellMisspelt);
  us.SaveUserDictionaries();
  // Saving sorts the words, drops the comment and the blank line, and puts a line break between
  // words but none after the last.
  EXPECT_EQ(ReadFileBytes(folder.File("Mine.tlx")), "quux\r\nzebra");
  // A letter outside ASCII makes the saved file start with a UTF-8 byte-order mark; the plain
  // words above were written without one.
  us.AddToUserDictionary(u"café", 0);
  us.SaveUserDictionaries();
  EXPECT_EQ(ReadFileBytes(folder.File("Mine.tlx")),
            "\xEF\xBB\xBF"
            "café\r\nquux\r\nzebra");

  us.AddToUserDictionary(u"a phrase with fourteen spaces in it that goes on and on and on", 0);
  EXPECT_EQ(us.PhraseWindow(), kMaxPhraseWindow);

  // Changing a copy of the current services replaces this one callback and keeps the others.
  TSpellServices services = SpellServices();
  services.settingsWritingAllowed = [] { return false; };
  SetSpellServices(services);
  us.AddToUserDictionary(u"wombatty", 0);
  us.SaveUserDictionaries();
  EXPECT_EQ(ReadFileBytes(folder.File("Mine.tlx")).find("wombatty"), std::string::npos);
}

TEST(SpellcheckerTest, ANewUserDictionaryIsMadeWhenNoneIsNamed) {
  TSpellFolder folder;
  TSpellchecker& us = folder.Spellchecker(1033);
  // The index -1 names no dictionary, so one is created for the word, while 0 in the test above
  // picks the first.
  EXPECT_TRUE(us.AddToUserDictionary(u"Quilmere", -1));
  us.SaveUserDictionaries();
  // The word and the list of dictionaries go to separate files, so both saves are needed before
  // the checks below.
  us.SaveSettings();
  EXPECT_EQ(ReadFileBytes(folder.File("My Dictionary 1.tlx")), "Quilmere");
  // The name follows the equals sign directly: the settings store no folder for the new
  // dictionary.
  EXPECT_NE(ReadFileBytes(folder.File("English (US).asc")).find("Lexicon1=My Dictionary 1.tlx"),
            std::string::npos);
}

TEST(SpellcheckerTest, ALexiconThatCannotBeLoadedIsKeptOrDroppedAsAnswered) {
  TSpellFolder folder;
  // One listed lexicon exists with unusable content, while the other is not written at all, so
  // both kinds of failure raise the question.
  WriteFileBytes(folder.File("bad.zlx"),
                 std::string("\x02\x4C\xE5\xBF", 4) + std::string(40, '\xFF'));
  WriteFileBytes(
      folder.File("Test.asc"),
      "[General]\nLanguage=1031\n[Fixed Lexicons]\nCount=2\nLexicon1=bad.zlx\nLexicon2=gone.zlx\n");
  testing::TScriptedUserInterfaceScope ui;
  // The two answers differ, so that one entry is dropped and the other kept.
  ui->answers = {kResultNo, kResultYes};
  TSpellchecker spellchecker(folder.Manager(), Utf8ToUtf16(folder.File("Test.asc").string()));
  spellchecker.LoadLexicons();
  ASSERT_EQ(ui->asked.size(), 2u);  // gone.zlx first: loading runs from the last entry
  EXPECT_NE(ui->asked[0].text.find("gone.zlx"), std::string::npos);
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(Names(spellchecker.FixedLexicons()), std::vector<std::u16string>{u"bad.zlx"});
  // Dropping an entry changes the list, which has to be saved with the settings.
  EXPECT_TRUE(spellchecker.SettingsModified());
  // Loading counts as done even though the entry that was kept supplies no words, hence the
  // misspelt "Haus" below.
  EXPECT_TRUE(spellchecker.LexiconsLoaded());
  EXPECT_EQ(spellchecker.CheckWord(u"Haus", false, nullptr, 1031), kSpellMisspelt);
}

TEST(SpellcheckerTest, AnEngineServesExactlyOneDictionary) {
  TSpellFolder folder;
  // Both entries name the same file: a repeated dictionary still makes two entries.
  WriteFileBytes(folder.File("Two.asc"),
                 "[General]\nLanguage=1033\nEngine=hunspell\n[Fixed Lexicons]\nCount=2\n"
                 "Lexicon1=en_US.dic\nLexicon2=en_US.dic\n");
  TSpellchecker two(folder.Manager(), Utf8ToUtf16(folder.File("Two.asc").string()));
  two.LoadLexicons();
  // The engine spellchecker stays unloaded here, whereas the one with faulty lexicons above counts
  // as loaded.
  EXPECT_FALSE(two.LexiconsLoaded());
}

}  // namespace
}  // namespace qm
