// The normalisation passes after a document has been read.
#include "formats/PostLoad.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/FormatServices.h"
#include "formats/OpeningContext.h"
#include "formats/PlaceholderPictures.h"
#include "formats/WebPictures.h"

namespace qm {
namespace {

// Normalises a freshly read document in separate passes over styles, lists, linked pictures,
// notes, shapes and tables, each editing the shared TDoc in place. Paragraph content is a byte
// stream of characters and tags, read with TContentWalker and mostly rebuilt through
// RewriteContent. Passes that add or remove range marks set kFlagFieldListDirty, and
// RefreshFieldPlaces has to run before field positions are used again. For RTF and COD,
// NormalizeStyles has to precede MergeLists, because it turns the list numbers in styles into the
// object references that MergeLists follows.
constexpr std::int32_t kLevelIndentStep = 720;
constexpr std::int32_t kMergedRowHeight = 180;
constexpr std::int32_t kFullPattern = 10000;  // hundredths of a per cent
constexpr std::int32_t kMinBorderWidth = 5;
constexpr std::int32_t kRaisedBorderWidth = 10;
constexpr std::int32_t kMaxBorderWidth = 120;
constexpr std::int32_t kSingleBorder = 1;
// Right edges at most this far apart count as the same column: 2400 matches 2404 but not 2405.
constexpr std::int32_t kMergeTolerance = 4;
constexpr std::u16string_view kFootnoteReferenceStyle = u"Footnote Reference";
constexpr std::u16string_view kEndnoteReferenceStyle = u"Endnote Reference";

// Written as a kCharStyle value to end a stretch of character style.
constexpr std::int32_t kNoCharStyle = -1;

// Rebuilds a paragraph's content item by item: `keep` decides for each
// item whether its bytes stay, and may add bytes of its own before it.
template <class TKeep>
void RewriteContent(TPar& paragraph, TKeep keep) {
  // Built aside, because the walker and the copied ranges still read the old content. The
  // paragraph's length is not touched here: a caller whose callback changes the number of
  // characters has to adjust it.
  TByteBuffer out;
  out.reserve(paragraph.content.size());
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (keep(item, out)) {
      out.insert(out.end(), paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.offset),
                 paragraph.content.begin() + static_cast<std::ptrdiff_t>(item.End()));
    }
  }
  paragraph.content = std::move(out);
  // Formats resolved from the old content no longer apply.
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

bool HasTagOf(const TPar& paragraph, TObjectRef ref) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsFieldMarkCode(item.code) && item.value == ref) return true;
  }
  return false;
}

std::int32_t ParStyleIndex(const TDoc& document, const TPar& paragraph) {
  const std::int32_t style = GetAttr(paragraph.format, kParStyle);
  // An index outside the list counts as style 0, the place to which NormalizeStyles moves the
  // Normal style.
  return style >= 0 && style < document.Styles.Count() ? style : 0;
}

bool IsRowEndPar(const TPar& paragraph) { return RowOfRowEnd(paragraph) != nullptr; }

// The inline picture at a character index; nullptr when another character
// stands there.
const TShape* PictureAt(const TPar& paragraph, std::int32_t charIndex) {
  std::int32_t index = 0;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    // Positions count characters only, so format switches and range marks in between do not shift
    // the index.
    if (index++ < charIndex) continue;
    return item.isTag && item.code == kTagShape ? ObjectFromRef<TShape>(item.value) : nullptr;
  }
  return nullptr;
}

// Puts a linked picture at the character `charIndex` of the paragraph: over
// the stand-in picture there (which leaves the document), else in place of
// a text character; before a mark or break.
void PlaceLinkedPicture(TDoc& document, std::int32_t paragraphIndex, std::int32_t charIndex,
                        TShape& picture) {
  if (paragraphIndex < 0 || paragraphIndex >= document.ParCount()) return;
  TPar& paragraph = document.Par(paragraphIndex);
  const TShape* standIn = nullptr;
  std::int32_t index = 0;
  bool placed = false;
  RewriteContent(paragraph, [&](const TStreamItem& item, TByteBuffer& out) {
    // The counter moves only on characters and only until the picture is placed: for charIndex 2
    // the characters 0 and 1 pass and the third one is handled. All later items are kept.
    if (placed || !item.IsCharacter() || index++ < charIndex) return true;
    placed = true;
    // Written ahead of the current item, whose own fate is decided next.
    AddFormatChange(out, kTagShape, picture.Ref());
    if (item.isTag && item.code == kTagShape) {
      standIn = ObjectFromRef<TShape>(item.value);
      return false;
    }
    // A text character gives way; a mark or break stays after the picture.
    if (!item.isTag) return false;
    // Nothing was replaced here, so the paragraph holds one character more; in the other two cases
    // one character stands for another and the length is unchanged.
    ++paragraph.length;
    return true;
  });
  // The index lay beyond the last character, so the picture goes to the end.
  if (!placed) paragraph.AppendTag(kTagShape, picture.Ref());
  // Erasing destroys the shape, which is possible only now that the content no longer refers to
  // it.
  if (standIn && standIn != &picture) {
    auto& shapes = document.Shapes;
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [&](const std::unique_ptr<TShape>& shape) {
                                  return shape.get() == standIn;
                                }),
                 shapes.end());
  }
}

// Gives 0 for a paragraph outside tables, also when the attribute is undefined or negative.
std::int32_t TableLevel(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
  return IsDefined(level) && level > 0 ? level : 0;
}

// ---- Styles -----------------------------------------------------------------------------

// Moves the style at `from` to the front, renumbering every reference.
void MoveStyleToFront(TDoc& document, int from) {
  TStyleList& styles = document.Styles;
  const int count = styles.Count();
  // With from = 3, style 3 becomes 0, styles 0 to 2 become 1 to 3, and 4 and above keep their
  // numbers. Negative values mean no style and pass unchanged.
  auto renumber = [from](std::int32_t index) {
    if (index < 0) return index;
    return index == from ? 0 : (index < from ? index + 1 : index);
  };
  for (auto& paragraph : document.Pars) {
    const std::int32_t style = GetAttr(paragraph->format, kParStyle);
    // Indexes out of range are left alone; NormalizeStyles sets them to 0 later.
    if (style >= 0 && style < count) SetAttr(paragraph->format, kParStyle, renumber(style));
  }
  // Values taken from the sources in the new order and written back after Assign, so that they
  // survive the copying whatever it carries over.
  struct TKept {
    std::int32_t fileNumber, mark;
    std::uint8_t characterStyle;
    std::u16string readIdentifier, readBasedOn, readNext;
  };
  // For four styles and from = 2 the order is 2, 0, 1, 3, which matches what renumber yields.
  std::vector<int> order{from};
  for (int i = 0; i < count; ++i) {
    if (i != from) order.push_back(i);
  }
  // A second list is needed because the sources are read by their old indexes until the last one
  // is copied.
  TStyleList reordered(&document);
  std::vector<TKept> kept;
  for (const int i : order) {
    const TStyle& source = styles[i];
    TStyle& copy = reordered.AddNewStyle(&source);
    // A base out of range becomes -1 (no base), and a next style out of range becomes the style
    // itself.
    copy.basedOn = source.basedOn >= 0 && source.basedOn < count ? renumber(source.basedOn) : -1;
    copy.nextStyle = source.nextStyle >= 0 && source.nextStyle < count ? renumber(source.nextStyle)
                                                                       : copy.Index();
    kept.push_back({source.fileNumber, source.mark, source.characterStyle, source.readIdentifier,
                    source.readBasedOn, source.readNext});
  }
  styles.Assign(reordered);
  for (int i = 0; i < count; ++i) {
    TStyle& style = styles[i];
    const TKept& k = kept[static_cast<std::size_t>(i)];
    // The links are set again from the reordered list, where they already carry the new numbers.
    style.basedOn = reordered[i].basedOn;
    style.nextStyle = reordered[i].nextStyle;
    style.fileNumber = k.fileNumber;
    style.mark = k.mark;
    style.characterStyle = k.characterStyle;
    style.readIdentifier = k.readIdentifier;
    style.readBasedOn = k.readBasedOn;
    style.readNext = k.readNext;
  }
}

// Complete style formats keep only what differs from their bases.
void MakeStylesRelative(TStyleList& styles) {
  const int count = styles.Count();
  // The bases are all resolved before the first style is reduced, so each difference is measured
  // against the formats as they were read.
  std::vector<TFontFormat> baseChars(static_cast<std::size_t>(count));
  std::vector<TParFormat> basePars(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TFontFormat& chars = baseChars[static_cast<std::size_t>(i)];
    TParFormat& pars = basePars[static_cast<std::size_t>(i)];
    const int base = styles[i].basedOn;
    // A style without a valid base, or based on itself, is compared with the program's default
    // formats.
    if (base >= 0 && base < count && base != i) {
      ResolveStyleFormat(styles[base], &chars, &pars, kResolveKeepLanguage);
    } else {
      chars = DefaultCharFormat();
      pars = DefaultParFormat();
    }
    // Cleared in the base so that the comparison leaves a style's own list and level in place,
    // even where its base names the same ones.
    ClearAttr(pars, kParStyle);
    ClearAttr(pars, kParList);
    ClearAttr(pars, kParListLevel);
  }
  for (int i = 0; i < count; ++i) {
    RemoveEqualCharAttrs(styles[i].charFormat, baseChars[static_cast<std::size_t>(i)]);
    RemoveEqualParAttrs(styles[i].parFormat, basePars[static_cast<std::size_t>(i)]);
    // Each style's paragraph format names the style's own index, which is why the styles have to
    // be in their final order by now.
    SetAttr(styles[i].parFormat, kParStyle, i);
  }
}

// ---- Lists --------------------------------------------------------------------------------

TAutoList* ListOfPar(const TPar& paragraph) {
  const std::int32_t ref = GetAttr(paragraph.format, kParList);
  // Both an undefined attribute and 0, the explicit "no list", give null.
  return IsDefined(ref) && ref != 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
}

int ListLevelOfPar(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParListLevel);
  // A level beyond the range is pulled to its nearest end, so the result can index the list's
  // levels directly.
  return IsDefined(level) ? std::clamp(level, 0, kListLevelCount - 1) : 0;
}

// The texts before and after the number of a level as read. Readers keep
// them as bytes and the decoded level text as their concatenation.
std::pair<std::u16string, std::u16string> LevelTextParts(const TListLevel& level) {
  const std::size_t before = level.textBefore.size();
  // The split works when each byte became one character: "(" and ")" with the text "()" give 1 + 1
  // = 2 and a cut after the first. When the sizes differ, the cut would be misplaced, so the bytes
  // are decoded separately.
  if (level.levelText.size() == before + level.textAfter.size()) {
    return {level.levelText.substr(0, before), level.levelText.substr(before)};
  }
  return {DecodeWindows1252(level.textBefore), DecodeWindows1252(level.textAfter)};
}

bool SamePictureData(const TShape& a, const TShape& b) {
  return a.graphic.Kind() == b.graphic.Kind() && a.graphic.SameBytes(b.graphic);
}

// ---- Tables -------------------------------------------------------------------------------

struct TTable {
  // Borrowed from the row-end paragraphs, in document order. CollectTables creates a table
  // together with its first row, so the list is not empty, and CompleteRows relies on that.
  std::vector<TTableRow*> rows;
};

void CollectTables(TDoc& document, std::vector<TTable>& tables) {
  std::map<std::int32_t, std::size_t> open;  // table level -> index in tables
  for (int story = 0; story < kStoryCount; ++story) {
    // A table does not reach from one story into the next.
    open.clear();
    for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
      const TPar& paragraph = document.Par(p);
      const std::int32_t level = TableLevel(paragraph);
      // A paragraph closes the tables nested deeper than itself: one at level 1 ends an open table
      // at level 2, and one at level 0 ends them all. This has to come before the row test, since
      // ordinary paragraphs separate tables too.
      open.erase(open.upper_bound(level), open.end());
      auto* row = RowOfRowEnd(paragraph);
      if (!row || level == 0) continue;
      auto at = open.find(level);
      if (at == open.end()) {
        // An index is stored and not a pointer, because adding further tables may move the
        // vector's elements.
        at = open.emplace(level, tables.size()).first;
        tables.emplace_back();
      }
      tables[at->second].rows.push_back(row);
    }
  }
}

TBorder NormalizedBorder(TBorder border, const TBorder* fallback) {
  // Style 0 means that nothing was stated and lets the fallback in, while kNoBorder is a
  // deliberate absence and stays. If the fallback is unset too, the border becomes kNoBorder.
  if (border.style == 0 && fallback) border = *fallback;
  if (border.style == 0) return TBorder{0, kNoBorder, border.color, 0};
  if (border.style == kNoBorder) return border;
  border.style = kSingleBorder;
  // A width of 3 is raised to 10, not merely to the minimum of 5; a width of 200 is cut to 120.
  if (border.width < kMinBorderWidth) border.width = kRaisedBorderWidth;
  if (border.width > kMaxBorderWidth) border.width = kMaxBorderWidth;
  return border;
}

// Measured from the row's left edge to the last cell's right edge: -100 and 3000 give 3100. A row
// without cells has width 0.
std::int32_t RowWidth(const TRowFormat& format) {
  return format.cellCount > 0
             ? format.cells[static_cast<std::size_t>(format.cellCount - 1)].rightEdge -
                   format.leftEdge
             : 0;
}

void SnapTableEdges(TTable& table) {
  // The edges of all rows are gathered before one is changed, so every row is snapped against the
  // same set of values.
  std::vector<std::int32_t> edges;
  for (const TTableRow* row : table.rows) {
    edges.push_back(row->format.leftEdge);
    for (int c = 0; c < row->format.cellCount; ++c) {
      const std::int32_t edge = row->format.cells[static_cast<std::size_t>(c)].rightEdge;
      // Undefined edges are neither offered as a target nor moved below.
      if (IsDefined(edge)) edges.push_back(edge);
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  for (TTableRow* row : table.rows) {
    row->format.leftEdge = SnapToNearValue(row->format.leftEdge, edges);
    for (int c = 0; c < row->format.cellCount; ++c) {
      std::int32_t& edge = row->format.cells[static_cast<std::size_t>(c)].rightEdge;
      if (IsDefined(edge)) edge = SnapToNearValue(edge, edges);
    }
  }
}

void CompleteRows(TTable& table) {
  const TRowFormat& first = table.rows.front()->format;
  // Copied out now, because the loop below also writes to the first row.
  const auto cellMargins = first.cellMargins;
  const std::int32_t firstWidth = RowWidth(first);
  const std::int32_t firstPreferred = first.preferredWidth;
  bool previousHeader = false;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    TRowFormat& row = table.rows[r]->format;
    row.cellMargins = cellMargins;
    // Starts false for a row without cells, which would otherwise pass as a row made up of
    // continuing cells.
    bool allContinue = row.cellCount > 0;
    bool anyContinues = false;
    for (int c = 0; c < row.cellCount; ++c) {
      TCellFormat& cell = row.cells[static_cast<std::size_t>(c)];
      const bool continues = cell.merged && !cell.mergeStart;
      allContinue = allContinue && continues;
      anyContinues = anyContinues || continues;
      // At 100 per cent the pattern hides the background, so its colour is what shows and becomes
      // the plain shading.
      if (cell.shadingPercentage == kFullPattern && cell.patternColor != kNoPatternColor)
        cell.shading = cell.patternColor;
    }
    // Applies when each cell continues one from above and the row gives no height; a stated height
    // is kept.
    if (row.height == 0 && allContinue) row.height = kMergedRowHeight;
    // Header rows have to follow one another from the top. Flags 1, 0, 1 become 1, 0, 0, but a row
    // that continues a merged cell out of a header row becomes a header itself.
    if (r > 0)
      row.headerRow = previousHeader && anyContinues ? 1 : (previousHeader ? row.headerRow : 0);
    // Takes the corrected flag, so the first row that is no header ends the run for all rows
    // below.
    previousHeader = row.headerRow != 0;
    if (row.shadingPercentage == kFullPattern && row.patternColor != kNoPatternColor)
      row.shading = row.patternColor;
    // Rows as wide as the first share its preferred width; the comparison counts on the edges
    // having been snapped before.
    if (r > 0 && RowWidth(row) == firstWidth) row.preferredWidth = firstPreferred;
  }
}

void NormalizeBorders(TTable& table) {
  const std::size_t rows = table.rows.size();
  for (std::size_t r = 0; r < rows; ++r) {
    TRowFormat& row = table.rows[r]->format;
    // The row's own borders come first, since they are the fallbacks for its cells.
    for (TBorder& border : row.tableBorders) border = NormalizedBorder(border, nullptr);
    const auto& defaults = row.tableBorders;
    for (int c = 0; c < row.cellCount; ++c) {
      TCellBorders& borders = row.cells[static_cast<std::size_t>(c)].borders;
      const bool firstCell = c == 0, lastCell = c == row.cellCount - 1;
      // The cell borders are in the order left, top, right, bottom. An outer side falls back to
      // the table's outer border and an inner one to the inside border: the middle row of three
      // uses the inside horizontal border above and below.
      borders[0] = NormalizedBorder(borders[0],
                                    &defaults[firstCell ? kTableBorderLeft : kTableBorderInsideV]);
      borders[1] =
          NormalizedBorder(borders[1], &defaults[r == 0 ? kTableBorderTop : kTableBorderInsideH]);
      borders[2] = NormalizedBorder(borders[2],
                                    &defaults[lastCell ? kTableBorderRight : kTableBorderInsideV]);
      borders[3] = NormalizedBorder(
          borders[3], &defaults[r + 1 == rows ? kTableBorderBottom : kTableBorderInsideH]);
    }
  }
}

TCellFormat* CellAtEdge(TRowFormat& row, std::int32_t rightEdge) {
  for (int c = 0; c < row.cellCount; ++c) {
    TCellFormat& cell = row.cells[static_cast<std::size_t>(c)];
    // The difference is formed in 64 bits so that extreme edges cannot overflow. The first cell
    // within the tolerance wins.
    if (std::abs(std::int64_t{cell.rightEdge} - rightEdge) <= kMergeTolerance) return &cell;
  }
  return nullptr;
}

// Gives a vertically merged cell one set of borders over its whole height. It has to follow
// NormalizeBorders, which fills the lowest cell's bottom border from the row's defaults.
void PassMergedBorders(TTable& table) {
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    TRowFormat& row = table.rows[r]->format;
    for (int c = 0; c < row.cellCount; ++c) {
      TCellFormat& start = row.cells[static_cast<std::size_t>(c)];
      if (!start.mergeStart) continue;
      std::vector<TCellFormat*> continuing;
      for (std::size_t below = r + 1; below < table.rows.size(); ++below) {
        TCellFormat* cell = CellAtEdge(table.rows[below]->format, start.rightEdge);
        // The merge ends at the first row without a matching edge, or where the matching cell
        // stands alone or starts a merge of its own.
        if (!cell || !cell->merged || cell->mergeStart) break;
        continuing.push_back(cell);
      }
      if (continuing.empty()) continue;
      // The visible lower edge belongs to the lowest continuing cell, so its border is fetched up
      // before the whole set is copied down.
      start.borders[3] = continuing.back()->borders[3];
      for (TCellFormat* cell : continuing) cell->borders = start.borders;
    }
  }
}

// The attribute switches before the first character of a paragraph.
void LeadingAttrTags(const TPar& paragraph, TByteBuffer& out) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item) && !item.IsCharacter();) {
    // Range marks are passed over. The switches keep their order, so a later value of the same
    // attribute still prevails.
    if (item.isTag && IsAttrCode(item.code)) AddFormatChange(out, item.code, item.value);
  }
}

// ---- Note numbers -------------------------------------------------------------------------

// Every note number mark (special 16) of a note paragraph in the note
// reference style, on itself alone.
void StyleNoteNumberMarks(TPar& paragraph, std::int32_t style) {
  bool after = false;
  RewriteContent(paragraph, [&](const TStreamItem& item, TByteBuffer& out) {
    // The switch back is written before the item that follows a number mark. Two marks in a row
    // therefore get an end and a new start between them.
    if (after) {
      AddFormatChange(out, kCharStyle, kNoCharStyle);
      after = false;
    }
    if (item.isTag && item.code == kTagSpecialChar && item.value == kSpecialNoteRefMark) {
      AddFormatChange(out, kCharStyle, style);
      after = true;
    }
    return true;
  });
  // The number mark was the last item, so no later item triggered the switch back.
  if (after) AddFormatChange(paragraph.content, kCharStyle, kNoCharStyle);
}

// A note paragraph whose number is a superscript run of text (no number
// mark): the run, when the paragraph holds a note range object, takes the
// note reference style.
void StyleSuperscriptNoteNumber(TPar& paragraph, std::int32_t style) {
  bool holdsNote = false;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item) && !holdsNote;) {
    if (item.isTag && IsFieldMarkCode(item.code)) {
      const TField* field = ObjectFromRef<TField>(item.value);
      holdsNote = field && (field->kind == kFieldNoteText || field->kind == kFieldNoteReference ||
                            field->kind == kFieldNoteMark);
    }
  }
  if (!holdsNote) return;
  // The state moves forward only, so just the first superscript run is styled and later
  // superscript text in the note stays as it is.
  enum { kBefore, kInside, kDone } state = kBefore;
  std::int32_t position = 0;  // the vertical position in force
  RewriteContent(paragraph, [&](const TStreamItem& item, TByteBuffer& out) {
    if (item.isTag && item.code == kCharVerticalPosition) position = item.value;
    if (!item.IsCharacter() || state == kDone) return true;
    // The paragraph mark does not count as superscript, which closes a run before it when the
    // whole line is raised.
    const bool superscript = position == 1 && !(item.isTag && item.code == kTagSpecialChar &&
                                                item.value == kSpecialParMark);
    if (state == kBefore && superscript) {
      AddFormatChange(out, kCharStyle, style);
      state = kInside;
    } else if (state == kInside && !superscript) {
      AddFormatChange(out, kCharStyle, kNoCharStyle);
      state = kDone;
    }
    return true;
  });
  // The run reached the end of the content without a character to close it.
  if (state == kInside) AddFormatChange(paragraph.content, kCharStyle, kNoCharStyle);
}

// Runs of text in one of the note reference styles become range objects: a
// note reference that starts just before a run takes the run (and starts
// before the switch to superscript just before it); any other run becomes
// a note mark. A run ends at
// the next style change or range mark. With `numbersAreRuns` every note
// number mark is a run of its own.
void MarkNoteStyleRuns(TDoc& document, TPar& paragraph, const std::vector<std::int32_t>& styles,
                       bool numbersAreRuns) {
  // The items are copied because closing a run looks back for the mark before it and ahead for the
  // mark to move.
  std::vector<TStreamItem> items;
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) items.push_back(item);
  // Marks to write before an item (index items.size(): at the end), and the
  // marks that move.
  std::map<std::size_t, TByteBuffer> before;
  std::unordered_set<std::size_t> dropped;
  std::int32_t style = kNoCharStyle;
  // items.size() stands for "none" here and in runStart.
  std::size_t superscriptAt = items.size();  // where superscript last began
  std::size_t runStart = items.size();
  bool runHasText = false;

  auto endRun = [&](std::size_t end) {
    // A run without text, such as a style switched on and off again at once, produces no range.
    if (runStart >= items.size() || !runHasText) {
      runStart = items.size();
      return;
    }
    // The item before the run, past formatting switches.
    std::size_t at = runStart;
    while (at > 0 && items[at - 1].isTag && IsAttrCode(items[at - 1].code)) --at;
    const TStreamItem* previous = at > 0 ? &items[at - 1] : nullptr;
    TField* reference = previous && previous->isTag && previous->code == kTagFieldStart
                            ? ObjectFromRef<TField>(previous->value)
                            : nullptr;
    if (reference && reference->kind == kFieldNoteReference) {
      // The old end mark is dropped and a new one is written where the run ends, so that the
      // reference encloses exactly the run.
      for (std::size_t i = runStart; i < items.size(); ++i) {
        if (items[i].isTag && items[i].code == kTagFieldEnd && items[i].value == reference->Ref()) {
          dropped.insert(i);
          break;
        }
      }
      AddFormatChange(before[end], kTagFieldEnd, reference->Ref());
      const std::size_t startIndex = at - 1;
      // Moved over formatting switches only, so that the format before the
      // reference is the text's, not superscript.
      bool onlySwitches = true;
      for (std::size_t i = superscriptAt + 1; i < startIndex && onlySwitches; ++i)
        onlySwitches = items[i].isTag && IsAttrCode(items[i].code);
      // Example: superscript switch at 4, start mark at 5, run from 7. The start mark is dropped
      // at 5 and written before 4. Text between the switch and the mark would be drawn into the
      // reference, so then the mark stays.
      if (superscriptAt < startIndex && onlySwitches) {
        dropped.insert(startIndex);
        AddFormatChange(before[superscriptAt], kTagFieldStart, reference->Ref());
      }
    } else {
      std::unique_ptr<TField> mark = NewFieldOfKind(kFieldNoteMark);
      AddFormatChange(before[runStart], kTagFieldStart, mark->Ref());
      AddFormatChange(before[end], kTagFieldEnd, mark->Ref());
      // The mark's reference is taken first, because ownership passes to the document here.
      document.Fields.push_back(std::move(mark));
    }
    runStart = items.size();
  };

  // With an empty style list this is false throughout, and only the number marks form runs.
  auto inStyle = [&] { return std::find(styles.begin(), styles.end(), style) != styles.end(); };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TStreamItem& item = items[i];
    if (item.isTag && item.code == kCharStyle) {
      // The run is closed before the style changes. If the new style is a reference style as well,
      // a separate run starts behind the switch.
      endRun(i);
      style = item.value;
      if (inStyle()) {
        runStart = i + 1;
        runHasText = false;
      }
    } else if (item.isTag && IsFieldMarkCode(item.code)) {
      // A range mark splits a run, so that new ranges do not overlap existing ones; the run
      // resumes behind the mark while the style holds.
      endRun(i);
      if (inStyle()) {
        runStart = i + 1;
        runHasText = false;
      }
    } else if (item.isTag && item.code == kCharVerticalPosition) {
      // A switch to another position cancels the remembered one.
      superscriptAt = item.value == 1 ? i : items.size();
    } else if (item.IsCharacter()) {
      const bool ending =
          item.isTag && item.code == kTagSpecialChar && item.value == kSpecialParMark;
      if (numbersAreRuns && item.isTag && item.code == kTagSpecialChar &&
          item.value == kSpecialNoteRefMark) {
        runStart = i;
        runHasText = true;
        // The run covers exactly one item, from i to i + 1.
        endRun(i + 1);
      } else if (ending ||
                 (item.isTag && IsObjectCode(item.code) && item.code != kTagSpecialChar)) {
        // The item itself stays outside the range. No run is open afterwards, so text behind an
        // object begins one only after another style switch or range mark.
        endRun(i);
      } else if (runStart < items.size()) {
        runHasText = true;
      }
    }
  }
  endRun(items.size());
  // Marks are dropped only together with the writing of new ones, so an empty map means that the
  // content is unchanged.
  if (before.empty()) return;

  TByteBuffer out;
  out.reserve(paragraph.content.size() + before.size() * kFormatChangeSize);
  // Runs one step past the last item to write the marks that belong at the end. Where two number
  // marks touch, the end of the first range was stored before the start of the second and is
  // written first.
  for (std::size_t i = 0; i <= items.size(); ++i) {
    if (const auto found = before.find(i); found != before.end())
      out.insert(out.end(), found->second.begin(), found->second.end());
    if (i == items.size() || dropped.contains(i)) continue;
    out.insert(out.end(), paragraph.content.begin() + static_cast<std::ptrdiff_t>(items[i].offset),
               paragraph.content.begin() + static_cast<std::ptrdiff_t>(items[i].End()));
  }
  paragraph.content = std::move(out);
  paragraph.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  document.SetFlag(kFlagFieldListDirty, true);
}

}  // namespace

// ---- Range objects ------------------------------------------------------------------------

void RefreshFieldPlaces(TDoc& document) {
  // Marking the list as changed first makes the refresh work from the content as it stands now.
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
}

void RemoveLoadedField(TDoc& document, TField& field) {
  const TObjectRef ref = field.Ref();
  // Removes the start and end marks of the field from one paragraph and reports whether it found
  // some. The text between the marks stays.
  auto erase = [&](std::int32_t p) {
    if (p < 0 || p >= document.ParCount() || !HasTagOf(document.Par(p), ref)) return false;
    RewriteContent(document.Par(p), [&](const TStreamItem& item, TByteBuffer&) {
      return !(item.isTag && IsFieldMarkCode(item.code) && item.value == ref);
    });
    return true;
  };
  const bool atStart = erase(field.start.paragraph);
  // When both ends lie in one paragraph, the first call has removed both marks already.
  const bool atEnd = field.end.paragraph != field.start.paragraph && erase(field.end.paragraph);
  // The recorded places did not lead to the marks, so the whole document is searched; no mark may
  // be left pointing to a destroyed field.
  if (!atStart || (!atEnd && field.end.paragraph != field.start.paragraph)) {
    for (std::int32_t p = 0; p < document.ParCount(); ++p) erase(p);
  }
  for (auto& other : document.Fields) {
    if (!other) continue;
    // The other fields hold plain pointers, which have to be cleared before the object goes.
    if (other->enclosingAtStart == &field) other->enclosingAtStart = nullptr;
    if (other->enclosingAtEnd == &field) other->enclosingAtEnd = nullptr;
    if (other->linked == &field) other->linked = nullptr;
  }
  auto& fields = document.Fields;
  // This destroys the field: the caller's reference and pointers to it are invalid afterwards.
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [&](const std::unique_ptr<TField>& f) { return f.get() == &field; }),
               fields.end());
  document.SetFlag(kFlagFieldListDirty, true);
}

TField* FindBookmarkNamed(TDoc& document, std::u16string_view name) {
  // While loading, the lookup itself does not refresh the lists.
  RefreshFieldPlaces(document);
  return FindBookmark(document, name);
}

// ---- Styles -----------------------------------------------------------------------------------

void NormalizeStyles(TDocOpeningContext& context, std::int32_t format) {
  TDoc& document = context.document;
  TStyleList& styles = document.Styles;
  // Runs before the search for Normal, so that the search covers the added styles too.
  styles.AddDefaultStyles();
  for (int i = 0; i < styles.Count(); ++i) {
    if (styles[i].identifier != kStyleNormal) continue;
    if (i > 0) MoveStyleToFront(document, i);
    break;
  }
  // Done after the move, because it writes the final index of each style into its format.
  if (context.stylesFlag) MakeStylesRelative(styles);

  // In these two formats a style names its list by an override number; in the others the value is
  // used as a reference as it stands.
  const bool listNumbers = format == kFormatRTF || format == kFormatCOD;
  const bool keepLanguage = (context.options.mode & kOpenKeepStyleLanguage) != 0;
  for (int i = 0; i < styles.Count(); ++i) {
    TStyle& style = styles[i];
    if (!keepLanguage) style.charFormat[kCharLanguage] = kUndefined;
    if (style.identifier >= kStyleHeading1 && style.identifier <= kStyleHeading9)
      SetAttr(style.parFormat, kParOutlineLevel, style.identifier - 1);
    std::int32_t list = GetAttr(style.parFormat, kParList);
    if (!IsDefined(list)) {
      // Undefined becomes an explicit 0, so from here on a style either names a list or states
      // that it has none.
      list = 0;
    } else if (listNumbers && list != 0) {
      const TAutoList* carrier = context.ListOfOverride(list);
      // An override number that leads to no list leaves the style without one.
      list = carrier ? carrier->Ref() : 0;
    }
    SetAttr(style.parFormat, kParList, list);
    if (list != 0) {
      const std::int32_t level = GetAttr(style.parFormat, kParListLevel);
      if (!IsDefined(level) || level < 0 || level >= kListLevelCount)
        SetAttr(style.parFormat, kParListLevel, 0);
    } else {
      // A level without a list has no meaning and is taken out.
      ClearAttr(style.parFormat, kParListLevel);
    }
  }

  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TPar& paragraph = document.Par(p);
    paragraph.cachedIndex = p;
    const std::int32_t styleIndex = GetAttr(paragraph.format, kParStyle);
    // Repaired before the lookup below, so the format and the style used agree.
    if (styleIndex < 0 || styleIndex >= styles.Count()) SetAttr(paragraph.format, kParStyle, 0);
    const TStyle& style = styles[ParStyleIndex(document, paragraph)];
    // A paragraph's own list setting (also "no list") wins over its style's.
    if (style.HasList() && !IsDefined(GetAttr(paragraph.format, kParList))) {
      CopyAttr(paragraph.format, kParList, style.parFormat);
      CopyAttr(paragraph.format, kParListLevel, style.parFormat);
    }
    // The style's outline level replaces the paragraph's own, unlike the list setting above.
    if (HasOutlineLevel(style)) CopyAttr(paragraph.format, kParOutlineLevel, style.parFormat);
    if (IsRowEndPar(paragraph) && paragraph.length == 1) {
      // Read before the format is replaced; a row end without a level is put at level 1.
      const std::int32_t level = std::max(TableLevel(paragraph), 1);
      paragraph.format = TableParFormat();
      SetAttr(paragraph.format, kParTableLevel, level);
      bool leading = true;
      // Only the switches before the row-end object go. Range marks and whatever follows the
      // object are kept.
      RewriteContent(paragraph, [&](const TStreamItem& item, TByteBuffer&) {
        if (item.IsCharacter()) leading = false;
        return !(leading && item.isTag && IsAttrCode(item.code));
      });
    }
  }
}

// ---- Lists --------------------------------------------------------------------------------

void MergeLists(TDoc& document) {
  // Maps a list that has been given up to the one that takes its place.
  std::unordered_map<TAutoList*, TAutoList*> mergedInto;
  auto target = [&](TAutoList* list) {
    // Chains are followed to the end: if C went into B and B later into A, the result for C is A.
    for (auto at = mergedInto.find(list); at != mergedInto.end(); at = mergedInto.find(list))
      list = at->second;
    return list;
  };
  // Each list counts as single-level until a paragraph at a deeper level is met below.
  for (const auto& list : document.ListDefs) list->flags |= kListSingleLevel;

  for (int story = 0; story < kStoryCount; ++story) {
    // The list that collects the numbering of consecutive list paragraphs; a paragraph without a
    // list ends it.
    TAutoList* run = nullptr;
    for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
      TPar& paragraph = document.Par(p);
      TAutoList* list = ListOfPar(paragraph);
      if (!list) {
        run = nullptr;
        continue;
      }
      const int level = ListLevelOfPar(paragraph);
      // A top-level paragraph that is not numbered neither starts, joins nor ends a run.
      if (level == 0 && !list->IsNumberedLevel(0)) continue;
      if (!run) {
        // The list may have been merged in an earlier run, so its successor is taken.
        run = target(list);
      } else if (list != run && !mergedInto.contains(list)) {
        // Example: a paragraph at level 0 of list A is followed by one at level 1 of list B. B's
        // definition is copied to level 1 of A, and B is then replaced by A.
        run->Level(level) = list->Level(list->EffectiveLevel(level));
        mergedInto[list] = run;
      }
      if (level > 0) run->flags &= static_cast<std::uint8_t>(~kListSingleLevel);
    }
  }

  std::vector<TAutoList*> kept;
  for (const auto& owned : document.ListDefs) {
    TAutoList& list = *owned;
    if (mergedInto.contains(&list)) continue;
    if (!list.IsSingleLevel()) {
      for (int k = 1; k < kListLevelCount; ++k) {
        if (!list.Level(k).levelText.empty()) continue;
        // Levels without text are filled from the one above in ascending order, so the indents add
        // up: with 360 at level 0, empty levels 1 and 2 get 1080 and 1800.
        list.Level(k) = list.Level(k - 1);
        const std::int32_t indent = GetAttr(list.Level(k).parFormat, kParLeftIndent);
        if (IsDefined(indent))
          SetAttr(list.Level(k).parFormat, kParLeftIndent, indent + kLevelIndentStep);
      }
    }
    for (int k = 0; k < list.UsedLevelCount(); ++k) {
      TListLevel& level = list.Level(k);
      // Levels without a number, such as bullets, keep their text.
      if (!IsNumberStyle(level.numberingStyle)) continue;
      auto [before, after] = LevelTextParts(level);
      if (before.empty() && after.empty() && level.numberingStyle != kNumberingNone) after = u".";
      // The character with the code k marks the place of the number: "(" and ")" at level 0 give
      // "(", U+0000, ")". A level with no text around its number gets a full stop behind it.
      level.levelText = before + std::u16string(1, static_cast<char16_t>(k)) + after;
    }
    if (list.IsSingleLevel() && list.IsBulletLevel(0)) {
      // Equal bullet lists are reduced to the earliest one. Picture bullets are compared by their
      // data, since separate shapes may hold the same image.
      const auto same = std::find_if(kept.begin(), kept.end(), [&](const TAutoList* earlier) {
        return earlier->IsSingleLevel() &&
               SameAutoList(*earlier, list, 0,
                            [](const TShape& a, const TShape& b) { return SamePictureData(a, b); });
      });
      if (same != kept.end()) {
        mergedInto[&list] = *same;
        continue;
      }
    }
    kept.push_back(&list);
  }
  // With no list given up, references and numbering stay as they are.
  if (mergedInto.empty()) return;

  auto repoint = [&](TParFormat& format) {
    const std::int32_t ref = GetAttr(format, kParList);
    if (!IsDefined(ref) || ref == 0) return;
    // The reference is resolved to its list object, so repointing has to finish before the lists
    // are erased below.
    if (TAutoList* list = ObjectFromRef<TAutoList>(ref); list && mergedInto.contains(list))
      SetAttr(format, kParList, target(list)->Ref());
  };
  for (auto& paragraph : document.Pars) repoint(paragraph->format);
  for (int i = 0; i < document.Styles.Count(); ++i) repoint(document.Styles[i].parFormat);
  auto& lists = document.ListDefs;
  lists.erase(std::remove_if(lists.begin(), lists.end(),
                             [&](const std::unique_ptr<TAutoList>& list) {
                               return mergedInto.contains(list.get());
                             }),
              lists.end());
  document.SetFlag(kFlagListNumbersDirty, true);
}

void CompleteListIndents(TDoc& document) {
  for (const auto& list : document.ListDefs) {
    for (TListLevel& level : list->levels) {
      for (const int attr : {kParFirstIndent, kParLeftIndent}) {
        // Writes a 0 where an indent is missing; a stated value is kept, also a negative one.
        if (!IsDefined(GetAttr(level.parFormat, attr))) SetAttr(level.parFormat, attr, 0);
      }
    }
  }
}

// ---- Linked pictures and hyperlinks ------------------------------------------------------------

void ResolveLinkedPictures(TDoc& document) {
  const TFormatServices& services = FormatServices();
  const std::u16string base =
      services.clipboardSourceAddress ? services.clipboardSourceAddress() : std::u16string();
  const int includePicture = FieldTypeNames().NumberOf("INCLUDEPICTURE");
  const bool download = (CurrentFormatSettings().loadSaveFlags & kLoadSaveDownloadImages) != 0;
  std::unordered_map<std::u16string, std::u16string> downloaded;  // address -> file, empty: failed
  std::vector<std::u16string> temporaryFiles;
  bool placesKnown = false;

  // Runs backwards because fields are erased on the way: removing entry i leaves the lower indexes
  // valid. The test below covers a list that has become shorter still.
  for (std::size_t i = document.Fields.size(); i-- > 0;) {
    if (i >= document.Fields.size()) continue;
    TField* field = document.Fields[i].get();
    if (!field || field->kind != kFieldField) continue;
    // Without a source address there is nothing to resolve against, and hyperlinks keep their
    // text.
    if (field->fieldType == kFieldTypeHyperlink && !base.empty()) {
      const THyperlinkParts parts = ParseHyperlinkField(field->text);
      if (!parts.address.empty()) {
        field->text = BuildHyperlinkField(ResolveRelativeURL(base, parts.address).address,
                                          parts.location, parts.tip);
      }
      continue;
    }
    if (field->fieldType != includePicture) continue;
    // Places are refreshed only once an INCLUDEPICTURE field is met, and again after a picture was
    // inserted.
    if (!placesKnown) {
      RefreshFieldPlaces(document);
      placesKnown = true;
    }
    const TShape* result = PictureAt(document.Par(field->start.paragraph), field->start.offset);
    if (result && !IsBlankPicture(result->graphic)) {
      // A real picture is present already, so only the field goes and the picture stays in the
      // text. No character is removed, so the places of the other fields still hold.
      RemoveLoadedField(document, *field);
      continue;
    }
    std::u16string address;
    for (const std::u16string& argument : SplitFieldCodeArgs(field->text)) {
      // The address is the first argument that is not a switch.
      if (!argument.empty() && argument.front() != u'\\') {
        address = argument;
        break;
      }
    }
    if (address.empty()) continue;
    const TResolvedURL resolved = ResolveRelativeURL(base, address);
    // Written before loading is tried, so a field whose picture cannot be loaded still carries the
    // resolved address. Other switches of the field are dropped.
    field->text = u"INCLUDEPICTURE \"" + QuoteFieldArg(resolved.address) + u"\"";
    if (!services.insertPictureFile) continue;
    const std::u16string& scheme = resolved.components.scheme;
    std::u16string file;
    // A scheme of one letter is taken for a drive letter, so such an address goes to the file
    // branch.
    if (scheme.size() > 1 && !resolved.components.isFileScheme) {
      if (!download || scheme.rfind(u"http", 0) != 0) continue;
      // Each address is fetched once. A failed fetch leaves an empty name in the map and is not
      // tried again for further fields.
      auto [at, added] = downloaded.try_emplace(resolved.address);
      if (added) {
        const std::u16string temporary = TempName(u".tmp");
        if (!temporary.empty() && FetchWebPicture(Utf16ToUtf8(resolved.address), temporary)) {
          at->second = temporary;
        }
        // Noted even when the fetch failed, since a partial file may exist.
        if (!temporary.empty()) temporaryFiles.push_back(temporary);
      }
      file = at->second;
    } else {
      file = resolved.components.path;
      if (resolved.components.pathIsAbsolute) file.insert(0, u"/");
      if (!resolved.components.host.empty()) file = u"//" + resolved.components.host + u"/" + file;
      // A missing or empty file counts as not found, and the field stays.
      if (FileSizeByName(file) <= 0) file.clear();
    }
    if (file.empty()) continue;
    if (TShape* picture = services.insertPictureFile(document, file)) {
      // The picture is placed before the field is removed, because the removal destroys the object
      // that holds the position.
      PlaceLinkedPicture(document, field->start.paragraph, field->start.offset, *picture);
      RemoveLoadedField(document, *field);
      // The insertion may have added a character and shifted later offsets, so the next field
      // needs fresh places.
      placesKnown = false;
    }
  }
  // Deleted only after the loop, as several fields may share one downloaded file.
  for (const std::u16string& file : temporaryFiles) std::remove(Utf16ToUtf8(file).c_str());
}

// ---- Note reference styles ---------------------------------------------------------------

void ApplyNoteReferenceStyles(TDocOpeningContext& context) {
  TDoc& document = context.document;
  const TStyleList& read = context.charStyles;
  auto find = [&](std::u16string_view name) -> const TStyle* {
    const int index = read.IndexOfName(name);
    if (index < 0) return nullptr;
    for (int i = 0; i < read.Count(); ++i) {
      if (read[i].name == read[index].name) return &read[i];
    }
    return nullptr;
  };
  const TStyle* footnote = find(kFootnoteReferenceStyle);
  const TStyle* endnote = find(kEndnoteReferenceStyle);
  // The document's reference formats are taken over even if it holds no notes yet; the test for
  // notes comes afterwards.
  if (footnote) document.FootnoteRefFormat = footnote->charFormat;
  if (endnote) document.EndnoteRefFormat = endnote->charFormat;
  const bool holdsNotes = std::any_of(document.Fields.begin(), document.Fields.end(),
                                      [](const std::unique_ptr<TField>& field) {
                                        return field && field->kind == kFieldNoteReference;
                                      });
  if (!holdsNotes) return;
  if (!footnote && !endnote) {
    // The file names no reference style: its note number marks stand for
    // the runs in the style, so that every note number is held by a note
    // reference or a note mark, as the notes the program makes are.
    for (std::int32_t p = 0; p < document.ParCount(); ++p) {
      TPar& paragraph = document.Par(p);
      // With no styles given, only the number marks become ranges.
      if (paragraph.HasNoteMark()) MarkNoteStyleRuns(document, paragraph, {}, true);
    }
    RefreshFieldPlaces(document);
    return;
  }

  // First the numbers inside the note texts get the reference style, so that the search for styled
  // runs below finds them as well.
  for (const auto& [story, style] :
       {std::pair{kStoryFootnotes, footnote}, {kStoryEndnotes, endnote}}) {
    if (!style) continue;
    for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
      TPar& paragraph = document.Par(p);
      if (paragraph.HasNoteMark()) {
        StyleNoteNumberMarks(paragraph, style->fileNumber);
      } else {
        StyleSuperscriptNoteNumber(paragraph, style->fileNumber);
      }
    }
  }
  std::vector<std::int32_t> styles;
  for (const TStyle* style : {footnote, endnote}) {
    // Style switches in the content still carry the numbers used in the file, so the runs are
    // compared with fileNumber and not with an index.
    if (style) styles.push_back(style->fileNumber);
  }
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    MarkNoteStyleRuns(document, document.Par(p), styles, false);
  }
  RefreshFieldPlaces(document);
}

// ---- Shapes --------------------------------------------------------------------------------

void NormalizeShapes(TDoc& document, std::int32_t format) {
  const bool rtf = format == kFormatRTF || format == kFormatCOD;
  for (const auto& shape : document.Shapes) {
    TShapeProps& props = shape->props;
    const std::int32_t type = props.Get(kPropShapeType, kShapeTypePictureFrame);
    // A missing type is written out as a picture frame; the rest of the loop concerns picture
    // frames alone.
    props.Set(kPropShapeType, type);
    if (type != kShapeTypePictureFrame) continue;
    const std::int32_t wrap = props.wrapType;
    if (wrap != kWrapInline && !props.Has(kPropLayoutInCell)) props.Set(kPropLayoutInCell, 1);
    if (wrap == kWrapTight || wrap == kWrapThrough) {
      props.Set(kPropBehindDocument, 1);
    } else {
      // An outline serves only tight and through wrapping, so the other kinds lose it. The
      // behind-text property survives only for shapes without wrapping, where it decides the
      // drawing order.
      props.wrapPolygon.clear();
      if (wrap != kWrapNone) props.Remove(kPropBehindDocument);
    }
    auto& polygon = props.wrapPolygon;
    // Removes repeated neighbours and then a closing point equal to the first: A, B, B, C, A
    // becomes A, B, C.
    polygon.erase(std::unique(polygon.begin(), polygon.end()), polygon.end());
    if (polygon.size() > 1 && polygon.back() == polygon.front()) polygon.pop_back();
    if (rtf && !props.Has(kPropLockAspectRatio)) props.Set(kPropLockAspectRatio, 1);
  }
  auto& shapes = document.Shapes;
  // Stable, so shapes that compare equal keep the order in which they were read.
  std::stable_sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) {
    return CompareShapesForDrawing(*a, *b) < 0;
  });
  std::int32_t next = 0;
  bool inHeaders = true;
  for (const auto& shape : shapes) {
    // Numbering starts at 0 for the leading header and footer shapes and again at the first shape
    // of another layer. Two floating header shapes and two in the body get 0, 1, 0, 1; inline
    // shapes are not counted.
    if (inHeaders && shape->layer != kHeaderFooterLayer) {
      inHeaders = false;
      next = 0;
    }
    if (shape->props.wrapType != kWrapInline) shape->props.zOrder = next++;
  }
}

// ---- Tables ----------------------------------------------------------------------------------

void RepairTables(TDoc& document, bool complete) {
  if (complete) {
    for (int story = 0; story < kStoryCount; ++story) {
      // Table paragraphs after the story's last row end belong to no row.
      for (std::int32_t p = document.StoryEnd(story); p >= document.StoryStart(story); --p) {
        TPar& paragraph = document.Par(p);
        // Going backwards, the first row end found is the story's last one, and what stands before
        // it is left to its rows.
        if (IsRowEndPar(paragraph)) break;
        if (TableLevel(paragraph) > 0) SetAttr(paragraph.format, kParTableLevel, 0);
      }
      for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
        TPar& row = document.Par(p);
        if (!IsRowEndPar(row)) continue;
        // Only the row-end object stays; range marks stay with it.
        if (row.length > 1) {
          RewriteContent(row, [](const TStreamItem& item, TByteBuffer&) {
            return item.isTag && (item.code == kTagRowEnd || IsFieldMarkCode(item.code));
          });
          // The row-end object is the one character left, and RewriteContent does not count.
          row.length = 1;
        }
        // Tells whether a note text or a header or footer ends behind this row end. Such a range
        // needs an ordinary paragraph to end in, even in the middle of a story.
        bool storyRangeEnds = false;
        bool afterObject = false;
        TContentWalker walker(row.content);
        for (TStreamItem item; walker.Next(item);) {
          if (item.IsCharacter()) afterObject = true;
          if (!afterObject || !item.isTag || item.code != kTagFieldEnd) continue;
          const TField* field = ObjectFromRef<TField>(item.value);
          if (field && (field->kind == kFieldNoteText || field->kind == kFieldHeaderFooter))
            storyRangeEnds = true;
        }
        if (p != document.StoryEnd(story) && !storyRangeEnds) continue;
        auto added = document.NewPar();
        added->format = row.format;
        // Level 0 puts the new paragraph outside the table, though it otherwise takes the row's
        // format.
        SetAttr(added->format, kParTableLevel, 0);
        LeadingAttrTags(row, added->content);
        added->AppendTag(kTagSpecialChar, kSpecialParMark);
        // The range ends after the row end move into the new paragraph.
        bool passed = false;
        RewriteContent(row, [&](const TStreamItem& item, TByteBuffer&) {
          if (item.IsCharacter()) {
            passed = true;
            return true;
          }
          if (!passed || item.code != kTagFieldEnd) return true;
          // The end marks follow the new paragraph's mark in their old order, so nested ranges
          // still close from the inside out.
          added->AppendTag(kTagFieldEnd, item.value);
          return false;
        });
        document.Pars.insert(document.Pars.begin() + p + 1, std::move(added));
        // The story's length has to grow with the insertion, as the loop bound and the later
        // stories depend on it.
        ++document.StoryLen[static_cast<std::size_t>(story)];
        // A caret behind the row end moves along with its paragraph.
        if (document.Caret.paragraph > p) ++document.Caret.paragraph;
        // Steps over the paragraph just added, which needs no check.
        ++p;
      }
    }
    // The insertions have shifted the later paragraphs, so their stored indexes are renewed.
    for (std::int32_t p = 0; p < document.ParCount(); ++p) document.Par(p).cachedIndex = p;
  }

  std::vector<TTable> tables;
  CollectTables(document, tables);
  for (TTable& table : tables) {
    // The order matters: the row widths and the column matching need snapped edges, and merged
    // cells pass on borders that have already been normalised.
    SnapTableEdges(table);
    CompleteRows(table);
    NormalizeBorders(table);
    PassMergedBorders(table);
  }
  // Cached table data was derived from the formats before these changes and is discarded.
  for (auto& paragraph : document.Pars) paragraph->tableCache = 0;
  ClearTableCaches(document);
  document.SetFlag(kFlagFieldListDirty, true);
  document.SetFlag(kFlagSectionBoundsDirty, true);
}

}  // namespace qm
