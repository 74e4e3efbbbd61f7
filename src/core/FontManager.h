// The shared font manager: enumerates the installed fonts into the font
// registry, adds the private fonts of a portable installation, answers the
// font lists of the font boxes, and hands out shared fonts (one face at one
// pixel size, with its metrics and a cache of character widths) and kerning
// tables, which line measuring uses in its inner loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Fonts.h"
#include "core/FormatTypes.h"
#include "platform/fonts/ScaledFont.h"

namespace qm {

// The text metrics of a shared font, in pixels.
struct TTextMetrics {
  std::int32_t height = 0;  // ascent + descent
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t internalLeading = 0;
  std::int32_t externalLeading = 0;
  std::int32_t aveCharWidth = 0;
  std::int32_t weight = 400;
  bool italic = false;
};

// One font at one pixel height, for one combination of registered font,
// weight, italic and horizontal scale.
class TSharedFont {
 public:
  TSharedFont(const TFontFormat& format, std::int32_t height);
  TSharedFont(const TSharedFont&) = delete;
  TSharedFont& operator=(const TSharedFont&) = delete;

  // The advance width of a character in pixels; 0 for a character that
  // cannot be measured.
  std::int32_t CharWidth(char32_t code);

  std::int32_t Ascent() const { return metrics.ascent; }
  std::int32_t Descent() const { return descent; }
  const platform::TScaledFont& Scaled() const { return scaled_; }

  // The format it was made from, slot 1 holding the pixel height.
  TFontFormat format;
  std::int32_t descent = 0;
  std::int32_t lineHeight = 0;  // ascent + descent
  // The line ascent less the cell ascent: how far drawing from the cell's
  // top must move text down to sit on the line's baseline.
  std::int32_t ascentShift = 0;
  // Ascent and descent are the line's: the hhea ascent and descent with the
  // line gap shared between them.
  TTextMetrics metrics;
  std::int32_t useCount = 0;
  // What the renderer attaches to draw with this font; released with it.
  std::shared_ptr<void> rendererData;

 private:
  std::int32_t Measure(char32_t code) const;

  platform::TScaledFont scaled_;
  std::array<std::int32_t, 256> lowWidths_;
  std::vector<char32_t> highChars_;  // sorted, parallel to highWidths_
  std::vector<std::int32_t> highWidths_;
};

// The styles a font's face lacks, which drawing imitates on the screen, in
// print and in PDF alike: bold asked of a face that is not bold is drawn
// with its outlines stroked as well as filled (a line width of a thirtieth
// of the em), italic asked of an upright face is slanted.
struct TFakedStyles {
  bool bold = false;
  bool italic = false;
};
TFakedStyles FakedStyles(const TSharedFont& font);
constexpr double kFakeBoldStrokePerEm = 1.0 / 30;
constexpr double kFakeItalicSlant = 0.1763;  // tan 10 degrees

struct TKerningPair {
  char16_t first;
  char16_t second;
  std::int32_t amount;  // pixels
};

// The kerning pairs of one font at one height, sorted by first and then
// second character.
struct TKerningPairs {
  TFontFormat key;  // the format with slot 1 holding the pixel height
  std::vector<TKerningPair> pairs;
};

// The amount of a pair in pixels; 0 when the table does not list it or
// there is no table.
std::int32_t KerningAmount(const TKerningPairs* table, char16_t first, char16_t second);

// The edit box a font name was typed into, for the name check.
class IFontNameField {
 public:
  virtual ~IFontNameField() = default;
  virtual void Focus() = 0;
  // Tells the user that the box needs a value.
  virtual void ShowValueRequired() = 0;
};

struct TFontManagerSetup {
  // The folder whose .otf, .ttc and .ttf files the program adds for itself
  // (a portable installation's "Fonts" folder); empty for none.
  std::string privateFontFolder;
};

// The setup start-up uses: the "Fonts" folder of the program folder when
// the program runs portable.
TFontManagerSetup DefaultFontManagerSetup();

class TFontManager {
 public:
  static constexpr std::size_t kSharedFontsKept = 128;

  explicit TFontManager(const TFontManagerSetup& setup = DefaultFontManagerSetup());
  ~TFontManager();
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  TRegFont& FindOrAddFont(std::u16string_view name, std::int32_t charset);
  // The favourite fonts that are registered, in their order, each once.
  std::vector<TRegFont*> FavoriteFonts() const;
  // The favourite fonts that are registered, in their order; then, unless
  // only favourites are wanted, every installed font that is not a favourite.
  std::vector<TRegFont*> GetFontNames() const;
  // Validates a font name typed into a dialog: an empty name is accepted only
  // when the reference is undefined; a name not in the registry is accepted
  // only when the user answers Yes to "The "%s" font is unavailable on this
  // system. Use this font anyway?". On success the reference is the name's record.
  bool CheckFontName(TFontRef& reference, std::u16string_view name, IFontNameField* field);

  // Makes the shared font of the format's key at the height current and
  // returns it. A negative height is the em (character height), a positive
  // one the cell height; 0 is the smallest size.
  TSharedFont& GetSharedFont(const TFontFormat& format, std::int32_t height);
  TSharedFont* CurrentSharedFont() const { return current_; }
  // Makes the kerning table of the format's key at the height current.
  const TKerningPairs& GetKerningPairs(const TFontFormat& format, std::int32_t height);
  const TKerningPairs* CurrentKerningPairs() const { return currentKerning_; }

  // Keeps the kSharedFontsKept most used shared fonts and the current one.
  void TrimSharedFonts();
  std::size_t SharedFontCount() const { return sharedFonts_.size(); }
  // Rises whenever shared fonts are freed, so that holders of one know to ask again.
  std::uint32_t Generation() const { return generation_; }

  // The installed fonts changed: records are enumerated again and shared
  // fonts and kerning tables made anew.
  void FontsChanged();
  // Runs after FontsChanged (missing-font notifications, views, symbol window).
  std::function<void()> onFontsChanged;

  // A full face name ("DejaVu Sans Bold") of an installed font.
  bool IsFaceName(std::u16string_view name) const;

  TRegFont& Arial() const { return *fixed_[0]; }
  TRegFont& TimesNewRoman() const { return *fixed_[1]; }
  TRegFont& Symbol() const { return *fixed_[2]; }
  TRegFont& Wingdings() const { return *fixed_[3]; }

  const std::vector<std::string>& PrivateFonts() const { return privateFonts_; }
  // Stored by the configuration manager as "FavFonts".
  std::vector<std::u16string> favoriteFonts;
  // The option "Use M&y Favorite Fonts only".
  bool useFavoritesOnly = false;
  // Asks the optional warning of an unavailable font; Yes or No. Empty:
  // the user-interface service asks.
  std::function<int(const std::string& text)> askUseUnavailableFont;

 private:
  void AddPrivateFonts(const std::string& folder);
  void Enumerate();
  // Records that are not installed but can be drawn: face names, registered
  // faces and fonts with a metric-compatible substitute.
  void MarkAvailableFonts();
  void FreeSharedFonts();

  std::vector<std::string> privateFonts_;
  std::set<std::u16string> faceIndex_;                     // lower-case full face names
  std::vector<std::unique_ptr<TSharedFont>> sharedFonts_;  // most recent first
  TSharedFont* current_ = nullptr;
  std::vector<std::unique_ptr<TKerningPairs>> kerningTables_;
  const TKerningPairs* currentKerning_ = nullptr;
  std::array<TRegFont*, 4> fixed_{};
  std::uint32_t generation_ = 0;
};

// The program's font manager, created on first use (start-up creates it).
TFontManager& FontManager();
// The font manager has been made (the program makes it at start-up).
bool FontManagerExists();
// Frees it (shutdown, tests); the registry stays.
void FreeFontManager();
// Whether the manager exists and knows the name as a full face name.
bool IsInstalledFaceName(std::u16string_view name);

}  // namespace qm
