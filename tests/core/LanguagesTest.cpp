// Tests of languages and keyboard layouts: names, the history and its
// settings, layout lists, mapping between layouts and the frequency counter.
#include "core/Languages.h"

#include <gtest/gtest.h>

#include "core/settings/Settings.h"
#include "core/TextLocalization.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

TEST(LanguagesTest, NamesComeFromTheLocaleData) {
  // Bits of the identifier matter as a whole: 0x0407 is German as spoken in Germany. An identifier
  // without locale data is shown in decimal inside the fallback name, so 0x7C7F reads as 31871.
  EXPECT_EQ(GetLanguageName(0x0407), "German (Germany)");
  EXPECT_EQ(GetLanguageName(1142).substr(0, 5), "Latin");
  EXPECT_EQ(GetLanguageName(kLanguageUndefined), "<none>");
  EXPECT_EQ(GetLanguageName(kLanguageNeutral), "<none>");
  EXPECT_EQ(GetLanguageName(0x7C7F), "<Unknown language (31871)>");
  const auto& names = LangManager().Names();
  EXPECT_GT(names.size(), 150u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST(LanguagesTest, HistoryKeepsEightRecentLanguagesWithoutTheNeutralOne) {
  TLangManager manager;
  // Nine additions go into a history of eight, so 0x0401, the oldest, drops out. The neutral
  // language is then ignored, and 0x0405, already present, moves to the front instead of appearing
  // twice.
  for (std::int32_t language = 1; language <= 9; ++language)
    manager.AddToHistory(0x0400 + language);
  manager.AddToHistory(kLanguageNeutral);
  manager.AddToHistory(0x0405);
  EXPECT_EQ(manager.History(), (std::vector<std::int32_t>{0x0405, 0x0409, 0x0408, 0x0407, 0x0406,
                                                          0x0404, 0x0403, 0x0402}));

  TIniFile out(u"", true);
  manager.SaveHistory(out);
  TLangManager again;
  again.LoadHistory(*TIniFile::FromBytes(out.FileBytes()), {});
  EXPECT_EQ(again.History(), manager.History());

  platform::SetUserDefaultLocale(0x0409);
  TLangManager fresh;
  // With no stored history the passed languages are taken in their order, and the user's default
  // locale, 0x0409 here, comes after them.
  fresh.LoadHistory(*TIniFile::FromBytes(""), {0x040C, 0x0407});
  EXPECT_EQ(fresh.History(), (std::vector<std::int32_t>{0x040C, 0x0407, 0x0409}));
  // The locale is set through a free function and would outlast this test, so it is put back
  // before the remaining checks.
  platform::SetUserDefaultLocale(0);

  // The eight history entries fill indexes 0 to 7, which puts the neutral language at 8. The
  // language passed in is listed last even though it has no name of its own.
  const auto list = again.FillList(true, 0x7C7F);
  EXPECT_EQ(list.front().language, 0x0405);
  EXPECT_EQ(list[8].language, kLanguageNeutral);
  EXPECT_EQ(list.back().language, 0x7C7F);
}

TEST(LanguagesTest, UsAndGermanLayoutsSwapYAndZ) {
  TLayoutManager layouts;
  // The order of this list gives the indexes used below: 0 is us, 1 is de and 2 is fr.
  layouts.LoadNames({{"us", ""}, {"de", ""}, {"fr", ""}});
  if (!platform::TKeyboardLayout::Create({"de", ""}))
    SKIP_WITHOUT_TOOL() << "XKB data (xkb-data) is not installed";
  // Mapping goes by key: the key that types the character in the source layout is looked up in the
  // target layout. Shift is kept, so a capital Z gives a capital Y.
  EXPECT_EQ(layouts.MapCharToLayout(u'y', 0, 1), u'z');
  EXPECT_EQ(layouts.MapCharToLayout(u'Z', 0, 1), u'Y');
  EXPECT_EQ(layouts.MapCharToLayout(u'z', 1, 0), u'y');
  EXPECT_EQ(layouts.MapCharToLayout(u';', 0, 1), u'ö');
  EXPECT_EQ(layouts.MapCharToLayout(u'q', 0, 2), u'a');
  EXPECT_EQ(layouts.MapCharToLayout(u'€', 0, 1), u'€');  // no key for it in the source
  EXPECT_EQ(layouts.IndexOfLang(0x0407), 1);
  // No Russian layout is loaded, and the answer is then the first index, not -1.
  EXPECT_EQ(layouts.IndexOfLang(0x0419), 0);
}

TEST(LanguagesTest, LayoutListsAreReadFromTheQueryAndTheFile) {
  // Variants pair with layouts by position. The trailing comma leaves the second variant empty, so
  // us gets none.
  EXPECT_EQ(platform::ParseXkbQuery("rules:      evdev\nmodel:      pc105\nlayout:     de,us\n"
                                    "variant:    nodeadkeys,\n"),
            (std::vector<platform::TLayoutName>{{"de", "nodeadkeys"}, {"us", ""}}));
  EXPECT_EQ(
      platform::ParseDefaultKeyboardFile("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\n"),
      (std::vector<platform::TLayoutName>{{"fr", ""}}));
  EXPECT_EQ(AnsiCodePageOfLanguage(0x0419), 1251);
  EXPECT_EQ(AnsiCodePageOfLanguage(0x0407), 1252);
  EXPECT_EQ(AutocorrectLangRulesIndex(12), 0);
  EXPECT_EQ(AutocorrectLangRulesIndex(10), 1);
  EXPECT_EQ(AutocorrectLangRulesIndex(7), -1);
}

TEST(LanguagesTest, FrequencyTiesKeepTheFirstRecord) {
  TFrequencyMemList list(4);
  // The arrays have no terminating zero, so the record length has to come from the constructor.
  const char a[4] = {'a', 'a', 'a', 'a'}, b[4] = {'b', 'b', 'b', 'b'};
  list.Add(a, 5);
  list.Add(b, 5);
  EXPECT_EQ(list.MostFrequent(), 0);
  // This raises b from 5 to 6. Only a strictly larger count displaces the earlier record.
  list.Add(b, 1);
  EXPECT_EQ(list.MostFrequent(), 1);
  EXPECT_EQ(list.IndexOf(a), 0);
  EXPECT_EQ(list.Count(1), 6);
  const char c[4] = {'c', 0, 0, 0};
  EXPECT_EQ(list.IndexOf(c), -1);
}

}  // namespace
}  // namespace qm
