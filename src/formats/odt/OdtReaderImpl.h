// The OpenDocument text reader's state and routines, shared by its source
// files: the package, settings, styles, lists and date styles
// (OdtStyles.cpp) and the body walk with fields, notes, bookmarks,
// sections, master pages and pictures (OdtBody.cpp). Not for use outside
// the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/FormatTypes.h"
#include "core/containers/XmlTree.h"
#include "formats/DocxPackage.h"
#include "formats/OpeningContext.h"

namespace qm {

class TDoc;
class TPar;
class TField;
class TShape;
class TSection;
class TAutoList;
struct TListLevel;
struct TSectFormat;
struct TPageParams;

// The attribute's value, empty when the element has none.
std::u16string OdtAttr(const TXML& element, std::string_view name);
// A length in twips: "pt", "in", "cm" and "mm" converted; a number without
// unit, a percentage or another unit rounded as it stands.
std::int32_t OdtLengthToTwips(std::u16string_view text);
// The number and unit of a length: 0 none, 1 "pt", 2 "in", 3 "cm", 4 "%",
// 5 "mm", 6 another unit.
int OdtParseLength(std::u16string_view text, double& number);
// 'a' 1, 'A' 2, 'i' 3, 'I' 4, anything else 0 (first character only).
int OdtNumFormatCode(std::u16string_view text);
// Columns of a "style:columns" element laid over the section; the widths
// made absolute against the page's text width. At most the model's column
// count; relative widths summing to 0 give equal columns.
void OdtReadColumns(const TXML& properties, TSectFormat& section, const TPageParams& page);

class TOdtReader {
 public:
  explicit TOdtReader(TDocOpeningContext& context);
  ~TOdtReader();
  TOdtReader(const TOdtReader&) = delete;
  TOdtReader& operator=(const TOdtReader&) = delete;

  // Opens the package and reads its parts. Throws EFormatFailure when the
  // package is encrypted or holds no body; once the body's walk began, a
  // failure ends the reading and is kept in `Incomplete`.
  void Read();
  const TFormatResult& Incomplete() const { return incomplete_; }

 private:
  // A style of an automatic list, or the reader's view of a common one.
  struct TOdtStyle {
    std::u16string id;
    std::u16string parent;
    std::u16string masterPage;
    TFontFormat ownChar{};
    TParFormat ownPar{};
    TFontFormat fullChar{};
    TParFormat fullPar{};
    std::int32_t modelIndex = -1;  // common paragraph styles: index in the document's list
    bool breaksPage = false;
  };
  struct TOdtStyleList {
    std::vector<TOdtStyle> styles;
    std::unordered_map<std::u16string, std::size_t> byId;  // the last of a name
    const TOdtStyle* Find(std::u16string_view id) const;
    TOdtStyle& Add(TOdtStyle style);
  };

  struct TWalk {
    TFontFormat parChar{};
    TFontFormat emitted{};
    TFontFormat run{};
    int phase = 0;  // 0 main text, 1 footnote, 2 endnote, 3 header or footer
    int depth = 0;
    bool inParagraph = false;
    std::vector<const TXML*> deferred;
    bool processingDeferred = false;
    TAutoList* list = nullptr;
    int listDepth = -1;
    bool listItem = false;
    bool listHeader = false;
    std::u16string pendingMasterPage;
    std::vector<std::uint8_t> pendingNoteMark;
    std::int32_t pendingNoteMarkLength = 0;
    bool inSection = false;
    bool inToc = false;
    int tocLevelLimit = 9;
  };

  // ---- Package, settings, styles (OdtStyles.cpp) -------------------------------------
  void OpenPackage();
  void RefuseEncrypted();
  const TXML& LoadMember(std::u16string_view name);
  void ReadSettings();
  void ReadStyles();
  void ReadNotesConfiguration(const TXML& styles);
  void ReadStyleElement(const TXML& element, bool automatic, bool prefixed);
  void ReadStyleProps(const TXML& element, TParFormat& par, TFontFormat& character);
  void ReadTabStops(const TXML& element, TParFormat& par);
  void ShiftTabs(TParFormat& format) const;
  std::int32_t FontOf(std::u16string_view name) const;
  void ResolveCommonStyles();
  void ResolveAutomaticStyles();
  void ReadOutlineStyle(const TXML& styles);
  void ReadListLevels(const TXML& listStyle, TAutoList& list);
  void ReadListLevelPosition(const TXML& properties, TListLevel& level);
  std::u16string DateTimePicture(std::u16string_view styleName) const;
  const TOdtStyle* ParagraphStyle(std::u16string_view name, const TWalk& walk) const;
  const TOdtStyle* TextStyle(std::u16string_view name, const TWalk& walk) const;
  const TXML& AutomaticStyleElement(std::u16string_view tag, std::u16string_view name) const;

  // ---- Body (OdtBody.cpp) -------------------------------------------------------------
  void WalkBody();
  void ReadMeta();
  void Walk(const TXML& element, TWalk& walk);
  void WalkChild(const TXML& child, TWalk& walk);
  void AppendText(std::u16string_view text);
  void EmitRunFormat(TWalk& walk);
  void NewParagraph();
  std::unique_ptr<TPar> NewStoryParagraph();
  void ReadParagraph(const TXML& element, TWalk& walk);
  void ApplyListLevel(TParFormat& format, const TOdtStyle* style, bool numbered, TWalk& walk);
  void BeginMasterPage(const TOdtStyle* style, TWalk& walk);
  void ReadList(const TXML& element, TWalk& walk);
  TAutoList* ChooseList(const TXML& element);
  void ReadListItem(const TXML& element, TWalk& walk);
  void ReadSpan(const TXML& element, TWalk& walk);
  void ReadLink(const TXML& element, TWalk& walk);
  void ReadSpaces(const TXML& element);
  void ReadLineBreak(TWalk& walk);
  void ReadBookmark(const TXML& element, int which, const TWalk& walk);
  void ReadNote(const TXML& element, TWalk& walk);
  void ReadTableElement(const TXML& element, TWalk& walk);
  void ReadFrame(const TXML& element, TWalk& walk);
  // A picture member of the package as a shape of the document, sized to
  // the twips given (its natural size where one is 0); nullptr when the
  // member is missing, outside the package or not a picture.
  TShape* LoadPicture(std::u16string_view href, std::int32_t twipsWide, std::int32_t twipsHigh);
  bool ReadField(const TXML& element, TWalk& walk);
  void FinishField(const TXML& element, TField* field, TWalk& walk);
  void ReadSection(const TXML& element, TWalk& walk);
  void ApplyMasterPage(std::u16string_view name, TSection& section, TWalk& walk);
  void ReadHeaderFooter(const TXML& master, std::string_view tag, int slot, TSection& section,
                        const TSection* previous, TWalk& walk);
  void EndSectionAtParagraph(TPar& paragraph);
  void DropTrailingSection();
  void LinkTocEntries();
  void RetargetChapterFields();
  void CountWork();

  // ---- State ----------------------------------------------------------------------------
  TDocOpeningContext& ctx_;
  TDoc& doc_;
  TDocxPackage package_;
  std::vector<std::unique_ptr<TXmlDocument>> trees_;
  const TXML* content_ = &TXML::Empty();
  const TXML* stylesRoot_ = &TXML::Empty();
  TOdtStyleList commonPar_;
  TOdtStyleList commonText_;
  TOdtStyleList autoPar_;
  TOdtStyleList autoText_;
  std::unordered_map<std::u16string, std::int32_t> fontFaces_;
  bool tabsRelativeToIndent_ = true;
  TFontFormat modelDefault_{};
  TFormatResult incomplete_;
  std::int64_t elementsWalked_ = 0;
  std::int64_t charsAppended_ = 0;
  std::int64_t repeatedSpaces_ = 0;
  // The links of tables of contents: their field, location and the outline
  // level limit of their table.
  struct TTocLink {
    TField* field;
    std::u16string location;
    int levelLimit;
  };
  std::vector<TTocLink> tocLinks_;
  bool chapterFieldMet_ = false;
  std::unordered_map<std::u16string, TField*> openBookmarks_;
  // The master page each section took, the list style each list was made
  // from, and the lists by their "xml:id" (for lists that continue them).
  std::unordered_map<const TSection*, std::u16string> sectionMasters_;
  std::unordered_map<const TAutoList*, std::u16string> listStyleNames_;
  std::unordered_map<std::u16string, TAutoList*> listsById_;
  // List levels placed the old way: their indent adds to the paragraph's.
  std::unordered_set<const TListLevel*> oldPlacedLevels_;
};

}  // namespace qm
