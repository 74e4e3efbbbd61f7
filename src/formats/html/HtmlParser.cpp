// Parsing pasted HTML: the page inside the clipboard block, the tokenizer
// with its implicit end rules, character references, the white space a
// browser shows, and the rules of the page's style sheets.
#include <algorithm>
#include <array>
#include <optional>

#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "formats/html/HtmlElements.h"
#include "formats/html/HtmlReader.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Zero is not counted as a blank here; Run has already turned a NUL byte into a space by the time
// Feed tests it.
bool IsBlankOrControl(char32_t c) { return c >= 1 && c <= 32; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendCodePoint(std::u16string& out, char32_t c) {
  // Above U+FFFF a surrogate pair is written: for U+1F600 the rest is 0xF600, which gives 0xD800 +
  // 0x3D and 0xDC00 + 0x200, so D83D DE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Decodes one UTF-8 sequence; a malformed one gives U+FFFD and one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at++);
  if (first < 0x80) return first;
  // The count is the number of bytes after the first. A stray continuation byte (0x80 to 0xBF) and
  // 0xC0 or 0xC1 give -1.
  int count = first >= 0xF0 && first < 0xF5 ? 3 : first >= 0xE0 ? 2 : first >= 0xC2 ? 1 : -1;
  if (first >= 0xF5) count = -1;
  if (count < 0 || at + static_cast<std::size_t>(count) > text.size()) return 0xFFFD;
  // The shifted mask strips the length bits: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  char32_t c = first & (0x3F >> count);
  for (int i = 0; i < count; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
  }
  // The position moves on after all further bytes have passed the test. When one fails it stays
  // right behind the first byte, so a "<" that follows a cut-off sequence is still read as markup.
  at += static_cast<std::size_t>(count);
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  return c;
}

// A page that begins with a UTF-16 byte-order mark (some browsers put
// HTML on the desktop's clipboard so) as UTF-8 without the mark; nothing
// for any other page.
std::optional<std::string> Utf16PageAsUtf8(std::string_view html) {
  const bool little = html.starts_with("\xFF\xFE");
  if (!little && !html.starts_with("\xFE\xFF")) return std::nullopt;
  std::u16string text;
  text.reserve(html.size() / 2);
  // Starts behind the two-byte mark; an odd byte at the end has no partner and is dropped.
  for (std::size_t at = 2; at + 1 < html.size(); at += 2) {
    const auto first = static_cast<unsigned char>(html[at]);
    const auto second = static_cast<unsigned char>(html[at + 1]);
    text.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
  }
  return Utf16ToUtf8(text);
}

// A state machine that takes one character at a time and builds the tree under page.root as it
// goes. Text gathers in text_ until markup or the end of input flushes it, and a start tag gathers
// in pending_ until its ">" links it into the tree. The page must outlive the tokenizer, which
// keeps a reference to it and a bare pointer into its tree.
class THtmlTokenizer {
 public:
  explicit THtmlTokenizer(THtmlPage& page) : page_(page), current_(page.root.get()) {}

  void Run(std::string_view html) {
    std::size_t at = 0;
    while (at < html.size()) {
      // A stray NUL reads as a blank, so that the text after it stays.
      const char32_t c = html[at] == '\0' ? (++at, U' ') : NextCodePoint(html, at);
      Feed(c, html, at);
    }
    // Text after the last tag is still waiting in text_. A start tag that the input cuts off stays
    // in pending_ and leaves no node.
    EndText();
  }

 private:
  // A tag, comment or declaration returns to kText at its closing mark. One that is never closed
  // takes in the rest of the input.
  enum TState {
    kText,
    kElementName,
    kEndTagName,
    kAttributeName,
    kAttributeValue,
    kComment,
    kDeclaration
  };

  // Gives 0 past the end, which equals none of the characters the callers compare with. A raw byte
  // is enough, since those are all ASCII.
  static char32_t Peek(std::string_view html, std::size_t at) {
    return at < html.size() ? static_cast<unsigned char>(html[at]) : 0;
  }

  // On entry `at` is already behind c, so Peek(html, at) sees the character after it. A branch
  // that uses up more input must move `at` itself.
  void Feed(char32_t c, std::string_view html, std::size_t& at) {
    switch (state_) {
      case kText:
        if (c == '<') {
          const char32_t next = Peek(html, at);
          // The letter is looked at but not consumed, so that the name state receives it next. A
          // "<" with no letter, "/" and letter, or "!" behind it is plain text, as in "a < b".
          if (IsAsciiLetter(next)) {
            EndText();
            StartElement();
            state_ = kElementName;
            return;
          }
          if (next == '/' && IsAsciiLetter(Peek(html, at + 1))) {
            EndText();
            ++at;
            endName_.clear();
            state_ = kEndTagName;
            return;
          }
          if (next == '!') {
            EndText();
            if (html.substr(at, 3) == "!--") {
              at += 3;
              state_ = kComment;
            } else {
              ++at;
              state_ = kDeclaration;
            }
            return;
          }
        }
        Text(c, html, at);
        return;
      case kElementName:
      case kAttributeName:
        if (c == '>') return EndStartTag(false);
        if (c == '/' && Peek(html, at) == '>') {
          ++at;
          return EndStartTag(true);
        }
        if (c == '=' && state_ == kAttributeName) {
          state_ = kAttributeValue;
          value_.clear();
          quoted_ = false;
          valueStarted_ = false;
          return;
        }
        if (IsBlankOrControl(c)) {
          if (state_ == kElementName) {
            state_ = kAttributeName;
            attributeName_.clear();
          }
          return;
        }
        // Other characters are skipped without ending the name, so "o:p" is read as "op". A longer
        // name keeps its first 64 characters.
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || (c == '-' && state_ == kAttributeName)) {
          std::string& target = state_ == kElementName ? element_->name : attributeName_;
          if (c != '-' && target.size() < 64) target.push_back(static_cast<char>(c));
        }
        return;
      case kAttributeValue:
        if (!valueStarted_) {
          if (IsBlankOrControl(c)) return;
          valueStarted_ = true;
          if (c == '"') {
            quoted_ = true;
            return;
          }
        }
        if (quoted_) {
          if (c == '"') {
            EndAttribute();
            state_ = kAttributeName;
            return;
          }
          AppendValue(c);
          return;
        }
        // A slash ends an unquoted value just when ">" follows, so "src=a/b.png" keeps its own.
        if (IsBlankOrControl(c) || c == '"') {
          EndAttribute();
          state_ = kAttributeName;
          return;
        }
        if (c == '>') {
          // The value has to be stored here: EndStartTag stores a waiting attribute itself only in
          // the kAttributeName state.
          EndAttribute();
          return EndStartTag(false);
        }
        if (c == '/' && Peek(html, at) == '>') {
          ++at;
          EndAttribute();
          return EndStartTag(true);
        }
        AppendValue(c);
        return;
      case kEndTagName:
        // Blanks before the ">" are ignored, so "</p >" closes a p as "</p>" does.
        if (c == '>') {
          CloseElement(HtmlElementNumber(endName_, page_.unknownNames));
          state_ = kText;
        } else if ((IsAsciiLetter(c) || IsAsciiDigit(c)) && endName_.size() < 64) {
          endName_.push_back(static_cast<char>(c));
        }
        return;
      case kComment:
        if (c == '-' && html.substr(at, 2) == "->") {
          at += 2;
          state_ = kText;
        }
        return;
      case kDeclaration:
        if (c == '>') state_ = kText;
        return;
    }
  }

  // A line break of the source is stored as "\r", whether written LF, CR or CR LF, to tell it from
  // ordinary blanks until NormalizeWhitespace deals with it. Of a CR LF pair the LF writes the
  // mark and the CR is skipped.
  void Text(char32_t c, std::string_view html, std::size_t at) {
    if (c == '\n' || (c == '\r' && Peek(html, at) != '\n')) {
      text_.push_back(u'\r');
    } else if (c == '\r') {
      return;
    } else if (IsBlankOrControl(c)) {
      text_.push_back(u' ');
    } else {
      AppendCodePoint(text_, c);
    }
  }

  // The limit is tested before the append, so a surrogate pair can take the value one unit past
  // it.
  void AppendValue(char32_t c) {
    if (value_.size() < limits::kMaxHtmlAttributeChars) AppendCodePoint(value_, c);
  }

  // Text goes to the last child when that is a text node already, so "a<!-- x -->b" becomes one
  // node "ab". Must run before current_ changes, or the text would land in the wrong element.
  void EndText() {
    if (text_.empty()) return;
    THtmlNode* target = current_;
    if (target->children.empty() || !target->children.back()->IsText()) {
      if (!CountNode()) {
        text_.clear();
        return;
      }
      auto node = std::make_unique<THtmlNode>();
      node->parent = target;
      target->children.push_back(std::move(node));
    }
    target->children.back()->text.append(text_);
    text_.clear();
  }

  // The count keeps rising after a refusal, so later requests are refused too.
  bool CountNode() { return ++nodes_ <= limits::kMaxHtmlNodes; }

  // The new element hangs on the current one until its start tag ends.
  void StartElement() {
    // The element is owned by pending_, outside the tree, and element_ is a plain alias through
    // which the name and attribute states fill it.
    pending_ = std::make_unique<THtmlNode>();
    element_ = pending_.get();
    attributeName_.clear();
  }

  // Names are stored in lower case because THtmlNode::Attribute compares exactly. Values are
  // decoded here, since NormalizeWhitespace treats text nodes alone. Attributes past the cap are
  // dropped.
  void EndAttribute() {
    if (!attributeName_.empty() && element_->attributes.size() < limits::kMaxHtmlAttributes) {
      std::string name = attributeName_;
      for (char& ch : name) ch = LowerAscii(ch);
      element_->attributes.emplace_back(std::move(name), DecodeHtmlEntities(value_));
    }
    attributeName_.clear();
    value_.clear();
  }

  void EndStartTag(bool selfClosing) {
    // An attribute without a value, such as nowrap in "<td nowrap>", is still waiting when the tag
    // ends and is stored with an empty value.
    if (state_ == kAttributeName && !attributeName_.empty()) EndAttribute();
    state_ = kText;
    std::unique_ptr<THtmlNode> node = std::move(pending_);
    if (node->name.empty()) return;
    node->element = HtmlElementNumber(node->name, page_.unknownNames);
    // Comes before the depth test and before the parent is set, since it can lower depth_ and move
    // current_.
    ApplyImplicitEnds(node->element);
    // Past the depth cap no further element opens; its text joins the
    // element that is open, so nothing of it is lost.
    if (depth_ >= limits::kMaxHtmlDepth || !CountNode()) return;
    node->parent = current_;
    THtmlNode* added = node.get();
    current_->children.push_back(std::move(node));
    // A picture gets a text child of a single U+0000, so that it takes a place among the texts
    // CollectInline gathers. This marker does not pass through CountNode.
    if (added->element == kHtmlImg) {
      auto marker = std::make_unique<THtmlNode>();
      marker->text = std::u16string(1, u'\0');
      marker->parent = added;
      added->children.push_back(std::move(marker));
    }
    // current_ stays as it is, so what follows becomes a sibling of this element and not its
    // content.
    if (selfClosing || IsEmptyHtmlElement(added->element)) return;
    current_ = added;
    ++depth_;
  }

  // Closes open elements from the innermost outwards until one does not end at this start tag. A
  // tr met inside a td closes the td, then the tr around it, and stops at the tbody. An open table
  // stops it at once, which keeps the outer cell of a nested table open.
  void ApplyImplicitEnds(int element) {
    while (current_ != page_.root.get()) {
      const int parent = current_->element;
      const bool definition = element == kHtmlDd || element == kHtmlDt;
      const bool closes =
          ((parent == kHtmlDd || parent == kHtmlDt) && definition) ||
          (parent == kHtmlLi && element == kHtmlLi) || (parent == kHtmlTr && element == kHtmlTr) ||
          (parent == kHtmlOption && (element == kHtmlOption || element == kHtmlOptgroup)) ||
          (parent == kHtmlP && ClosesHtmlParagraph(element)) ||
          ((parent == kHtmlTbody || parent == kHtmlThead) &&
           (element == kHtmlTbody || element == kHtmlTfoot)) ||
          ((parent == kHtmlTd || parent == kHtmlTh) &&
           (element == kHtmlTd || element == kHtmlTh || element == kHtmlTr));
      if (!closes) return;
      current_ = current_->parent;
      --depth_;
    }
  }

  // Finds the innermost open element of this number and closes it with all that was opened inside
  // it. With div, b and i open, "</div>" is found at step 3 and depth_ falls by 3. An end tag that
  // matches nothing open changes nothing.
  void CloseElement(int element) {
    int steps = 1;
    for (THtmlNode* open = current_; open && open != page_.root.get();
         open = open->parent, ++steps) {
      if (open->element == element) {
        current_ = open->parent;
        depth_ -= steps;
        return;
      }
    }
  }

  THtmlPage& page_;
  // The innermost open element, or the root when none is open; the tree owns it.
  THtmlNode* current_;
  // The number of open elements below the root. It must change together with current_, or the
  // depth cap would act at the wrong level.
  int depth_ = 0;
  std::size_t nodes_ = 0;
  TState state_ = kText;
  std::u16string text_;
  std::unique_ptr<THtmlNode> pending_;
  // Meaningful just while a start tag is being read; the node may be gone once EndStartTag
  // returns.
  THtmlNode* element_ = nullptr;
  std::string attributeName_;
  std::u16string value_;
  bool quoted_ = false;
  bool valueStarted_ = false;
  std::string endName_;
};

// ---- White space ------------------------------------------------------------------------------

bool IsOrHasBlock(const THtmlNode& node) {
  // Relies on blockInside, so MarkBlocksInside must have run over the tree before this is asked.
  return !node.IsText() && (IsBlockHtmlElement(node.element) || node.blockInside);
}

// Children are marked before they are asked, so a block passes its mark up through all its
// ancestors: in "<b><p>x</p></b>" the b is marked. The tokenizer's depth cap bounds the recursion.
void MarkBlocksInside(THtmlNode& node) {
  for (auto& child : node.children) {
    MarkBlocksInside(*child);
    if (IsOrHasBlock(*child)) node.blockInside = true;
  }
}

void NormalizeWhitespace(THtmlNode& node, bool inPre) {
  inPre = inPre || node.element == kHtmlPre;
  for (auto& child : node.children) {
    if (!child->IsText()) {
      NormalizeWhitespace(*child, inPre);
      continue;
    }
    // References are decoded after tokenizing, so "&lt;" gives a "<" in the text and cannot open a
    // tag.
    std::u16string text = DecodeHtmlEntities(child->text);
    if (!inPre) {
      std::u16string out;
      // Outside pre, a line break and the blanks around it become one blank: "a", two blanks,
      // "\r", blank, "b" gives "a b". Breaks in a row merge as well, since the second removes the
      // blank the first one wrote.
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
          out.push_back(text[i]);
          continue;
        }
        while (!out.empty() && out.back() == u' ') out.pop_back();
        out.push_back(u' ');
        while (i + 1 < text.size() && text[i + 1] == u' ') ++i;
      }
      text = std::move(out);
    }
    child->text = std::move(text);
  }
}

// The texts and line breaks of a run of inline content, in order.
void CollectInline(THtmlNode& node, std::vector<THtmlNode*>& items) {
  if (node.IsText() || node.element == kHtmlBr) {
    items.push_back(&node);
    return;
  }
  for (auto& child : node.children) CollectInline(*child, items);
}

// The run spans several nodes, and the blank state carries over from one to the next: "a "
// followed by " b" in another element becomes "a " and "b".
void CollapseRun(std::vector<THtmlNode*>& items) {
  // A blank goes when the character before it (the last one kept) is a
  // blank or the start of the run or a line break.
  bool blankBefore = true;
  for (THtmlNode* item : items) {
    if (!item->IsText()) {
      blankBefore = true;
      continue;
    }
    std::u16string out;
    for (const char16_t c : item->text) {
      if (c == u' ' && blankBefore) continue;
      out.push_back(c);
      // A picture marker leaves the state alone, so blanks on both sides of a picture count as
      // neighbours and the second one goes.
      if (c != u'\0') blankBefore = c == u' ';
    }
    item->text = std::move(out);
  }
  // A blank at the end of the run or before a line break goes too.
  bool blankAfter = true;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    THtmlNode* item = *it;
    if (!item->IsText()) {
      blankAfter = true;
      continue;
    }
    std::u16string& text = item->text;
    std::size_t end = text.size();
    while (blankAfter && end > 0 && text[end - 1] == u' ') --end;
    text.resize(end);
    // A text that is empty or just a picture marker leaves blankAfter set, so trimming goes on in
    // the text before it.
    if (!text.empty() && text != std::u16string(1, u'\0')) blankAfter = false;
  }
}

// Inline children gather into one run, and a child that is or holds a block ends it, so blanks are
// not matched across a block's edge. The child is then handled with runs of its own. The content
// of a pre keeps its blanks.
void CollapseSpaces(THtmlNode& node) {
  if (node.element == kHtmlPre) return;
  std::vector<THtmlNode*> run;
  for (auto& child : node.children) {
    if (IsOrHasBlock(*child)) {
      CollapseRun(run);
      run.clear();
      CollapseSpaces(*child);
    } else {
      CollectInline(*child, run);
    }
  }
  CollapseRun(run);
}

// ---- Style sheets -----------------------------------------------------------------------------

std::u16string Trimmed(std::u16string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && text[start] <= u' ') ++start;
  while (end > start && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(start, end - start));
}

// A selector is the text between the last "}" and the next "{". In "p {color:red}" the braces are
// at 2 and 12, which gives "p" and "color:red", and the search goes on at 13. Rules with an empty
// side are left out and do not count towards the cap.
void ParseStyleSheet(std::u16string_view text, THtmlPage& page) {
  std::size_t at = 0;
  while (at < text.size() && page.rules.size() < limits::kMaxHtmlStyleRules) {
    const std::size_t open = text.find(u'{', at);
    if (open == std::u16string_view::npos) return;
    std::size_t close = text.find(u'}', open);
    // A last rule without its "}" runs to the end of the text; `at` then passes the end and the
    // loop stops.
    if (close == std::u16string_view::npos) close = text.size();
    const std::u16string selector = Trimmed(text.substr(at, open - at));
    const std::u16string declarations = Trimmed(text.substr(open + 1, close - open - 1));
    if (!selector.empty() && !declarations.empty())
      page.rules.emplace_back(Utf16ToUtf8(selector), declarations);
    at = close + 1;
  }
}

THtmlNode* ChildElement(THtmlNode& node, int element) {
  for (auto& child : node.children) {
    if (child->element == element) return child.get();
  }
  return nullptr;
}

}  // namespace

// The name must be given in lower case, as EndAttribute stores it. Of duplicates the first wins.
// The pointer leads into the node's own list, so it holds while that list is unchanged; null means
// there is no such attribute.
const std::u16string* THtmlNode::Attribute(std::string_view attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return &value;
  }
  return nullptr;
}

THtmlPage::THtmlPage() : root(std::make_unique<THtmlNode>()) {
  root->element = kHtmlKnownElements - 1;
}

// Deep trees are taken apart from the leaves, so that freeing one never
// recurses as deep as the page nests.
THtmlPage::~THtmlPage() {
  std::vector<std::unique_ptr<THtmlNode>> pending;
  pending.push_back(std::move(root));
  while (!pending.empty()) {
    std::unique_ptr<THtmlNode> node = std::move(pending.back());
    pending.pop_back();
    // The children are moved out before the node dies at the end of the turn, so its destructor
    // finds null pointers and has no subtree to descend into.
    for (auto& child : node->children) pending.push_back(std::move(child));
  }
}

// Unknown names are numbered from kHtmlKnownElements up in the order they are met, ignoring case.
// The same name gets the same number again, which lets CloseElement match the end tag of an
// unknown element.
int HtmlElementNumber(std::string_view name, std::vector<std::string>& unknownNames) {
  const int known = KnownHtmlElementNumber(name);
  if (known >= 0) return known;
  for (std::size_t i = 0; i < unknownNames.size(); ++i) {
    if (SameNoCase(unknownNames[i], name)) return kHtmlKnownElements + static_cast<int>(i);
  }
  // The list belongs to one page; past the cap, further names share a number.
  if (unknownNames.size() < limits::kMaxHtmlUnknownNames) unknownNames.emplace_back(name);
  // This is the number of the last entry: the name just added or, at the cap, the one that further
  // names share.
  return kHtmlKnownElements + static_cast<int>(unknownNames.size()) - 1;
}

// Goes over the text once and does not look at its own output again, so "&amp;lt;" gives "&lt;"
// and not "<".
std::u16string DecodeHtmlEntities(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char16_t c = text[at];
    if (c != u'&') {
      out.push_back(c);
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < text.size() && end - at < 40 &&
           (text[end] == u'#' || IsAsciiDigit(text[end]) || IsAsciiLetter(text[end])))
      ++end;
    // Without a ";" after at least one name character this is no reference. Just the "&" is copied
    // and the scan resumes right behind it, so "&&amp;" gives "&&".
    if (end >= text.size() || text[end] != u';' || end - at < 2) {
      out.push_back(c);
      ++at;
      continue;
    }
    const std::u16string_view name = text.substr(at + 1, end - at - 1);
    std::int64_t code = -1;
    // "&#65;" and "&#x41;" both give 65. With no digits, or a wrong one, the code stays -1 and the
    // text is kept as written.
    if (name.size() > 1 && name[0] == u'#') {
      const bool hex = name[1] == u'x' || name[1] == u'X';
      const std::u16string_view digits = name.substr(hex ? 2 : 1);
      bool valid = !digits.empty();
      std::int64_t value = 0;
      for (const char16_t d : digits) {
        int digit = -1;
        if (IsAsciiDigit(d)) digit = d - u'0';
        if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
        if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
        if (digit < 0) valid = false;
        // Capping at each step keeps a long row of digits from overflowing, and the capped value
        // is still above 0x10FFFF, so it ends as U+FFFD.
        value = std::min<std::int64_t>(value * (hex ? 16 : 10) + std::max(digit, 0), 0x7FFFFFFF);
      }
      if (valid) code = value;
    } else {
      static constexpr std::pair<std::u16string_view, char16_t> kNames[] = {
          {u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''},
          {u"lt", u'<'},   {u"gt", u'>'},  {u"nbsp", u'\u00A0'}};
      // The names are compared with their case, so "&LT;" stays as written.
      for (const auto& [entity, value] : kNames) {
        if (name == entity) code = value;
      }
    }
    if (code < 0) {
      out.push_back(c);
      ++at;
      continue;
    }
    // Keeping "&#0;" as text also means that no reference can produce the U+0000 that marks a
    // picture.
    if (code < 32 && code != 9 && code != 10 && code != 13) {
      // Controls other than the white space ones stay as written: "&#0;".
      out.append(text.substr(at, end - at + 1));
    } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      out.push_back(u'\uFFFD');
    } else {
      // Tab, LF and CR become a blank, so "&#13;" cannot pass for the "\r" that marks a line break
      // of the source.
      AppendCodePoint(out,
                      static_cast<char32_t>(code == 9 || code == 10 || code == 13 ? 32 : code));
    }
    at = end + 1;
  }
  return out;
}

std::unique_ptr<THtmlPage> ParseHtmlPage(std::string_view html) {
  auto page = std::make_unique<THtmlPage>();
  // `html` may become a view into this string, so it has to live until the parsing is done.
  const std::optional<std::string> utf16Page = Utf16PageAsUtf8(html);
  if (utf16Page) html = *utf16Page;
  if (html.starts_with("\xEF\xBB\xBF")) html.remove_prefix(3);
  THtmlTokenizer(*page).Run(html);
  // The order matters: CollapseSpaces needs the block marks, and it needs the references decoded
  // and the line breaks already turned into blanks.
  MarkBlocksInside(*page->root);
  NormalizeWhitespace(*page->root, false);
  CollapseSpaces(*page->root);
  // Style sheets are taken from style elements directly inside the head of the html element; their
  // text has been through the white space passes by now.
  if (THtmlNode* document = ChildElement(*page->root, kHtmlHtml)) {
    if (THtmlNode* head = ChildElement(*document, kHtmlHead)) {
      for (auto& style : head->children) {
        if (style->element != kHtmlStyle) continue;
        for (auto& text : style->children) {
          if (text->IsText()) ParseStyleSheet(text->text, *page);
        }
      }
    }
  }
  return page;
}

// Reads the decimal offset after the key, so "StartHTML:0000000105" gives 105. The result is -1
// without the key or a digit, with more than ten digits, or for an offset that is not inside the
// block.
std::int64_t ClipboardHtmlStart(std::string_view block) {
  const std::size_t key = block.find("StartHTML:");
  if (key == std::string_view::npos) return -1;
  std::size_t at = key + 10;
  std::int64_t value = 0;
  int digits = 0;
  while (at < block.size() && IsAsciiDigit(static_cast<unsigned char>(block[at]))) {
    if (++digits > 10) return -1;
    value = value * 10 + (block[at] - '0');
    ++at;
  }
  if (digits == 0 || value >= static_cast<std::int64_t>(block.size())) return -1;
  return value;
}

// The search is limited to the bytes before `start`, so that the same words in the page itself are
// not taken for the header line. A `start` of -1 is clamped to 0, which leaves nothing to search
// and gives an empty address.
std::u16string ClipboardHtmlSourceUrl(std::string_view block, std::int64_t start) {
  const std::string_view header =
      block.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(
                          start, 0, static_cast<std::int64_t>(block.size()))));
  std::size_t at = header.find("SourceURL:");
  if (at == std::string_view::npos) return {};
  at += 10;
  const std::size_t end = header.find_first_of("\r\n", at);
  return Utf8ToUtf16(header.substr(at, end == std::string_view::npos ? end : end - at));
}

// The fragment begins behind its start marker, which is 20 bytes long, and ends where the end
// marker begins. A missing marker is replaced by that end of the page. All three numbers count
// from the start of the page, not of the block.
std::string FrameBareHtml(std::string_view html, std::string_view sourceUrl) {
  const std::size_t start = html.find("<!--StartFragment-->");
  const std::size_t end = html.find("<!--EndFragment-->");
  std::string source;
  // An address with a line break in it is left out, since it would break up into further header
  // lines.
  if (!sourceUrl.empty() && sourceUrl.find_first_of("\r\n") == std::string_view::npos)
    source = "SourceURL:" + std::string(sourceUrl) + "\r\n";
  std::string block =
      ClipboardHtmlHeader(html.size(), start == std::string_view::npos ? 0 : start + 20,
                          end == std::string_view::npos ? html.size() : end, source);
  block.append(html);
  return block;
}

}  // namespace qm
