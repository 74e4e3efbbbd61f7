#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "output/addresses/AddressBook.h"
#include "output/addresses/CsvAddresses.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

std::vector<std::string> Names(const TAddressList& entries) {
  std::vector<std::string> names;
  for (const TEnvAddress& entry : entries) names.push_back(U8(entry.name));
  return names;
}

TEST(AddressBookTest, BooksReadAsTheirBlocksWithRepeatedNamesNumberedAndRepeatsMerged) {
  struct TCase {
    const char* file;
    std::vector<std::string> names;
    std::vector<std::string> addresses;
  };
  const TCase cases[] = {
      {"Home\r\n1 Main St\r\n\r\nHome\r\n2 Side St\r\n", {"Home", "Home (2)"}, {"1 Main St", "2 Side St"}},
      {"Home\r\n1 Main St\r\nTown\r\n\r\n\r\nhome\r\n1 MAIN ST\r\ntown\r\n", {"Home"}, {"1 Main St\r\nTown"}},
      // A third "Home" and a name that already carries a number.
      {"Home\nA\n\nHome\nB\n\nHome\nC\n\nFlat (2)\nD\n\nFlat (2)\nE\n",
       {"Flat (2)", "Flat (3)", "Home", "Home (2)", "Home (3)"},
       {"D", "E", "A", "B", "C"}},
      {"Name alone\r\n\r\nKept\r\nStreet\r\n", {"Kept"}, {"Street"}},
      {"First\r\nline\r\n \r\nafter a blank\r\n", {"First"}, {"line\r\n \r\nafter a blank"}},
      {"M\xfcller\r\nStra\xdf" "e 1\r\n", {"M\u00fcller"}, {"Stra\u00dfe 1"}},  // Windows-1252
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const TAddressList entries = ReadAddressBook(c.file);
    EXPECT_EQ(Names(entries), c.names);
    std::vector<std::string> addresses;
    for (const TEnvAddress& entry : entries) addresses.push_back(U8(entry.address));
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_EQ(ReadAddressBook(AddressBookBytes(entries)), entries);
  }
}

TEST(AddressBookTest, TheByteOrderMarkIsWrittenOnlyForTextOutsideAscii) {
  const TAddressList ascii = {{u"Home", u"1 Main St"}, {u"Work", u"Office"}};
  EXPECT_EQ(AddressBookBytes(ascii), "Home\r\n1 Main St\r\n\r\nWork\r\nOffice\r\n");
  const TAddressList accented = {{u"Home", u"Caf\u00e9 Street"}};
  EXPECT_EQ(AddressBookBytes(accented), "\xEF\xBB\xBFHome\r\nCaf\xC3\xA9 Street\r\n");
}

TEST(AddressBookTest, AnEmptyLineTypedInAnAddressKeepsTheAddressOneEntry) {
  const std::u16string stored = AddressForStoring(u"Line 1\r\n\r\n\r\nLine 2");
  EXPECT_EQ(stored, u"Line 1\r\n \r\n \r\nLine 2");
  const TAddressList back = ReadAddressBook(AddressBookBytes({{u"Home", stored}}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].address, stored);
}

TEST(AddressBookTest, AFailedSaveReportsAndLeavesTheBookAsItWas) {
  const testing::TTempFolder folder;
  const std::string path = (folder / "Friends.txt").string();
  ASSERT_FALSE(SaveAddressBook(path, {{u"Home", u"1 Main St"}}));
  EXPECT_EQ(LoadAddressBook(path), (TAddressList{{u"Home", u"1 Main St"}}));
  // The book's folder is replaced by a file: nothing can be written there.
  const std::string blocked = (folder / "not-a-folder" / "Book.txt").string();
  std::ofstream(folder / "not-a-folder") << "x";
  EXPECT_TRUE(SaveAddressBook(blocked, {{u"Home", u"2 Side St"}}).has_value());
  EXPECT_TRUE(LoadAddressBook(blocked).empty());
  EXPECT_EQ(LoadAddressBook(path), (TAddressList{{u"Home", u"1 Main St"}}));
}

// Written by python's csv.writer; the expected values are what csv.reader
// gives back.
constexpr char kEnglishExport[] =
    "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n"
    "\"Smith, John\",\"12 \"\"Elm\"\" Road\",Springfield,12345,IL,USA\r\n"
    "Jane Roe,\"Line one\nLine two\",Paris,75001,,France\r\n"
    "Only Name,,,,,\r\n"
    "Pat Doe,,Lyon,,,\r\n";
// csv.writer with quoting=csv.QUOTE_ALL and delimiter ";".
constexpr char kFrenchExport[] =
    "\"Nom\";\"Rue (domicile)\";\"Ville (domicile)\";\"Code postal (domicile)\";"
    "\"D\xC3\xA9partement (domicile)\";\"Pays/r\xC3\xA9gion (domicile)\"\r\n"
    "\"Dupont\";\"3 rue Haute\";\"Lyon\";\"69001\";\"Rh\xC3\xB4ne\";\"France\"\r\n";

TEST(CsvAddressesTest, QuotedFieldsReadAsPythonsCsvReadsThem) {
  const auto table = ReadCsvTable(kEnglishExport);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->columns.size(), 6u);
  ASSERT_EQ(table->rows.size(), 4u);
  EXPECT_EQ(U8(table->rows[0][0]), "Smith, John");
  EXPECT_EQ(U8(table->rows[0][1]), "12 \"Elm\" Road");
  EXPECT_EQ(U8(table->rows[1][1]), "Line one\nLine two");
  EXPECT_EQ(table->rows[1].size(), 6u);
  const auto french = ReadCsvTable(kFrenchExport);
  ASSERT_TRUE(french);
  EXPECT_EQ(U8(french->columns[4]), "D\u00e9partement (domicile)");
  EXPECT_EQ(U8(french->rows[0][4]), "Rh\u00f4ne");
  // Unquoted text splits at every separator.
  const auto plain = ReadCsvTable("a;b,c\r\n\r\nx,y;z\r\n");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->columns.size(), 3u);
  EXPECT_EQ(plain->rows.size(), 1u);
}

TEST(CsvAddressesTest, FilesWithoutRowsOrWithOneColumnAreRefused) {
  for (const char* bytes : {"", "Name,Street\r\n", "Name\r\nSmith\r\n", "\r\n\r\n"}) {
    EXPECT_FALSE(ReadCsvTable(bytes)) << bytes;
  }
}

TEST(CsvAddressesTest, TheFirstChoiceIsTheRememberedOneOrAKnownExportsAddressColumns) {
  const TCsvTable english = *ReadCsvTable(kEnglishExport);
  EXPECT_EQ(StartingCsvChoice(english, u"", "").layout, "011223");
  EXPECT_EQ(StartingCsvChoice(english, u"Home City\r\nName", "01"),
            (TCsvChoice{{u"Home City", u"Name"}, "01"}));
  // A remembered layout that does not fit its columns is rebuilt.
  EXPECT_EQ(StartingCsvChoice(english, u"Home City\r\nName\r\nHome State", "10").layout, "001");
  // A remembered column the file lacks: the export's columns instead.
  EXPECT_EQ(StartingCsvChoice(english, u"E-mail\r\nName", "01").columns.size(), 6u);
  const TCsvChoice french = StartingCsvChoice(*ReadCsvTable(kFrenchExport), u"", "");
  EXPECT_EQ(french.layout, "01223");
  EXPECT_EQ(U8(french.columns[2]), "Code postal (domicile)");
  EXPECT_TRUE(StartingCsvChoice(*ReadCsvTable("a,b,c\r\n1,2,3\r\n"), u"", "").columns.empty());
}

TEST(CsvAddressesTest, LayoutsForTickedColumnsAndDrops) {
  const std::pair<std::size_t, const char*> ticked[] = {
      {1, "0"}, {2, "01"}, {3, "012"}, {6, "011223"}, {12, "011223344555"}};
  for (const auto& [count, layout] : ticked) EXPECT_EQ(LayoutForColumnCount(count), layout);

  struct TDrop {
    std::size_t from;
    int line;
    std::size_t position;
    const char* columns;
    const char* layout;
  };
  const TDrop drops[] = {
      {5, 0, 1, "AFBCDE", "001122"},  // F (country) after A (name) on the first line
      {0, 2, 0, "BCADEF", "001112"},  // the name moved down: every line moves up one
      {1, 1, 2, "ACBDEF", "011223"},  // within its own line, behind its neighbour
      {5, 5, 0, "ABCDEF", "011225"},  // to a line below all others
      {2, 3, 0, "ABDECF", "012233"},  // before the column already on that line
  };
  for (const TDrop& drop : drops) {
    TCsvChoice choice{{u"A", u"B", u"C", u"D", u"E", u"F"}, "011223"};
    MoveCsvColumn(choice, drop.from, drop.line, drop.position);
    std::string columns;
    for (const std::u16string& column : choice.columns) columns += U8(column);
    EXPECT_EQ(columns, drop.columns) << drop.from << " to " << drop.line;
    EXPECT_EQ(choice.layout, drop.layout) << drop.from << " to " << drop.line;
  }
}

TEST(CsvAddressesTest, RowsBecomeAddressesNamedAfterTheirFirstLine) {
  const TCsvTable table = *ReadCsvTable(kEnglishExport);
  TCsvChoice choice = StartingCsvChoice(table, u"", "");
  const TAddressList imported = ImportCsvAddresses(table, choice);
  // The row holding only a name is skipped; a name and a city give two lines.
  ASSERT_EQ(imported.size(), 3u);
  EXPECT_EQ(U8(imported[0].name), "Smith, John");
  EXPECT_EQ(U8(imported[0].address), "Smith, John\r\n12 \"Elm\" Road Springfield\r\n12345 IL\r\nUSA");
  EXPECT_EQ(U8(imported[1].address), "Jane Roe\r\nLine one\r\nLine two Paris\r\n75001\r\nFrance");
  EXPECT_EQ(U8(imported[2].address), "Pat Doe\r\nLyon");

  MoveCsvColumn(choice, 5, 0, 1);
  EXPECT_EQ(U8(BuildCsvAddress(table, choice, 0)), "Smith, John USA\r\n12 \"Elm\" Road Springfield\r\n12345 IL");

  // With three columns or fewer every row is imported; empty lines are
  // dropped before the name is taken, and a row with no text at all is named
  // after its number.
  const TCsvTable small = *ReadCsvTable("a,b,c\r\n,x,y\r\n,,\r\n1,,\r\n");
  const TAddressList rows = ImportCsvAddresses(small, {small.columns, "012"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(U8(rows[0].name), "x");
  EXPECT_EQ(U8(rows[0].address), "x\r\ny");
  EXPECT_EQ(U8(rows[1].name), "Address 2");
  EXPECT_EQ(U8(rows[2].name), "1");
}

}  // namespace
}  // namespace qm
