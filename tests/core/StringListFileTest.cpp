// Word list files: what loading keeps (sorted, without empty, rejected or
// repeated lines) from the encodings and line breaks a file may have, the
// bytes saving writes (the byte-order mark only for non-ASCII text), read
// back by Python as an independent reader, and file errors.
#include "core/StringListFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::TTempFolder;
using TItems = std::vector<std::u16string>;

TEST(StringListFileTest, LoadingKeepsSortedAcceptedItemsOnce) {
  const auto rejectDigits = [](const std::u16string& item) {
    return item.find_first_of(u"0123456789") == std::u16string::npos;
  };
  const struct {
    const char* name;
    std::string bytes;
    TItems items;
  } cases[] = {
      {"empty, repeated and rejected lines go", "beta\r\n\r\nalpha\nr2d2\nalpha\rGamma\r\n",
       {u"alpha", u"beta", u"Gamma"}},
      {"repeats that were apart in the file", "b\na\nb\na", {u"a", u"b"}},
      {"case differs: both stay, in order", "Word\nword\nWORD", {u"WORD", u"Word", u"word"}},
      {"with the mark: UTF-8", "\xEF\xBB\xBFna\xC3\xAFve\r\ncaf\xC3\xA9", {u"caf\u00E9", u"na\u00EFve"}},
      {"without the mark, not UTF-8: Windows-1252", "caf\xE9\r\n\x93quoted\x94\r\n\x80uro",
       {u"caf\u00E9", u"\u201Cquoted\u201D", u"\u20ACuro"}},
      {"without the mark, valid UTF-8 stays UTF-8", "\xC3\xBC" "ber", {u"\u00FCber"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TItems lines = StringListLines(c.bytes);
    TidyLoadedStringList(lines, rejectDigits);
    EXPECT_EQ(lines, c.items);
  }
}

// Python's reading of each file: its lines joined with "|", files on lines
// of their own (one interpreter for all: it starts slowly).
std::string PythonReadsLines(const std::vector<std::filesystem::path>& files) {
  std::string command =
      "python3 -c \"import sys\nfor f in sys.argv[1:]: "
      "sys.stdout.buffer.write(('|'.join(open(f,encoding='utf-8-sig',newline='').read()"
      ".split('\\r\\n'))+'\\n').encode('utf-8'))\"";
  for (const auto& file : files) command += " '" + file.string() + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(StringListFileTest, SavingMarksOnlyNonAsciiTextAndReadsBack) {
  TTempFolder folder;
  const struct {
    const char* name;
    TItems items;
    std::string bytes;
  } cases[] = {
      {"ASCII: no mark, no break after the last", {u"alpha", u"beta"}, "alpha\r\nbeta"},
      {"one non-ASCII character anywhere", {u"alpha", u"z\u00E9ta"},
       "\xEF\xBB\xBF" "alpha\r\nz\xC3\xA9ta"},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.push_back(folder / (std::to_string(files.size()) + ".txt"));
    ASSERT_FALSE(WriteStringListFile(files.back().string(), c.items));
    EXPECT_EQ(testing::ReadFileBytes(files.back()), c.bytes);
    TItems back;
    ASSERT_FALSE(ReadStringListFile(files.back().string(), back));
    EXPECT_EQ(back, c.items);
  }
  EXPECT_EQ(PythonReadsLines(files), "alpha|beta\nalpha|z\xC3\xA9ta\n");
}

TEST(StringListFileTest, FileErrorsLeaveTheListAlone) {
  TTempFolder folder;
  testing::WriteFileBytes(folder / "plain", "x");
  // A folder where a file should be, and a path through a file, fail for
  // every user (root included).
  TItems lines{u"kept"};
  EXPECT_TRUE(ReadStringListFile(folder.Path().string(), lines));
  EXPECT_TRUE(ReadStringListFile((folder / "missing.txt").string(), lines));
  EXPECT_EQ(lines, TItems{u"kept"});
  EXPECT_TRUE(WriteStringListFile((folder / "plain" / "list.txt").string(), lines));
}

}  // namespace
}  // namespace qm
