// Word and phrase lists kept as plain text files, one item a line: what the
// list editors load and save. Writing joins the items with CR LF (none after
// the last) and marks the file as UTF-8 only when it holds non-ASCII text;
// reading takes a file without the mark as the settings file does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileIO.h"

namespace qm {

using TStringListCheck = std::function<bool(const std::u16string&)>;

// The order of the editors' sorted lists: letters compare without regard to
// case, and only items equal that way fall back to their exact characters.
bool StringListLess(std::u16string_view a, std::u16string_view b);
// Sorts the items in that order.
void SortStringList(std::vector<std::u16string>& items);

// The lines of a file's bytes (LF, CR LF or a lone CR end a line).
std::vector<std::u16string> StringListLines(std::string_view bytes);
// The items as file bytes.
std::string StringListFileBytes(const std::vector<std::u16string>& items);

// Sorts the lines and drops the empty ones, those the check (when given)
// rejects and those equal to the line before them.
void TidyLoadedStringList(std::vector<std::u16string>& lines, const TStringListCheck& accept);

// Reads a list file into `lines` (untidied). On an error `lines` is left
// as it was.
[[nodiscard]] std::optional<platform::TFileError> ReadStringListFile(
    const std::string& path, std::vector<std::u16string>& lines);
[[nodiscard]] std::optional<platform::TFileError> WriteStringListFile(
    const std::string& path, const std::vector<std::u16string>& items);

}  // namespace qm
