/*
 * Reads a CSV file into a header row and data rows and builds postal addresses from chosen
 * columns. A choice pairs column names with a layout string of equal length, whose digits tell the
 * address line of each column; they do not fall from left to right, so the columns of one line
 * stand together. The starting choice comes from remembered names or known headers, can be
 * rearranged column by column, and then decides which rows are imported and how their text is
 * joined.
 */
#include "output/addresses/CsvAddresses.h"

#include <algorithm>
#include <array>

#include "core/settings/Settings.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

using TRecord = std::vector<std::u16string>;

bool IsSeparator(char16_t c) { return c == u',' || c == u';'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// Reads a quoted field from just after its opening quote; text after the
// closing quote up to the next separator stays part of the value.
std::size_t ReadQuotedField(std::u16string_view text, std::size_t at, std::u16string& value) {
  // A doubled quote stands for one. Separators and line breaks inside the quotes belong to the
  // value, and a missing closing quote takes the rest of the text.
  while (at < text.size()) {
    const char16_t c = text[at++];
    if (c != u'"') {
      value += c;
    } else if (at < text.size() && text[at] == u'"') {
      value += u'"';
      ++at;
    } else {
      break;
    }
  }
  while (at < text.size() && !IsSeparator(text[at]) && !IsLineEnd(text[at])) value += text[at++];
  return at;
}

// A quote opens a quoted field only while the value is still empty; elsewhere it is plain text.
// Lines without a character give no record, which also swallows the LF of a CR LF pair.
std::vector<TRecord> ReadRecords(std::u16string_view text) {
  std::vector<TRecord> records;
  TRecord record;
  std::u16string value;
  bool lineHasText = false;
  std::size_t at = 0;
  const auto endRecord = [&] {
    if (lineHasText) {
      record.push_back(std::move(value));
      records.push_back(std::move(record));
    }
    record.clear();
    value.clear();
    lineHasText = false;
  };
  while (at < text.size()) {
    const char16_t c = text[at];
    if (c == u'"' && value.empty()) {
      lineHasText = true;
      at = ReadQuotedField(text, at + 1, value);
    } else if (IsSeparator(c)) {
      lineHasText = true;
      record.push_back(std::move(value));
      value.clear();
      ++at;
    } else if (IsLineEnd(c)) {
      endRecord();
      ++at;
    } else {
      lineHasText = true;
      value += c;
      ++at;
    }
  }
  endRecord();
  return records;
}

bool HasAllColumns(const TCsvTable& table, const std::vector<std::u16string>& names) {
  return std::all_of(names.begin(), names.end(), [&](const std::u16string& name) {
    return std::find(table.columns.begin(), table.columns.end(), name) != table.columns.end();
  });
}

// One digit per column, from 0 to 5 and not falling: "0122" fits four columns, "0210" does not.
bool IsValidLayout(std::string_view layout, std::size_t columns) {
  if (layout.size() != columns) return false;
  char previous = '0';
  for (const char digit : layout) {
    if (digit < previous || digit > '5') return false;
    previous = digit;
  }
  return true;
}

std::vector<std::u16string> NameLines(std::u16string_view names) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (const char16_t c : names) {
    if (IsLineEnd(c)) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Of two columns with the same name the first is read. A row shorter than the header gives an
// empty value for the columns it lacks.
std::u16string ValueOf(const TCsvTable& table, std::size_t row, const std::u16string& column) {
  const auto found = std::find(table.columns.begin(), table.columns.end(), column);
  const auto index = static_cast<std::size_t>(found - table.columns.begin());
  const TRecord& values = table.rows[row];
  return index < values.size() ? values[index] : std::u16string();
}

std::u16string JoinedNonEmptyLines(std::u16string_view text) {
  std::u16string joined;
  for (const std::u16string& line : NameLines(text)) {
    if (!joined.empty()) joined += u"\r\n";
    joined += line;
  }
  return joined;
}

}  // namespace

std::optional<TCsvTable> ReadCsvTable(std::string_view bytes) {
  std::vector<TRecord> records = ReadRecords(Utf8ToUtf16(FileTextAsUtf8(bytes)));
  if (records.size() < 2 || records.front().size() < 2) return std::nullopt;
  TCsvTable table;
  table.columns = std::move(records.front());
  table.rows.assign(std::make_move_iterator(records.begin() + 1),
                    std::make_move_iterator(records.end()));
  return table;
}

TCsvChoice StartingCsvChoice(const TCsvTable& table, std::u16string_view rememberedNames,
                             std::string_view rememberedLayout) {
  const std::vector<std::u16string> remembered = NameLines(rememberedNames);
  if (!remembered.empty() && HasAllColumns(table, remembered)) {
    TCsvChoice choice{remembered, std::string(rememberedLayout)};
    if (!IsValidLayout(choice.layout, remembered.size())) {
      choice.layout.clear();
      for (std::size_t i = 0; i < remembered.size(); ++i) {
        choice.layout += static_cast<char>('0' + std::min<std::size_t>(5, i / 2));
      }
    }
    return choice;
  }
  const std::vector<std::u16string> english = {u"Name",             u"Home Street",
                                               u"Home City",        u"Home Postal Code",
                                               u"Home State",       u"Home Country/Region"};
  if (HasAllColumns(table, english)) return {english, "011223"};
  const std::vector<std::u16string> french = {
      u"Nom", u"Rue (domicile)", u"Ville (domicile)", u"Code postal (domicile)",
      u"D\u00e9partement (domicile)", u"Pays/r\u00e9gion (domicile)"};
  if (HasAllColumns(table, french)) {
    return {{u"Nom", u"Rue (domicile)", u"Code postal (domicile)", u"Ville (domicile)",
             u"Pays/r\u00e9gion (domicile)"},
            "01223"};
  }
  return {};
}

std::string LayoutForColumnCount(std::size_t count) {
  std::string layout;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0) {
      layout += '0';
    } else if (i + 1 == count) {
      // The last column moves to a line of its own while lines remain: five columns give "01123".
      layout += static_cast<char>(std::min(layout.back() + 1, '0' + kCsvLayoutLines - 1));
    } else {
      layout += static_cast<char>('0' + std::min<std::size_t>(kCsvLayoutLines - 1, (i + 1) / 2));
    }
  }
  return layout;
}

void MoveCsvColumn(TCsvChoice& choice, std::size_t from, int line, std::size_t position) {
  const char target = static_cast<char>('0' + std::clamp(line, 0, kCsvLayoutLines - 1));
  std::u16string column = choice.columns[from];
  const char fromLine = choice.layout[from];
  // The position counts the target line's columns, the moved one among them.
  if (fromLine == target) {
    const auto lineStart = static_cast<std::size_t>(choice.layout.find(target));
    // Erasing the column shifts the places behind it down by one. In "0111", moving column 1 to
    // position 2 of its line inserts it at position 1, behind its former neighbour.
    if (from - lineStart < position) --position;
  }
  choice.columns.erase(choice.columns.begin() + static_cast<std::ptrdiff_t>(from));
  choice.layout.erase(from, 1);
  std::size_t insertAt = choice.layout.size();
  const std::size_t lineStart = choice.layout.find_first_of(std::string_view("012345").substr(
      static_cast<std::size_t>(target - '0')));
  if (lineStart != std::string::npos) {
    std::size_t onLine = 0;
    while (lineStart + onLine < choice.layout.size() && choice.layout[lineStart + onLine] == target) {
      ++onLine;
    }
    insertAt = lineStart + std::min(position, onLine);
  }
  choice.columns.insert(choice.columns.begin() + static_cast<std::ptrdiff_t>(insertAt),
                        std::move(column));
  choice.layout.insert(insertAt, 1, target);
  while (!choice.layout.empty() && choice.layout.front() != '0') {
    for (char& digit : choice.layout) --digit;
  }
}

std::u16string BuildCsvAddress(const TCsvTable& table, const TCsvChoice& choice,
                               std::size_t row) {
  if (choice.columns.empty()) return {};
  std::u16string text = ValueOf(table, row, choice.columns.front());
  for (std::size_t i = 1; i < choice.columns.size(); ++i) {
    const int skipped = choice.layout[i] - choice.layout[i - 1];
    for (int line = 0; line < skipped; ++line) {
      // A line the layout skips, as between the digits of "02", holds a blank and so survives the
      // joining below, while a line whose columns are all empty is dropped.
      if (line > 0) text += u' ';
      text += u"\r\n";
    }
    const std::u16string value = ValueOf(table, row, choice.columns[i]);
    if (value.empty()) continue;
    if (!text.empty() && text.back() != u'\n' && text.back() != u' ') text += u' ';
    text += value;
  }
  return JoinedNonEmptyLines(text);
}

std::vector<std::size_t> ImportedCsvRows(const TCsvTable& table, const TCsvChoice& choice) {
  std::vector<std::size_t> all(table.rows.size());
  for (std::size_t row = 0; row < all.size(); ++row) all[row] = row;
  // With more than three columns, a row with only its first column filled is left out, but one
  // with an empty first column stays. Should no row remain, all are imported.
  if (choice.columns.size() <= 3) return all;
  std::vector<std::size_t> valid;
  for (const std::size_t row : all) {
    const bool firstEmpty = ValueOf(table, row, choice.columns.front()).empty();
    const bool otherValue =
        std::any_of(choice.columns.begin() + 1, choice.columns.end(),
                    [&](const std::u16string& column) { return !ValueOf(table, row, column).empty(); });
    if (firstEmpty || otherValue) valid.push_back(row);
  }
  return valid.empty() ? all : valid;
}

TAddressList ImportCsvAddresses(const TCsvTable& table, const TCsvChoice& choice) {
  TAddressList addresses;
  for (const std::size_t row : ImportedCsvRows(table, choice)) {
    TEnvAddress entry;
    entry.address = CutAddressText(BuildCsvAddress(table, choice, row), kMaxAddressLength);
    // The name is the address's first line. The number in a substitute name counts data rows from
    // 1, including those left out of the import.
    entry.name = CutAddressText(std::u16string_view(entry.address).substr(0, entry.address.find(u'\r')),
                                kMaxAddressNameLength);
    if (entry.name.empty()) entry.name = u"Address " + Utf8ToUtf16(std::to_string(row + 1));
    addresses.push_back(std::move(entry));
  }
  return addresses;
}

}  // namespace qm
