// Installed fonts as fontconfig knows them: the families there are, the font
// file a family name and style resolve to (with fontconfig's substitution,
// which maps the family names documents use to metric-compatible fonts), and
// fonts the program adds for itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

struct TFontFile {
  std::string path;
  int faceIndex = 0;
  std::string family;
};

// The family name with its ASCII capitals lowered: family names compare
// without case.
std::string FamilyKey(std::string_view family);

// The font files that serve a family in the style, best first: fontconfig's
// match, then (`all`) the rest of its sorted list. Empty when fontconfig has
// no fonts at all.
std::vector<TFontFile> MatchFontFiles(std::string_view family, bool bold, bool italic, bool all);

struct TInstalledFamily {
  std::string name;
  bool outline = false;
  bool symbol = false;  // no Latin letters, but the private-use symbol codes
  bool fixedPitch = false;
};

// Every family name of every installed font, each once, in fontconfig's
// order; a family counts as outline when any of its fonts is.
std::vector<TInstalledFamily> ListInstalledFamilies();

// The full names of the installed faces ("DejaVu Sans Bold") and the family
// and style combined ("DejaVu Sans Book"), each once.
std::vector<std::string> ListFaceNames();

// True when fontconfig substitutes an installed font for the family that
// its configuration declares metric-compatible (the family itself need not
// be installed): text in such a family lays out as it would with the original.
bool HasMetricCompatibleFont(std::string_view family);

// Adds a font file for this process only; false when fontconfig rejects it.
bool AddApplicationFontFile(const std::string& path);
void ClearApplicationFonts();

// Whether fontconfig knows any outline font file (installed or added).
bool HaveOutlineFontFiles();
// The first font folder of fontconfig's configuration, where the system's
// fonts are installed ("/usr/share/fonts" when it names none).
std::string SystemFontFolder();

// Re-reads the font folders when they changed.
void RescanInstalledFonts();

}  // namespace qm::platform
