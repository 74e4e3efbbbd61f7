// The DOCX writer's state and routines, shared by its two source files: the
// package, document properties, settings, styles and numbering
// (DocxWriter.cpp), and the stories with their runs, fields, notes, sections,
// tables and pictures (DocxWriterBody.cpp). Not for use outside the writer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "core/containers/XmlTree.h"
#include "document/Positions.h"
#include "document/TableRows.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TSection;
class TSaveContext;
class TTableRow;
struct TDocSavingOptions;
struct TBorder;
struct TDropCap;

// A number as the XML attributes write it.
inline std::string Int(std::int64_t value) { return std::to_string(value); }

// One part of the package with its relationships.
struct TDocxOutputPart {
  struct TRelationship {
    std::string id;
    std::string type;  // the relationship name ("image", "header")
    std::string target;
  };
  std::string name;  // "word/document.xml"
  std::unique_ptr<TXmlDocument> tree;
  TXML* root = nullptr;
  std::vector<TRelationship> relationships;
};

// A media part: its bytes, for the comparison that shares one part between
// copies of the same picture.
struct TDocxMedia {
  std::string name;  // "image1.png"
  std::string bytes;
};

class TDocxWriter {
 public:
  explicit TDocxWriter(TSaveContext& context);
  TDocxWriter(const TDocxWriter&) = delete;
  TDocxWriter& operator=(const TDocxWriter&) = delete;

  // Builds every part and streams the archive; throws on failure.
  void Write();

 private:
  // ---- Package (DocxWriter.cpp) -----------------------------------------------------------
  TDocxOutputPart& NewPart(std::string name, std::string_view rootTag,
                           std::string_view contentType);
  void AddDefault(std::string_view extension);
  std::string AddRelationship(TDocxOutputPart& part, std::string_view type,
                              const std::string& target);
  void DeclareDocumentFamily(TXML& root);
  void WritePackage();
  void WriteCoreProperties();
  void WriteAppProperties();
  void WriteSettings();
  TDocxOutputPart& NotePart(int noteKind);
  void AddComment(TXML& parent, std::string_view name, std::u16string_view value);

  // ---- Formats, styles, numbering (DocxWriter.cpp) ------------------------------------------
  void BuildRunPr(const TFontFormat& format, TXML& parent, bool inFieldCode = false);
  void BuildParPr(const TParFormat& format, TXML& parent, bool inStyles,
                  const TParFormat* styleFormat = nullptr, const TDropCap* dropCap = nullptr);
  void BuildBorder(const TBorder& border, TXML& element, bool withSpacing);
  void BuildTabs(const TParFormat& format, TXML& pPr, const TParFormat* styleFormat);
  void ComputeEffectiveStyles();
  void MakeStyleIds();
  void WriteStylesPart();
  void WriteNumberingPart();
  const std::string& StyleId(std::int32_t index) const;
  bool ValidStyle(std::int32_t index) const;
  bool IsCharacterStyle(std::int32_t index) const;

  // ---- Stories (DocxWriterBody.cpp) -----------------------------------------------------------
  void WriteStoryRange(std::int32_t first, std::int32_t firstOffset, std::int32_t last,
                       std::int32_t lastOffset, TDocxOutputPart& part, TXML& container);
  void WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end, TXML& container,
                      bool lastOfRange);
  // Starts a paragraph whose properties come from the format (the style
  // reference kept, what the style gives removed).
  void BeginParagraph(const TPar& paragraph, TParFormat format);
  // Puts the paragraph together (properties first, then the content) into
  // the container.
  void FinishParagraph();
  // With `forText`, text may go on in the run a format tag closed.
  TXML& CurrentRun(bool forText = false);
  void AppendText(std::u16string_view text);
  void SpecialCharacter(std::int32_t kind);
  void RangeStart(const TField& field);
  void RangeEnd(const TField& field);
  int WriteNote(const TField& reference);
  void LocateObjects();
  void WriteSectPr(const TSection& section, TXML& parent);
  void WriteHeaderFooterReferences(const TSection& section, TXML& sectPr);
  std::int32_t RowEndOf(std::int32_t paragraph) const;
  bool IsTablePar(std::int32_t paragraph) const;
  void WriteTable(const std::vector<std::int32_t>& rowEnds, std::int32_t firstPar, TXML& container);
  void TableBorders(const std::array<TBorder, kTableBorderCount>& borders, TXML& parent);
  void WriteDrawing(const TShape& shape, TXML& run);
  void WriteHorizontalLine(const TShape& shape, TXML& run);
  // The media part of the picture (shared with an equal one before it) and
  // its relationship from the current part.
  std::string PictureRelationship(const std::string& bytes, std::string_view extension);
  // The shape's picture as a media part (a metafile as itself, an SVG with
  // its PNG copy beside it in `svgRelationship`); its relationship.
  std::string ShapePictureRelationship(const TShape& shape, std::string& svgRelationship);
  void WritePictureBullet(const TShape& picture, int id, TXML& numbering);

  TSaveContext& ctx_;
  TDoc& doc_;
  TDocSavingOptions& options_;

  std::vector<std::unique_ptr<TDocxOutputPart>> parts_;
  std::vector<std::string> defaults_;
  std::vector<std::pair<std::string, std::string>> overrides_;
  int relationshipCounter_ = 0;
  std::vector<TDocxMedia> media_;
  int mediaCounter_ = 0;
  int drawingCounter_ = 0;
  int headerCounter_ = 0;
  int footerCounter_ = 0;
  std::array<int, 2> noteIds_{2, 2};
  std::array<TDocxOutputPart*, 2> noteParts_{};
  TDocxOutputPart* document_ = nullptr;
  TDocxOutputPart* current_ = nullptr;

  std::vector<std::string> styleIds_;
  std::vector<TFontFormat> styleChars_;
  std::vector<TParFormat> styleParFormats_;
  std::unordered_map<const void*, int> listNumbers_;
  std::map<std::pair<const void*, int>, std::int32_t> levelStyles_;
  std::int32_t footnoteRefStyle_ = -1;
  std::int32_t endnoteRefStyle_ = -1;
  TFontFormat defaultChars_{};
  TParFormat defaultPars_{};

  using TRangeMark = std::pair<const TField*, bool>;

  // The story being written; a note or header written in the middle of
  // another story puts it aside whole.
  struct TStoryState {
    TFontFormat running{};
    std::int32_t paragraphStyle = 0;
    TXML* container = nullptr;
    TXML* content = nullptr;            // the paragraph's children, put together at its end
    TXML* properties = nullptr;         // its w:pPr, when it has one
    const TSection* section = nullptr;  // a section break ended it
    const TPar* paragraph = nullptr;
    TXML* run = nullptr;
    // The run a format tag closed, which the next run may go on in when
    // its properties come out the same.
    TXML* closedByFormat = nullptr;
    int story = 0;
    bool inFieldCode = false;
    int noteReference = -1;  // the note kind while inside a note reference or mark
    bool paragraphEnded = false;
    std::optional<TFontFormat> markFormat;  // the format at the paragraph's end mark
    const TField* pendingDropCap = nullptr;
    std::vector<const TField*> open;
    // Range marks met behind a paragraph mark, written at the next
    // paragraph's start (true for a start).
    std::vector<TRangeMark> deferred;
    int tableDepth = 0;
  };
  TStoryState s_;
  std::unordered_map<const TField*, TDocRange> places_;
  std::unordered_map<const TField*, int> bookmarkIds_;
  std::vector<std::int32_t> rowEndOf_;
};

}  // namespace qm
