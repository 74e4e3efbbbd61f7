// XML elements: lookups, builders, the UTF-8 serialiser and archive parts.
#include "core/containers/XmlTree.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <new>
#include <utility>

#include "core/Errors.h"
#include "core/ShellHelpers.h"
#include "core/containers/ZipReader.h"
#include "core/text/Unicode.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Implements XML trees whose elements are small records, with names, attributes and texts kept in
// pools of the owning document and reached by number. An element finds its document through the
// memory block it lies in, and its attributes and text through an extra record made on first need.
// Children form a ring that runs from the last child back to the first. Lookups that find nothing
// return one shared empty element, so they can be chained without null tests, and it must not be
// modified. The writer turns a tree into escaped UTF-8, whole or in pieces, and the loader parses
// archive members into trees.
constexpr std::size_t kMaxWName = 29;

// Keeps the first 29 bytes of the name, so a 30-byte name loses its last one. Lookups and builders
// both come through here and therefore shorten a name alike.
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
// Whether the text may hold a character that is escaped or left out in
// some mode: most text holds none and is converted in one piece.
bool MayNeedEscapes(std::u16string_view text) {
  for (const char16_t c : text) {
    // The test ignores the mode, so "a-b" as element text takes the slower path below and still
    // comes out unchanged.
    if (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'-' ||
        c == 0xFFFE || c == 0xFFFF) {
      return true;
    }
  }
  return false;
}

void WriteXmlText(std::string& out, std::u16string_view text, TTextMode mode) {
  if (!MayNeedEscapes(text)) {
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
      for (const char16_t c : text) out.push_back(static_cast<char>(c));
    } else {
      out += Utf16ToUtf8(text);
    }
    return;
  }
  // Runs of characters written as they are convert in one piece; a lone
  // surrogate becomes U+FFFD there.
  std::u16string run;
  // Pending plain characters go out before the escape, which keeps the order. For a"b in an
  // attribute, run holds a, then a&quot; is written, and b waits for the next flush.
  const auto write = [&](std::string_view escaped) {
    out += Utf16ToUtf8(run);
    run.clear();
    out += escaped;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
      continue;
    // Tested before the mode, because all three modes need the ampersand as a reference.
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
      // Both halves of a surrogate pair land here one after the other and stay in the same run, so
      // they are converted together.
      run.push_back(c);
    }
  }
  // Flushes the characters that follow the last escape; without it the tail of the text would be
  // lost.
  write("");
}

struct TWriter {
  std::string& out;
  const TXmlWriteOptions& options;
  bool rootPreservesSpace;
  // When set, takes what is written whenever a piece is full.
  const std::function<bool(std::string_view)>* piece = nullptr;
  bool refused = false;

  // Runs only at the start of an element, so a piece can exceed 64 KiB by the length of one
  // element's text and attributes. After a refusal the buffer is still emptied, which keeps memory
  // bounded while the rest of the tree is walked, but the callback is not called again.
  void HandOver() {
    constexpr std::size_t kPieceBytes = 64 * 1024;
    if (!piece || out.size() < kPieceBytes) return;
    if (!refused) refused = !(*piece)(out);
    out.clear();
  }

  // Recurses once per level, so stack use grows with the depth of the tree. An element's own text
  // goes before all its children; text that belongs between children has to be held by child
  // elements.
  void Element(const TXML& element) {
    HandOver();
    if (options.lineBreaks) out += "\r\n";
    out += '<';
    // The single blank on each side and the "=" match what the parser strips and splits on when it
    // reads a data comment back. Attributes and children of such an element are not written.
    if (element.IsDataComment()) {
      out += "!-- ";
      out += element.Tag();
      out += '=';
      WriteXmlText(out, element.Text(), TTextMode::kDataComment);
      out += " -->";
      return;
    }
    out += element.Tag();
    for (int i = 0; i < element.AttrCount(); ++i) {
      out += ' ';
      out += element.AttrName(i);
      out += "=\"";
      WriteXmlText(out, element.AttrValue(i), TTextMode::kAttribute);
      out += '"';
    }
    const std::u16string_view text = element.Text();
    if (rootPreservesSpace && !text.empty() && (text.front() == u' ' || text.back() == u' '))
      out += " xml:space=\"preserve\"";
    if (text.empty() && !element.HasChildren()) {
      out += "/>";
      return;
    }
    out += '>';
    WriteXmlText(out, text, TTextMode::kElement);
    for (const TXML* child : element.Children()) Element(*child);
    if (element.HasChildren() && options.lineBreaks) out += "\r\n";
    out += "</";
    out += element.Tag();
    out += '>';
  }
};

}  // namespace

// ---- Elements ----

const TXML& TXML::Empty() {
  // Both are made on the first call and shared by all callers. The document must come first
  // because the element lives in its memory.
  static TXmlDocument owner;
  static const TXML& empty = owner.NewElement("");
  return empty;
}

// Null for the shared empty element. Readers such as Text and AttrCount go through BlockOf
// instead, so they also work on that element.
TXmlDocument* TXML::Document() const {
  return IsEmptyElement() ? nullptr : TXmlDocument::BlockOf(*this).document;
}

std::uint32_t TXML::Number() const {
  const TXmlDocument::TBlock& block = TXmlDocument::BlockOf(*this);
  // Numbers start at 1 within a block, which leaves 0 free to mean no element in lastChild_ and
  // nextSibling_. The first element of block 2 has the number 2 * kBlockSlots + 1.
  return block.number * TXmlDocument::kBlockSlots +
         static_cast<std::uint32_t>(this - block.elements) + 1;
}

// The result is a view into the document's storage, not a copy, so do not hold it across changes
// to the document's texts or values.
std::u16string_view TXML::Text() const {
  const TXmlDocument& doc = *TXmlDocument::BlockOf(*this).document;
  const TXmlDocument::TExtra* extra = doc.FindExtra(*this);
  if (!extra || extra->textLength == 0) return {};
  // For a mutable text, textStart is no longer an offset into values_ but a position in texts_,
  // counted from 1.
  if (extra->textLength == TXmlDocument::kMutableText) return doc.texts_[extra->textStart - 1];
  return std::u16string_view(doc.values_).substr(extra->textStart, extra->textLength);
}

// Moves the text out of the shared pool into a string of its own on the first call; later calls
// return that same string. Values in the pool may be shared between elements, so editing one there
// would change the others.
std::u16string& TXML::MutableText() {
  Check(!IsEmptyElement(), "text set on the shared empty XML element");
  TXmlDocument& doc = *Document();
  TXmlDocument::TExtra& extra = doc.ExtraOf(*this);
  if (extra.textLength != TXmlDocument::kMutableText) {
    // Text() still needs the old start and length, so the copy is made before they are
    // overwritten.
    doc.texts_.emplace_back(Text());
    extra.textStart = static_cast<std::uint32_t>(doc.texts_.size());
    extra.textLength = TXmlDocument::kMutableText;
  }
  return doc.texts_[extra.textStart - 1];
}

void TXML::SetText(std::u16string_view text) {
  Check(!IsEmptyElement(), "text set on the shared empty XML element");
  TXmlDocument& doc = *Document();
  // Once a text has its own string it stays there, and new text replaces that string's content.
  if (const TXmlDocument::TExtra* extra = doc.FindExtra(*this);
      extra && extra->textLength == TXmlDocument::kMutableText) {
    MutableText().assign(text);
    return;
  }
  Check(doc.values_.size() + text.size() < UINT32_MAX, "XML texts over 4 GiB");
  // The former text is not removed from the pool, so setting a text again and again can make the
  // document grow.
  const std::uint32_t start = doc.ValueStart(text);
  TXmlDocument::TExtra& extra = doc.ExtraOf(*this);
  extra.textStart = start;
  extra.textLength = static_cast<std::uint32_t>(text.size());
}

// Walks all the children, so keep the result rather than calling this in a loop condition.
int TXML::Count() const {
  int count = 0;
  for ([[maybe_unused]] const TXML* child : Children()) ++count;
  return count;
}

int TXML::AttrCount() const {
  const TXmlDocument::TExtra* extra = TXmlDocument::BlockOf(*this).document->FindExtra(*this);
  return extra ? static_cast<int>(extra->attrCount) : 0;
}

// The index must be from 0 to AttrCount() - 1. It is not checked here, and an element without
// attributes may have no extra record to read.
std::string_view TXML::AttrName(int index) const {
  const TXmlDocument& doc = *TXmlDocument::BlockOf(*this).document;
  const TXmlDocument::TAttr& a =
      doc.attrs_[doc.FindExtra(*this)->firstAttr + static_cast<std::uint32_t>(index)];
  return doc.names_[a.name];
}

std::u16string_view TXML::AttrValue(int index) const {
  const TXmlDocument& doc = *TXmlDocument::BlockOf(*this).document;
  const TXmlDocument::TAttr& a =
      doc.attrs_[doc.FindExtra(*this)->firstAttr + static_cast<std::uint32_t>(index)];
  return std::u16string_view(doc.values_).substr(a.valueStart, a.valueLength);
}

// The whole text has to be one number that fits 32 bits. "12" gives 12 and "+7" gives 7, while
// "12px", " 12", "3000000000" and an empty text give the default.
std::int32_t TXML::TextAsInt(std::int32_t defaultValue) const {
  const std::string digits = Utf16ToUtf8(Text());
  std::int32_t value = 0;
  const char* begin = digits.data();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
  if (!digits.empty() && digits.front() == '+') ++begin;
  const auto result = std::from_chars(begin, digits.data() + digits.size(), value);
  if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return defaultValue;
  return value;
}

// Returns the first attribute of that name, and leaves value untouched when there is none.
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
  // Unlike GetAttr, a miss leaves the result empty instead of keeping the caller's former content.
  value.clear();
  return GetAttr(WName(name), value);
}

bool TXML::GetWAttrW(std::string_view name, std::u16string& value) const {
  value.clear();
  return GetAttrW(WName(name), value);
}

bool TXML::WAttrIs(std::string_view name, std::string_view value) const {
  std::u16string found;
  // An attribute that is present but empty never matches here, even against an empty value; AttrIs
  // does match in that case.
  return GetWAttrW(name, found) && !found.empty() && found == Utf8ToUtf16(value);
}

bool TXML::AttrIs(std::string_view name, std::string_view value) const {
  std::u16string found;
  return GetAttrW(name, found) && found == Utf8ToUtf16(value);
}

const TXML& TXML::FindChild(std::string_view wanted) const {
  if (!HasChildren()) return Empty();
  // Compared by the name's number: long lists of children are common.
  const TXmlDocument& doc = *TXmlDocument::BlockOf(*this).document;
  const auto found = doc.nameNumbers_.find(wanted);
  // A name the document has never numbered cannot belong to any child, so the walk is skipped.
  if (found == doc.nameNumbers_.end()) return Empty();
  for (const TXML* child : Children()) {
    if (child->name_ == found->second) return *child;
  }
  return Empty();
}

const TXML& TXML::FindChild2(std::string_view tag1, std::string_view tag2) const {
  const TXML& first = FindChild(tag1);
  // The order of the tags is a preference: tag2 is looked for only when no child has tag1,
  // wherever the two stand.
  return first.IsEmptyElement() ? FindChild(tag2) : first;
}

const TXML& TXML::FindChildWithAttr(std::string_view wanted, std::string_view name,
                                    std::string_view value) const {
  return FindChildWithAttrW(wanted, name, Utf8ToUtf16(value));
}

const TXML& TXML::FindChildWithAttrW(std::string_view wanted, std::string_view name,
                                     std::u16string_view value) const {
  std::u16string found;
  for (const TXML* child : Children()) {
    if (child->Tag() == wanted && child->GetAttrW(name, found) && found == value) return *child;
  }
  return Empty();
}

// Does not look for an existing attribute of the same name: a second one is added behind it, and
// lookups go on finding the first. Adding all of an element's attributes before turning to the
// next element avoids the copying below.
void TXML::AppendAttr(std::string_view name, std::u16string_view value) {
  Check(!IsEmptyElement(), "attribute added to the shared empty XML element");
  TXmlDocument& doc = *Document();
  const std::uint32_t nameNumber = doc.NameNumber(name);
  Check(doc.values_.size() + value.size() <= UINT32_MAX, "XML attribute values over 4 GiB");
  TXmlDocument::TExtra& extra = doc.ExtraOf(*this);
  // An element's attributes are one range of the pool: when another element
  // took attributes since, this element's move to the end first.
  if (extra.attrCount > 0 && extra.firstAttr + extra.attrCount != doc.attrs_.size()) {
    // If this element holds slots 0 and 1 and another took slot 2, the two are copied to 3 and 4
    // and the new one becomes 5. The old slots stay in the pool unused.
    const auto moved = static_cast<std::uint32_t>(doc.attrs_.size());
    for (std::uint32_t i = 0; i < extra.attrCount; ++i)
      doc.attrs_.push_back(doc.attrs_[extra.firstAttr + i]);
    extra.firstAttr = moved;
  }
  if (extra.attrCount == 0) extra.firstAttr = static_cast<std::uint32_t>(doc.attrs_.size());
  const std::uint32_t start = doc.ValueStart(value);
  doc.attrs_.push_back({nameNumber, start, static_cast<std::uint32_t>(value.size())});
  ++extra.attrCount;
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
  // A value that starts with a slash is taken as a schema path and expanded to a full URI; other
  // values are stored as given.
  if (value.starts_with('/')) return AddAttrW(name, OoxmlSchemaUri(value));
  return AddAttr(name, value);
}

TXML& TXML::AddAttrs(const std::string_view* names, const std::string_view* values, int count) {
  for (int i = 0; i < count; ++i) AddUriAttr(names[i], values[i]);
  return *this;
}

TXML& TXML::AddChild(std::string_view childTag) {
  Check(!IsEmptyElement(), "child added to the shared empty XML element");
  return Append(Document()->NewElement(childTag));
}

TXML& TXML::Append(TXML& child) {
  // A nextSibling_ of 0 marks an element without a parent, because even an only child points to
  // itself.
  Check(!IsEmptyElement() && child.Document() == Document() && child.nextSibling_ == 0 &&
            &child != this,
        "XML element of another tree, or one that has a parent");
  const std::uint32_t number = child.Number();
  TXmlDocument& doc = *Document();
  if (lastChild_ == 0) {
    child.nextSibling_ = number;
  } else {
    TXML& last = doc.Element(lastChild_);
    // The new child takes over the last one's link to the first. With A and B present, adding C
    // turns B to A into B to C and C to A, so appending needs no walk.
    child.nextSibling_ = last.nextSibling_;
    last.nextSibling_ = number;
  }
  lastChild_ = number;
  return child;
}

// Adds the other element's children behind this one's own, in order, and leaves the other without
// any. The cost does not depend on how many there are.
void TXML::TakeChildren(TXML& from) {
  if (!from.HasChildren() || &from == this) return;
  Check(!IsEmptyElement() && from.Document() == Document(), "XML element of another tree");
  if (HasChildren()) {
    // Two rings become one: each last child leads to the other's first.
    TXmlDocument& doc = *Document();
    TXML& last = doc.Element(lastChild_);
    TXML& fromLast = doc.Element(from.lastChild_);
    // With A, B here and C, D there, B led to A and D to C. After the swap B leads to C and D to
    // A, and D becomes the last child.
    std::swap(last.nextSibling_, fromLast.nextSibling_);
  }
  lastChild_ = std::exchange(from.lastChild_, 0);
}

void TXML::DetachChildren() {
  // The pointers are collected first, since clearing a link during the walk would break the ring
  // being followed. The detached elements remain in the document and can be appended again.
  std::vector<TXML*> children(Children().begin(), Children().end());
  for (TXML* child : children) child->nextSibling_ = 0;
  lastChild_ = 0;
}

TXML& TXML::AddWChild(std::string_view name) { return AddChild(WName(name)); }

TXML& TXML::AddTextChild(std::string_view childTag, std::u16string_view childText) {
  TXML& child = AddChild(childTag);
  child.SetText(childText);
  return child;
}

TXML& TXML::AddIntChild(std::string_view childTag, std::int64_t value) {
  return AddTextChild(childTag, Utf8ToUtf16(std::to_string(value)));
}

// ---- Documents ----

static_assert(sizeof(TXML) == 16, "an XML element is kept at 16 bytes");

// Gives back raw memory with the alignment it was allocated with. No destructor of a block runs,
// so a block must hold nothing that needs one.
void TXmlDocument::TSlabFree::operator()(std::byte* slab) const {
  ::operator delete[](slab, std::align_val_t{kBlockBytes});
}

// Gives the empty name number 0 in each document before any other name is seen.
TXmlDocument::TXmlDocument() { NameNumber(""); }

TXmlDocument::~TXmlDocument() = default;

// Each distinct name is stored once, and its number is its position in names_. Equal numbers
// therefore mean equal names within one document, which FindChild relies on; numbers of different
// documents cannot be compared.
std::uint32_t TXmlDocument::NameNumber(std::string_view name) {
  const auto found = nameNumbers_.find(name);
  if (found != nameNumbers_.end()) return found->second;
  Check(names_.size() < (1u << 30), "more than 2^30 XML names");
  const auto number = static_cast<std::uint32_t>(names_.size());
  const std::string& kept = names_.emplace_back(name);
  nameNumbers_.emplace(kept, number);
  return number;
}

std::uint32_t TXmlDocument::ValueStart(std::u16string_view value) {
  // Short values repeat (fonts, sizes, "preserve"); long ones rarely do. The
  // table of shared values stays small whatever the input holds.
  constexpr std::size_t kMaxSharedLength = 32;
  constexpr std::size_t kMaxSharedValues = 4096;
  const bool shareable = value.size() <= kMaxSharedLength;
  if (shareable) {
    const auto found = sharedValues_.find(value);
    // Sharing a start is possible because pooled values are not edited in place; MutableText takes
    // a copy first.
    if (found != sharedValues_.end()) return found->second;
  }
  const auto start = static_cast<std::uint32_t>(values_.size());
  values_.append(value);
  if (shareable && sharedValues_.size() < kMaxSharedValues)
    sharedValues_.emplace(std::u16string(value), start);
  return start;
}

void TXmlDocument::ReserveForText(std::size_t textBytes) {
  // An attribute takes at least four bytes of text (' a=""'), an element
  // with attributes or text at least five ("<a b>").
  extras_.reserve(textBytes / 5);
  attrs_.reserve(textBytes / 4);
  // Values and texts never take more units than the bytes they are read from.
  values_.reserve(textBytes);
}

// The reference points into extras_, so a later call that adds a record can invalidate it. Finish
// with one element's record before asking for another's.
TXmlDocument::TExtra& TXmlDocument::ExtraOf(TXML& element) {
  if (element.extra_ == 0) {
    if (extras_.empty()) extras_.emplace_back();  // number 0 stands for none
    Check(extras_.size() < UINT32_MAX, "more than 2^32 XML elements with attributes");
    element.extra_ = static_cast<std::uint32_t>(extras_.size());
    extras_.emplace_back();
  }
  return extras_[element.extra_];
}

// Slabs of blocks double up to a megabyte: a small part takes one block, a
// large one loses at most a block's alignment per megabyte.
TXmlDocument::TBlock& TXmlDocument::NewBlock() {
  static_assert(sizeof(TBlock) == kBlockBytes);
  constexpr std::size_t kMaxSlabBlocks = 64;
  Check(blocks_.size() < UINT32_MAX / kBlockSlots, "more than 2^32 XML elements");
  if (blocksLeftInSlab_ == 0) {
    // The slab sizes run 1, 1, 2, 4, 8, 16, 32 and 64 blocks, then stay at 64, as each new slab
    // matches the number of blocks so far up to that cap.
    const std::size_t count = std::clamp<std::size_t>(blocks_.size(), 1, kMaxSlabBlocks);
    slabs_.emplace_back(static_cast<std::byte*>(
        ::operator new[](count* kBlockBytes, std::align_val_t{kBlockBytes})));
    slabBlocks_ = count;
    blocksLeftInSlab_ = count;
  }
  // Blocks are taken from the front of the slab: with 4 blocks and 3 left, the offset is one
  // block.
  std::byte* place = slabs_.back().get() + (slabBlocks_ - blocksLeftInSlab_) * kBlockBytes;
  --blocksLeftInSlab_;
  TBlock* block = new (place) TBlock;
  block->document = this;
  block->number = static_cast<std::uint32_t>(blocks_.size());
  blocks_.push_back(block);
  // Slots count from 1, so a block is full when nextSlot_ reaches kBlockSlots and holds one
  // element fewer than that.
  nextSlot_ = 1;
  return *block;
}

// The element has no parent yet; it joins the tree through Append or NewRoot.
TXML& TXmlDocument::NewElement(std::string_view tag) {
  const std::uint32_t name = NameNumber(tag);
  if (blocks_.empty() || nextSlot_ == kBlockSlots) NewBlock();
  TXML& element = blocks_.back()->elements[nextSlot_++ - 1];
  element.name_ = name;
  ++elementCount_;
  return element;
}

TXML& TXmlDocument::NewRoot(std::string_view tag) {
  root_ = &NewElement(tag);
  return *root_;
}

// ---- Writing ----

std::string SaveXml(const TXML& root, std::string_view header, const TXmlWriteOptions& options) {
  std::string out(header);
  TWriter writer{out, options, root.PreservesSpace()};
  writer.Element(root);
  return out;
}

bool SaveXmlPieces(const TXML& root, std::string_view header,
                   const std::function<bool(std::string_view)>& piece,
                   const TXmlWriteOptions& options) {
  std::string out(header);
  TWriter writer{out, options, root.PreservesSpace(), &piece};
  writer.Element(root);
  // The last, partly filled piece is still in the buffer and goes out here, unless an earlier
  // piece was refused.
  return !writer.refused && (out.empty() || piece(out));
}

bool SaveXmlFile(const TXML& root, std::string_view header, const std::u16string& path,
                 const TXmlWriteOptions& options) {
  const std::size_t slash = path.rfind(u'/');
  // No folder is created for a bare file name or for a file directly under the root, where the
  // slash is at position 0.
  if (slash != std::u16string::npos && slash > 0 && !ForceFolders(path.substr(0, slash)))
    return false;
  // WriteFileAtomically returns true on failure, hence the negation.
  return !platform::WriteFileAtomically(Utf16ToUtf8(path), SaveXml(root, header, options));
}

std::u16string OoxmlSchemaUri(std::string_view path) {
  // Nothing is put between host and path, so the path must bring its own leading slash.
  return u"http://schemas.openxmlformats.org" + Utf8ToUtf16(path);
}

// A member that is missing, unreadable, empty or not parsable gives the shared empty element, and
// the caller cannot tell these cases apart. On success the result belongs to the document added to
// trees, so it is valid only as long as trees keeps that document.
const TXML& LoadZipEntryXML(const TUnpackedZip& zip, std::u16string_view listName,
                            std::vector<std::unique_ptr<TXmlDocument>>& trees,
                            const TXmlParseOptions& options) {
  const TUnpackedZip::TMember* member = zip.Find(listName);
  if (member == nullptr) return TXML::Empty();
  const TReadResult<std::string> bytes = zip.ReadMember(*member, limits::kMaxXmlTextBytes);
  if (!bytes || bytes->empty()) return TXML::Empty();
  std::unique_ptr<TXmlDocument> document = ParseXml(*bytes, options);
  if (!document) return TXML::Empty();
  document->fileName = listName;
  // Moving the pointer into trees does not move the document itself, so this reference remains
  // good.
  const TXML& root = document->Root();
  trees.push_back(std::move(document));
  return root;
}

}  // namespace qm
