// Owning handles for fontconfig objects, shared by the font-layer files that
// talk to fontconfig.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

namespace qm::platform {

struct TFcFontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct TFcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TFcObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using TFcFontSetPtr = std::unique_ptr<FcFontSet, TFcFontSetDeleter>;
using TFcPatternPtr = std::unique_ptr<FcPattern, TFcPatternDeleter>;
using TFcObjectSetPtr = std::unique_ptr<FcObjectSet, TFcObjectSetDeleter>;

inline TFcPatternPtr FamilyPattern(const std::string& family) {
  TFcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  return pattern;
}

// The string value `id` of an object of a pattern; empty when absent.
inline std::string PatternString(FcPattern* pattern, const char* object, int id = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, id, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

}  // namespace qm::platform
