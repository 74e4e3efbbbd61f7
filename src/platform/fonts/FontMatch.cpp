/*
 * Answers questions about fonts by building a fontconfig pattern and running one of two kinds of
 * query. Matching and sorting first apply the configuration's substitutions, so they find a font
 * even for an unknown family, while listing takes the pattern literally and returns only fonts
 * that have what it names. The null configuration passed throughout is fontconfig's current one,
 * so fonts added for the process show up in later queries. Results are copied into plain strings
 * and structs before the owning handles release them.
 */
#include "platform/fonts/FontMatch.h"

#include <set>
#include <unordered_map>

#include "platform/fonts/FontConfigHandles.h"

namespace qm::platform {
namespace {

// Family, weight and slant go in before the substitutions: the configuration's rules can test
// them, and the default substitution fills in only what is still absent.
TFcPatternPtr StylePattern(std::string_view family, bool bold, bool italic) {
  TFcPatternPtr pattern = FamilyPattern(std::string(family));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

bool FontFileOf(FcPattern* font, TFontFile& file) {
  file.path = PatternString(font, FC_FILE);
  if (file.path.empty()) return false;
  int index = 0;
  // A pattern without an index means the first face of its file.
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  file.faceIndex = index;
  file.family = PatternString(font, FC_FAMILY);
  return true;
}

bool GetBool(FcPattern* font, const char* object) {
  FcBool value = FcFalse;
  return FcPatternGetBool(font, object, 0, &value) == FcResultMatch && value;
}

bool LooksLikeSymbolFont(FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  // Symbol fonts place their codes at 0xF000 plus the code, so the glyph for 'A' (0x41) sits at
  // 0xF041. A font that also maps plain 'A' does not count.
  return !FcCharSetHasChar(charset, 'A') && FcCharSetHasChar(charset, 0xF041);
}

}  // namespace

std::string FamilyKey(std::string_view family) {
  std::string key(family);
  for (char& c : key) {
    // Bytes of non-ASCII UTF-8 characters lie outside A to Z and pass unchanged, so "DejaVu"
    // becomes "dejavu" but an accented capital keeps its case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::vector<TFontFile> MatchFontFiles(std::string_view family, bool bold, bool italic, bool all) {
  std::vector<TFontFile> files;
  TFcPatternPtr pattern = StylePattern(family, bold, italic);
  FcResult result = FcResultNoMatch;
  if (!all) {
    // FcFontMatch returns a new pattern that the caller must destroy, hence the owning handle; the
    // patterns in the sorted set below belong to the set and are only borrowed.
    TFcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    TFontFile file;
    if (match && FontFileOf(match.get(), file)) files.push_back(file);
    return files;
  }
  // FcFalse turns trimming off, so fonts that add no new characters stay in the list as further
  // candidates.
  TFcFontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return files;
  for (int i = 0; i < sorted->nfont; ++i) {
    TFontFile file;
    if (FontFileOf(sorted->fonts[i], file)) files.push_back(file);
  }
  return files;
}

std::vector<TInstalledFamily> ListInstalledFamilies() {
  TFcPatternPtr pattern(FcPatternCreate());
  TFcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, FC_SPACING, FC_CHARSET, nullptr));
  TFcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  std::vector<TInstalledFamily> families;
  if (!fonts) return families;
  std::unordered_map<std::string, std::size_t> seen;  // lower-case name -> index in families
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    const bool outline = GetBool(font, FC_OUTLINE);
    int spacing = FC_PROPORTIONAL;
    // The result is not checked because a font without a spacing value leaves the proportional
    // default in place.
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    // A font can carry several family names, for instance in different languages; the first absent
    // or empty one ends the loop.
    for (int id = 0;; ++id) {
      std::string name = PatternString(font, FC_FAMILY, id);
      if (name.empty()) break;
      // The size before the push is the index the new entry will get, so a newly added name must
      // be pushed before the next emplace. The first name maps to 0, the second to 1.
      const auto [at, added] = seen.emplace(FamilyKey(name), families.size());
      if (!added) {
        // Only the outline flag is merged; spelling, symbol and pitch stay as the first font with
        // this name gave them.
        families[at->second].outline |= outline;
        continue;
      }
      families.push_back({std::move(name), outline, LooksLikeSymbolFont(font), spacing >= FC_MONO});
    }
  }
  return families;
}

std::vector<std::string> ListFaceNames() {
  TFcPatternPtr pattern(FcPatternCreate());
  TFcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, nullptr));
  TFcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  // The set drops duplicates and makes the returned names sorted bytewise.
  std::set<std::string> names;
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    for (int id = 0;; ++id) {
      const std::string full = PatternString(font, FC_FULLNAME, id);
      if (full.empty()) break;
      names.insert(full);
    }
    const std::string family = PatternString(font, FC_FAMILY);
    const std::string style = PatternString(font, FC_STYLE);
    if (!family.empty()) names.insert(style.empty() ? family : family + " " + style);
  }
  return {names.begin(), names.end()};
}

// Configuration aliases bind the fonts they declare compatible strongly to the
// family; the generic fallbacks that follow are bound weakly.
bool HasMetricCompatibleFont(std::string_view family) {
  TFcPatternPtr pattern = FamilyPattern(std::string(family));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  const std::string requested = FamilyKey(family);
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int id = 0;
       FcPatternGetWithBinding(pattern.get(), FC_FAMILY, id, &value, &binding) == FcResultMatch;
       ++id) {
    // The value still belongs to the pattern, so it is copied into a string below before use.
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    const std::string alias = reinterpret_cast<const char*>(value.u.s);
    // The requested family itself is in the list with a strong binding; without this test an
    // installed family would count as its own substitute.
    if (FamilyKey(alias) == requested) continue;
    // No substitution is applied to this pattern, so the list holds only fonts that really carry
    // the alias as a family name.
    TFcPatternPtr exact = FamilyPattern(alias);
    TFcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    TFcFontSetPtr fonts(FcFontList(nullptr, exact.get(), objects.get()));
    if (fonts && fonts->nfont > 0) return true;
  }
  return false;
}

bool AddApplicationFontFile(const std::string& path) {
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
}

void ClearApplicationFonts() { FcConfigAppFontClear(nullptr); }

bool HaveOutlineFontFiles() {
  TFcPatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  TFcObjectSetPtr objects(FcObjectSetBuild(FC_FILE, nullptr));
  TFcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  return fonts && fonts->nfont > 0;
}

std::string SystemFontFolder() {
  std::string folder;
  if (FcStrList* folders = FcConfigGetFontDirs(nullptr)) {
    if (const FcChar8* first = FcStrListNext(folders))
      folder = reinterpret_cast<const char*>(first);
    // The list must be released with FcStrListDone, and only after the name has been copied out of
    // it.
    FcStrListDone(folders);
  }
  return folder.empty() ? "/usr/share/fonts" : folder;
}

// Fontconfig checks the folders only once its configured rescan interval has passed, so a call
// soon after the last check may change nothing.
void RescanInstalledFonts() { FcInitBringUptoDate(); }

}  // namespace qm::platform
