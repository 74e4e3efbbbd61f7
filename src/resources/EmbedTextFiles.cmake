# Writes OUTPUT, a C++ source holding every ".txt" file of FOLDER as a byte
# array named by the file's name without its extension, and the lookup
# FUNCTION declared in HEADER (a name compared without regard to case gives
# the file's text); with NAMES_FUNCTION also the list of every name. Run by
# the build (cmake -P).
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
get_filename_component(folder_name "${FOLDER}" NAME)
set(names_function "")
if(NAMES_FUNCTION)
  set(names_function "
std::vector<std::string_view> ${NAMES_FUNCTION}() {
  std::vector<std::string_view> names;
  for (const auto& entry : kLists) names.push_back(entry.first);
  return names;
}
")
endif()
file(WRITE "${OUTPUT}.new" "// Generated from src/resources/${folder_name} when the program is built.
#include \"${HEADER}\"

#include <array>
#include <utility>
#include <vector>

namespace qm {
namespace {
${arrays}
const std::pair<std::string_view, std::string_view> kLists[] = {
${table}};
}  // namespace

std::optional<std::string_view> ${FUNCTION}(std::string_view name) {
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
${names_function}
}  // namespace qm
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
