// The DOCX reader's state and routines, shared by its source files: the
// package, settings, properties, numbering and styles (DocxDefinitions.cpp),
// the property readers (DocxProperties.cpp), the body walk with fields,
// notes, headers and sections (DocxBody.cpp), tables (DocxTables.cpp) and
// pictures (DocxPictures.cpp). Not for use outside the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Formats.h"
#include "core/Styles.h"
#include "document/DocGraphic.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "formats/DocxPackage.h"
#include "formats/OpeningContext.h"
#include "formats/PictureBytes.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TAutoList;
struct TListLevel;

class TDocxReader {
 public:
  explicit TDocxReader(TDocOpeningContext& context);
  ~TDocxReader();
  TDocxReader(const TDocxReader&) = delete;
  TDocxReader& operator=(const TDocxReader&) = delete;

  // Reads the package into the document; throws EFormatFailure when the
  // package is damaged or the reader's limits are exceeded.
  void Read();

 private:
  // A complex field being read: its instruction until "separate", then the
  // field built from it (none while collecting, or when the instruction made
  // none), and where its result began.
  struct TComplexField {
    TField* field = nullptr;
    std::u16string instruction;
    bool collecting = true;
    bool built = false;
    std::int32_t startParCount = 0;
    std::int32_t startLength = 0;
  };

  // The state of one walk of an element list (the body, a header, a note,
  // a text box).
  struct TWalk {
    TFontFormat runFormat{};
    TFontFormat parCharFormat{};
    TFontFormat emitted{};
    int tableDepth = 0;
    std::string cnfFlags;
    // Tables.
    std::vector<const TXML*> appliedStyles;
    std::vector<std::int32_t> grid;
    int gridCursor = 0;
    std::unique_ptr<TTableRow> templateRow;
    std::unique_ptr<TTableRow> row;  // the row being read
    TPar* lastCellEnd = nullptr;     // the paragraph ending the row's last cell
    // Fields.
    std::vector<TComplexField> fields;
    int collecting = 0;                // entries of `fields` still collecting their instruction
    int ignoredBegins = 0;             // "begin" marks beyond the nesting cap, not yet ended
    TField* customNoteMark = nullptr;  // a note reference whose mark text follows
    const TDocxPart* part = nullptr;
    bool inParagraph = false;
    bool inHeaderFooter = false;
    bool inNote = false;
  };

  // ---- Package, settings, properties (DocxDefinitions.cpp) --------------------------
  void OpenPackage();
  void LoadParts();
  void ReadSettings();
  void ReadTheme();
  void LoadDocInfo();
  void ReadDocInfoPart(const TXML& root);
  void ReadNumbering();
  void ReadLevel(const TXML& element, TAutoList& list);
  void ReadStyles();
  void ReadStyle(const TXML& element);
  void CompleteStyleFormats();
  void LinkNumberingStyles();

  // ---- Property readers (DocxProperties.cpp) ------------------------------------------
  void ReadParProps(TParFormat& format, const TXML& element, bool mergeListFormat);
  void ReadRunProps(TFontFormat& format, const TXML& element);
  void ReadParBorders(TParFormat& format, const TXML& element);
  void ReadFonts(TFontFormat& format, const TXML& element);
  std::int32_t ToggleValue(const TXML& element, bool character) const;
  TAutoList* ListById(std::int32_t id) const;
  int StyleIndexById(const TStyleList& list, std::u16string_view id) const;
  const TParFormat* ListLevelParFormat(const TParFormat& format) const;

  // ---- Body (DocxBody.cpp) ----------------------------------------------------------
  void WalkBody(const TXML& element, const TDocxPart& part, bool progress);
  void WalkElement(const TXML& element, TWalk& walk);
  void WalkChildren(const TXML& element, TWalk& walk);
  void ReadParagraph(const TXML& element, TWalk& walk);
  void ReserveParagraphContent(const TXML& element, TPar& paragraph);
  void DropLinesOwnAlignment(const TXML& properties, int style);
  void ResolveParagraphFormat(const TXML& properties, TWalk& walk);
  bool MakeDropCap(TWalk& walk);
  void EndParagraph(const TXML& element, const TXML& properties, TWalk& walk);
  void ReadRun(const TXML& element, TWalk& walk);
  void ReadRunChild(const TXML& child, TWalk& walk);
  void ReadText(const TXML& element, TWalk& walk);
  void ReadBreak(const TXML& element, TWalk& walk);
  void ReadSymbol(const TXML& element, TWalk& walk);
  void EmitRunFormat(TWalk& walk);
  void CloseCustomNoteMark(TWalk& walk);
  bool InsideTocField(const TWalk& walk) const;
  void ReadFieldChar(const TXML& element, TWalk& walk);
  void EndComplexField(TWalk& walk);
  void ReadSimpleField(const TXML& element, TWalk& walk);
  void ReadHyperlink(const TXML& element, TWalk& walk);
  void CloseFieldHere(TField& field, std::int32_t startParCount, std::int32_t startLength,
                      bool spaceWhenEmpty);
  void ReadBookmarkStart(const TXML& element, const TWalk& walk);
  void ReadBookmarkEnd(const TXML& element, const TWalk& walk);
  void ReadNote(const TXML& element, bool endnote, TWalk& walk);
  void ReadHeaderFooter(int slot, std::u16string_view id, const TWalk& walk);
  void ReadTextBox(const TXML& content, TWalk& walk);
  void ReadSection(const TXML& element, TWalk& walk);
  void EndSectionHere();
  void NewParagraph();
  std::unique_ptr<TPar> NewStoryParagraph();
  // Walks a story's element into the paragraph list swapped in, closing the
  // fields it leaves open and dropping its trailing empty paragraph.
  void WalkStory(const TXML& element, TWalk& walk);
  void CloseFieldsOpenedSince(const std::vector<TField*>& openBefore);
  bool OtherStoryOrCell() const;
  bool TablesAllowed() const;
  void CountWork();

  // ---- Tables (DocxTables.cpp) --------------------------------------------------------
  void ReadTable(const TXML& element, TWalk& walk);
  void ReadRow(const TXML& element, TWalk& walk);
  void ReadCell(const TXML& element, TWalk& walk);
  // `followStyle` false: a "w:tblStyle" among the properties is not applied
  // (a style's own properties).
  void ReadTableProps(const TXML& properties, TTableRow& row, TWalk& walk, bool followStyle = true);
  void ApplyTableStyle(std::u16string_view styleId, TTableRow& row, TWalk& walk);
  void ReadRowProps(const TXML& properties, TTableRow& row);
  void ReadCellProps(const TXML& properties, TCellFormat& cell, int& span);
  std::vector<const TXML*> TableStyleParts(const TWalk& walk) const;
  void AddCnfStyle(const TXML& properties, TWalk& walk);
  const TXML* TableStyleById(std::u16string_view id) const;
  void ReadStylePartsInto(std::string_view propertyTag, TFontFormat& format, const TWalk& walk);

  // ---- Pictures (DocxPictures.cpp) ------------------------------------------------------
  TShape* ReadPicture(const TXML& element, const TWalk& walk);
  TShape* ReadVmlPicture(const TXML& element, const TWalk& walk);
  void ReadDrawing(const TXML& element, TWalk& walk);
  TShape* LoadPictureMember(std::u16string_view memberPath);
  struct TMemberPicture;
  // The picture of a package member, read and kept on first use; none
  // when the member is missing, damaged or no picture.
  const TMemberPicture* ReadPictureMember(std::u16string_view memberPath);
  // Counts a picture about to be made; beyond the cap the document is too large.
  void CountPicture();
  void AddIncludePictureField(std::u16string_view target);
  void AppendInlineShape(TShape& shape);

  // ---- State ----------------------------------------------------------------------------
  TDocOpeningContext& ctx_;
  TDoc& doc_;
  TDocxPackage package_;
  TDocxPart main_;
  TDocxPart footnotes_;
  TDocxPart endnotes_;
  TDocxPart numbering_;
  TDocxPart styles_;

  TStyleList numberingStyles_;
  // The formats each style of the document's list gives itself, before its
  // base chain fills them in.
  std::vector<TFontFormat> ownCharFormats_;
  std::vector<TParFormat> ownParFormats_;
  std::u16string minorFont_;
  std::u16string majorFont_;
  std::u16string eastAsiaFont_;
  TNoteOptions footnoteOptions_;
  TNoteOptions endnoteOptions_;
  // The drop cap of the paragraph being read.
  std::uint8_t dropCapKind_ = 0;
  std::uint8_t dropCapLines_ = 0;
  std::int16_t dropCapDistance_ = 0;
  const TPar* dropCapPar_ = nullptr;  // the paragraph that became a drop cap
  bool readingStyle_ = false;
  bool readingBody_ = false;
  // The document's table styles by id, and the default one (searched once).
  std::unordered_map<std::u16string, const TXML*> tableStyles_;
  const TXML* defaultTableStyle_ = nullptr;
  bool defaultTableStyleSearched_ = false;
  // The open bookmarks by their file id.
  std::unordered_map<std::u16string, TField*> bookmarks_;
  std::unordered_map<const TField*, const TPar*> bookmarkStartPar_;
  // The extent of the DrawingML picture being read, in EMU; 0 when none.
  std::int64_t extentX_ = 0;
  std::int64_t extentY_ = 0;
  // The pictures read so far by their member: a member that many
  // relationships name is read and stored once.
  struct TMemberPicture {
    TDocGraphic graphic;
    TPictureBytesInfo info;
  };
  std::unordered_map<std::u16string, TMemberPicture> pictureMembers_;
  // Counts that outside input drives.
  std::int32_t picturesMade_ = 0;
  std::int64_t elementsWalked_ = 0;
  // The numbering style that a list definition links to, by style id.
  std::unordered_map<const TAutoList*, std::u16string> styleLinks_;
  TFontFormat modelDefault_{};
  // Reused by ReadText for the plain characters of a run.
  std::u16string textScratch_;
};

}  // namespace qm
