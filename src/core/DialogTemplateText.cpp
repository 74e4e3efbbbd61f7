// Reading a language pack's dialog template files.
#include "core/DialogTemplateText.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {


// Turns the text form of a dialog template into a TDialogTemplate, or supplies the built-in one
// when no usable text is found. LoadDialogTemplate reads the language pack's file and passes its
// contents to ParseDialogTemplateText, which cuts them into meaningful lines, splits each line
// into fields and converts the numeric fields. Parsing is all or nothing: a bad field anywhere
// gives nullopt, so a half-read template never reaches the caller. No state is kept between calls.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The fields of a line: split at commas outside double quotes, trimmed. A
// line whose first field is not quoted has none; the first field loses its
// quotes.
std::vector<std::string> SplitFields(std::string_view line) {
  // The loop runs one step past the end so that the last field is stored too, which also means
  // `fields` is never empty when front() is taken. For the line "a,b", 5 the comma inside the
  // quotes is skipped and the fields are a,b and 5.
  std::vector<std::string> fields;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == ',' && !quoted)) {
      fields.emplace_back(Trim(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  std::string& first = fields.front();
  if (first.size() < 2 || first.front() != '"' || first.back() != '"') return {};
  // Removes inner quotes as well as the outer pair, so a caption cannot contain a double quote.
  std::erase(first, '"');
  return fields;
}

// A decimal number with an optional sign, or a hexadecimal one after "$",
// as a 32-bit value; -1 and texts that do not read are none.
std::optional<std::int32_t> ReadNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with('$')) {
    text.remove_prefix(1);
    base = 16;
  }
  std::uint32_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The whole text must be consumed, so "12x" fails. A second sign fails too, because from_chars
  // reads no minus sign into an unsigned type.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  // `negative` adds one to the limit, so -2147483648 is accepted and 2147483648 is not.
  // Hexadecimal may use all 32 bits, as style words with the top bit set need: $80000000 becomes
  // the lowest negative value.
  if (base == 10 &&
      magnitude > std::uint32_t{std::numeric_limits<std::int32_t>::max()} + negative) {
    return std::nullopt;
  }
  const auto value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  if (value == -1) return std::nullopt;
  return value;
}

bool FitsShort(std::int32_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
}

bool IsPredefinedClass(std::int32_t atom) { return atom >= kClassButton && atom <= kClassComboBox; }

// Reads fields[first..] as numbers into the targets; false when any fails.
bool ReadNumbers(const std::vector<std::string>& fields, std::size_t first,
                 std::initializer_list<std::int32_t*> targets) {
  // Indexes `fields` without a bounds check, so callers compare the field count first. On failure
  // the earlier targets have already been written, and callers drop the object.
  std::size_t i = first;
  for (std::int32_t* target : targets) {
    const auto value = ReadNumber(fields[i++]);
    if (!value) return false;
    *target = *value;
  }
  return true;
}

std::optional<TDialogControl> ReadControl(const std::vector<std::string>& fields) {
  if (fields.size() != 9) return std::nullopt;
  TDialogControl control;
  control.text = fields[0];
  std::int32_t style = 0, exStyle = 0, atom = 0;
  if (!ReadNumbers(fields, 1,
                   {&control.x, &control.y, &control.width, &control.height, &style, &exStyle,
                    &control.id, &atom})) {
    return std::nullopt;
  }
  for (const std::int32_t value : {control.x, control.y, control.width, control.height}) {
    if (!FitsShort(value)) return std::nullopt;
  }
  // An id of 65535 has to be written as 65535 or $FFFF, since ReadNumber refuses -1.
  if (control.id < 0 || control.id > 0xFFFF || !IsPredefinedClass(atom)) return std::nullopt;
  control.style = static_cast<std::uint32_t>(style);
  control.exStyle = static_cast<std::uint32_t>(exStyle);
  control.classAtom = static_cast<std::uint16_t>(atom);
  return control;
}

// The returned views point into `text`, which must outlive them. A CR LF pair ends two lines, the
// second of them empty and therefore dropped.
std::vector<std::string_view> MeaningfulLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && !line.starts_with(';')) lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::optional<TDialogTemplate> ParseDialogTemplateText(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  const std::vector<std::string_view> lines = MeaningfulLines(text);
  // One header and at least two controls; the extra one in the upper limit is the header line.
  if (lines.size() < 3 || lines.size() > limits::kMaxDialogTemplateControls + 1) {
    return std::nullopt;
  }
  const std::vector<std::string> header = SplitFields(lines[0]);
  TDialogTemplate result;
  if (header.size() != 3 || !ReadNumbers(header, 1, {&result.width, &result.height})) {
    return std::nullopt;
  }
  if (result.width == 0 || result.height == 0 || !FitsShort(result.width) ||
      !FitsShort(result.height)) {
    return std::nullopt;
  }
  result.caption = header[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::optional<TDialogControl> control = ReadControl(SplitFields(lines[i]));
    if (!control) return std::nullopt;
    result.controls.push_back(std::move(*control));
  }
  return result;
}

std::optional<TDialogTemplate> LoadDialogTemplate(std::string_view name) {
  if (const auto file = GetLangPackFile("Dialogs\\_" + std::string(name) + ".txt")) {
    std::string contents;
    // A true result from ReadWholeFile means failure here. An unreadable or rejected file falls
    // through to the built-in template.
    if (!platform::ReadWholeFile(file->string(), limits::kMaxDialogTemplateFileBytes, contents)) {
      if (auto parsed = ParseDialogTemplateText(contents)) return parsed;
    }
  }
  if (const TDialogTemplate* builtin = BuiltinDialogTemplate(name)) return *builtin;
  return std::nullopt;
}

}  // namespace qm
