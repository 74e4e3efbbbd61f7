// The overused-words data: merging user groups, looking words up without
// regard to case, the stored value of older and current versions (and bad
// lengths in it), the inflection file and front-coded resource groups.
#include "core/OverusedWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Writes the lowest byte first whatever the byte order of the machine: 12 becomes 0C 00 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The prefix counts bytes, not characters, and no terminating zero follows the text. An é in UTF-8
// therefore adds two to the length.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  Put32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Builds one language record: the language number and four length-prefixed texts, of which only
// the first, the user groups, is filled. The fixed part takes 4 + 4 * 4 = 20 bytes.
std::vector<std::uint8_t> Record(std::uint32_t language, const std::string& groups) {
  std::vector<std::uint8_t> out;
  Put32(out, language);
  for (const std::string& text : {groups, std::string(), std::string(), std::string()})
    PutText(out, text);
  return out;
}

TEST(OverusedWordsTest, UserGroupsSharingAWordMerge) {
  TOverusedWordsLangData data(9);
  // The first and third groups share "runs" when case is ignored. The third is appended to the
  // first with its spelling kept, and the unrelated group keeps its place after it.
  data.userGroups = {u"run,runs", u"walk", u"RUNS,running"};
  data.BuildIndex();
  EXPECT_EQ(data.userGroups, (std::vector<std::u16string>{u"run,runs,RUNS,running", u"walk"}));
  EXPECT_TRUE(data.SameGroup(u"Run", u"running", data.userGroupIndex));
  EXPECT_TRUE(data.SameGroup(u"runs", u"run", data.userGroupIndex));
  EXPECT_FALSE(data.SameGroup(u"run", u"walk", data.userGroupIndex));
  // A word found in no group does not even share a group with itself, so equal words are no
  // shortcut to true.
  EXPECT_FALSE(data.SameGroup(u"jog", u"jog", data.userGroupIndex));

  data.inflectionGroups = {u"walk,walks,walked"};
  // The index is filled by hand here, sorted by word. Each entry pairs a word with the number of
  // its line in the inflection groups.
  data.inflectionIndex = {{u"walk", 0}, {u"walked", 0}, {u"walks", 0}};
  std::vector<std::u16string> forms;
  int user = 0, builtin = 0;
  FindOverusedWordForms(data, u"Walk", user, builtin, forms);
  // The three built-in forms follow the order of the group line, not of the index, where "walked"
  // precedes "walks". The repeated "walk" is not removed.
  EXPECT_EQ(forms, (std::vector<std::u16string>{u"walk", u"walk", u"walks", u"walked"}));
  EXPECT_EQ(user, 0);
  EXPECT_EQ(builtin, 3);
  // Nothing known: the spellchecker's suffix rules answer.
  forms.clear();
  // The callback is asked because "jog" is in neither the user groups nor the inflection groups.
  // Its forms are the whole result; the word itself is not added.
  FindOverusedWordForms(data, u"jog", user, builtin, forms,
                        [](std::u16string_view word, std::vector<std::u16string>& out) {
                          out.push_back(std::u16string(word) + u"s");
                        });
  EXPECT_EQ(forms, std::vector<std::u16string>{u"jogs"});
}

TEST(OverusedWordsTest, TheStoredValueTurnsOldCodePageTextIntoUtf8) {
  // Written by an old version: "café,cafés" in Windows-1252.
  const std::vector<std::uint8_t> old = Record(9, "caf\xE9,caf\xE9s");
  TOverusedWordsStore store;
  store.SetStoredValue(old, 40402001);
  // The record is stored under the primary language 9, and 0x409 finds it because its low ten bits
  // are 9.
  TOverusedWordsLangData& english = store.ForLanguage(0x409);
  EXPECT_EQ(english.userGroups, std::vector<std::u16string>{u"café,cafés"});
  EXPECT_TRUE(english.pairs.empty()) << "the stored list replaces the built-in pairs";
  const auto saved = store.StoredValue();
  ASSERT_TRUE(saved.has_value());
  // The length prefix must be computed again after the conversion: the text grows from 10 to 12
  // bytes because each é now takes two.
  EXPECT_EQ(*saved, Record(9, "caf\xC3\xA9,caf\xC3\xA9s"));

  // Read again by this version, untouched: written back byte for byte.
  TOverusedWordsStore again;
  again.SetStoredValue(*saved, 50000015);
  // No language has been asked for yet, so this also shows that records nobody has used survive
  // saving.
  EXPECT_EQ(again.StoredValue(), saved);
  EXPECT_EQ(again.ForLanguage(9).userGroups, english.userGroups);

  // Built-in pairs only: nothing to store.
  TOverusedWordsStore fresh;
  fresh.ForLanguage(9);
  fresh.ForLanguage(12);
  // Asking for a language creates its data, but that alone must not produce a stored value. The
  // result is absent, not an empty list of bytes.
  EXPECT_FALSE(fresh.StoredValue().has_value());
}

TEST(OverusedWordsTest, BadLengthsDropTheRestOfTheValue) {
  std::vector<std::uint8_t> value = Record(12, "chat,chats");
  const std::vector<std::uint8_t> whole = value;
  // A second record starts after the 30 bytes of the first. Its length is close to the 32-bit
  // limit, so adding it to a position in 32 bits would wrap round and seem to fit.
  Put32(value, 9);
  Put32(value, 0xFFFFFFF0u);  // a length far past the end
  value.push_back('x');
  // The cuts are at 39, 36 and 27 bytes: the oversized length, a length with only two of its four
  // bytes, and a first record that is itself incomplete. Complete records before the damage are
  // kept.
  for (std::size_t cut : {value.size(), whole.size() + 6, whole.size() - 3}) {
    TOverusedWordsStore store;
    store.SetStoredValue(std::vector<std::uint8_t>(value.begin(), value.begin() + cut), 50000015);
    const bool first = cut >= whole.size();
    EXPECT_EQ(store.ForLanguage(12).userGroups.size(), first ? 1u : 0u) << cut;
    EXPECT_TRUE(store.ForLanguage(9).userGroups.empty()) << cut;
  }
}

TEST(OverusedWordsTest, InflectionFilesAreReadOnlyWhenConsistent) {
  // Builds a file with one text line and one index entry. The line has a two-byte length, 11 for
  // "go,goes,été" at one byte a character; the entry has a one-byte length, its word and a
  // four-byte line number. The counts and the line number are parameters so that each can be made
  // to disagree with the content.
  const auto file = [](std::uint32_t lines, std::uint32_t entries, std::uint32_t line) {
    std::vector<std::uint8_t> out(4, 0);
    Put32(out, lines);
    out.insert(out.end(), {11, 0});
    for (char c : std::string("go,goes,\xE9t\xE9")) out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, entries);
    out.insert(out.end(), {4, 'g', 'o', 'e', 's'});
    Put32(out, line);
    return out;
  };
  TOverusedWordsLangData data(9);
  ASSERT_TRUE(ReadInflectionFile(file(1, 1, 0), data));
  EXPECT_EQ(data.inflectionGroups, std::vector<std::u16string>{u"go,goes,été"});
  ASSERT_EQ(data.inflectionIndex.size(), 1u);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } broken[] = {{"more lines than bytes", file(1000, 1, 0)},
                {"more entries than bytes", file(1, 1000, 0)},
                {"a line number past the lines", file(1, 1, 1)},
                {"cut short", [&] {
                   auto bytes = file(1, 1, 0);
                   // Takes away half of the last line number, so the entry's word is complete but
                   // its number is not.
                   bytes.resize(bytes.size() - 2);
                   return bytes;
                 }()}};
  for (const auto& b : broken) {
    EXPECT_FALSE(ReadInflectionFile(b.bytes, data)) << b.name;
    // The data still holds the good file's content when the first broken file is read, so a failed
    // read has to clear earlier results as well as its own.
    EXPECT_TRUE(data.inflectionGroups.empty() && data.inflectionIndex.empty()) << b.name;
  }
}

TEST(OverusedWordsTest, FrontCodedGroupsRepeatThePreviousWordsStart) {
  TWordGroupIndex index;
  // The control character stands for the start of the word before it: "ing" after "walked" gives
  // "walking". The literals are split because e and d are hexadecimal digits and would otherwise
  // be taken into the escape.
  IndexFrontCodedGroups(
      u"walk,\x11"
      u"ed,\x11"
      u"ing\r\ntalk,\x12"
      u"s",
      index);
  std::vector<std::u16string> words;
  for (const TGroupedWord& entry : index) words.push_back(entry.word);
  EXPECT_EQ(words,
            (std::vector<std::u16string>{u"talk", u"talks", u"walk", u"walked", u"walking"}));
  // The index is sorted by word across all lines, while each entry keeps its line number counted
  // from 0. "talks" comes from the second line and "walking" from the first.
  EXPECT_EQ(index[1].line, 1);
  EXPECT_EQ(index[4].line, 0);
}

}  // namespace
}  // namespace qm
