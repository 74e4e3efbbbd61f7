// XML elements: lookups, builders, the UTF-8 serialiser and archive parts.
#include "core/XmlTree.h"

#include <charconv>

#include "core/Errors.h"
#include "core/ShellHelpers.h"
#include "core/Unicode.h"
#include "core/ZipReader.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

constexpr std::size_t kMaxWName = 29;

// Cuts the name to kMaxWName characters before use. Builders and lookups both come through here,
// so a longer name is shortened the same way on both sides and is still found.
std::string WName(std::string_view name) {
  std::string full = "w:";
  full.append(name.substr(0, kMaxWName));
  return full;
}

enum class TTextMode { kElement, kAttribute, kDataComment };

// UTF-16 as escaped UTF-8. The C0 controls but tab, line feed and carriage
// return, and the non-characters U+FFFE and U+FFFF, cannot be carried in XML
// and are left out. In a data comment "&" and "-" are written as references
// so that "--" cannot end the comment early and the value reads back
// unchanged.
void WriteXmlText(std::string& out, std::u16string_view text, TTextMode mode) {
  // Runs of characters written as they are convert in one piece; a lone
  // surrogate becomes U+FFFD there.
  std::u16string run;
  // Flushes the pending run before the escape, which keeps the output in order. For "a<b" the run
  // "a" goes out, then "&lt;", and "b" waits in the run for the next flush. Surrogate pairs stay
  // whole because neither half is ever escaped.
  const auto write = [&](std::string_view escaped) {
    out += Utf16ToUtf8(run);
    run.clear();
    out += escaped;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
      continue;
    // Tested before the mode, since an ampersand needs escaping in element text, attributes and
    // data comments alike.
    if (c == u'&') {
      write("&amp;");
    } else if (mode == TTextMode::kDataComment) {
      if (c == u'-') {
        write("&#45;");
      } else {
        run.push_back(c);
      }
    } else if (c == u'<' || c == u'>') {
      write(c == u'<' ? "&lt;" : "&gt;");
    } else if (mode == TTextMode::kAttribute && c == u'"') {
      write("&quot;");
    } else if (mode == TTextMode::kAttribute && c == u'\'') {
      write("&apos;");
    } else if (mode == TTextMode::kAttribute && c == u'\n') {
      // Attribute values lose raw white space when read; references keep it.
      write("&#xA;");
    } else if (mode == TTextMode::kAttribute && c == u'\r') {
      write("&#xD;");
    } else if (mode == TTextMode::kAttribute && c == u'\t') {
      write("&#x9;");
    } else {
      run.push_back(c);
    }
  }
  // Flushes what was collected after the last escape; without it the tail of the text would be
  // lost.
  write("");
}

// Serialises one tree depth first into a string owned by the caller. Both references must outlive
// the writer. The recursion goes as deep as the tree, and an element that contained itself would
// never end.
struct TWriter {
  std::string& out;
  const TXmlWriteOptions& options;
  bool rootPreservesSpace;

  void Element(const TXML& element) {
    if (options.lineBreaks) out += "\r\n";
    out += '<';
    // Only the low byte decides: a key of 0x100 still gives a normal element. A data comment
    // carries just the tag and the text, so its attributes, children and raw markup are not
    // written.
    if ((element.key & 0xFF) != 0) {
      out += "!-- ";
      out += element.tag;
      out += '=';
      WriteXmlText(out, element.text, TTextMode::kDataComment);
      out += " -->";
      return;
    }
    out += element.tag;
    for (int i = 0; i < element.AttrCount(); ++i) {
      out += ' ';
      out += element.AttrName(i);
      out += "=\"";
      WriteXmlText(out, element.AttrValue(i), TTextMode::kAttribute);
      out += '"';
    }
    const std::u16string& text = element.text;
    // The root's flag decides for the whole tree, not the element's own preserveSpace. Only a
    // blank at either end counts, as that is what a trimming reader would drop; inner blanks need
    // no attribute.
    if (rootPreservesSpace && !text.empty() && (text.front() == u' ' || text.back() == u' '))
      out += " xml:space=\"preserve\"";
    // The short form needs all three kinds of content to be absent; raw markup alone already calls
    // for an end tag.
    if (text.empty() && element.Children().empty() && element.rawMarkup.empty()) {
      out += "/>";
      return;
    }
    out += '>';
    WriteXmlText(out, text, TTextMode::kElement);
    for (const TXML* child : element.Children()) Element(*child);
    if (!element.Children().empty() && options.lineBreaks) out += "\r\n";
    // Goes out unescaped, so whoever sets it must supply well-formed markup. A line break is added
    // unless the markup already ends in one.
    if (!element.rawMarkup.empty()) {
      out += element.rawMarkup;
      if (element.rawMarkup.back() != '\n') out += "\r\n";
    }
    out += "</";
    out += element.tag;
    out += '>';
  }
};

}  // namespace

// ---- Elements ----

const TXML& TXML::Empty() {
  // One constant object serves every failed lookup. Having no document and no children, it answers
  // further lookups with itself, which is what makes chained calls work.
  static const TXML empty;
  return empty;
}

// The index must lie in 0..AttrCount() - 1; it is not checked, and the shared empty element has no
// document to read from. The view points into the document's name pool, so adding an attribute to
// any element of that document may invalidate it.
std::string_view TXML::AttrName(int index) const {
  const TXmlDocument::TAttr& a = document_->attrs_[firstAttr_ + static_cast<std::uint32_t>(index)];
  return std::string_view(document_->names_).substr(a.nameStart, a.nameLength);
}

std::u16string_view TXML::AttrValue(int index) const {
  const TXmlDocument::TAttr& a = document_->attrs_[firstAttr_ + static_cast<std::uint32_t>(index)];
  return std::u16string_view(document_->values_).substr(a.valueStart, a.valueLength);
}

std::int32_t TXML::TextAsInt(std::int32_t defaultValue) const {
  const std::string digits = Utf16ToUtf8(text);
  std::int32_t value = 0;
  const char* begin = digits.data();
  // from_chars accepts a minus sign but no plus sign, so a leading "+" is stepped over by hand.
  if (!digits.empty() && digits.front() == '+') ++begin;
  const auto result = std::from_chars(begin, digits.data() + digits.size(), value);
  // The whole text must be consumed: "12pt" and "12 " give the default, and so does 2147483648,
  // which does not fit in 32 bits.
  if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return defaultValue;
  return value;
}

// Leaves the value untouched when the attribute is absent, whereas the "w:" variants clear it
// first. If a name occurs twice, the first one wins.
bool TXML::GetAttrW(std::string_view name, std::u16string& value) const {
  for (int i = 0; i < AttrCount(); ++i) {
    if (AttrName(i) == name) {
      value = AttrValue(i);
      return true;
    }
  }
  return false;
}

bool TXML::GetAttr(std::string_view name, std::string& value) const {
  std::u16string wide;
  if (!GetAttrW(name, wide)) return false;
  value = Utf16ToUtf8(wide);
  return true;
}

bool TXML::GetWAttr(std::string_view name, std::string& value) const {
  value.clear();
  return GetAttr(WName(name), value);
}

bool TXML::GetWAttrW(std::string_view name, std::u16string& value) const {
  value.clear();
  return GetAttrW(WName(name), value);
}

bool TXML::WAttrIs(std::string_view name, std::string_view value) const {
  std::u16string found;
  return GetWAttrW(name, found) && !found.empty() && found == Utf8ToUtf16(value);
}

bool TXML::AttrIs(std::string_view name, std::string_view value) const {
  std::u16string found;
  // Unlike WAttrIs, this accepts an attribute that is present but empty when the wanted value is
  // empty too.
  return GetAttrW(name, found) && found == Utf8ToUtf16(value);
}

const TXML& TXML::FindChild(std::string_view wanted) const {
  for (const TXML* child : children_) {
    if (child->tag == wanted) return *child;
  }
  return Empty();
}

const TXML& TXML::FindChild2(std::string_view tag1, std::string_view tag2) const {
  const TXML& first = FindChild(tag1);
  // The first tag has priority whatever the order of the children: tag2 is searched only when no
  // child carries tag1.
  return first.IsEmptyElement() ? FindChild(tag2) : first;
}

const TXML& TXML::FindChildWithAttr(std::string_view wanted, std::string_view name,
                                    std::string_view value) const {
  return FindChildWithAttrW(wanted, name, Utf8ToUtf16(value));
}

const TXML& TXML::FindChildWithAttrW(std::string_view wanted, std::string_view name,
                                     std::u16string_view value) const {
  std::u16string found;
  for (const TXML* child : children_) {
    // The string is reused between children, but it is compared only after a successful lookup, so
    // a value left from an earlier child cannot match.
    if (child->tag == wanted && child->GetAttrW(name, found) && found == value) return *child;
  }
  return Empty();
}

const TXML& TXML::FindChildByKey(std::int32_t wanted) const {
  for (const TXML* child : children_) {
    // Compares the full key, not just the low byte the serialiser looks at.
    if (child->key == wanted) return *child;
  }
  return Empty();
}

void TXML::AppendAttr(std::string_view name, std::u16string_view value) {
  Check(document_ != nullptr, "attribute added to the shared empty XML element");
  TXmlDocument& doc = *document_;
  // An element's attributes are one range of the pool: when another element
  // took attributes since, this element's move to the end first.
  if (attrCount_ > 0 && firstAttr_ + attrCount_ != doc.attrs_.size()) {
    const std::uint32_t moved = static_cast<std::uint32_t>(doc.attrs_.size());
    for (std::uint32_t i = 0; i < attrCount_; ++i) doc.attrs_.push_back(doc.attrs_[firstAttr_ + i]);
    firstAttr_ = moved;
  }
  if (attrCount_ == 0) firstAttr_ = static_cast<std::uint32_t>(doc.attrs_.size());
  // The pool sizes are recorded as start offsets, so this must come before the two appends.
  // Offsets rather than pointers keep the records valid when the pools grow.
  doc.attrs_.push_back(
      {static_cast<std::uint32_t>(doc.names_.size()), static_cast<std::uint32_t>(name.size()),
       static_cast<std::uint32_t>(doc.values_.size()), static_cast<std::uint32_t>(value.size())});
  doc.names_.append(name);
  doc.values_.append(value);
  ++attrCount_;
}

TXML& TXML::AddAttrW(std::string_view name, std::u16string_view value) {
  AppendAttr(name, value);
  return *this;
}

TXML& TXML::AddAttr(std::string_view name, std::string_view value) {
  return AddAttrW(name, Utf8ToUtf16(value));
}

TXML& TXML::AddIntAttr(std::string_view name, std::int64_t value) {
  return AddAttr(name, std::to_string(value));
}

TXML& TXML::AddWAttr(std::string_view name, std::string_view value) {
  return AddAttr(WName(name), value);
}

TXML& TXML::AddWAttrW(std::string_view name, std::u16string_view value) {
  return AddAttrW(WName(name), value);
}

TXML& TXML::AddWIntAttr(std::string_view name, std::int64_t value) {
  return AddIntAttr(WName(name), value);
}

TXML& TXML::AddUriAttr(std::string_view name, std::string_view value) {
  // The leading "/" is the only sign of a schema path: "/wordprocessingml/2006/main" is expanded,
  // while a value such as "urn:x" is stored as given.
  if (value.starts_with('/')) return AddAttrW(name, OoxmlSchemaUri(value));
  return AddAttr(name, value);
}

TXML& TXML::AddAttrs(const std::string_view* names, const std::string_view* values, int count) {
  for (int i = 0; i < count; ++i) AddUriAttr(names[i], values[i]);
  return *this;
}

// Returns the new child, while the attribute builders return the element itself. In a chain,
// attributes therefore belong to the element added last.
TXML& TXML::AddChild(std::string_view childTag) {
  Check(document_ != nullptr, "child added to the shared empty XML element");
  TXML& child = document_->NewElement(childTag);
  children_.push_back(&child);
  return child;
}

TXML& TXML::Append(TXML& child) {
  // Children are plain pointers into the document's own storage, so an element of another document
  // could dangle once that document is gone. An element appended twice is also written twice.
  Check(document_ != nullptr && child.document_ == document_, "XML element of another tree");
  children_.push_back(&child);
  return child;
}

TXML& TXML::AddWChild(std::string_view name) { return AddChild(WName(name)); }

TXML& TXML::AddTextChild(std::string_view childTag, std::u16string_view childText) {
  TXML& child = AddChild(childTag);
  child.text = childText;
  return child;
}

TXML& TXML::AddIntChild(std::string_view childTag, std::int64_t value) {
  return AddTextChild(childTag, Utf8ToUtf16(std::to_string(value)));
}

TXML& TXmlDocument::NewElement(std::string_view tag) {
  // A deque does not move its elements when it grows at the end, so the references handed out and
  // the pointers in children_ stay valid as long as the document lives.
  TXML& element = elements_.emplace_back(TXML());
  element.document_ = this;
  element.tag = tag;
  return element;
}

TXML& TXmlDocument::NewRoot(std::string_view tag) {
  root_ = &NewElement(tag);
  return *root_;
}

// ---- Writing ----

std::string SaveXml(const TXML& root, std::string_view header, const TXmlWriteOptions& options) {
  std::string out(header);
  TWriter writer{out, options, root.preserveSpace};
  writer.Element(root);
  return out;
}

bool SaveXmlFile(const TXML& root, std::string_view header, const std::u16string& path,
                 const TXmlWriteOptions& options) {
  const std::size_t slash = path.rfind(u'/');
  // No folder is created for a bare file name or for a file directly under "/", where the slash is
  // at index 0.
  if (slash != std::u16string::npos && slash > 0 && !ForceFolders(path.substr(0, slash)))
    return false;
  // The result of the write tests true on failure, hence the negation.
  return !platform::WriteFileAtomically(Utf16ToUtf8(path), SaveXml(root, header, options));
}

std::u16string OoxmlSchemaUri(std::string_view path) {
  return u"http://schemas.openxmlformats.org" + Utf8ToUtf16(path);
}

const TXML& LoadZipEntryXML(const TUnpackedZip& zip, std::u16string_view listName,
                            std::vector<std::unique_ptr<TXmlDocument>>& trees,
                            const TXmlParseOptions& options) {
  std::string bytes;
  // An unreadable or empty member returns before anything is appended, so `trees` grows only on
  // success.
  if (zip.ReadMember(listName, limits::kMaxXmlTextBytes, bytes) != TZipReadResult::kOk ||
      bytes.empty()) {
    return TXML::Empty();
  }
  std::unique_ptr<TXmlDocument> document = ParseXml(bytes, options);
  if (!document) return TXML::Empty();
  document->fileName = listName;
  // Taken before the move below, and still valid after it: only the owning pointer changes hands,
  // while the document stays where it is on the heap. The reference lasts as long as its entry in
  // `trees`.
  const TXML& root = document->Root();
  trees.push_back(std::move(document));
  return root;
}

}  // namespace qm
