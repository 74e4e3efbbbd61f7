// The forgiving UTF-8 XML parser: elements, attributes, text with
// references, CDATA and the program's data comments, without recursion.
#include <cstring>

#include "core/containers/XmlTree.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Printable ASCII other than "&": a character that text holds as it is.
bool IsPlainAscii(char c) { return c >= 0x20 && c < 0x7F && c != '&'; }

void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The element names inside which OpenDocument keeps blanks around text.
bool KeepsOpenDocumentBlanks(std::string_view name) {
  return name == "text:p" || name == "text:h" || name == "text:a" || name == "text:span" ||
         (name.starts_with("text:ref-point") && name.size() > 13) || name == "text:bookmark" ||
         name.starts_with("text:bookmark-e") || name.starts_with("text:bookmark-s") ||
         (name.size() == 11 && (name.starts_with("numb") || name.substr(4, 4) == "er:t"));
}

void TrimBlanks(std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(u' ') + 1);
  text.erase(0, first);
}

class TParser {
 public:
  TParser(std::string_view text, const TXmlParseOptions& options, TXmlDocument& document)
      : s_(text), options_(options), doc_(document) {}

  // Stops at the first cap broken.
  TXmlParseError Run() {
    while (pos_ < s_.size() && !done_ && error_ == TXmlParseError::kOk) {
      if (stack_.empty()) {
        const std::size_t open = s_.find('<', pos_);
        if (open == std::string_view::npos) break;
        pos_ = open;
      } else if (s_[pos_] != '<') {
        Text();
        continue;
      }
      Markup();
    }
    return error_;
  }

 private:
  // At a "<": an end tag, a comment, CDATA, a declaration or an element.
  void Markup() {
    const std::string_view rest = s_.substr(pos_);
    if (rest.starts_with("</")) {
      SkipPast('>');
      Close();
      return;
    }
    if (rest.starts_with("<!--")) {
      Comment();
      return;
    }
    if (rest.starts_with("<![CDATA[")) {
      CData();
      return;
    }
    ++pos_;
    const std::size_t nameStart = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>') ++pos_;
    const std::string_view name = s_.substr(nameStart, pos_ - nameStart);
    if (name.empty() || name.front() == '!' || name.front() == '?') {
      SkipDeclaration();
      return;
    }
    if (static_cast<int>(stack_.size()) >= limits::kMaxXmlDepth) {
      error_ = TXmlParseError::kTooDeep;
      return;
    }
    TXML* element = NewElement(name);
    if (!element) return;
    if (!stack_.empty()) {
      element->SetPreserveSpace(stack_.back()->PreservesSpace());
      stack_.back()->Append(*element);
    } else {
      doc_.SetRoot(*element);
    }
    if (Attributes(*element)) {
      stack_.push_back(element);
    } else if (stack_.empty()) {
      done_ = true;  // an empty root
    }
    if (doc_.NameCount() > limits::kMaxXmlNames) error_ = TXmlParseError::kTooLarge;
  }

  // A new element without a parent, counted against the cap; nullptr beyond.
  TXML* NewElement(std::string_view name) {
    if (doc_.ElementCount() >= options_.maxElements || doc_.NameCount() > limits::kMaxXmlNames) {
      error_ = TXmlParseError::kTooLarge;
      return nullptr;
    }
    return &doc_.NewElement(name);
  }

  // Reads the attributes; true when the element has content to follow.
  bool Attributes(TXML& element) {
    for (;;) {
      while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == '/') {
        SkipPast('>');
        return false;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        return true;
      }
      const std::size_t start = pos_;
      while (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '=' &&
             s_[pos_] != '>') {
        ++pos_;
      }
      const std::string_view name = s_.substr(start, pos_ - start);
      while (pos_ < s_.size() && (IsBlank(s_[pos_]) || s_[pos_] == '=')) ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
        const char quote = s_[pos_++];
        decoded_.clear();
        Decode(quote, true, decoded_);
        if (pos_ < s_.size()) ++pos_;  // the closing quote
        if (!name.empty()) {
          if (name == "xml:space" && !options_.openDocumentRules)
            element.SetPreserveSpace(decoded_ != u"default");
          element.AddAttrW(name, decoded_);
        }
      } else if (pos_ == start) {
        ++pos_;  // a stray character: step over it
      }
    }
  }

  void Close() {
    if (stack_.empty()) return;
    stack_.pop_back();
    if (stack_.empty()) done_ = true;
  }

  void Text() {
    decoded_.clear();
    Decode('<', true, decoded_);
    AddText(decoded_);
  }

  void AddText(std::u16string& segment) {
    if (segment.empty()) return;
    TXML& element = *stack_.back();
    const bool trim = options_.openDocumentRules ? !KeepsOpenDocumentBlanks(element.Tag())
                                                 : options_.trimText && !element.PreservesSpace();
    if (options_.mixedContent) {
      if (trim) TrimBlanks(segment);
      if (segment.empty()) return;
      if (TXML* child = NewElement("content:xqv")) element.Append(*child).SetText(segment);
      return;
    }
    // The usual case, one stretch of text, goes into the document's pool;
    // text in several stretches (around comments) is joined in place.
    if (!element.HasText()) {
      if (trim) TrimBlanks(segment);
      if (!segment.empty()) element.SetText(segment);
      return;
    }
    std::u16string& text = element.MutableText();
    text += segment;
    if (trim) TrimBlanks(text);
  }

  void CData() {
    pos_ += 9;  // "<![CDATA["
    const std::size_t end = s_.find("]]>", pos_);
    const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
    if (!stack_.empty()) {
      std::u16string segment;
      TParser inner(s_.substr(pos_, stop - pos_), options_, doc_);
      inner.Decode('\0', false, segment);
      AddText(segment);
    }
    pos_ = end == std::string_view::npos ? s_.size() : end + 3;
  }

  // "<!-- xqv:name=value -->" inside an element becomes the child "xqv:name"
  // with the text "value"; other comments are skipped.
  void Comment() {
    pos_ += 4;
    const std::size_t end = s_.find("-->", pos_);
    const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
    const std::string_view comment = s_.substr(pos_, stop - pos_);
    pos_ = end == std::string_view::npos ? s_.size() : end + 3;
    if (stack_.empty() || comment.size() <= 4 || comment.substr(1, 4) != "xqv:") return;
    const std::string_view data = comment.substr(1, comment.size() - 2);
    const std::size_t equals = data.find('=');
    // Only a name becomes a tag: anything else would turn into markup when
    // the tree is written again.
    const std::string_view name = data.substr(0, equals);
    if (name.find_first_of(" \t\r\n<>&\"'/") != std::string_view::npos) return;
    TXML* element = NewElement(name);
    if (!element) return;
    stack_.back()->Append(*element);
    if (equals != std::string_view::npos)
      element->SetText(DataCommentValue(data.substr(equals + 1)));
  }

  // The writer turns "&" and "-" into references; values written before it
  // did carry them as they are, so only those two references are read.
  static std::u16string DataCommentValue(std::string_view value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value.substr(i).starts_with("&amp;")) {
        plain.push_back('&');
        i += 4;
      } else if (value.substr(i).starts_with("&#45;")) {
        plain.push_back('-');
        i += 4;
      } else {
        plain.push_back(value[i]);
      }
    }
    return Utf8ToUtf16(plain);
  }

  // Skips a declaration, processing instruction or DOCTYPE to its matching
  // ">", counting nested "<" and ">".
  void SkipDeclaration() {
    int depth = 1;
    while (pos_ < s_.size() && depth > 0) {
      if (s_[pos_] == '<') ++depth;
      if (s_[pos_] == '>') --depth;
      ++pos_;
    }
  }

  void SkipPast(char c) {
    const std::size_t found = s_.find(c, pos_);
    pos_ = found == std::string_view::npos ? s_.size() : found + 1;
  }

  // Decodes text up to the stop character (not consumed) or the end: UTF-8
  // checked (an ill-formed sequence gives U+FFFD), control characters but
  // tab dropped, references resolved when asked.
  void Decode(char stop, bool references, std::u16string& out) {
    while (pos_ < s_.size() && s_[pos_] != stop) {
      // A stretch of plain printable ASCII, the bulk of most text, is copied
      // in one step.
      std::size_t end = pos_;
      while (end < s_.size() && IsPlainAscii(s_[end]) && s_[end] != stop) ++end;
      if (end > pos_) {
        const std::size_t at = out.size();
        out.resize(at + (end - pos_));
        for (std::size_t k = 0; pos_ < end; ++k, ++pos_)
          out[at + k] = static_cast<char16_t>(static_cast<unsigned char>(s_[pos_]));
        continue;
      }
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '&' && references) {
        Reference(out);
      } else if (c >= 0x80) {
        AppendCodePoint(out, Utf8CodePoint());
      } else {
        if (c >= 0x20 || c == '\t') out.push_back(c);
        ++pos_;
      }
    }
  }

  // One UTF-8 sequence at pos_, checked for its continuation bytes, overlong
  // forms, surrogates and the range; U+FFFD and one byte consumed otherwise.
  char32_t Utf8CodePoint() {
    const auto lead = static_cast<unsigned char>(s_[pos_]);
    int length = 0;
    char32_t c = 0, minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
      ++pos_;
      return 0xFFFD;
    }
    if (pos_ + static_cast<std::size_t>(length) > s_.size()) {
      ++pos_;
      return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s_[pos_ + static_cast<std::size_t>(k)]);
      if (!IsContinuation(next)) {
        ++pos_;
        return 0xFFFD;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++pos_;
      return 0xFFFD;
    }
    pos_ += static_cast<std::size_t>(length);
    return c;
  }

  // "&name;" at pos_. A known reference gives its character, a character
  // reference any Unicode scalar value; an unknown one gives nothing. An "&"
  // that starts no reference (no ";" soon after) stays as it is. The ";" is
  // looked for only as far as the longest reference reaches, so that text
  // full of "&" is read in linear time.
  void Reference(std::u16string& out) {
    constexpr std::size_t kMaxReference = 12;
    const std::size_t semicolon = s_.substr(0, pos_ + kMaxReference + 1).find(';', pos_);
    if (semicolon == std::string_view::npos) {
      out.push_back(u'&');
      ++pos_;
      return;
    }
    const std::string_view name = s_.substr(pos_ + 1, semicolon - pos_ - 1);
    pos_ = semicolon + 1;
    if (name == "lt") return out.push_back(u'<');
    if (name == "gt") return out.push_back(u'>');
    if (name == "amp") return out.push_back(u'&');
    if (name == "apos") return out.push_back(u'\'');
    if (name == "quot") return out.push_back(u'"');
    if (!name.starts_with('#')) return;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return;
    std::uint64_t value = 0;
    for (const char d : digits) {
      int digit = -1;
      if (d >= '0' && d <= '9') digit = d - '0';
      if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
      if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
      if (digit < 0) return;
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return;
    AppendCodePoint(out, static_cast<char32_t>(value));
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  const TXmlParseOptions& options_;
  TXmlDocument& doc_;
  std::vector<TXML*> stack_;
  std::u16string decoded_;  // reused for each text and attribute value
  bool done_ = false;
  TXmlParseError error_ = TXmlParseError::kOk;
};

}  // namespace

std::unique_ptr<TXmlDocument> ParseXml(std::string_view text, const TXmlParseOptions& options,
                                       TXmlParseError* error) {
  TXmlParseError ignored;
  TXmlParseError& result = error ? *error : ignored;
  result = TXmlParseError::kTooLarge;
  if (text.size() > limits::kMaxXmlTextBytes) return nullptr;
  // The text ends at its first NUL.
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  auto document = std::make_unique<TXmlDocument>();
  document->ReserveForText(text.size());
  TParser parser(text, options, *document);
  result = parser.Run();
  if (result == TXmlParseError::kOk && document->Root().IsEmptyElement())
    result = TXmlParseError::kNoElement;
  if (result != TXmlParseError::kOk) return nullptr;
  return document;
}

}  // namespace qm
