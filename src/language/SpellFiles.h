// File helpers of the spellchecking code: UTF-16 paths over the platform's
// file layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// True when the path names anything.
bool SpellFileExists(const std::u16string& path);
// The file whole; false when it cannot be read or is larger than `maxBytes`.
bool ReadSpellFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes);
// The name after the last "/" or "\".
std::u16string FileNameOf(std::u16string_view path);
// The folder part with its trailing "/"; empty when there is none.
std::u16string FolderOfPath(std::u16string_view path);
// The path with its extension (from the last "." of the name) replaced.
std::u16string WithExtension(std::u16string_view path, std::u16string_view extension);

}  // namespace qm
