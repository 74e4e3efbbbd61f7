/*
 * Turns a character format and a pixel height into measured fonts and kerning tables, and matches
 * the font registry to the fonts the system offers. A request is reduced to a key of font, bold,
 * italic, scale and height. SpecOf picks the face and em for it, and the manager builds a shared
 * font or kerning table only when no cached one matches. The current font and table are remembered
 * so that repeated requests skip the search. Registry records outlive the manager, but it owns the
 * shared fonts, and the generation counter rises when they are trimmed or freed.
 */
#include "core/FontManager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/Environment.h"
#include "core/Formats.h"
#include "platform/fonts/FreeTypeFace.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontFaces.h"
#include "platform/fonts/FontMatch.h"

namespace qm {
namespace {

// Marks a width not yet measured. Zero cannot serve, because it is a real result for a character
// that cannot be measured.
constexpr std::int32_t kUnmeasured = kUndefined;
// Keeps every scaled metric inside 32 bits; far above any size a document
// can ask for (1638 points at 16 times at 500 % on a 384 dpi screen).
constexpr std::int32_t kMaxEmPixels = 1 << 20;
constexpr std::int32_t kMinScale = 1;
constexpr std::int32_t kMaxScale = 600;

// The private fonts of a portable installation, added in this order.
constexpr std::array<std::string_view, 3> kPrivateFontExtensions = {".otf", ".ttc", ".ttf"};

// The fixed records the manager keeps, with the default character format's
// font second.
constexpr std::array<std::u16string_view, 4> kFixedFonts = {u"Arial", u"Times New Roman", u"Symbol",
                                                            u"Wingdings"};

// Folds only A to Z and leaves other letters as they are. The face index and its lookups must both
// go through this function, or names would stop matching.
std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

// An undefined, zero or negative scale counts as 100, and larger values are capped, so 800 gives
// 600. SameKey compares scales through this function, so an undefined scale and 100 share one
// font.
std::int32_t ScaleOf(const TFontFormat& format) {
  const std::int32_t scale = format[kCharScale];
  if (scale == kUndefined || scale <= 0) return 100;
  return std::clamp(scale, kMinScale, kMaxScale);
}

// The slots that pick a shared font, with the height in slot 1.
bool SameKey(const TFontFormat& key, const TFontFormat& format, std::int32_t height) {
  // Only the key's slot 1 is compared with the height. The size slot of the requested format is
  // ignored, since callers pass the pixel height separately.
  return key[kCharFont] == format[kCharFont] && key[kCharSize] == height &&
         IsOn(key[kCharBold]) == IsOn(format[kCharBold]) &&
         IsOn(key[kCharItalic]) == IsOn(format[kCharItalic]) && ScaleOf(key) == ScaleOf(format);
}

// The face of the format's font, and how large it is at the height.
struct TFontSpec {
  std::shared_ptr<platform::IFontFace> face;
  std::int32_t em = 1;
  std::int32_t averageWidth = 0;  // 0: not stretched
};

// A format without a font measures with the default character format's font.
const TRegFont* FontOfFormat(const TFontFormat& format) {
  // The fallback may add a record to the registry, so the result is never null.
  if (const TRegFont* font = RegFontByRef(format[kCharFont])) return font;
  // Looked up each time: the registry belongs to the program state, which a
  // test may make afresh.
  return &qm::FindOrAddFont(kFixedFonts[1], kDefaultCharset);
}

TFontSpec SpecOf(const TFontFormat& format, std::int32_t height) {
  TFontSpec chosen;
  const TRegFont* font = FontOfFormat(format);
  chosen.face = platform::FaceFor(Utf16ToUtf8(font->name), IsOn(format[kCharBold]),
                                  IsOn(format[kCharItalic]));
  const platform::TFaceMetrics& m = chosen.face->Metrics();
  // The em stays 1 for a height of 0. A negative height is widened to 64 bits before its sign is
  // changed, because the lowest 32-bit value has no positive counterpart.
  std::int64_t em = 1;
  if (height < 0) {
    em = -std::int64_t{height};
  } else if (height > 0) {
    // A cell height covers ascent plus descent, so it is scaled down to the em. With 2048 units
    // per em and a cell of 2268 units, a height of 23 gives 20.77, rounded to 21. The lower bound
    // of 1 prevents a division by zero.
    em = platform::ScaleRounded(height, m.unitsPerEm, std::max(m.winAscent + m.winDescent, 1));
  }
  chosen.em = static_cast<std::int32_t>(std::clamp<std::int64_t>(em, 1, kMaxEmPixels));
  const std::int32_t scale = ScaleOf(format);
  if (scale != 100) {
    // The stretched width is a percentage of the unstretched average, so the font is first scaled
    // without stretching. An average of 10 at 150 % gives 15. The result is kept at 1 or more
    // because 0 means not stretched.
    const platform::TScaledFont natural(chosen.face, chosen.em);
    chosen.averageWidth =
        std::max(1, platform::ScaleRounded(natural.AverageCharWidth(), scale, 100));
  }
  return chosen;
}

platform::TScaledFont ScaledOf(const TFontFormat& format, std::int32_t height) {
  TFontSpec chosen = SpecOf(format, height);
  return platform::TScaledFont(std::move(chosen.face), chosen.em, chosen.averageWidth);
}

}  // namespace

// ---- TSharedFont -----------------------------------------------------------------

TSharedFont::TSharedFont(const TFontFormat& fontFormat, std::int32_t height)
    : format(fontFormat), scaled_(ScaledOf(fontFormat, height)) {
  // From here the format serves as the cache key that SameKey compares, so its size slot must hold
  // the pixel height.
  format[kCharSize] = height;
  metrics.ascent = scaled_.CellAscent();
  metrics.descent = scaled_.CellDescent();
  // This is the cell height and stays so when ascent and descent are replaced by the line's values
  // below. Measure derives the em from it, so it must not be recomputed from them.
  metrics.height = metrics.ascent + metrics.descent;
  metrics.internalLeading = scaled_.InternalLeading();
  metrics.externalLeading = scaled_.ExternalLeading();
  metrics.aveCharWidth = scaled_.AverageCharWidth();
  // Weight and italic report what the format asks for, even if the face lacks the style.
  // FakedStyles finds that difference.
  metrics.weight = IsOn(format[kCharBold]) ? 700 : 400;
  metrics.italic = IsOn(format[kCharItalic]);

  // Lines are spaced by the typographic metrics, the line gap shared
  // between above and below, rather than by the cell.
  const std::int32_t lineGap = std::max(0, scaled_.TypoLineGap());
  // An odd gap puts the extra pixel below the baseline: a gap of 5 adds 2 to the ascent and 3 to
  // the descent. The typographic descent is negated because it is counted upwards from the
  // baseline.
  const std::int32_t halfGap = lineGap / 2;
  const std::int32_t lineAscent = scaled_.TypoAscent() + halfGap;
  const std::int32_t lineDescent = -scaled_.TypoDescent() + (lineGap - halfGap);
  ascentShift = lineAscent - metrics.ascent;
  metrics.ascent = lineAscent;
  metrics.descent = lineDescent;
  descent = lineDescent;
  lineHeight = lineAscent + lineDescent;
  lowWidths_.fill(kUnmeasured);
}

// A style is imitated only when the format asks for it and the face source does not have it. A
// face without a known source gets no imitation.
TFakedStyles FakedStyles(const TSharedFont& font) {
  const std::optional<platform::TFaceSource> file =
      platform::FaceSourceOf(font.Scaled().Face());
  if (!file) return {};
  return {IsOn(font.format[kCharBold]) && !file->bold,
          IsOn(font.format[kCharItalic]) && !file->italic};
}

std::int32_t TSharedFont::Measure(char32_t code) const {
  // Cell height less internal leading is the em. These spaces are computed from it instead of
  // being asked of the face: with a height of 23 and a leading of 3, an em space is 20 wide, an en
  // space 10 and a four-per-em space 5.
  const std::int32_t em = metrics.height - metrics.internalLeading;
  switch (code) {
    case 0x2002:  // en space
      return platform::ScaleRounded(em, 50, 100);
    case 0x2005:  // four-per-em space
      return platform::ScaleRounded(em, 25, 100);
    case 0x2003:  // em space
      return em;
    default:
      return scaled_.Advance(code);
  }
}

// Codes below 256 use a directly indexed table filled on demand. Higher codes are found by binary
// search in a sorted list, and a new one is inserted at its place in both parallel vectors.
std::int32_t TSharedFont::CharWidth(char32_t code) {
  if (code < 256) {
    std::int32_t& cell = lowWidths_[code];
    if (cell == kUnmeasured) cell = Measure(code);
    return cell;
  }
  const auto at = std::lower_bound(highChars_.begin(), highChars_.end(), code);
  // The position is kept as an index because the insertion into the character list invalidates the
  // iterator before the width is inserted.
  const auto index = at - highChars_.begin();
  if (at != highChars_.end() && *at == code) return highWidths_[static_cast<std::size_t>(index)];
  const std::int32_t width = Measure(code);
  highChars_.insert(at, code);
  highWidths_.insert(highWidths_.begin() + index, width);
  return width;
}

std::int32_t KerningAmount(const TKerningPairs* table, char16_t first, char16_t second) {
  if (!table) return 0;
  const auto& pairs = table->pairs;
  // The binary search needs the pairs ordered by first character, then by second. GetKerningPairs
  // copies them in the order the scaled font delivers them, so that order must already be this
  // one.
  const auto at = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(first, second),
                                   [](const TKerningPair& pair, std::pair<char16_t, char16_t> key) {
                                     return pair.first != key.first ? pair.first < key.first
                                                                    : pair.second < key.second;
                                   });
  if (at == pairs.end() || at->first != first || at->second != second) return 0;
  return at->amount;
}

// ---- TFontManager ----------------------------------------------------------------

TFontManagerSetup DefaultFontManagerSetup() {
  TFontManagerSetup setup;
  // No separator is added, so the program folder must already end with one.
  if (IsPortable()) setup.privateFontFolder = Utf16ToUtf8(ProgramFolder()) + "Fonts";
  return setup;
}

// Private fonts are added before the enumeration so that it can list them. The fixed records may
// be new to the registry after it, hence the second availability pass. The default font is set
// last because it needs the Times New Roman record.
TFontManager::TFontManager(const TFontManagerSetup& setup) {
  if (!setup.privateFontFolder.empty()) AddPrivateFonts(setup.privateFontFolder);
  Enumerate();
  for (std::size_t i = 0; i < kFixedFonts.size(); ++i) {
    fixed_[i] = &FindOrAddFont(kFixedFonts[i], kDefaultCharset);
  }
  MarkAvailableFonts();
  SetDefaultFontAndLanguage(TimesNewRoman().ref, DefaultCharFormat()[kCharLanguage]);
}

TFontManager::~TFontManager() {
  FreeSharedFonts();
  if (!privateFonts_.empty()) platform::ClearApplicationFonts();
}

void TFontManager::AddPrivateFonts(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened yields no entries, so a missing one simply adds no fonts.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting makes the order of adding repeatable. The extension
  // loop is the outer one: "b.otf" is added before "a.ttf".
  std::sort(files.begin(), files.end());
  for (std::string_view extension : kPrivateFontExtensions) {
    for (const auto& file : files) {
      std::string suffix = file.extension().string();
      std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (suffix != extension) continue;
      if (platform::AddApplicationFontFile(file.string())) privateFonts_.push_back(file.string());
    }
  }
}

void TFontManager::Enumerate() {
  for (const platform::TInstalledFamily& family : platform::ListInstalledFamilies()) {
    if (!family.outline || family.name.empty() || family.name.front() == '@') continue;
    const std::int32_t charset = family.symbol ? kSymbolCharset : kAnsiCharset;
    const std::int32_t pitch = family.fixedPitch ? kFixedPitch | kFamilyModern : kVariablePitch;
    RegisterInstalledFont(Utf8ToUtf16(family.name), charset, pitch);
  }
  // The face index is rebuilt before availability is marked, because MarkAvailableFonts looks
  // names up in it.
  faceIndex_.clear();
  for (const std::string& name : platform::ListFaceNames()) {
    faceIndex_.insert(LowerAscii(Utf8ToUtf16(name)));
  }
  MarkAvailableFonts();
}

void TFontManager::MarkAvailableFonts() {
  for (TRegFont* font : RegisteredFonts()) {
    // Availability is only ever switched on here. FontsChanged has to clear it first, or a removed
    // font would still count as available.
    if (font->available) continue;
    const std::string family = Utf16ToUtf8(font->name);
    font->available = IsFaceName(font->name) || platform::IsFamilyInstalled(family) ||
                      platform::HasMetricCompatibleFont(family);
  }
}

bool TFontManager::IsFaceName(std::u16string_view name) const {
  return faceIndex_.count(LowerAscii(name)) > 0;
}

TRegFont& TFontManager::FindOrAddFont(std::u16string_view name, std::int32_t charset) {
  return qm::FindOrAddFont(name, charset);
}

std::vector<TRegFont*> TFontManager::FavoriteFonts() const {
  std::vector<TRegFont*> fonts;
  for (const std::u16string& name : favoriteFonts) {
    TRegFont* font = FindRegisteredFont(name);
    // Two favourite names may lead to the same record, which then keeps its first position.
    if (font && std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
  }
  return fonts;
}

// Favourites need only be registered, so one that is not installed is still listed. The others
// must be installed.
std::vector<TRegFont*> TFontManager::GetFontNames() const {
  std::vector<TRegFont*> names = FavoriteFonts();
  if (useFavoritesOnly) return names;
  const std::set<const TRegFont*> favorites(names.begin(), names.end());
  for (TRegFont* font : RegisteredFonts()) {
    if (font->installed && !favorites.count(font)) names.push_back(font);
  }
  return names;
}

bool TFontManager::CheckFontName(TFontRef& reference, std::u16string_view name,
                                 IFontNameField* field) {
  if (name.empty()) {
    if (reference == kUndefined) return true;
    if (field) field->ShowValueRequired();
    return false;
  }
  // The test is for registration, not installation. Accepting an unknown name registers it below,
  // so the same name raises no question next time. Refusal leaves the reference untouched.
  if (!FindRegisteredFont(name)) {
    if (field) field->Focus();
    const std::string text = FormatUiText(kTxtFontUnavailableUseAnyway, name);
    const int answer = askUseUnavailableFont
                           ? askUseUnavailableFont(text)
                           : UserInterface().MessageBox(text, TMsgKind::kWarning, kBtnYes | kBtnNo);
    if (answer != kResultYes) return false;
  }
  reference = FindOrAddFont(name, kAnsiCharset).ref;
  return true;
}

// Tries the current font, then the cached ones, and otherwise builds a new one at the front. The
// fonts are held by pointer, so shifting the vector does not move them. The reference stays valid
// until the font is trimmed or freed.
TSharedFont& TFontManager::GetSharedFont(const TFontFormat& format, std::int32_t height) {
  if (!current_ || !SameKey(current_->format, format, height)) {
    current_ = nullptr;
    for (const auto& font : sharedFonts_) {
      if (SameKey(font->format, format, height)) {
        current_ = font.get();
        break;
      }
    }
    if (!current_) {
      sharedFonts_.insert(sharedFonts_.begin(), std::make_unique<TSharedFont>(format, height));
      current_ = sharedFonts_.front().get();
    }
  }
  // Each request counts, including repeats of the current font, because TrimSharedFonts ranks
  // fonts by this total.
  ++current_->useCount;
  return *current_;
}

const TKerningPairs& TFontManager::GetKerningPairs(const TFontFormat& format, std::int32_t height) {
  if (currentKerning_ && SameKey(currentKerning_->key, format, height)) return *currentKerning_;
  // New tables are appended, so searching backwards meets the latest first. A font without pairs
  // gets an empty table, which is cached like the rest.
  for (auto it = kerningTables_.rbegin(); it != kerningTables_.rend(); ++it) {
    if (SameKey((*it)->key, format, height)) {
      currentKerning_ = it->get();
      return *currentKerning_;
    }
  }
  auto table = std::make_unique<TKerningPairs>();
  table->key = format;
  table->key[kCharSize] = height;
  for (const platform::TKernPairPx& pair : ScaledOf(format, height).KerningPairs()) {
    table->pairs.push_back({pair.first, pair.second, pair.amount});
  }
  kerningTables_.push_back(std::move(table));
  currentKerning_ = kerningTables_.back().get();
  return *currentKerning_;
}

void TFontManager::TrimSharedFonts() {
  if (sharedFonts_.size() <= kSharedFontsKept) return;
  std::stable_sort(sharedFonts_.begin(), sharedFonts_.end(),
                   [](const auto& a, const auto& b) { return a->useCount > b->useCount; });
  std::vector<std::unique_ptr<TSharedFont>> kept;
  for (std::size_t i = 0; i < sharedFonts_.size(); ++i) {
    // The current font survives whatever its rank, so 129 can remain: of 200 fonts with the
    // current one ranked 150th, the first 128 and that one stay. Equal counts keep their previous
    // order.
    if (i < kSharedFontsKept || sharedFonts_[i].get() == current_) {
      kept.push_back(std::move(sharedFonts_[i]));
    }
  }
  sharedFonts_ = std::move(kept);
  ++generation_;
}

void TFontManager::FreeSharedFonts() {
  sharedFonts_.clear();
  current_ = nullptr;
  kerningTables_.clear();
  currentKerning_ = nullptr;
  ++generation_;
}

// Flags and platform caches are cleared before the enumeration, so that it sees the new state.
// Shared fonts go next, which invalidates references to them. The callback runs last, so that its
// listeners obtain fonts built from the new faces.
void TFontManager::FontsChanged() {
  for (TRegFont* font : RegisteredFonts()) {
    font->installed = font->available = false;
    font->ForgetCaches();
  }
  platform::RescanInstalledFonts();
  platform::ForgetFontCoverage();
  platform::ForgetFaceMatches();
  ForgetFallbackFonts();
  Enumerate();
  FreeSharedFonts();
  if (onFontsChanged) onFontsChanged();
}

TFontManager& FontManager() { return ProgramState().Part<TFontManager>(); }

bool FontManagerExists() { return ProgramState().Find<TFontManager>() != nullptr; }

void FreeFontManager() { ProgramState().Drop<TFontManager>(); }

bool IsInstalledFaceName(std::u16string_view name) {
  // Looks the manager up without creating it, so asking about a name before start-up has made it
  // gives false and enumerates nothing.
  const TFontManager* manager = ProgramState().Find<TFontManager>();
  return manager && manager->IsFaceName(name);
}

}  // namespace qm
