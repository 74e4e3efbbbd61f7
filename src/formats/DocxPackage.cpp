// Finding and parsing the parts of a word-processing package.
#include "formats/DocxPackage.h"

#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Turns paths inside a ZIP archive into parsed XML trees. The archive is opened first, then the
// content types are loaded, because FindPart searches the tree that LoadContentTypes sets.
// Requests by content type or relationship id pass their names through ResolveTarget and end in
// LoadPart, which parses the member and its relationships through ParseMember. The trees belong to
// trees_ while parsed_ only points at them, so the pointers in a TDocxPart are valid as long as
// the package lives.
constexpr std::u16string_view kContentTypesMember = u"[Content_Types].xml";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "%20" and the like decoded (escaped bytes as UTF-8); the text as it is
// when it holds no valid escape.
std::u16string PercentDecoded(std::u16string_view text) {
  std::u16string out;
  std::string bytes;
  bool decoded = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
      decoded = true;
      continue;
    }
    // Escaped bytes gather until a plain character follows, because one character can take several
    // of them: "%C3%A9" collects C3 and A9, which become a single "é" here.
    out += Utf8ToUtf16(bytes);
    bytes.clear();
    out.push_back(text[i]);
  }
  out += Utf8ToUtf16(bytes);
  return decoded ? out : std::u16string(text);
}

}  // namespace

std::u16string TDocxPart::Folder() const {
  const std::size_t slash = name.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : name.substr(0, slash + 1);
}

void TDocxPackage::OpenFile(const std::u16string& path) {
  if (const TFormatResult opened = zip_.Open(path); !opened) throw EFormatFailure(opened);
}

void TDocxPackage::OpenMemory(std::string_view bytes) {
  if (const TFormatResult opened = zip_.OpenMemory(bytes); !opened) throw EFormatFailure(opened);
}

bool TDocxPackage::LoadContentTypes() {
  contentTypes_ = &ParseMember(kContentTypesMember);
  return contentTypes_->Count() > 0;
}

TDocxPart TDocxPackage::FindPart(std::string_view contentType) {
  const TXML& entry = contentTypes_->FindChildWithAttr("Override", "ContentType", contentType);
  std::u16string name;
  if (!entry.GetAttrW("PartName", name)) return {};
  // With an empty folder the name counts from the package root, with or without its leading slash:
  // "/word/document.xml" gives "word/document.xml".
  return LoadPart(ResolveTarget(u"", name));
}

TDocxPart TDocxPackage::FindOptionalPart(std::string_view contentType) {
  try {
    return FindPart(contentType);
  } catch (const EFormatFailure&) {
    // Only a format failure ends here; running out of memory still reaches the caller. The failed
    // member was not entered in parsed_, so a later request reads it again.
    return {};
  }
}

TDocxPart TDocxPackage::LoadPart(std::u16string_view memberPath) {
  TDocxPart part;
  if (memberPath.empty()) return part;
  part.name = memberPath;
  part.root = &ParseMember(memberPath);
  // A missing member keeps its name in the result, so Exists, not the name, tells whether the part
  // was found.
  if (!part.Exists()) return part;
  const std::size_t slash = memberPath.rfind(u'/');
  const std::u16string_view file =
      slash == std::u16string_view::npos ? memberPath : memberPath.substr(slash + 1);
  // For "word/document.xml" this is "word/_rels/document.xml.rels". A part without that member is
  // normal and keeps the empty element, but a damaged one fails the whole part.
  part.relationships = &ParseMember(part.Folder() + u"_rels/" + std::u16string(file) + u".rels");
  return part;
}

TDocxPart TDocxPackage::RelatedPart(const TDocxPart& from, std::u16string_view id) {
  const TXML* relationship = FindRelationship(from, id);
  std::u16string target;
  if (!relationship || relationship->AttrIs("TargetMode", "External") ||
      !relationship->GetAttrW("Target", target)) {
    return {};
  }
  return LoadPart(ResolveTarget(from.Folder(), target));
}

const TXML* TDocxPackage::FindRelationship(const TDocxPart& part, std::u16string_view id) {
  if (id.empty()) return nullptr;
  const TXML& found = part.relationships->FindChildWithAttrW("Relationship", "Id", id);
  return found.IsEmptyElement() ? nullptr : &found;
}

// Folder and target are walked onto one stack of steps: "word/" with "../media/a.png" pushes
// "word", pops it and leaves "media/a.png". A second ".." would find the stack empty and make the
// whole target invalid.
std::u16string TDocxPackage::ResolveTarget(std::u16string_view folder, std::u16string_view target) {
  std::vector<std::u16string> steps;
  auto walk = [&steps](std::u16string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find_first_of(u"/\\", start);
      if (end == std::u16string_view::npos) end = path.size();
      const std::u16string_view step = path.substr(start, end - start);
      if (step == u"..") {
        if (steps.empty()) return false;
        steps.pop_back();
      } else if (!step.empty() && step != u".") {
        steps.emplace_back(step);
      }
      start = end + 1;
    }
    return true;
  };
  if (target.empty()) return {};
  const bool fromRoot = target[0] == u'/' || target[0] == u'\\';
  if ((!fromRoot && !walk(folder)) || !walk(target) || steps.empty()) return {};
  std::u16string path;
  for (const std::u16string& step : steps) {
    // A drive ("C:") or a scheme makes no member name.
    if (step.find(u':') != std::u16string::npos) return {};
    if (!path.empty()) path.push_back(u'/');
    path += step;
  }
  return path;
}

bool TDocxPackage::ReadMember(std::u16string_view memberPath, std::size_t maxBytes,
                              std::string& bytes) const {
  bytes.clear();
  const TUnpackedZip::TMember* member = zip_.Find(memberPath);
  // The name as written goes first, so a member whose real name holds "%20" is still found.
  // Decoding comes after the path was resolved, so an escaped slash or dot changes only the name
  // looked up.
  if (member == nullptr) member = zip_.Find(PercentDecoded(memberPath));
  if (member == nullptr) return false;
  TReadResult<std::string> read = zip_.ReadMember(*member, maxBytes);
  if (!read) throw EFormatFailure(read.Failure());
  bytes = std::move(*read);
  return true;
}

const TXML& TDocxPackage::ParseMember(std::u16string_view memberPath) {
  const auto known = parsed_.find(std::u16string(memberPath));
  if (known != parsed_.end()) return *known->second;
  const TXML& root = ParseNewMember(memberPath);
  // Missing and empty members are entered too, as the shared empty element, and are not searched
  // for again. The address stays good when trees_ grows, since only its unique_ptrs move.
  parsed_.emplace(memberPath, &root);
  return root;
}

const TXML& TDocxPackage::ParseNewMember(std::u16string_view memberPath) {
  std::string bytes;
  if (!ReadMember(memberPath, limits::kMaxXmlTextBytes, bytes) || bytes.empty())
    return TXML::Empty();
  // The parts of a package share one cap on their elements.
  std::size_t elements = 0;
  // Each parse gets what earlier trees left over: under a cap of 100, trees holding 60 elements
  // leave 40 for the next.
  for (const auto& tree : trees_) elements += tree->ElementCount();
  TXmlParseError error = TXmlParseError::kOk;
  std::unique_ptr<TXmlDocument> tree = ParseXml(
      bytes, {.trimText = true, .maxElements = limits::kMaxXmlElements - elements}, &error);
  // Checked before the null tree, so that an exceeded cap is reported as too large and not as
  // damage.
  if (error == TXmlParseError::kTooLarge) {
    throw EFormatFailure(TFormatFailure::kTooLarge,
                         "the package part \"" + Utf16ToUtf8(memberPath) +
                             "\" holds more XML than the reader accepts");
  }
  if (!tree) {
    throw EFormatFailure(TFormatFailure::kDamaged, "the package part \"" + Utf16ToUtf8(memberPath) +
                                                       "\" holds no XML or nests too deeply");
  }
  tree->fileName = memberPath;
  trees_.push_back(std::move(tree));
  return trees_.back()->Root();
}

}  // namespace qm
