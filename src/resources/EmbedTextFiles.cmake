# Writes OUTPUT, a C++ source holding every ".txt" file of FOLDER as a byte
# array named by the file's name without its extension, and the lookup
# BuiltInAutocorrectList. Run by the build (cmake -P).
file(GLOB inputs "${FOLDER}/*.txt")
list(SORT inputs)
set(arrays "")
set(table "")
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME_WE)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char k_${name}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", std::string_view(k_${name}, sizeof k_${name} - 1)},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from src/resources/autocorrect when the program is built.
#include \"resources/AutocorrectLists.h\"

#include <array>
#include <utility>

namespace qm {
namespace {
${arrays}
const std::pair<std::string_view, std::string_view> kLists[] = {
${table}};
}  // namespace

std::optional<std::string_view> BuiltInAutocorrectList(std::string_view name) {
  for (const auto& [listName, text] : kLists) {
    if (listName.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      same = lower(listName[i]) == lower(name[i]);
    }
    if (same) return text;
  }
  return std::nullopt;
}

}  // namespace qm
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
