// Reading spellcheckers ahead on a worker thread: the folder is seeded there,
// the spellcheckers take over what it read (the files are not read again),
// whether they ask before or after the worker got to them, and a failed read
// is left to the spellchecker, which reports it as before.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/text/Unicode.h"
#include "language/SpellPreload.h"
#include "language/SpellTestSupport.h"
#include "language/Spellchecker.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using testing::TSpellFolder;
using testing::WriteFileBytes;

std::unique_ptr<TSpellPreloader> Preloader(const TSpellFolder& folder, const std::u16string& system,
                                           std::vector<std::int32_t> languages, bool seed) {
  return std::make_unique<TSpellPreloader>(TSpellPreloader::TOptions{
      .folder = folder.Folder(),
      .systemDictionaries = system,
      .languages = std::move(languages),
      .seed = seed,
  });
}

// With the worker finished, the dictionaries leave the disk: only what the
// worker read can answer. Asked at once, the spellchecker either reads a
// file itself or waits for the worker; the answers are the same.
TEST(SpellPreloadTest, SpellcheckersTakeOverTheWorkersReads) {
  testing::TTempFolder system;
  WriteFileBytes(system / "de_DE.dic", "2\nHaus\nBaum\n");
  WriteFileBytes(system / "de_DE.aff", "SET UTF-8\n");
  const std::u16string systemFolder = Utf8ToUtf16(system.Path().string()) + u"/";
  for (const bool waitForWorker : {true, false}) {
    SCOPED_TRACE(waitForWorker ? "worker finished" : "asked at once");
    TSpellFolder folder(false, systemFolder);
    auto preloader = Preloader(folder, systemFolder, {1033, 1031, 3079}, true);
    if (waitForWorker) {
      preloader->WaitUntilDone();
      // Seeding named the system's German dictionary beside the built-in ones.
      EXPECT_TRUE(std::filesystem::exists(folder.File("de_DE.asc")));
      std::filesystem::remove(folder.File("english.zlx"));
      std::filesystem::remove(folder.File("us.zlx"));
      std::filesystem::remove(system / "de_DE.dic");
    } else {
      preloader->WaitUntilListed();
    }
    testing::TScriptedUserInterfaceScope ui;
    folder.Manager().SetPreloader(std::move(preloader));
    TSpellchecker* english = folder.Manager().FindSpellchecker(1033, true, false);
    TSpellchecker* german = folder.Manager().FindSpellchecker(1031, true, false);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(german, nullptr);
    EXPECT_TRUE(ui->asked.empty());
    EXPECT_EQ(english->CheckWord(u"house", false, nullptr, 1033), kSpellCorrect);
    EXPECT_EQ(english->CheckWord(u"hosue", false, nullptr, 1033), kSpellMisspelt);
    EXPECT_EQ(german->CheckWord(u"Baum", false, nullptr, 1031), kSpellCorrect);
    EXPECT_EQ(german->CheckWord(u"Bamu", false, nullptr, 1031), kSpellMisspelt);
    WriteFileBytes(system / "de_DE.dic", "2\nHaus\nBaum\n");
  }
}

// A language the worker was not asked for, and a dictionary it could not
// open, are read by the spellchecker itself, with its usual message.
TEST(SpellPreloadTest, WhatTheWorkerDidNotReadIsReadAsBefore) {
  TSpellFolder folder;
  WriteFileBytes(folder.File("Broken.asc"),
                 "[General]\nLanguage=1031\nEngine=hunspell\n[Fixed Lexicons]\nCount=1\n"
                 "Lexicon1=none.dic\n");
  auto preloader = Preloader(folder, u"/nonexistent/", {1031}, false);
  preloader->WaitUntilDone();
  folder.Manager().SetPreloader(std::move(preloader));
  testing::TScriptedUserInterfaceScope ui;
  EXPECT_EQ(folder.Manager().FindSpellchecker(1031, true, false), nullptr);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("Broken.asc"), std::string::npos);
  TSpellchecker* french = folder.Manager().FindSpellchecker(1036, true, false);
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(french->CheckWord(u"maison", false, nullptr, 1036), kSpellCorrect);
}

// Ending the program while the worker reads: the read under way finishes,
// the rest is dropped, nothing leaks.
TEST(SpellPreloadTest, DroppingTheWorkerEarlyEndsIt) {
  TSpellFolder folder(false);
  Preloader(folder, u"/nonexistent/", {1033, 2057, 1036}, true).reset();
  SUCCEED();
}

}  // namespace
}  // namespace qm
