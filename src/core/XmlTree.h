// The program's own small XML engine for the package formats: element trees
// owned by a document (an arena, so a whole tree is built and dropped without
// an allocation per element or attribute), lookups that return a shared empty
// element instead of null so that they chain, builders with shorthands for
// the "w:" prefix of word-processing markup, a UTF-8 serialiser and a
// forgiving UTF-8 parser. The program's own data travels in documents as
// comments "<!-- xqv:name=value -->": the serialiser writes them from marked
// elements and the parser turns them back into elements.
//
// Reading a package part:
//   std::unique_ptr<TXmlDocument> doc = ParseXml(bytes, {.trimText = true});
//   if (!doc) ...;                                   // no element, or nested too deep
//   for (const TXML* p : doc->Root().FindChild("w:body").Children()) ...
// Writing one:
//   TXmlDocument doc;
//   TXML& root = doc.NewRoot("w:document");
//   root.AddWChild("body").AddWChild("p").AddTextChild("w:t", u"Hello");
//   std::string bytes = SaveXml(root, kXmlDeclaration);
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TXmlDocument;
class TUnpackedZip;

// The declaration most package parts begin with.
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

class TXML {
 public:
  // The qualified name as written ("w:p"); empty for the shared empty element.
  std::string tag;
  // The text content (for a data comment: its value).
  std::u16string text;
  // Markup written unchanged after the children (writers of HTML use it).
  std::string rawMarkup;
  // Set by an "xml:space" attribute other than "default", inherited when parsed.
  bool preserveSpace = false;
  // Free for the users (the HTML reader keeps an element code here). When its
  // low byte is not 0 the serialiser writes the element as a data comment.
  std::int32_t key = 0;
  std::int32_t user1 = 0;
  std::int32_t user2 = 0;
  void* reference = nullptr;

  bool IsEmptyElement() const { return document_ == nullptr; }
  TXmlDocument* Document() const { return document_; }

  // ---- Children and attributes ----
  const std::vector<TXML*>& Children() const { return children_; }
  int Count() const { return static_cast<int>(children_.size()); }
  int AttrCount() const { return static_cast<int>(attrCount_); }
  std::string_view AttrName(int index) const;
  std::u16string_view AttrValue(int index) const;

  // ---- Reading (names and values compared exactly) ----
  // The text as a decimal integer; the default when it is not one.
  std::int32_t TextAsInt(std::int32_t defaultValue) const;
  bool GetAttr(std::string_view name, std::string& value) const;
  bool GetAttrW(std::string_view name, std::u16string& value) const;
  // "w:" + name; an empty value and false when absent.
  bool GetWAttr(std::string_view name, std::string& value) const;
  bool GetWAttrW(std::string_view name, std::u16string& value) const;
  // The "w:" attribute exists, is not empty and equals the value.
  bool WAttrIs(std::string_view name, std::string_view value) const;
  bool AttrIs(std::string_view name, std::string_view value) const;
  // The first child so tagged, else the shared empty element.
  const TXML& FindChild(std::string_view tag) const;
  const TXML& FindChild2(std::string_view tag1, std::string_view tag2) const;
  const TXML& FindChildWithAttr(std::string_view tag, std::string_view name,
                                std::string_view value) const;
  const TXML& FindChildWithAttrW(std::string_view tag, std::string_view name,
                                 std::u16string_view value) const;
  const TXML& FindChildByKey(std::int32_t key) const;

  // ---- Building (not on the shared empty element) ----
  TXML& AddAttr(std::string_view name, std::string_view value);
  TXML& AddAttrW(std::string_view name, std::u16string_view value);
  TXML& AddIntAttr(std::string_view name, std::int64_t value);
  TXML& AddWAttr(std::string_view name, std::string_view value);
  TXML& AddWAttrW(std::string_view name, std::u16string_view value);
  TXML& AddWVal(std::string_view value) { return AddWAttr("val", value); }
  TXML& AddWValW(std::u16string_view value) { return AddWAttrW("val", value); }
  TXML& AddWIntAttr(std::string_view name, std::int64_t value);
  // A value beginning with "/" becomes the full OOXML schema address.
  TXML& AddUriAttr(std::string_view name, std::string_view value);
  TXML& AddAttrs(const std::string_view* names, const std::string_view* values, int count);
  TXML& AddChild(std::string_view tag);
  TXML& AddWChild(std::string_view name);
  TXML& AddTextChild(std::string_view tag, std::u16string_view text);
  TXML& AddIntChild(std::string_view tag, std::int64_t value);
  // Appends an element made by NewElement of the same document.
  TXML& Append(TXML& child);

  // The shared empty element that lookups return when nothing is found.
  static const TXML& Empty();

 private:
  friend class TXmlDocument;
  TXML() = default;
  void AppendAttr(std::string_view name, std::u16string_view value);

  TXmlDocument* document_ = nullptr;
  std::uint32_t firstAttr_ = 0;
  std::uint32_t attrCount_ = 0;
  std::vector<TXML*> children_;
};

// Owns the elements and attributes of one tree.
class TXmlDocument {
 public:
  TXmlDocument() = default;
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // A new element without a parent.
  TXML& NewElement(std::string_view tag);
  // A new element that becomes the root.
  TXML& NewRoot(std::string_view tag);
  // The root, or the shared empty element.
  const TXML& Root() const { return root_ ? *root_ : TXML::Empty(); }
  TXML* MutableRoot() { return root_; }
  void SetRoot(TXML& root) { root_ = &root; }

  // The file or archive member the tree was read from or is written to.
  std::u16string fileName;

 private:
  friend class TXML;
  struct TAttr {
    std::uint32_t nameStart, nameLength, valueStart, valueLength;
  };
  std::deque<TXML> elements_;
  std::vector<TAttr> attrs_;
  std::string names_;
  std::u16string values_;
  TXML* root_ = nullptr;
};

struct TXmlParseOptions {
  // Blanks around text are trimmed unless the element preserves space
  // (the DOCX reader).
  bool trimText = false;
  // Text between elements becomes children "content:xqv" (the ODT reader).
  bool mixedContent = false;
  // The white-space rules of OpenDocument: text is trimmed except in the
  // paragraph-level elements, "xml:space" is not read.
  bool openDocumentRules = false;
};

// Parses UTF-8 text into a tree: the first element at the top level becomes
// the root. Forgiving: what is recognised is kept, ill-formed UTF-8 becomes
// U+FFFD, and end tags are not matched by name. Nothing when the text holds
// no element, is larger than its cap, or nests deeper than the cap (an error
// rather than a stack overflow or a hang).
std::unique_ptr<TXmlDocument> ParseXml(std::string_view text, const TXmlParseOptions& options = {});

struct TXmlWriteOptions {
  // A line break before every element (EPUB).
  bool lineBreaks = false;
};

// The header (the caller's declaration, written as given) and the element.
// Text is escaped; control characters other than tab, line feed and carriage
// return cannot be written in XML and are left out.
std::string SaveXml(const TXML& root, std::string_view header,
                    const TXmlWriteOptions& options = {});
// Writes SaveXml to the file (its folder created), replacing it atomically;
// false when it cannot be written.
bool SaveXmlFile(const TXML& root, std::string_view header, const std::u16string& path,
                 const TXmlWriteOptions& options = {});

// "http://schemas.openxmlformats.org" + path ("/wordprocessingml/2006/main").
std::u16string OoxmlSchemaUri(std::string_view path);

// Parses an archive member: its root, which keeps the member name as the
// document's file name, with the document appended to `trees` (the caller
// keeps them while it uses the tree); the shared empty element when the
// member is missing, empty, damaged or not XML.
const TXML& LoadZipEntryXML(const TUnpackedZip& zip, std::u16string_view listName,
                            std::vector<std::unique_ptr<TXmlDocument>>& trees,
                            const TXmlParseOptions& options = {});

}  // namespace qm
