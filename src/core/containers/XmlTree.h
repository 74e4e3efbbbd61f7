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
//   if (!doc) ...;                          // no element, nested too deep or too large
//   for (const TXML* p : doc->Root().FindChild("w:body").Children()) ...
// Writing one:
//   TXmlDocument doc;
//   TXML& root = doc.NewRoot("w:document");
//   root.AddWChild("body").AddWChild("p").AddTextChild("w:t", u"Hello");
//   std::string bytes = SaveXml(root, kXmlDeclaration);
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Limits.h"

namespace qm {

class TXmlDocument;
class TUnpackedZip;

// The declaration most package parts begin with.
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

class TXmlChildren;

// An element. It costs 16 bytes: its name, text and attributes are numbers
// into tables of its document, its children a ring of sibling numbers, and it
// finds its document from its own address (see TXmlDocument), since package
// parts hold millions of elements.
class TXML {
 public:
  // The qualified name as written ("w:p"); empty for the shared empty element.
  const std::string& Tag() const;
  // The text content (for a data comment: its value).
  // The view lasts while no text or attribute is added to the document.
  std::u16string_view Text() const;
  bool HasText() const { return !Text().empty(); }
  // The text to change in place; an element without text gets an empty one.
  std::u16string& MutableText();
  // Text set whole is kept in the document's pool, shared when short.
  void SetText(std::u16string_view text);
  // Set by an "xml:space" attribute other than "default", inherited when parsed.
  bool PreservesSpace() const { return preserveSpace_; }
  void SetPreserveSpace(bool preserve) { preserveSpace_ = preserve; }
  // Written by the serialiser as a data comment "<!-- tag=text -->".
  bool IsDataComment() const { return dataComment_; }
  void MarkAsDataComment() { dataComment_ = true; }

  bool IsEmptyElement() const { return this == &Empty(); }
  // The owner; nullptr for the shared empty element.
  TXmlDocument* Document() const;

  // ---- Children and attributes ----
  TXmlChildren Children() const;
  bool HasChildren() const { return lastChild_ != 0; }
  // Walks the children: prefer HasChildren where that is the question.
  int Count() const;
  int AttrCount() const;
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
  // Appends an element made by NewElement of the same document that has no
  // parent yet (an element has one parent).
  TXML& Append(TXML& child);
  // Moves all children of `from` to the end of this element's.
  void TakeChildren(TXML& from);
  // Lets go of the children, which may then be appended elsewhere.
  void DetachChildren();

  // The shared empty element that lookups return when nothing is found.
  static const TXML& Empty();

 private:
  friend class TXmlDocument;
  friend class TXmlChildren;
  TXML() = default;
  std::uint32_t Number() const;
  void AppendAttr(std::string_view name, std::u16string_view value);

  std::uint32_t name_ : 30 = 0;
  std::uint32_t preserveSpace_ : 1 = 0;
  std::uint32_t dataComment_ : 1 = 0;
  // Numbers of the document's tables; 0 for none.
  std::uint32_t extra_ = 0;        // attributes and text
  std::uint32_t lastChild_ = 0;    // whose next sibling is the first child
  std::uint32_t nextSibling_ = 0;  // 0 while the element has no parent
};

// Owns the elements and attributes of one tree. Elements live in blocks
// aligned to their size, whose first slot names the document and the block's
// number: so an element needs no pointer to its document, and its number is
// its place.
class TXmlDocument {
 public:
  TXmlDocument();
  ~TXmlDocument();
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

  // Makes room in the tables for a tree parsed from text of that size, so
  // that they do not grow by copying; room never written to is address
  // space, not memory.
  void ReserveForText(std::size_t textBytes);

  // The elements made, and the different names of elements and attributes.
  std::size_t ElementCount() const { return elementCount_; }
  std::size_t NameCount() const { return names_.size(); }

  // The file or archive member the tree was read from or is written to.
  std::u16string fileName;

 private:
  friend class TXML;
  friend class TXmlChildren;
  static constexpr std::size_t kBlockBytes = 16 * 1024;
  static constexpr std::uint32_t kBlockSlots = kBlockBytes / 16;
  struct alignas(kBlockBytes) TBlock {
    TXmlDocument* document;
    std::uint32_t number;
    std::uint32_t unused;
    TXML elements[kBlockSlots - 1];
  };
  struct TSlabFree {
    void operator()(std::byte* slab) const;
  };
  // An element's text is a range of values_, or 1 + an index of texts_
  // when textLength is kMutableText (text changed in place).
  static constexpr std::uint32_t kMutableText = UINT32_MAX;
  struct TExtra {
    std::uint32_t firstAttr = 0;
    std::uint32_t attrCount = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
  };
  struct TAttr {
    std::uint32_t name, valueStart, valueLength;
  };

  static const TBlock& BlockOf(const TXML& element) {
    return *reinterpret_cast<const TBlock*>(reinterpret_cast<std::uintptr_t>(&element) &
                                            ~std::uintptr_t{kBlockBytes - 1});
  }
  TXML& Element(std::uint32_t number) const {
    return blocks_[number / kBlockSlots]->elements[number % kBlockSlots - 1];
  }
  std::uint32_t NameNumber(std::string_view name);
  // Where the value starts in values_: a short value seen before is shared,
  // since package parts repeat the same few values on every run.
  std::uint32_t ValueStart(std::u16string_view value);
  TExtra& ExtraOf(TXML& element);
  const TExtra* FindExtra(const TXML& element) const {
    return element.extra_ ? &extras_[element.extra_] : nullptr;
  }
  TBlock& NewBlock();

  std::vector<std::unique_ptr<std::byte[], TSlabFree>> slabs_;
  std::vector<TBlock*> blocks_;
  std::size_t slabBlocks_ = 0;        // of the last slab
  std::size_t blocksLeftInSlab_ = 0;  // not yet made there
  std::uint32_t nextSlot_ = 0;        // of the last block
  std::size_t elementCount_ = 0;
  std::deque<std::string> names_;
  std::unordered_map<std::string_view, std::uint32_t> nameNumbers_;
  std::vector<TExtra> extras_;
  std::vector<TAttr> attrs_;
  std::u16string values_;
  struct TValueHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view value) const {
      return std::hash<std::u16string_view>{}(value);
    }
  };
  std::unordered_map<std::u16string, std::uint32_t, TValueHash, std::equal_to<>> sharedValues_;
  std::deque<std::u16string> texts_;
  TXML* root_ = nullptr;
};

// The children of an element, first to last.
class TXmlChildren {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TXML*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TXML*;

    iterator() = default;
    TXML* operator*() const { return &document_->Element(current_); }
    iterator& operator++() {
      current_ = current_ == last_ ? 0 : document_->Element(current_).nextSibling_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return current_ == other.current_; }

   private:
    friend class TXmlChildren;
    iterator(const TXmlDocument* document, std::uint32_t current, std::uint32_t last)
        : document_(document), current_(current), last_(last) {}
    const TXmlDocument* document_ = nullptr;
    std::uint32_t current_ = 0;
    std::uint32_t last_ = 0;
  };

  iterator begin() const {
    if (last_ == 0) return end();
    return iterator(document_, document_->Element(last_).nextSibling_, last_);
  }
  iterator end() const { return iterator(document_, 0, last_); }
  bool empty() const { return last_ == 0; }
  TXML* front() const { return *begin(); }
  TXML* back() const { return &document_->Element(last_); }

 private:
  friend class TXML;
  TXmlChildren(const TXmlDocument* document, std::uint32_t last)
      : document_(document), last_(last) {}
  const TXmlDocument* document_;
  std::uint32_t last_;
};

inline TXmlChildren TXML::Children() const {
  return TXmlChildren(TXmlDocument::BlockOf(*this).document, lastChild_);
}

inline const std::string& TXML::Tag() const {
  return TXmlDocument::BlockOf(*this).document->names_[name_];
}

struct TXmlParseOptions {
  // Blanks around text are trimmed unless the element preserves space
  // (the DOCX reader).
  bool trimText = false;
  // Text between elements becomes children "content:xqv" (the ODT reader).
  bool mixedContent = false;
  // The white-space rules of OpenDocument: text is trimmed except in the
  // paragraph-level elements, "xml:space" is not read.
  bool openDocumentRules = false;
  // The elements the tree may hold: a package reading several parts passes
  // what its earlier parts left of the cap.
  std::size_t maxElements = limits::kMaxXmlElements;
};

enum class TXmlParseError : std::uint8_t {
  kOk,
  kNoElement,  // the text holds no element
  kTooDeep,    // elements nest deeper than the cap
  kTooLarge,   // the text, its elements or their different names are over their caps
};

// Parses UTF-8 text into a tree: the first element at the top level becomes
// the root. Forgiving: what is recognised is kept, ill-formed UTF-8 becomes
// U+FFFD, and end tags are not matched by name. Nothing when the text holds
// no element or breaks a cap (an error rather than a stack overflow, a hang
// or memory without end); `error`, when given, says which.
std::unique_ptr<TXmlDocument> ParseXml(std::string_view text, const TXmlParseOptions& options = {},
                                       TXmlParseError* error = nullptr);

struct TXmlWriteOptions {
  // A line break before every element (EPUB).
  bool lineBreaks = false;
};

// The header (the caller's declaration, written as given) and the element.
// Text is escaped; control characters other than tab, line feed and carriage
// return cannot be written in XML and are left out.
std::string SaveXml(const TXML& root, std::string_view header,
                    const TXmlWriteOptions& options = {});
// SaveXml handed to `piece` some tens of kilobytes at a time, so that a
// large part goes into an archive without a whole copy in memory; false when
// `piece` refused one (nothing more is handed over then).
bool SaveXmlPieces(const TXML& root, std::string_view header,
                   const std::function<bool(std::string_view)>& piece,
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
