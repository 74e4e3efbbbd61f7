/*
 * Picks the installed font files a book can embed and writes the CSS that names them.
 * FindEbookFontFiles looks up each family and style combination once, drops what is excluded or
 * unsuitable and returns the rest in order of first use; EbookFontFaceRules turns that list into
 * rules. The rules refer to the stored file names, so the files must go into the fonts folder
 * under exactly those names.
 */
#include "output/epub/EpubFonts.h"

#include <algorithm>
#include <set>

#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "platform/fonts/FontMatch.h"

namespace qm {
namespace {

bool IsOutlineFontFile(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = platform::FamilyKey(path.substr(dot));
  return extension == ".ttf" || extension == ".otf";
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

std::vector<TEbookFontFile> FindEbookFontFiles(const std::vector<TFontFormat>& formats,
                                               const std::vector<std::u16string>& exceptions) {
  std::set<std::string> excluded;
  for (const std::u16string& family : exceptions) excluded.insert(platform::FamilyKey(Utf16ToUtf8(family)));
  std::vector<TEbookFontFile> found;
  std::set<std::string> asked, paths, names;
  for (const TFontFormat& format : formats) {
    const TRegFont* font = IsDefined(format[kCharFont]) ? RegFontByRef(format[kCharFont]) : nullptr;
    if (!font || font->name.empty()) continue;
    const std::string family = Utf16ToUtf8(font->name);
    const bool bold = IsOn(format[kCharBold]);
    const bool italic = IsOn(format[kCharItalic]);
    const std::string key = platform::FamilyKey(family);
    // The key is remembered before the lookup, so a style whose match is rejected further down is
    // not looked up again. Bold italic gives a key ending in "/bi", the regular style one ending
    // in "/".
    if (excluded.contains(key) || !asked.insert(key + (bold ? "/b" : "/") + (italic ? "i" : "")).second)
      continue;
    const std::vector<platform::TFontFile> files = platform::MatchFontFiles(family, bold, italic, false);
    if (files.empty()) continue;
    const platform::TFontFile& file = files.front();
    if (file.faceIndex != 0 || !IsOutlineFontFile(file.path)) continue;
    if (platform::FamilyKey(file.family) != key && !platform::HasMetricCompatibleFont(family)) continue;
    const std::string name = WithoutBlanks(file.path.substr(file.path.rfind('/') + 1));
    // A file serves every style it was found for; another file of the same
    // name elsewhere would overwrite it in the book.
    if (!paths.insert(file.path).second || !names.insert(name).second) continue;
    found.push_back({family, bold, italic, file.path, name});
  }
  return found;
}

std::string EbookFontFaceRules(const std::vector<TEbookFontFile>& fonts) {
  std::string rules;
  for (const TEbookFontFile& font : fonts) {
    std::string family;
    // An unescaped quote would end the CSS string early and a backslash would alter the character
    // after it.
    for (const char c : font.family) {
      if (c == '"' || c == '\\') family += '\\';
      family += c;
    }
    rules += "@font-face{font-family:\"" + family + "\";font-style:" + (font.italic ? "italic" : "normal") +
             ";font-weight:" + (font.bold ? "bold" : "normal") + ";src:url(fonts/" + font.fileName + ")}\r\n";
  }
  return rules;
}

}  // namespace qm
