// The parts of the Word binary reader that the handler of its text events
// drives: the section descriptors, the pictures and drawn shapes, and the
// document information. Not for use outside the reader.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "document/DocGraphic.h"
#include "formats/word/WordSectionProps.h"
#include "formats/word/WordStructures.h"
#include "formats/word/OfficeDrawing.h"

namespace qm {
class TPar;
class TShape;
class TShapeProps;
}  // namespace qm

namespace qm::doc {

class TWordReader;

// The paragraphs of one text box, taken out of the document until the
// shape that shows them is met.
using TTextBoxPars = std::vector<std::unique_ptr<TPar>>;

// The section descriptors (Plcfsed) and their SEPX.
class TWordSectionReader {
 public:
  explicit TWordSectionReader(TWordReader& reader);
  void ReadTable();
  std::size_t Count() const { return plc_.Count(); }
  // The properties of the section that holds the CP (-1: the last one),
  // with the current piece's modifier applied.
  TWordSectionProps PropsAt(std::int32_t cp);
  // The properties a descriptor's SEPX gives, undefined values defaulted.
  TWordSectionProps PropsOfDescriptor(std::size_t index);

 private:
  TWordReader& reader_;
  std::vector<std::uint8_t> table_;
  TPlc plc_;
  std::vector<std::int32_t> runningMax_;
  // The descriptors read last.
  std::array<std::pair<std::size_t, TWordSectionProps>, 2> read_;
};

// What a shape's property tables say.
struct TShapeFindings {
  std::optional<std::size_t> blip;  // picture-store entry, from 0
  std::int32_t textBox = -1;        // the text box's index in its story
};

// Inline pictures (a PICF in the data stream) and floating shapes (an FSPA
// anchor with its drawing in DggInfo) become shapes of the document.
class TWordShapeReader {
 public:
  explicit TWordShapeReader(TWordReader& reader);
  ~TWordShapeReader();
  // The anchors and the drawings, walked once: the picture store and every
  // picture-frame shape by its id.
  void ReadTables();
  // Character 1: the picture the run's picture location names.
  void InsertInlinePicture(bool inShapeField);
  // Character 8: the shape whose anchor lies at the current CP. A text box
  // that it shows goes to `insertTextBox` with its index.
  void InsertFloatingShape(bool inShapeField,
                           const std::function<void(std::int32_t)>& insertTextBox);

 private:
  struct TIndexedShape;
  void IndexDrawing(std::span<const std::uint8_t> records, int depth, std::int32_t& shapesMet);
  void ReadProps(std::span<const TEscherView> fopts, TShapeProps& props, TShapeFindings& found,
                 bool useStore) const;
  void ReadShapeRecords(std::span<const std::uint8_t> records, TShape& shape, TShapeProps& props);
  void ReadPropsOfContainer(std::span<const std::uint8_t> records, int depth, TShapeProps& props,
                            TShapeFindings& found);
  void ReadBlip(const TEscherView& fbse, bool floating, TShape& shape);
  void InsertPicture(std::optional<std::size_t> blip, const TFspa* fspa, const TShapeProps* props,
                     bool inShapeField);
  bool ReadInlinePicture(TShape& shape, TShapeProps& props, std::int32_t& scaleX,
                         std::int32_t& scaleY, bool& border);
  // Where the document keeps its pictures (in memory when it is encrypted).
  TPictureBacking Backing() const;

  TWordReader& reader_;
  std::vector<std::uint8_t> anchorsMain_;
  std::vector<std::uint8_t> anchorsHeader_;
  std::vector<std::uint8_t> drawings_;
  std::vector<TEscherView> store_;
  std::int32_t picturesMade_ = 0;
  // Picture frames by the remainder of their id modulo 1024 and their id.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<TIndexedShape>> shapes_;
};

// Title, author and the other properties: SttbfAssoc, then the property
// sets of a Word 97 file over them.
void ReadDocumentInfo(TWordReader& reader);

}  // namespace qm::doc
