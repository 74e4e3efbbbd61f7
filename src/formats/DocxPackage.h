// A word-processing package opened for reading: its ZIP archive, the
// content types that name its parts, the parts parsed into XML trees with
// their relationships, and the members (pictures) that relationships point
// at. Every part name and relationship target resolves inside the package:
// one that climbs above the package root, or is absolute in the file
// system, names nothing, so that no file outside the archive is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/containers/XmlTree.h"
#include "core/containers/ZipReader.h"
#include "formats/FormatResult.h"

namespace qm {

// A part: its tree and the tree of its relationships (both the shared empty
// element when missing) and its member name ("word/document.xml").
struct TDocxPart {
  const TXML* root = &TXML::Empty();
  const TXML* relationships = &TXML::Empty();
  std::u16string name;

  const TXML& Root() const { return *root; }
  bool Exists() const { return !root->IsEmptyElement(); }
  // The folder of the member ("word/"), empty at the package root.
  std::u16string Folder() const;
};

class TDocxPackage {
 public:
  TDocxPackage() = default;
  TDocxPackage(const TDocxPackage&) = delete;
  TDocxPackage& operator=(const TDocxPackage&) = delete;

  // Opens the archive: a file mapped read-only, or bytes in memory that must
  // outlive the package. A file that cannot be mapped, or an archive that is
  // damaged, throws EFormatFailure with the archive's failure.
  void OpenFile(const std::u16string& path);
  void OpenMemory(std::string_view bytes);

  // Parses "[Content_Types].xml"; false when it is missing or has no children.
  bool LoadContentTypes();
  // The part whose content type is given by an "Override" of the content
  // types; an empty part when none is listed or its member is missing.
  TDocxPart FindPart(std::string_view contentType);
  // The same for a part the document reads well without (its theme, its
  // properties): damaged or over a cap, it is left out as if missing, as
  // other word processors do.
  TDocxPart FindOptionalPart(std::string_view contentType);
  // The part at a member path; empty when the member is missing.
  TDocxPart LoadPart(std::u16string_view memberPath);
  // The part that a relationship of `from` names by its id; empty when the
  // id names nothing inside the package.
  TDocxPart RelatedPart(const TDocxPart& from, std::u16string_view id);

  // The relationship element with the id among the part's; null when none.
  static const TXML* FindRelationship(const TDocxPart& part, std::u16string_view id);
  // A relationship's target as a member path: relative to the part's folder,
  // or to the package root when it begins with "/"; empty when it climbs
  // above the root or is empty.
  static std::u16string ResolveTarget(std::u16string_view folder, std::u16string_view target);

  // A member's bytes, at most `maxBytes`. False when the member is missing;
  // a damaged member throws EFormatFailure.
  bool ReadMember(std::u16string_view memberPath, std::size_t maxBytes, std::string& bytes) const;

  const TUnpackedZip& Zip() const { return zip_; }

 private:
  // The tree of a member; the shared empty element when it is missing or
  // empty. A damaged member, or bytes that hold no XML, throw EFormatFailure.
  const TXML& ParseMember(std::u16string_view memberPath);
  const TXML& ParseNewMember(std::u16string_view memberPath);

  TUnpackedZip zip_;
  const TXML* contentTypes_ = &TXML::Empty();
  std::vector<std::unique_ptr<TXmlDocument>> trees_;
  // The trees by member path: a part that many relationships name (one
  // header for every section) is inflated and parsed once.
  std::unordered_map<std::u16string, const TXML*> parsed_;
};

}  // namespace qm
