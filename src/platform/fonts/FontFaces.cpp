/*
 * Finds the face for a family and style by trying sources in a fixed order. FaceFor asks the
 * registered faces, then the matches it remembers, and only then opens the files fontconfig
 * proposes. Both maps live as long as the process and are keyed through FamilyKey, so spellings
 * that differ in case share an entry. Registrations bypass the remembered matches, so they take
 * effect at the next lookup and survive ForgetFaceMatches.
 */
#include "platform/fonts/FontFaces.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/fonts/FontMatch.h"
#include "platform/fonts/FreeTypeFace.h"
#include "platform/fonts/SymbolEncoding.h"

namespace qm::platform {
namespace {

class TFallbackFace final : public IFontFace {
 public:
  TFallbackFace() {
    metrics_.unitsPerEm = 1000;
    metrics_.ascender = metrics_.winAscent = 800;
    metrics_.descender = -200;
    metrics_.winDescent = 200;
    metrics_.avgCharWidth = 500;
  }
  const std::string& FamilyName() const override { return family_; }
  const TFaceMetrics& Metrics() const override { return metrics_; }
  std::uint32_t GlyphIndex(char32_t) const override { return 1; }
  std::int32_t GlyphAdvance(std::uint32_t) const override { return 500; }
  std::vector<TKernPair> KerningPairs() const override { return {}; }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string family_;
  TFaceMetrics metrics_;
};

std::map<std::string, std::shared_ptr<IFontFace>>& Registered() {
  static std::map<std::string, std::shared_ptr<IFontFace>> faces;
  return faces;
}

using TStyleKey = std::tuple<std::string, bool, bool>;

std::map<TStyleKey, std::shared_ptr<IFontFace>>& Matches() {
  static std::map<TStyleKey, std::shared_ptr<IFontFace>> matches;
  return matches;
}

std::shared_ptr<IFontFace> OpenFirst(const std::vector<TFontFile>& files) {
  for (const TFontFile& file : files) {
    if (auto face = OpenFontFile(file.path, file.faceIndex)) return face;
  }
  return nullptr;
}

// Tries the single best match first and asks for the whole sorted list only when that file does
// not open.
std::shared_ptr<IFontFace> MatchInstalled(std::string_view family, bool bold, bool italic) {
  if (auto face = OpenFirst(MatchFontFiles(family, bold, italic, false))) return face;
  if (auto face = OpenFirst(MatchFontFiles(family, bold, italic, true))) return face;
  return FallbackFace();
}

}  // namespace

std::shared_ptr<IFontFace> FaceFor(std::string_view family, bool bold, bool italic) {
  if (auto registered = RegisteredFace(family)) return registered;
  const TStyleKey key{FamilyKey(family), bold, italic};
  auto& matches = Matches();
  if (auto found = matches.find(key); found != matches.end()) return found->second;
  auto face = FaceForSymbolCodes(family, MatchInstalled(family, bold, italic));
  matches.emplace(key, face);
  return face;
}

void RegisterFace(std::string_view family, std::shared_ptr<IFontFace> face) {
  if (face) {
    // Wrapped once here, so RegisteredFace and FaceFor hand out the same object at each lookup.
    Registered()[FamilyKey(family)] = FaceForSymbolCodes(family, std::move(face));
  } else {
    Registered().erase(FamilyKey(family));
  }
}

std::shared_ptr<IFontFace> RegisteredFace(std::string_view family) {
  const auto& faces = Registered();
  if (faces.empty()) return nullptr;
  const auto found = faces.find(FamilyKey(family));
  return found == faces.end() ? nullptr : found->second;
}

void ForgetFaceMatches() {
  // Drops only this map's references; a face a caller still holds stays alive through its shared
  // pointer.
  Matches().clear();
  ForgetOpenedFontFiles();
}

std::shared_ptr<IFontFace> FallbackFace() {
  static const std::shared_ptr<IFontFace> face = std::make_shared<TFallbackFace>();
  return face;
}

}  // namespace qm::platform
