// The book's small texts: file-as names, language codes, em lengths, link
// addresses and the custom metadata check.
#include "output/epub/EpubText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"
#include "formats/html/HtmlWriter.h"

namespace qm {
namespace {

// Turns the small facts of a book, such as an author, a language id, a length or a typed address,
// into the exact text written in its files, and checks typed XML metadata. The conversions are
// independent of one another and keep nothing between calls. The metadata check is a scanner that
// moves one cursor forward through the text, with a stack of open elements and a set of known
// prefixes, and stops at the first fault. Comparisons without case fold ASCII letters only, so
// accented letters must match exactly.
std::u16string Upper(std::u16string_view word) {
  std::u16string upper(word);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

// Case does not matter, so "jr." and "iii" count too. MakeFileAs splits at commas but not at
// points, which is why "JR" and "JR." are both listed.
bool IsSuffix(std::u16string_view word) {
  const std::u16string upper = Upper(word);
  return upper.size() <= 3 && (upper == u"JR" || upper == u"JR." || upper == u"II" || upper == u"III");
}

// Primary language number and its ISO 639-1 code.
constexpr std::array<std::pair<int, const char*>, 73> kLanguageCodes{{
    {1, "ar"},  {2, "bg"},  {3, "ca"},  {4, "zh"},  {5, "cs"},  {6, "da"},  {7, "de"},
    {8, "el"},  {9, "en"},  {10, "es"}, {11, "fi"}, {12, "fr"}, {13, "he"}, {14, "hu"},
    {15, "is"}, {16, "it"}, {17, "ja"}, {18, "ko"}, {19, "nl"}, {20, "no"}, {21, "pl"},
    {22, "pt"}, {24, "ro"}, {25, "ru"}, {26, "hr"}, {27, "sk"}, {28, "sq"}, {29, "sv"},
    {30, "th"}, {31, "tr"}, {32, "ur"}, {33, "id"}, {34, "uk"}, {35, "be"}, {36, "sl"},
    {37, "et"}, {38, "lv"}, {39, "lt"}, {41, "fa"}, {42, "vi"}, {43, "hy"}, {44, "az"},
    {45, "eu"}, {47, "mk"}, {54, "af"}, {55, "ka"}, {56, "fo"}, {57, "hi"}, {62, "ms"},
    {63, "kk"}, {64, "ky"}, {65, "sw"}, {67, "uz"}, {68, "tt"}, {69, "bn"}, {71, "gu"},
    {72, "or"}, {73, "ta"}, {74, "te"}, {75, "kn"}, {76, "ml"}, {77, "as"}, {78, "mr"},
    {79, "sa"}, {80, "mn"}, {86, "gl"}, {89, "sd"}, {96, "ks"}, {97, "ne"}, {118, "la"},
    {0, nullptr}, {0, nullptr}, {0, nullptr},
}};

// Looked up by exact code, so the keys must be spelled as in kLanguageCodes. A code without an
// entry, "en" among them, gets the English name from TitlePageName.
constexpr std::array<std::pair<const char*, const char16_t*>, 8> kTitlePages{{
    {"de", u"Titelblatt"},
    {"es", u"T\u00EDtulo p\u00E1gina"},
    {"fr", u"Page titre"},
    {"it", u"Titolo pagina"},
    {"nl", u"Titelblad"},
    {"no", u"Tittelblad"},
    {"pt", u"P\u00E1gina de t\u00EDtulo"},
    {"sv", u"Titel siden"},
}};

// The size test comes first so that a text shorter than the prefix is refused rather than compared
// with part of it.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// ---- The strict fragment check ----

class TFragmentCheck {
 public:
  // Keeps a view, so the text must outlive the checker. The cursor is not set back, so one checker
  // serves one check.
  explicit TFragmentCheck(std::string_view text) : text_(text) {}

  // Several elements side by side and text outside any element are accepted, because the fragment
  // is set inside the metadata element and needs no root of its own.
  int FaultLine() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '<') {
        if (!Markup()) return Line();
      } else if (c == '&') {
        if (!Reference()) return Line();
      } else {
        ++at_;
      }
    }
    // An element left open is reported at the last line, since the cursor then stands at the end
    // of the text.
    if (!open_.empty()) return Line();
    return 0;
  }

 private:
  // Counts the line feeds before the cursor, so "\r\n" is one line. The result is the line the
  // scan had reached: for "\n<b" it is 2.
  int Line() const {
    int line = 1;
    for (std::size_t i = 0; i < std::min(at_, text_.size()); ++i) line += text_[i] == '\n';
    return line;
  }

  // Bytes from 0x80 up count as letters, which lets UTF-8 names through without decoding them. The
  // cast is needed where char is signed.
  static bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  static bool NameChar(char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  }
  static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // Leaves the cursor alone when no name starts here, otherwise just behind the name.
  bool Name(std::string& name) {
    if (at_ >= text_.size() || !NameStart(text_[at_])) return false;
    const std::size_t start = at_;
    while (at_ < text_.size() && NameChar(text_[at_])) ++at_;
    name = std::string(text_.substr(start, at_ - start));
    return true;
  }

  // A name without a colon needs no prefix. For "dc:title" the prefix "dc" must be bound; ":x",
  // "x:" and "a:b:c" are refused whatever is bound.
  bool PrefixBound(const std::string& name) const {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return true;
    if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string::npos)
      return false;
    return bound_.contains(name.substr(0, colon));
  }

  void SkipBlanks() {
    while (at_ < text_.size() && Blank(text_[at_])) ++at_;
  }

  bool Reference() {
    const std::size_t semicolon = text_.find(';', at_);
    // The semicolon may stand at most 12 places behind the "&", so the body has at most 11
    // characters. In "&#x1F600;" the distance is 8.
    if (semicolon == std::string_view::npos || semicolon - at_ > 12) return false;
    const std::string_view body = text_.substr(at_ + 1, semicolon - at_ - 1);
    // These five names are the ones XML defines itself. Others, such as "nbsp", would need a DTD
    // and count as a fault.
    bool ok = body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos";
    if (!ok && body.size() > 1 && body[0] == '#') {
      const bool hex = body[1] == 'x';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      ok = !digits.empty();
      for (const char d : digits) {
        // Letters are digits only after "#x": "&#x1a;" passes and "&#1a;" does not. "&#x;" has
        // already failed for want of digits.
        ok &= (d >= '0' && d <= '9') ||
              (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F')));
      }
    }
    if (!ok) return false;
    at_ = semicolon + 1;
    return true;
  }

  // The search for the end starts behind the opening mark, so "<!-->" does not close itself. On
  // failure the cursor stays, and the fault is reported where the section began.
  bool Skip(std::string_view open, std::string_view close) {
    if (text_.substr(at_, open.size()) != open) return false;
    const std::size_t end = text_.find(close, at_ + open.size());
    if (end == std::string_view::npos) return false;
    at_ = end + close.size();
    return true;
  }

  // Comments, CDATA sections and processing instructions are told apart first, since they may hold
  // "<" and "&" freely. A declaration such as "<!DOCTYPE" falls through to Name and fails there,
  // as "!" starts no name.
  bool Markup() {
    const std::string_view rest = text_.substr(at_);
    if (rest.starts_with("<!--")) return Skip("<!--", "-->");
    if (rest.starts_with("<![CDATA[")) return Skip("<![CDATA[", "]]>");
    if (rest.starts_with("<?")) return Skip("<?", "?>");
    ++at_;
    const bool closing = at_ < text_.size() && text_[at_] == '/';
    if (closing) ++at_;
    std::string name;
    if (!Name(name)) return false;
    if (closing) {
      SkipBlanks();
      // An end tag must name the innermost open element, so "<a><b></a>" is a fault at "</a>".
      if (at_ >= text_.size() || text_[at_] != '>' || open_.empty() || open_.back() != name)
        return false;
      open_.pop_back();
      ++at_;
      return true;
    }
    std::set<std::string> attributes;
    std::vector<std::string> names;
    for (;;) {
      const std::size_t before = at_;
      SkipBlanks();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '>' || text_.substr(at_, 2) == "/>") break;
      std::string attribute;
      // An unmoved cursor means no blank before the attribute, as in a="1"b="2". The set refuses
      // an attribute given twice.
      if (at_ == before || !Name(attribute) || !attributes.insert(attribute).second) return false;
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '=') return false;
      ++at_;
      SkipBlanks();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
      const char quote = text_[at_++];
      while (at_ < text_.size() && text_[at_] != quote) {
        if (text_[at_] == '<') return false;
        if (text_[at_] == '&') {
          if (!Reference()) return false;
        } else {
          ++at_;
        }
      }
      if (at_ >= text_.size()) return false;
      ++at_;
      if (attribute.starts_with("xmlns:")) bound_.insert(attribute.substr(6));
      names.push_back(std::move(attribute));
    }
    // Prefixes are checked after the whole tag is read, because a declaration may stand behind its
    // first use: <x:a x:b="1" xmlns:x="u"> is well-formed.
    for (const std::string& attribute : names) {
      if (!attribute.starts_with("xmlns") && !PrefixBound(attribute)) return false;
    }
    if (!PrefixBound(name)) return false;
    if (text_[at_] == '/') {
      at_ += 2;
    } else {
      open_.push_back(name);
      ++at_;
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<std::string> open_;
  // The metadata element of the package document declares "dc" and "opf"; "xml" is bound by XML
  // itself.
  std::set<std::string> bound_{"dc", "opf", "xml"};
};

}  // namespace

std::u16string MakeFileAs(std::u16string_view author) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char16_t c : author) {
    if (c == u' ' || c == u',') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no certain content, so it is emptied before the next word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // A single word is its own filing name. Text of nothing but blanks and commas, or no text, comes
  // back unchanged.
  if (words.size() < 2) return words.empty() ? std::u16string(author) : words.front();
  if (words.size() > 2) {
    // The particle joins the surname: "Anna Le Blanc" becomes the words "Anna" and "Le Blanc" and
    // is filed as "Le Blanc, Anna".
    const std::u16string particle = Upper(words[words.size() - 2]);
    if (particle == u"LA" || particle == u"LE") {
      words[words.size() - 2] += u" " + words.back();
      words.pop_back();
    }
  }
  std::size_t surname = words.size() - 1;
  if (IsSuffix(words.back()) && words.size() > 1) surname = words.size() - 2;
  // In "Smith Jr." the surname is word 0, so word 1 takes the first name's place and the result is
  // "Smith, Jr.".
  const std::size_t first = surname == 0 ? 1 : 0;
  std::u16string result = words[surname] + u", " + words[first];
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != surname && i != first) result += u" " + words[i];
  }
  return result;
}

std::string EbookLanguageCode(std::int32_t languageId) {
  // The low ten bits hold the primary language, the rest the region: 0x0C0A gives 0x0A, which is
  // 10 and "es".
  const int primary = languageId & 0x3FF;
  for (const auto& [number, code] : kLanguageCodes) {
    // The filler entries have no code. Without the test for null, a primary language of 0 would
    // match them.
    if (code && number == primary) return code;
  }
  return "en";
}

std::u16string TitlePageName(std::string_view languageCode) {
  for (const auto& [code, name] : kTitlePages) {
    if (languageCode == code) return name;
  }
  return u"Title page";
}

std::string EmLength(std::int64_t twips, std::int32_t baseHalfPoints) {
  if (baseHalfPoints <= 0) baseHalfPoints = 24;
  // A half-point is ten twips, so a base of 22 makes one em 220 twips; 100 twips give 0.4545 and
  // ".455em".
  const double value = static_cast<double>(twips) / (baseHalfPoints * 10.0);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // A tiny negative length rounds to "-0.000" and is cut down to "-0", which must not keep its
  // sign or a unit.
  if (text == "0" || text == "-0") return "0";
  if (text.starts_with("0.")) text.erase(0, 1);
  if (text.starts_with("-0.")) text.erase(1, 1);
  return text + "em";
}

namespace {

// "1,5" as "1.5"; "0" for anything but digits with at most one point.
std::string MarginNumber(std::string_view typed) {
  std::string number;
  for (const char c : typed) {
    if (c != ' ') number += c == ',' ? '.' : c;
  }
  // "1.5.2", "-1" and a lone point become "0"; ".5" and "5." stay as typed.
  const bool digits = !number.empty() && number != "." &&
                      std::count(number.begin(), number.end(), '.') <= 1 &&
                      std::all_of(number.begin(), number.end(),
                                  [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return digits ? number : "0";
}

}  // namespace

std::string EbookPageMarginsCss(int unit, std::string_view top, std::string_view right,
                                std::string_view bottom, std::string_view left) {
  static constexpr std::array<std::string_view, 6> kUnits = {"%", "in", "cm", "em", "pt", "px"};
  const std::string_view name = kUnits[static_cast<std::size_t>(std::clamp(unit, 0, 5))];
  std::string css = "@page{margin:";
  for (const std::string_view value : {top, right, bottom, left}) {
    // A blank goes before each value but the first, which follows the colon directly: "2" and
    // "1,5" in turn with unit 2 give "@page{margin:2cm 1.5cm 2cm 1.5cm}".
    if (css.back() != ':') css += ' ';
    css += MarginNumber(value);
    css += name;
  }
  return css + "}\r\nbody{margin:0}\r\n";
}

std::string EbookElementName(int kind) {
  if (kind <= 0) return "p";
  return "h" + std::to_string(std::min(kind, 6));
}

std::string EbookLinkHref(std::u16string_view address, std::u16string_view location) {
  std::u16string target(address);
  // Blanks and controls around an address are no part of it.
  while (!target.empty() && target.front() <= u' ') target.erase(0, 1);
  while (!target.empty() && target.back() <= u' ') target.pop_back();
  if (target.empty()) return {};
  if (StartsWithNoCase(target, u"www.")) target = u"http://" + target;
  const bool linked = StartsWithNoCase(target, u"http://") ||
                      StartsWithNoCase(target, u"https://") || StartsWithNoCase(target, u"ftp://") ||
                      StartsWithNoCase(target, u"mailto:");
  if (!linked) {
    // A bare mail address: "@" and no scheme of its own in front of it.
    const std::size_t at = target.find(u'@');
    const std::size_t colon = target.find(u':');
    // A colon suggests a scheme that is not among those linked, so such an address is not taken
    // for mail even with an "@".
    if (at == std::u16string::npos || colon != std::u16string::npos) return {};
    target = u"mailto:" + target;
  }
  if (!location.empty()) target += u"#" + std::u16string(location);
  return HtmlAttr(Utf8ToUtf16(HtmlUrlPath(target)));
}

int CustomDataFaultLine(std::string_view text) { return TFragmentCheck(text).FaultLine(); }

}  // namespace qm
