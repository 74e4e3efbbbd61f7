// The RTF writer below the document level: character and paragraph
// property words, the paragraph walk with attribute groups, list labels,
// fields, bookmarks and notes, table rows, pictures and floating shapes.
#include <algorithm>
#include <cstdio>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/pictures/Svg.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriterImpl.h"

namespace qm {
namespace {

// Written after each padding unit word, for rows and for cells alike, to say that the padding
// numbers are in twips.
constexpr std::int32_t kPaddingUnitTwips = 3;
// Reading lowers code units above this in a symbol font into 0x20..0xFF.
constexpr char16_t kSymbolArea = 0xF000;

// The 16 colours that other programs know as highlight colours (0x00BBGGRR).
constexpr std::int32_t kHighlightColors[] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Links an underline kind of the character format to its word. A kind without an entry here still
// gets a word: CharAttr falls back to "ulthldash".
struct TUnderlineWord {
  std::int32_t kind;
  TRtfKw word;
};
const TUnderlineWord kUnderlineWords[] = {
    {0, "ulnone"},   {1, "ul"},         {2, "ulw"},        {3, "uldb"},        {4, "uld"},
    {6, "ulth"},     {7, "uldash"},     {9, "uldashd"},    {10, "uldashdd"},   {11, "ulwave"},
    {20, "ulthd"},   {23, "ulthdash"},  {25, "ulthdashd"}, {26, "ulthdashdd"}, {27, "ulhwave"},
    {39, "ulldash"}, {43, "ululdbwave"}};

// Links a border style to its word. WriteBorder starts from "brdrs" and replaces it on a match, so
// a style without an entry comes out as a plain single line.
struct TBorderWord {
  std::int32_t kind;
  TRtfKw word;
};
const TBorderWord kBorderWords[] = {
    {1, "brdrs"},       {2, "brdrth"},          {3, "brdrdb"},        {5, "brdrhair"},
    {6, "brdrdot"},     {7, "brdrdash"},        {8, "brdrdashd"},     {9, "brdrdashdd"},
    {10, "brdrtriple"}, {11, "brdrtnthsg"},     {12, "brdrthtnsg"},   {13, "brdrtnthtnsg"},
    {14, "brdrtnthmg"}, {15, "brdrthtnmg"},     {16, "brdrtnthtnmg"}, {17, "brdrtnthlg"},
    {18, "brdrthtnlg"}, {19, "brdrtnthtnlg"},   {20, "brdrwavy"},     {21, "brdrwavydb"},
    {22, "brdrdashsm"}, {23, "brdrdashdotstr"}, {24, "brdremboss"},   {25, "brdrengrave"},
    {26, "brdroutset"}, {27, "brdrinset"},      {255, "brdrnone"}};

// A border of a row or cell record and the word that selects it.
struct TTableSide {
  // Position in the array that the using loop reads. Rows use the kTableBorder constants for it;
  // cells count 0 left, 1 top, 2 right, 3 bottom.
  int index;
  TRtfKw word;
};

// An undefined level counts as 0, so that callers can test for "above 0" without checking for the
// undefined value first.
std::int32_t DefinedTableLevel(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
  return IsDefined(level) ? level : 0;
}

// The shape properties written as numbers: the picture, the wrap polygon
// and the description have groups of their own.
bool IsNumberShapeProp(std::int32_t id, std::int32_t) {
  return id != kPropPicture && id != kPropWrapPolygon && id != kPropDescription;
}

// Those of an inline picture, but for what reading sets by itself.
bool IsInlinePictureProp(std::int32_t id, std::int32_t value) {
  if (id == kPropShapeType && value == kShapeTypePictureFrame) return false;
  // A locked aspect ratio is what reading assumes, so 1 is left out while 0, the exception, must
  // be written or it would come back as locked.
  if (id == kPropLockAspectRatio && value == 1) return false;
  return IsNumberShapeProp(id, value);
}

std::int32_t HundredthsOfMillimetre(std::int32_t twips) {
  // An inch is 1440 twips or 2540 hundredths of a millimetre. Adding 720, half the divisor, rounds
  // a positive value to the nearest: 1440 gives 2540, and 1 gives 3260 / 1440 = 2. The product is
  // formed in 64 bits because a large twip value times 2540 would overflow 32 bits.
  return static_cast<std::int32_t>((std::int64_t{twips} * 2540 + 720) / 1440);
}

// The paragraph's content in a normal form, so that the same text in the
// same formats is always written the same way: between two characters first
// the range marks in their order, then one switch for every slot whose value
// changes there; switches after the last character are dropped.
std::vector<TRtfItem> NormalizedItems(const TPar& paragraph) {
  std::vector<TRtfItem> items;
  items.reserve(paragraph.content.size() / 2);
  TFontFormat running;
  SetDefaultCharFormatWithFont(running);
  // The format in force at the last character put out. Comparing with it, not with the preceding
  // switch, makes changes that cancel out vanish: bold on and off again between two characters
  // leaves no item.
  TFontFormat gapStart = running;
  std::vector<TRtfItem> marks;
  auto flushGap = [&](bool beforeCharacter) {
    items.insert(items.end(), marks.begin(), marks.end());
    marks.clear();
    // With no character to follow, the marks are still delivered but the switches are not, because
    // nothing would be shown in that format.
    if (!beforeCharacter) return;
    // Going by slot number gives the switches a fixed order, whatever order the stream had them
    // in. They come after the marks, which RangeMarker relies on when it reads the switches behind
    // a field start to learn the format of the field's result.
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      // Character-style references are written by the note objects alone.
      if (slot == kCharStyle || running[slot] == gapStart[slot]) continue;
      TRtfItem change;
      change.isTag = true;
      change.code = static_cast<std::uint8_t>(slot);
      change.value = running[slot];
      items.push_back(change);
    }
    gapStart = running;
  };
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && IsAttrCode(item.code)) {
      running[item.code] = item.value;
    } else if (item.isTag && IsFieldMarkCode(item.code)) {
      marks.push_back(TRtfItem::Of(item));
    } else {
      // Reached by text units and by tags that take up a character position, such as tabs,
      // pictures and cell ends; both close the gap before them.
      flushGap(true);
      items.push_back(TRtfItem::Of(item));
    }
  }
  flushGap(false);
  return items;
}

bool IsAttrItem(const TRtfItem& item) { return item.isTag && IsAttrCode(item.code); }

}  // namespace

// ---- Character formats ---------------------------------------------------------------

void TRtfWriter::CharAttr(int slot, std::int32_t value) {
  // An undefined value writes nothing and leaves cur_ alone, so the format that is already in
  // force goes on.
  if (!IsDefined(value)) return;
  // cur_ mirrors what the reader has in force. It is set before the word goes out and takes the
  // value as given, even where the word uses a substitute such as the default font.
  cur_[slot] = value;
  switch (slot) {
    case kCharFont: {
      // A reference that is not positive or not in the font registry is replaced by the default
      // font, so the document still names an entry that exists.
      const TFontRef font = value > 0 && RegFontByRef(value) ? value : defaultFont_;
      int set = curSet_;
      // A font has an entry for each character set its text needs, so the number depends on the
      // set as well. FontNumber reports the set of the entry it chose through the last argument,
      // and WriteHighChar later encodes characters by that set.
      WordInt("f", FontNumber(font, IsSymbolFont(font) ? kRtfSymbolSet : curSet_, &set));
      curSet_ = set;
      return;
    }
    case kCharSize:
      WordInt("fs", value);
      return;
    case kCharBold:
      Toggle("b", value != 0);
      return;
    case kCharItalic:
      Toggle("i", value != 0);
      return;
    case kCharStrike:
      Toggle("strike", value != 0);
      return;
    case kCharDoubleStrike:
      WordInt("striked", value != 0 ? 1 : 0);
      return;
    case kCharUnderline: {
      for (const TUnderlineWord& entry : kUnderlineWords) {
        if (entry.kind == value) {
          Word(entry.word);
          return;
        }
      }
      Word("ulthldash");
      return;
    }
    case kCharUnderlineColor:
      WordInt("ulc", ColorIndex(value));
      return;
    case kCharStyle:
      return;  // note styles travel with the note objects
    case kCharSmallCaps:
      Toggle("scaps", value != 0);
      return;
    case kCharAllCaps:
      Toggle("caps", value != 0);
      return;
    case kCharShadow:
      Toggle("shad", value != 0);
      return;
    case kCharOutline:
      Toggle("outl", value != 0);
      return;
    case kCharEmboss:
      Toggle("embo", value != 0);
      return;
    case kCharEngrave:
      Toggle("impr", value != 0);
      return;
    case kCharColor:
      WordInt("cf", ColorIndex(value));
      return;
    case kCharHighlight: {
      // The "highlight" word is kept for the 16 colours other programs know; another colour goes
      // out as a character background. In the first case "chcbpat" is set to 0 as well, so that a
      // background from earlier text does not stay beside the highlight.
      const bool basic = std::find(std::begin(kHighlightColors), std::end(kHighlightColors),
                                   value) != std::end(kHighlightColors);
      WordInt("chshdng", 0);
      WordInt("chcfpat", 0);
      if (basic) {
        WordInt("chcbpat", 0);
        WordInt("highlight", ColorIndex(value));
      } else {
        WordInt("chcbpat", ColorIndex(value));
      }
      return;
    }
    case kCharVerticalPosition:
      if (value == 0) Word("nosupersub");
      if (value == 1) Word("super");
      if (value == 2) Word("sub");
      return;
    case kCharScale:
      WordInt("charscalex", value);
      return;
    case kCharSpacing:
      // "expnd" counts quarter points and "expndtw" twips, 20 to the point. A spacing of 30 twips
      // gives 30 * 4 / 20 = 6 quarter points. The division drops fractions (7 twips give 1), so
      // the twip word follows with the exact value.
      WordInt("expnd", value * 4 / 20);
      WordInt("expndtw", value);
      return;
    case kCharVerticalOffset:
      // The words count half points and have no sign, so the direction picks the word and the
      // value is doubled: -3 becomes "dn6", 3 becomes "up6", and 0 becomes "up0", which ends an
      // earlier offset. Widening to 64 bits first keeps the doubling from overflowing.
      if (value < 0) {
        WordInt("dn", -2 * std::int64_t{value});
      } else {
        WordInt("up", 2 * std::int64_t{value});
      }
      return;
    case kCharKerning:
      WordInt("kerning", value);
      return;
    case kCharLanguage:
      WordInt("lang", value);
      return;
    default:
      return;
  }
}

// Brings the reader from cur_ to the given format with as few words as possible. Slots that are
// undefined in the target keep their current value. Starting at a later slot leaves the earlier
// ones out, which FieldStart uses to hold back the font.
void TRtfWriter::CharDiff(const TFontFormat& format, int firstSlot) {
  for (int slot = firstSlot; slot < kCharSlotCount; ++slot) {
    if (format[slot] != cur_[slot] && IsDefined(format[slot])) CharAttr(slot, format[slot]);
  }
}

void TRtfWriter::CharDefined(const TFontFormat& format) {
  // Written outside the running text: the current format stays as it is.
  const TFontFormat saved = cur_;
  const int savedSet = curSet_;
  // No character set is current here, so the font entry chosen does not depend on the text that
  // happened to be written before.
  curSet_ = -1;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (slot != kCharStyle && IsDefined(format[slot])) CharAttr(slot, format[slot]);
  }
  // CharAttr has changed both members on the way. Without putting them back, the next difference
  // in the running text would be taken against a format the reader does not have there.
  cur_ = saved;
  curSet_ = savedSet;
}

// ---- Paragraph formats ------------------------------------------------------------------

void TRtfWriter::WriteBorder(const TBorder& border, bool withSpacing) {
  TRtfKw word = "brdrs";
  for (const TBorderWord& entry : kBorderWords) {
    if (entry.kind == border.style) word = entry.word;
  }
  Word(word);
  // A border of no style ends with its word; width, colour and spacing would have nothing to apply
  // to.
  if (border.style == kNoBorder) return;
  WordInt("brdrw", border.width);
  // An automatic colour is left unsaid, so the reader uses its own default.
  if (border.color != kAutoColor) WordInt("brdrcf", ColorIndex(border.color));
  if (withSpacing) WordInt("brsp", border.spacing);
}

// Writes the sides of a shared border set. An undefined index or one outside the registry writes
// nothing. With explicitNone, sides without a border are written too, as "brdrnone", so that a
// style or list level can cancel a border it would otherwise inherit.
void TRtfWriter::WriteBorders(std::int32_t borderSet, bool explicitNone) {
  if (!IsDefined(borderSet) || borderSet < 0 || borderSet >= BorderSetCount()) return;
  const TBorderSet& set = BorderSetByIndex(borderSet);
  struct TSide {
    int side;
    TRtfKw word;
  };
  const TSide sides[] = {{kBorderTop, "brdrt"},
                         {kBorderLeft, "brdrl"},
                         {kBorderBottom, "brdrb"},
                         {kBorderRight, "brdrr"},
                         {kBorderInside, "brdrbtw"}};
  for (const TSide& side : sides) {
    const TBorder& border = set.borders[static_cast<std::size_t>(side.side)];
    if (border.style == kNoBorder && !explicitNone) continue;
    Word(side.word);
    WriteBorder(border, true);
  }
}

// Writes the stops of a shared tab table. Index 0 and below means no stops and gives no output,
// and the words can only add stops. Removing some therefore takes a "pard" first, which ParChange
// sees to.
void TRtfWriter::WriteTabs(std::int32_t tabTable) {
  TTabManager& manager = SharedTabManager();
  if (!IsDefined(tabTable) || tabTable <= 0 || tabTable >= manager.Count()) return;
  for (const TPackedTab packed : manager.Table(tabTable)) {
    const TTabStop stop = UnpackTabStop(packed);
    // In list table mode the word goes before each stop, whatever its alignment; the list-tab case
    // below therefore adds it only outside that mode, or it would appear twice.
    if (listTableMode_) Word("jclisttab");
    switch (stop.alignment) {
      case kTabCentre:
        Word("tqc");
        break;
      case kTabRight:
        Word("tqr");
        break;
      case kTabDecimal:
        Word("tqdec");
        break;
      case kTabBar:
        WordInt("tb", stop.position);
        // A bar tab is complete with its "tb" word. Going on would add a leader and a second,
        // ordinary stop at the same position.
        continue;
      case kTabList:
        if (!listTableMode_) Word("jclisttab");
        break;
      default:
        break;
    }
    if (stop.leader == kLeaderDots) Word("tldot");
    if (stop.leader == kLeaderHyphens) Word("tlhyph");
    if (stop.leader == kLeaderUnderline) Word("tlul");
    WordInt("tx", stop.position);
  }
}

// An undefined or out-of-range style index counts as no heading, which also keeps the style list
// from being read outside its bounds.
bool TRtfWriter::IsHeadingStyle(std::int32_t styleIndex) const {
  if (!IsDefined(styleIndex) || styleIndex < 0 || styleIndex >= doc_.Styles.Count()) return false;
  return HasOutlineLevel(doc_.Styles[styleIndex]);
}

// Writes the attributes that are defined in next and differ from old. The words are right only if
// the reader really has old in force, so callers pass curPar_ to go on from it or templatePar_
// after a "pard". Some changes, such as clearing tabs or leaving a table, have no word here;
// ParChange keeps those away from the incremental way.
void TRtfWriter::ParDiff(const TParFormat& next, const TParFormat& old) {
  auto changed = [&](int attr) {
    const std::int32_t value = GetAttr(next, attr);
    return IsDefined(value) && value != GetAttr(old, attr);
  };
  auto value = [&](int attr) { return GetAttr(next, attr); };
  if (changed(kParFirstIndent)) WordInt("fi", value(kParFirstIndent));
  if (changed(kParLeftIndent)) WordInt("li", value(kParLeftIndent));
  // The two belong together: "slmult" says how the number of "sl" is to be read. A change of
  // either one writes both, so that a new rule is not applied to an old number.
  if (changed(kParLineSpacing) || changed(kParLineSpacingMultiple)) {
    if (IsDefined(value(kParLineSpacing))) WordInt("sl", value(kParLineSpacing));
    if (IsDefined(value(kParLineSpacingMultiple)))
      WordInt("slmult", value(kParLineSpacingMultiple) != 0 ? 1 : 0);
  }
  if (changed(kParRightIndent)) WordInt("ri", value(kParRightIndent));
  if (changed(kParAlignment)) {
    switch (value(kParAlignment)) {
      case 1:
        Word("qc");
        break;
      case 2:
        Word("qr");
        break;
      case 3:
        Word("qj");
        break;
      default:
        Word("ql");
        break;
    }
  }
  if (changed(kParKeepWithNext))
    Word(value(kParKeepWithNext) ? TRtfKw("keepn") : TRtfKw("keepnoff"));
  if (changed(kParKeepTogether)) Word(value(kParKeepTogether) ? TRtfKw("keep") : TRtfKw("keepoff"));
  if (changed(kParPageBreakBefore))
    Word(value(kParPageBreakBefore) ? TRtfKw("pagebb") : TRtfKw("pagebboff"));
  if (changed(kParWidowControl)) {
    const bool on = value(kParWidowControl) != 0;
    if (styleSheetMode_ || listTableMode_) {
      Word(on ? TRtfKw("widctlpar") : TRtfKw("nowidctlpar"));
    } else {
      Word("nowidctlpar");
      if (on) Word("widctlpar");
    }
  }
  // The attribute forbids hyphenation while the word permits it, so the value is turned round: 0
  // switches "hyphpar" on.
  if (changed(kParNoHyphenation)) Toggle("hyphpar", value(kParNoHyphenation) == 0);
  struct TSpace {
    int attr;
    TRtfKw word;
    TRtfKw autoWord;
  };
  for (const TSpace& space :
       {TSpace{kParSpaceBefore, "sb", "sbauto"}, TSpace{kParSpaceAfter, "sa", "saauto"}}) {
    if (!changed(space.attr)) continue;
    // Automatic spacing goes out as a plain number together with its own word, so a reader that
    // does not know the word still has a usable distance.
    if (value(space.attr) == kAutoSpacing) {
      WordInt(space.word, kAutoSpacingTwips);
      WordInt(space.autoWord, 1);
    } else {
      WordInt(space.word, value(space.attr));
      // Needed only when coming from automatic spacing: the reader would otherwise keep it on and
      // disregard the number just written.
      if (GetAttr(old, space.attr) == kAutoSpacing) WordInt(space.autoWord, 0);
    }
  }
  if (changed(kParNoSpaceSameStyle)) Toggle("contextualspace", value(kParNoSpaceSameStyle) != 0);
  if (changed(kParSuppressLineNumbers)) Toggle("noline", value(kParSuppressLineNumbers) != 0);
  if (changed(kParStyle)) WordInt("s", value(kParStyle));
  if (changed(kParOutlineLevel)) {
    // In the text, a heading style already carries its outline level, so the level is not
    // repeated. In the style sheet it must be written, since the definition there is where it
    // comes from.
    const bool heading = !styleSheetMode_ && IsHeadingStyle(value(kParStyle));
    if (!heading) WordInt("outlinelevel", value(kParOutlineLevel));
  }
  if (changed(kParTabTable)) WriteTabs(value(kParTabTable));
  if (changed(kParList)) {
    const TAutoList* list = ObjectFromRef<TAutoList>(value(kParList));
    // The mark and the number come from the collection pass. A list without the mark has no entry
    // to refer to, so its reference is left out.
    if (list && list->writtenMark == 1) WordInt("ls", list->listNumber);
  }
  if (changed(kParListLevel)) WordInt("ilvl", value(kParListLevel));
  // "intbl" is written only for a level above 0, and there is no word here for leaving a table;
  // ParChange resets with "pard" in that case. Styles and list levels do not get the word, nor
  // does text whose tables are written as plain paragraphs.
  if (changed(kParTableLevel) && value(kParTableLevel) > 0 && ctx_.TablesAsTables &&
      !styleSheetMode_ && !listTableMode_) {
    Word("intbl");
  }
  if (changed(kParCollapsed) && value(kParCollapsed) == 1 && collapsedSaved_ && !styleSheetMode_ &&
      !listTableMode_) {
    Word("collapsedh");
  }
  // A style or level that differs from its base may take borders away.
  if (changed(kParBorderSet)) WriteBorders(value(kParBorderSet), styleSheetMode_ || listTableMode_);
  // A negative value stands for no shading and has no word. Taking shading away therefore depends
  // on the "pard" that ParChange writes whenever the shading changes.
  if (changed(kParShading) && value(kParShading) >= 0)
    WordInt("cbpat", ColorIndex(value(kParShading)));
}

// Moves the reader to the given paragraph format, either by words for the differences or by "pard"
// and the differences from the template, and records it in curPar_. Returns false, with nothing
// written, when the format is already in force.
bool TRtfWriter::ParChange(const TParFormat& next) {
  if (SameParFormat(next, curPar_)) return false;
  int differing = 0, fromDefault = 0;
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    if (GetAttr(next, attr) != GetAttr(curPar_, attr)) ++differing;
    // The two counts estimate the length of both ways. With 2 attributes differing from the
    // current format and 5 from the template, going on is shorter; with 3 and 1, a reset is.
    if (GetAttr(next, attr) != GetAttr(templatePar_, attr)) ++fromDefault;
  }
  auto stays = [&](int attr) { return GetAttr(next, attr) == GetAttr(curPar_, attr); };
  // These flags may be switched on by going on from the current format, but switching one off goes
  // through "pard".
  auto staysOrSet = [&](int attr) { return stays(attr) || GetAttr(next, attr) == 1; };
  const std::int32_t nextList = GetAttr(next, kParList);
  const std::int32_t currentTabs = GetAttr(curPar_, kParTabTable);
  const std::int32_t nextTable = GetAttr(next, kParTableLevel);
  // Going on must be both no longer than a reset and able to express the change. Tabs can be added
  // only where none were, a table level can only become positive, and a list can be changed but
  // not dropped. Borders, shading and the end of a collapsed paragraph need the reset. Whoever
  // gives ParDiff a new attribute without an "off" word has to add its condition here.
  const bool incremental =
      fromDefault >= differing && (stays(kParList) || (IsDefined(nextList) && nextList != 0)) &&
      staysOrSet(kParKeepWithNext) && staysOrSet(kParKeepTogether) &&
      staysOrSet(kParPageBreakBefore) && staysOrSet(kParNoSpaceSameStyle) &&
      !(GetAttr(next, kParSuppressLineNumbers) == 1 && !stays(kParSuppressLineNumbers)) &&
      !(GetAttr(next, kParOutlineLevel) == 9 && !stays(kParOutlineLevel)) &&
      (stays(kParTabTable) || !IsDefined(currentTabs) || currentTabs == 0) &&
      (stays(kParTableLevel) || (IsDefined(nextTable) && nextTable > 0)) &&
      !(GetAttr(curPar_, kParCollapsed) == 1 && collapsedSaved_) && stays(kParBorderSet) &&
      stays(kParShading);
  if (incremental) {
    ParDiff(next, curPar_);
  } else {
    Word("pard");
    // "pard" takes the reader back to its defaults, so from here templatePar_, not curPar_, is
    // what the differences are measured from.
    ParDiff(next, templatePar_);
  }
  curPar_ = next;
  return true;
}

void TRtfWriter::WriteParagraphFormat(const TPar& paragraph) {
  // A copy, because the changes below concern the written form and must not reach the document.
  TParFormat format = paragraph.format;
  // With tables written as plain text, no paragraph may claim to be in a row, or "intbl" would
  // appear without a row definition.
  if (!ctx_.TablesAsTables) SetAttr(format, kParTableLevel, 0);
  // A hanging list paragraph compares with a list tab at its left indent,
  // as other programs expect one there.
  AddListTabAtLeftIndent(format);
  ParChange(format);
}

// ---- Paragraphs -----------------------------------------------------------------------------

void TRtfWriter::WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end) {
  // Range marks, notes and field ends look up the current paragraph by this index. It has to be
  // set before the content is walked.
  currentPar_ = index;
  WriteParagraphContent(doc_.Par(index), index, start, end);
}

// Begins the paragraph of its own that holds the drop cap's letters, with words of the frame
// written directly. It takes the place of the ordinary paragraph format, which follows when
// CloseRangeObject meets the end of the drop cap.
void TRtfWriter::WriteDropCapStart(const TPar& paragraph, const TField& dropCap) {
  const TDropCap& settings = *dropCap.dropCap;
  Word("pard");
  char text[96];
  std::snprintf(text, sizeof text, "\\sl%d\\slmult0", settings.lineSpacing);
  RawText(text, true);
  const std::int32_t left = GetAttr(paragraph.format, kParLeftIndent);
  WordInt("li", IsDefined(left) ? left : 0);
  if (GetAttr(paragraph.format, kParPageBreakBefore) == 1) Word("pagebb");
  std::snprintf(text, sizeof text, "\\keepn\\pvpara\\dropcapli%d\\dropcapt%d", settings.lines,
                settings.position);
  RawText(text, true);
  // Position 2 puts the letters beside the text, so their horizontal place is taken from the page
  // instead of the column.
  if (settings.position == 2) RawText("\\phpg", true);
  if (settings.distance > 0) {
    std::snprintf(text, sizeof text, "\\dxfrtext%d\\dfrmtxtx%d\\dfrmtxty0", settings.distance,
                  settings.distance);
    RawText(text, true);
  }
  // Taken as the template although other words were just written. The difference does no harm,
  // since the end of the drop cap writes "pard" before the real format.
  curPar_ = templatePar_;
  // Registered here so that the end mark finds it in open_. RangeMarker does not add drop caps
  // itself, so the object is not entered twice.
  open_.push_back(&dropCap);
}

// Writes the label as ordinary text in a "listtext" group, for readers that do not number lists
// themselves. The reader drops the group's formats when it closes, so the writer's state is saved
// before and restored after it.
void TRtfWriter::WriteListLabel(const TPar& paragraph) {
  const TAutoListPar& label = *paragraph.listLabel;
  const TState saved = SaveState();
  GroupWord("listtext");
  inListText_ = true;
  // Both flags are simply cleared at the end, not put back to what they were, so a label must not
  // be started while list definitions are being written.
  listTableMode_ = true;
  Reset();
  curPar_ = paragraph.format;
  TFontFormat running;
  SetDefaultCharFormatWithFont(running);
  TContentWalker walker(label.content);
  for (TStreamItem item; walker.Next(item);) {
    if (IsAttrItem(TRtfItem::Of(item))) {
      running[item.code] = item.value;
      continue;
    }
    // Of the label's content only characters count; range marks have no meaning in a label.
    if (!item.IsCharacter()) continue;
    CharDiff(running);
    if (!item.isTag) {
      if (item.unit < 128) {
        Text(std::u16string_view(&item.unit, 1));
      } else {
        WriteHighChar(item.unit);
      }
    } else if (item.code == kTagSpecialChar && item.value == kSpecialTab) {
      // A tab within the label goes out as the byte 9 and not as the word "tab".
      HexByte(9);
    }
  }
  CloseGroup();
  listTableMode_ = false;
  inListText_ = false;
  RestoreState(saved);
}

// Writes a character from 128 up in the shortest form the reader will decode back to the same
// character: a byte in the code page of the current font entry where one exists, otherwise a
// Unicode escape. It may switch to another entry of the same font, which changes curSet_ but not
// cur_.
void TRtfWriter::WriteHighChar(char16_t character) {
  const TFontRef font = cur_[kCharFont];
  if (IsSymbolFont(font)) {
    // Symbol text is not converted; a byte the reader would decode into
    // another character goes as its code unit. A code unit of the symbol
    // area is written in a western entry of the font, where reading keeps it.
    if (character > kSymbolArea) {
      if (curSet_ != kRtfWesternSet) {
        int entrySet = kRtfWesternSet;
        WordInt("f", FontNumber(font, kRtfWesternSet, &entrySet));
        curSet_ = entrySet;
      }
      Unicode(character);
      return;
    }
    const std::string byte(1, static_cast<char>(character & 0xFF));
    // The byte is used only if Windows-1252 decodes it to the same value. 0xE9 does and goes as a
    // byte; 0x80 decodes to the euro sign, U+20AC, and so goes as Unicode.
    if (character > 255 || DecodeWindows1252(byte)[0] != character) {
      Unicode(character);
    } else if (compact_) {
      // A blank still owed to the last control word goes out before the raw byte, and the flag is
      // cleared so that it is not written a second time.
      if (delimiter_) Put(' ');
      delimiter_ = false;
      Put(static_cast<char>(character));
    } else {
      HexByte(static_cast<std::uint8_t>(character));
    }
    return;
  }
  const int set = AnsiCodePageOfChar(character);
  // Set 0 is the symbol set and has no code page for text, and numbers past the table have no
  // entry; such characters can only go as Unicode.
  if (set <= 0 || set >= kRtfCharsetCount) {
    Unicode(character);
    return;
  }
  if (set != curSet_) {
    // A western character stays in the current entry if that code page has it too, which saves
    // font switches. With "é" in Central European text, code page 1250 has a byte for it, so no
    // "f" word is needed.
    const bool stays = set == kRtfWesternSet && curSet_ > 0 &&
                       EncodeInCodePage(character, RtfCharsetCodePage(curSet_)) > 0;
    if (!stays) {
      int entrySet = set;
      WordInt("f",
              FontNumber(font > 0 && RegFontByRef(font) ? font : defaultFont_, set, &entrySet));
      curSet_ = entrySet;
    }
  }
  // Encoded by curSet_ and not by set, because the entry FontNumber gave may have another
  // character set than the one asked for. If that code page lacks the character, the Unicode form
  // below takes over.
  const int byte = curSet_ > 0 ? EncodeInCodePage(character, RtfCharsetCodePage(curSet_)) : -1;
  if (byte <= 0) {
    Unicode(character);
  } else if (compact_) {
    if (delimiter_) Put(' ');
    delimiter_ = false;
    Put(static_cast<char>(byte));
  } else {
    HexByte(static_cast<std::uint8_t>(byte));
  }
}

void TRtfWriter::WriteSpecial(std::int32_t kind) {
  switch (kind) {
    case kSpecialParMark:
      ParagraphEnd();
      // Tells FieldEnd that this paragraph is finished, so that it does not write the paragraph's
      // format again behind its own mark.
      afterMark_ = true;
      break;
    case kSpecialColumnBreak:
      Word("column");
      break;
    case kSpecialLineBreak:
      Word("line");
      break;
    case kSpecialPageBreak:
      Word("page");
      break;
    case kSpecialTab:
      if (listTableMode_) {
        HexByte(9);
      } else {
        Word("tab");
      }
      break;
    case kSpecialNoBreakSpace:
      // This and the two hyphens below are control symbols. They end by themselves, so no
      // separating blank is owed after them.
      RawText("\\~", false);
      break;
    case kSpecialNoBreakHyphen:
      RawText("\\_", false);
      break;
    case kSpecialOptionalHyphen:
      RawText("\\-", false);
      break;
    case kSpecialNoteRefMark:
      Word("chftn");
      break;
    default:
      break;
  }
}

// Writes a waiting note directly behind the character that refers to it. RangeMarker sets
// pendingNote_ at the start of the reference; the first character written after that brings it
// here.
void TRtfWriter::AfterCharacter() {
  if (!pendingNote_) return;
  const TField* note = pendingNote_;
  // Cleared before the note is written, since a character of the note that comes back here must
  // find nothing pending.
  pendingNote_ = nullptr;
  WriteNote(*note);
}

// Looks ahead whether the switches at this place can become a group: a run of switches, then
// characters, then switches that restore exactly the format before. Bold on, "abc", bold off
// qualifies and goes out as one group with no word for "off". Bold on, "abc", italic on does not,
// because bold is still set afterwards. Nothing is written or changed here.
bool TRtfWriter::QualifiesForGroup(const std::vector<TRtfItem>& items, std::size_t at,
                                   std::int32_t pos, std::int32_t end) const {
  const std::size_t count = items.size();
  TFontFormat opened = cur_;
  std::size_t j = at;
  for (; j < count && IsAttrItem(items[j]); ++j) opened[items[j].code] = items[j].value;
  std::array<bool, kCharSlotCount> changed{};
  bool any = false;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    changed[static_cast<std::size_t>(slot)] = opened[slot] != cur_[slot] && IsDefined(opened[slot]);
    any = any || changed[static_cast<std::size_t>(slot)];
  }
  // If no slot really changes, a group would only add braces.
  if (!any) return false;
  int characters = 0;
  for (; j < count && items[j].IsCharacter(); ++j, ++pos, ++characters) {
    if (pos >= end) return false;
    const TRtfItem& item = items[j];
    if (!item.isTag) continue;
    const bool special = item.code == kTagSpecialChar && item.value != kSpecialParMark;
    // Other objects end the attempt: a paragraph mark, cell end or section break must not stand
    // inside a character group.
    if (!special && item.code != kTagShape) return false;
  }
  // The run must be followed by switches before the end of the range. Text that runs up to the
  // end, or meets a range mark, gives no group, so a field or bookmark does not begin or end
  // inside one.
  if (characters == 0 || pos >= end || j >= count || !IsAttrItem(items[j])) return false;
  TFontFormat closed = opened;
  for (; j < count && IsAttrItem(items[j]); ++j) closed[items[j].code] = items[j].value;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    const bool back = closed[slot] == cur_[slot];
    const bool kept = closed[slot] == opened[slot];
    // Slots the group changed must return to their old value and the others must be untouched;
    // closing the group can undo the first but cannot bring about a new change.
    if (changed[static_cast<std::size_t>(slot)] ? !back : !kept) return false;
  }
  return true;
}

// Walks a paragraph from start up to but not including end, both counted in characters; a negative
// or too large end means the paragraph's length. The opening and StartOfContent deal with what
// lies before the first character, and the loop then writes the rest item by item. With a negative
// index, the opening writes nothing.
void TRtfWriter::WriteParagraphContent(const TPar& paragraph, std::int32_t index,
                                       std::int32_t start, std::int32_t end) {
  const std::int32_t length = paragraph.length;
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  const bool whole = start == 0 && end >= length;
  const bool markers = !(options_.flags & kSaveNoRangeObjects);
  afterMark_ = false;
  // An index into the items of one call. A value left from another paragraph would make an
  // unrelated character disappear.
  placeholderItem_ = kNoItem;
  const std::vector<TRtfItem> items = NormalizedItems(paragraph);
  const std::size_t count = items.size();
  WriteParagraphOpening(paragraph, index, start, items);
  std::int32_t pos = 0;
  std::size_t i = StartOfContent(items, start, whole, pos);

  bool afterText = false;
  bool groupOpen = false;
  TState groupSaved{};
  for (; i < count; ++i) {
    const TRtfItem& item = items[i];
    if (pos >= end) {
      // The end takes the range ends that directly follow the last character;
      // in a note written without its last mark, everything before that mark.
      if (item.IsCharacter()) break;
      const bool keep = trailingGap_ || item.code == kTagFieldEnd;
      if (!keep) continue;
      if (IsFieldMarkCode(item.code)) {
        if (markers) RangeMarker(items, i, cur_, whole);
        continue;
      }
    }
    if (!item.isTag) {
      // The "?" standing for an empty field result is skipped, but pos still advances below,
      // because it takes up a position in the document.
      if (i == placeholderItem_) {
        placeholderItem_ = kNoItem;
      } else if (!inSymbolField_) {
        if (item.unit < 128) {
          Text(std::u16string_view(&item.unit, 1));
        } else {
          WriteHighChar(item.unit);
        }
      }
      ++pos;
      afterText = true;
      AfterCharacter();
      continue;
    }
    if (IsAttrCode(item.code)) {
      // The look-ahead has established that this whole run of switches leads back to the format
      // before the group. Closing the group does the same for the reader, so the run is skipped
      // and the saved format becomes current.
      if (groupOpen) {
        while (i + 1 < count && IsAttrItem(items[i + 1])) ++i;
        CloseGroup();
        cur_ = groupSaved.chars;
        curSet_ = groupSaved.set;
        groupOpen = false;
      } else if (afterText && QualifiesForGroup(items, i, pos, end)) {
        groupSaved = SaveState();
        OpenGroup();
        groupOpen = true;
        for (; i < count && IsAttrItem(items[i]); ++i) {
          if (items[i].value != cur_[items[i].code]) CharAttr(items[i].code, items[i].value);
        }
        // The loop above stops on the first item after the switches. Stepping back lets the outer
        // loop's increment land on that item instead of passing over it.
        --i;
      } else if (item.value != cur_[item.code]) {
        CharAttr(item.code, item.value);
      }
      afterText = false;
      continue;
    }
    if (IsFieldMarkCode(item.code)) {
      if (markers) RangeMarker(items, i, cur_, whole);
      afterText = false;
      continue;
    }
    ++pos;
    afterText = true;
    WriteObjectTag(item, index);
  }
  // Keeps the braces balanced and cur_ in step with the reader if the walk ends while a group is
  // still open.
  if (groupOpen) {
    CloseGroup();
    cur_ = groupSaved.chars;
    curSet_ = groupSaved.set;
  }
  // Line breaks between paragraphs mean nothing to a reader and only make the file easier to look
  // at; the compact form goes without.
  if (!compact_) RawText("\r\n", false);
}

void TRtfWriter::WriteParagraphOpening(const TPar& paragraph, std::int32_t index,
                                       std::int32_t start, const std::vector<TRtfItem>& items) {
  const TField* dropCap = nullptr;
  if (start == 0 && index >= 0) {
    // A drop cap counts only if its start stands before the first character, and only when the
    // paragraph is written from its beginning.
    for (std::size_t i = 0; i < items.size() && !items[i].IsCharacter(); ++i) {
      if (!items[i].isTag || items[i].code != kTagFieldStart) continue;
      const TField* field = ObjectFromRef<TField>(items[i].value);
      if (field && field->kind == kFieldDropCap && field->dropCap) dropCap = field;
    }
  }
  if (dropCap) {
    WriteDropCapStart(paragraph, *dropCap);
  } else if (index >= 0) {
    // The row's definition goes before its first paragraph. A range that begins inside a row has
    // not passed that paragraph, so its own first paragraph brings the definition instead.
    if (ctx_.TablesAsTables && !inListText_ && DefinedTableLevel(paragraph) > 0 &&
        (FirstOfRow(index) || index == rangeStartPar_)) {
      WriteRowDefinition(index);
    }
    // The label belongs to the paragraph's beginning, so a part from the middle gets none. The
    // test of inListText_ keeps a label from being started inside another.
    if (start == 0 && paragraph.HasListLabel() && !inListText_) WriteListLabel(paragraph);
    WriteParagraphFormat(paragraph);
  }
}

// Returns the index of the first item still to be written and sets pos to its character position.
// The switches passed over are gathered in running, not written one by one, so a start deep in a
// paragraph costs a single set of words.
std::size_t TRtfWriter::StartOfContent(const std::vector<TRtfItem>& items, std::int32_t start,
                                       bool whole, std::int32_t& pos) {
  const bool markers = !(options_.flags & kSaveNoRangeObjects);
  TFontFormat running;
  SetDefaultCharFormatWithFont(running);
  std::size_t i = 0;
  pos = 0;
  if (start == 0) {
    for (; i < items.size() && !items[i].IsCharacter(); ++i) {
      if (IsAttrItem(items[i])) {
        running[items[i].code] = items[i].value;
      } else if (items[i].isTag && IsFieldMarkCode(items[i].code) && markers) {
        // The format is passed along because cur_ does not yet reflect the switches gathered here.
        RangeMarker(items, i, running, whole);
      }
    }
  } else {
    for (; i < items.size(); ++i) {
      const TRtfItem& item = items[i];
      if (item.IsCharacter()) {
        if (pos == start) break;
        ++pos;
      } else if (IsAttrCode(item.code)) {
        // Marks before the start are passed over. An object that began earlier is therefore not in
        // open_, and its end is ignored later.
        running[item.code] = item.value;
      } else if (item.code == kTagFieldStart && pos == start) {
        // A range object that begins exactly at the start belongs to the range. Stopping here
        // leaves its mark to the main loop.
        break;
      }
    }
  }
  CharDiff(running);
  return i;
}

void TRtfWriter::WriteObjectTag(const TRtfItem& item, std::int32_t index) {
  switch (item.code) {
    case kTagSpecialChar:
      WriteSpecial(item.value);
      AfterCharacter();
      break;
    case kTagSectionBreak: {
      Word("sect");
      Word("sectd");
      // The properties of a section stand at its beginning in RTF, so those of the section that
      // follows are written right after the break.
      if (const TSection* next = SectionOfPar(index + 1)) WriteSectionProperties(*next);
      // The kind of break is stored with the section that ended, but its word belongs to the
      // properties of the next one, hence the second lookup. Other break types add no word here.
      if (const TSection* ended = ObjectFromRef<TSection>(item.value)) {
        if (ended->format.breakType == kBreakContinuous) Word("sbknone");
        if (ended->format.breakType == kBreakEvenPage) Word("sbkeven");
        if (ended->format.breakType == kBreakOddPage) Word("sbkodd");
      }
      afterMark_ = true;
      break;
    }
    case kTagCellEnd:
      Word("cell");
      afterMark_ = true;
      // When the range stops at this cell, the row's own end is not part of it, so the row is
      // closed here. Without that, the document would end in an unfinished row. The flags let a
      // caller leave the row open or do without the paragraph mark behind it.
      if (index == rangeEndPar_ && !(options_.flags & kSaveRowOpen)) {
        Word("row");
        Word("pard");
        if (!(options_.flags & kSaveNoMarkAfterRow)) ParagraphEnd();
      }
      break;
    case kTagRowEnd:
      Word("row");
      afterMark_ = true;
      break;
    case kTagShape:
      if (const TShape* shape = ObjectFromRef<TShape>(item.value)) WritePicture(*shape, true);
      break;
    default:
      break;
  }
}

// ---- Range objects ----------------------------------------------------------------------

void TRtfWriter::RangeMarker(const std::vector<TRtfItem>& items, std::size_t at,
                             const TFontFormat& formatHere, bool whole) {
  const TRtfItem& item = items[at];
  const TField* field = ObjectFromRef<TField>(item.value);
  if (!field) return;
  if (item.code == kTagFieldEnd) {
    // An end is written only for an object whose start was written. A range that begins inside a
    // bookmark or field thus gets no unmatched closing words.
    const auto found = std::find(open_.begin(), open_.end(), field);
    if (found == open_.end()) return;
    open_.erase(found);
    CloseRangeObject(*field);
    return;
  }
  const bool endnote = doc_.StoryOfPar(currentPar_) == kStoryEndnotes;
  switch (field->kind) {
    case kFieldField: {
      // The format of the result's first character: the format at the mark with the switches
      // directly behind it applied.
      TFontFormat inner = formatHere;
      std::size_t k = at + 1;
      for (; k < items.size() && IsAttrItem(items[k]); ++k) inner[items[k].code] = items[k].value;
      // Reading puts "?" into a field whose result is empty; such a result
      // is written empty again, as other programs read it.
      const bool placeholder = k + 1 < items.size() && !items[k].isTag && items[k].unit == u'?' &&
                               items[k + 1].isTag && items[k + 1].code == kTagFieldEnd &&
                               items[k + 1].value == item.value;
      // The main loop will meet this item later and leave it out. FieldStart also reads it to
      // decide where the font goes.
      if (placeholder) placeholderItem_ = k;
      FieldStart(*field, formatHere, inner);
      break;
    }
    case kFieldBookmark:
      StarWord("bkmkstart");
      Text(field->text);
      CloseGroup();
      break;
    case kFieldNoteReference: {
      // The note cannot be written yet, because it has to follow its reference character;
      // AfterCharacter picks it up.
      pendingNote_ = field->linked;
      const bool endnoteReference =
          field->linked ? field->linked->noteKind == kEndnote : field->noteKind == kEndnote;
      WordInt("cs", endnoteReference ? endnoteRefStyle_ : footnoteRefStyle_);
      break;
    }
    case kFieldNoteMark:
      WordInt("cs", endnote ? endnoteRefStyle_ : footnoteRefStyle_);
      break;
    case kFieldShapeAnchor:
      // Leaving without an entry in open_ means that the end mark is ignored too. Part of a
      // paragraph is thus written without the shapes anchored in it.
      if (!whole || !field->shape) return;
      WriteShape(*field->shape, currentPar_);
      break;
    default:
      return;
  }
  // Reached by the kinds that have closing words or need none; unknown kinds have returned before
  // this and are ignored at their end.
  open_.push_back(field);
}

void TRtfWriter::FieldStart(const TField& field, const TFontFormat& formatHere,
                            const TFontFormat& inner) {
  CharDiff(formatHere);
  // Saved after the format at the mark has been written and before the group opens, so it matches
  // what the reader falls back to when FieldEnd closes the braces.
  stack_.push_back(SaveState());
  OpenGroup();
  // Reading gives a placeholder result the format around the field group:
  // its font goes there as well.
  CharDiff(inner, placeholderItem_ != kNoItem ? kCharFont : kCharSize);
  GroupWord("field");
  StarWord("fldinst");
  OpenGroup();
  // The code is in the font current before the field; the word is left out
  // when that font is still current, since some readers (pandoc) read no
  // field whose code starts with a control word.
  const std::int32_t outer = stack_.back().chars[kCharFont];
  if (outer != cur_[kCharFont]) {
    const TFontRef before = outer > 0 && RegFontByRef(outer) ? outer : defaultFont_;
    WordInt("f", FontNumber(before, stack_.back().set, nullptr));
  }
  const std::uint8_t type = field.fieldType;
  const bool dated = type == kFieldTypeCreateDate || type == kFieldTypeSaveDate ||
                     type == kFieldTypePrintDate || type == kFieldTypeDate ||
                     type == kFieldTypeTime;
  // The language decides how a date is worded, so for date and time fields the result's language
  // goes into the code as well.
  if (dated && inner[kCharLanguage] != cur_[kCharLanguage] && IsDefined(inner[kCharLanguage]))
    WordInt("lang", inner[kCharLanguage]);
  RawText("  ", false);
  Text(field.text);
  RawText(" }}", false);
  GroupWord("fldrslt");
  OpenGroup();
  // Written even if the font is unchanged, so the result names its own font. At this point four
  // groups are open: the outer one, "field", "fldrslt" and the inner one of the result.
  CharAttr(kCharFont, IsDefined(inner[kCharFont]) ? inner[kCharFont] : cur_[kCharFont]);
  // A counter and not a flag, so that symbol fields may be nested. While it is above 0 the main
  // loop counts text units without writing them.
  if (type == kFieldTypeSymbol) ++inSymbolField_;
}

void TRtfWriter::FieldEnd(const TField& field) {
  // Closes the four groups FieldStart left open. A change to the groups there needs the same
  // change here.
  RawText("}}}}", false);
  if (field.fieldType == kFieldTypeSymbol && inSymbolField_ > 0) --inSymbolField_;
  if (stack_.empty()) return;
  const TState saved = stack_.back();
  stack_.pop_back();
  const TFontFormat inside = cur_;
  RestoreState(saved);
  // Closing the groups returned the reader to the format before the field, while the text goes on
  // in the format the result ended with. That format is noted before the restore and written again
  // here.
  CharDiff(inside);
  // If the paragraph is still going on, its format is made sure of outside the groups; ParChange
  // writes nothing when it is already in force.
  if (!afterMark_ && currentPar_ >= 0 && currentPar_ < doc_.ParCount())
    WriteParagraphFormat(doc_.Par(currentPar_));
}

void TRtfWriter::CloseRangeObject(const TField& field) {
  switch (field.kind) {
    case kFieldField:
      FieldEnd(field);
      break;
    case kFieldBookmark:
      StarWord("bkmkend");
      Text(field.text);
      CloseGroup();
      break;
    case kFieldNoteReference:
      // If no character was written since the reference began, the note is still waiting and goes
      // out now, before its reference style ends.
      if (pendingNote_) AfterCharacter();
      WordInt("cs", defaultFontStyle_);
      break;
    case kFieldNoteMark:
      WordInt("cs", defaultFontStyle_);
      break;
    case kFieldDropCap: {
      if (currentPar_ < 0 || currentPar_ >= doc_.ParCount()) break;
      const TParFormat& own = doc_.Par(currentPar_).format;
      Word("par");
      Word("pard");
      TParFormat shown = own;
      // The page break already went to the paragraph of the letters. Repeating it here would push
      // the text to yet another page, away from its drop cap.
      SetAttr(shown, kParPageBreakBefore, GetAttr(templatePar_, kParPageBreakBefore));
      if (!ctx_.TablesAsTables) SetAttr(shown, kParTableLevel, 0);
      ParDiff(shown, templatePar_);
      // The paragraph's own format is recorded, not the altered copy, so that the break left out
      // above is not later taken for a difference and written after all.
      curPar_ = own;
      break;
    }
    default:
      break;
  }
}

// ---- Tables -----------------------------------------------------------------------------

bool TRtfWriter::FirstOfRow(std::int32_t index) const {
  const int story = doc_.StoryOfPar(index);
  // The first paragraph of a story has no predecessor in it. Returning here also keeps the index
  // below from reaching into another story or under 0.
  if (index <= doc_.StoryStart(story)) return true;
  // Paragraphs of one row share the index of its row end, so a different or negative value just
  // before means that a row begins here.
  const std::int32_t previous = rowEndOf_[static_cast<std::size_t>(index - 1)];
  return previous < 0 || previous != rowEndOf_[static_cast<std::size_t>(index)];
}

// The pattern of a row's or cell's shading, each part only as a file gave it.
void TRtfWriter::WriteShadingPattern(TRtfKw colorWord, std::uint32_t color, TRtfKw percentageWord,
                                     std::int32_t percentage) {
  if (color != kNoPatternColor) WordInt(colorWord, ColorIndex(static_cast<std::int32_t>(color)));
  if (RtfShadingPercentageGiven(percentage)) WordInt(percentageWord, percentage);
}

void TRtfWriter::WriteRowDefinition(std::int32_t index) {
  const std::int32_t rowEnd = rowEndOf_[static_cast<std::size_t>(index)];
  // Negative means outside a row, and the paragraph that is itself the row end has no cell to
  // define.
  if (rowEnd < 0 || rowEnd == index) return;
  const TTableRow* row = RowOfRowEnd(doc_.Par(rowEnd));
  if (!row) return;
  const TRowFormat& format = row->format;
  // The count is limited to the size the cell array can hold, since it steers the indexing below.
  const int cellCount = std::clamp(format.cellCount, 0, kMaxCellsPerRow);
  // The range's paragraph numbers are applied to the main story; rows in the other stories are
  // written with their full set of cells.
  const bool secondary = doc_.StoryOfPar(index) != kStoryMain;

  // The cell of a paragraph: the cell ends before it in its row.
  std::int32_t rowStart = index;
  while (rowStart > doc_.StoryStart(doc_.StoryOfPar(index)) &&
         rowEndOf_[static_cast<std::size_t>(rowStart - 1)] == rowEnd) {
    --rowStart;
  }
  // Counts the cell ends between the row's start and a paragraph. If the first cell has two
  // paragraphs, both give 0 and the third paragraph of the row gives 1.
  auto cellOf = [&](std::int32_t paragraph) {
    int cell = 0;
    for (std::int32_t p = rowStart; p < paragraph; ++p) {
      if (doc_.Par(p).LastChar() == kTextCellEnd) ++cell;
    }
    return cell;
  };
  int firstCell = secondary ? 0 : std::min(cellOf(index), std::max(cellCount - 1, 0));
  int lastCell = cellCount - 1;
  if (!secondary && rangeEndPar_ < rowEnd) lastCell = std::min(lastCell, cellOf(rangeEndPar_));
  const bool wholeRow = secondary || (rowStart >= rangeStartPar_ && rowEnd <= rangeEndPar_);
  std::int32_t shift = 0;
  if (firstCell > 0 && firstCell <= cellCount) {
    // The width of the cells left out at the front, taken off the right edges below so that the
    // remaining ones start at the row's left edge. With a left edge of -108 and a first cell
    // ending at 2000, the shift is 2108; a second cell ending at 4000 is written as 1892 and stays
    // 2000 wide.
    shift = format.cells[static_cast<std::size_t>(firstCell - 1)].rightEdge - format.leftEdge;
  }

  Word("trowd");
  if (format.headerRow) Word("trhdr");
  if (format.cannotSplit) Word("trkeep");
  if (format.alignment == 1) Word("trqc");
  if (format.alignment == 2) Word("trqr");
  WordInt("trgaph", format.cellMargins[0]);
  WordInt("trleft", format.leftEdge);
  if (format.height != 0) WordInt("trrh", format.height);
  // The preferred width describes the full row, so it is left out when only some of the cells are
  // written.
  if (wholeRow && format.preferredWidth != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "\\trftsWidth2\\trwWidth%d", format.preferredWidth);
    RawText(text, true);
  }
  if (format.shading != kNoShading)
    WordInt("trcbpat", ColorIndex(static_cast<std::int32_t>(format.shading)));
  WriteShadingPattern("trcfpat", format.patternColor, "trshdng", format.shadingPercentage);
  const TTableSide tableSides[] = {
      {kTableBorderTop, "trbrdrt"},     {kTableBorderLeft, "trbrdrl"},
      {kTableBorderBottom, "trbrdrb"},  {kTableBorderRight, "trbrdrr"},
      {kTableBorderInsideH, "trbrdrh"}, {kTableBorderInsideV, "trbrdrv"}};
  for (const TTableSide& side : tableSides) {
    const TBorder& border = format.tableBorders[static_cast<std::size_t>(side.index)];
    if (!RtfWritesTableBorder(border)) continue;
    Word(side.word);
    WriteBorder(border, border.spacing != 0);
  }
  WordInt("trpaddfb", kPaddingUnitTwips);
  WordInt("trpaddb", format.cellMargins[3]);
  WordInt("trpaddfl", kPaddingUnitTwips);
  WordInt("trpaddl", format.cellMargins[0]);
  WordInt("trpaddfr", kPaddingUnitTwips);
  WordInt("trpaddr", format.cellMargins[2]);
  WordInt("trpaddft", kPaddingUnitTwips);
  WordInt("trpaddt", format.cellMargins[1]);

  for (int c = firstCell; c <= lastCell && c < cellCount; ++c) {
    const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
    // A cell flagged as both counts as the start of the merge.
    if (cell.mergeStart) {
      Word("clvmgf");
    } else if (cell.merged) {
      Word("clvmrg");
    }
    if (cell.relativeWidth) Word("clrltvwdth");
    // Cell sides without a border are written as well, with "brdrnone", unlike the row's borders
    // above, which are filtered first.
    for (const TTableSide& side : {TTableSide{1, "clbrdrt"}, TTableSide{0, "clbrdrl"},
                                   TTableSide{3, "clbrdrb"}, TTableSide{2, "clbrdrr"}}) {
      Word(side.word);
      WriteBorder(cell.borders[static_cast<std::size_t>(side.index)], false);
    }
    // Paddings as Word writes them: the left one as "clpadt", the top one
    // as "clpadl"; the reader takes them the same way.
    struct TPadding {
      int index;
      TRtfKw word;
      TRtfKw unit;
    };
    bool anyPadding = false;
    for (const TPadding& padding :
         {TPadding{1, "clpadl", "clpadfl"}, TPadding{0, "clpadt", "clpadft"},
          TPadding{3, "clpadb", "clpadfb"}, TPadding{2, "clpadr", "clpadfr"}}) {
      const std::int32_t value = cell.margins[static_cast<std::size_t>(padding.index)];
      // An undefined margin is left out, so the row's padding stays in force on that side.
      if (!IsDefined(value)) continue;
      WordInt(padding.word, value);
      anyPadding = true;
    }
    // The units follow for the four sides together as soon as one of them has a padding.
    if (anyPadding) {
      for (const TRtfKw unit :
           {TRtfKw("clpadfl"), TRtfKw("clpadft"), TRtfKw("clpadfb"), TRtfKw("clpadfr")}) {
        WordInt(unit, kPaddingUnitTwips);
      }
    }
    if (cell.verticalAlignment == 1) Word("clvertalc");
    if (cell.verticalAlignment == 2) Word("clvertalb");
    if (cell.shading != kNoShading)
      WordInt("clcbpat", ColorIndex(static_cast<std::int32_t>(cell.shading)));
    WriteShadingPattern("clcfpat", cell.patternColor, "clshdng", cell.shadingPercentage);
    WordInt("cellx", std::min(cell.rightEdge - shift, kMaxTwips));
  }
}

// ---- Pictures and shapes ------------------------------------------------------------------

void TRtfWriter::WriteShapeProperty(std::string_view name, std::string_view value) {
  OpenShapeProperty(name);
  Text8(value);
  CloseGroup();
  CloseGroup();
}

void TRtfWriter::WriteShapeProperty(std::string_view name, std::u16string_view value) {
  OpenShapeProperty(name);
  Text(value);
  CloseGroup();
  CloseGroup();
}

// Writes the name group and opens the value group. On return "sp" and "sv" are still open, so the
// caller has to close two groups after the value.
void TRtfWriter::OpenShapeProperty(std::string_view name) {
  GroupWord("sp");
  GroupWord("sn");
  Text8(name);
  CloseGroup();
  GroupWord("sv");
  Blank();
}

// Writes picture bytes raw or as hexadecimal text. The counter is a parameter because an SVG
// source is passed one less than the picture itself.
void TRtfWriter::WritePictureData(const std::uint8_t* data, std::size_t size, int binaryCounter) {
  if (binaryCounter > 0) {
    WordInt("bin", static_cast<std::int64_t>(size));
    // Exactly one blank separates the length from the data; the reader counts the announced number
    // of bytes from right behind it.
    Put(' ');
    // The raw bytes bypass the pending text, so that text has to go out first or it would land
    // behind them.
    FlushPending();
    WriteBytes(data, size, ctx_);
    delimiter_ = false;
    return;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  if (delimiter_) Put(' ');
  delimiter_ = false;
  // A piece of 0x4000 bytes becomes 0x8000 digits, which is the limit for flushing below. A large
  // picture is therefore never held as text in one block.
  constexpr std::size_t kPiece = 0x4000;
  for (std::size_t at = 0; at < size; at += kPiece) {
    const std::size_t piece = std::min(kPiece, size - at);
    const std::size_t fill = pending_.size();
    pending_.resize(fill + 2 * piece);
    char* out = pending_.data() + fill;
    for (std::size_t k = 0; k < piece; ++k) {
      // High half first: the byte 0x4E becomes "4e".
      out[2 * k] = kDigits[data[at + k] >> 4];
      out[2 * k + 1] = kDigits[data[at + k] & 0x0F];
    }
    if (pending_.size() >= 0x8000) FlushPending();
  }
}

void TRtfWriter::WritePicture(const TShape& shape, bool inlinePicture) {
  const TShapeProps& props = shape.props;
  const TDocGraphic& graphic = shape.graphic;
  GroupWord("pict");
  // A floating shape is written without this group because WriteShape has already listed its
  // properties and description.
  if (inlinePicture) {
    const std::string listed = props.ToRtfProps(IsInlinePictureProp);
    if (!listed.empty() || !props.description.empty()) {
      StarWord("picprop");
      RawText(listed, false);
      if (!props.description.empty()) WriteShapeProperty("wzDescription", props.description);
      CloseGroup();
    }
  }
  // The stored bytes go out as they came, also those of a picture that
  // cannot be decoded; an SVG picture adds its source and is seen by other
  // readers through its rendering.
  const std::uint8_t kind = graphic.Kind();
  std::vector<std::uint8_t> data = graphic.Bytes().value_or(std::vector<std::uint8_t>{});
  if (kind == kGraphicSvg) {
    TSvgImage* svg = graphic.Svg();
    if (svg && !svg->GetCompressedSource().empty()) {
      const std::vector<std::uint8_t>& compressed = svg->GetCompressedSource();
      StarWord("svgdata");
      // One less than the counter, so the SVG source becomes raw data only from a counter of 2 up;
      // at 1 it stays hexadecimal while the picture below is already binary.
      WritePictureData(compressed.data(), compressed.size(), BinaryPictureCounter() - 1);
      CloseGroup();
    }
    data = svg ? svg->GetPngStream() : std::vector<std::uint8_t>{};
    // With no rendering, or no stored bytes in the branch below, a blank picture takes the place,
    // so the group still holds picture data.
    if (data.empty()) data = BlankPicturePng();
  } else if (data.empty()) {
    data = BlankPicturePng();
  }
  // Pictures keep their own kind: the conversions to Windows metafiles are
  // not part of this build, and every current reader takes the blips.
  if (kind == kGraphicMetafile && data != BlankPicturePng()) {
    if (graphic.isWindowsMetafile) {
      WordInt("wmetafile", graphic.metafileMapMode);
    } else {
      Word("emfblip");
    }
  } else if (kind == kGraphicJpeg) {
    Word("jpegblip");
  } else {
    Word("pngblip");
  }
  std::int32_t width = props.naturalWidth;
  std::int32_t height = props.naturalHeight;
  if (shape.IsHorizontalLine()) {
    const std::int32_t rule = props.Get(kPropHeightHR, kDefaultRuleHeight);
    // A horizontal line takes its height from its own property; values below 2 or above the
    // largest length give the default height.
    height = rule >= 2 && rule <= kMaxTwips ? rule : kDefaultRuleHeight;
  }
  // Extents that came with the picture are preferred; both must be positive. Otherwise the size is
  // worked out from the twips, so a width of 1440 is written as 2540.
  const bool ownExtent = kind != kGraphicSvg && kind != kGraphicNone && graphic.metafileExtX > 0 &&
                         graphic.metafileExtY > 0;
  WordInt("picw", ownExtent ? graphic.metafileExtX : HundredthsOfMillimetre(width));
  WordInt("pich", ownExtent ? graphic.metafileExtY : HundredthsOfMillimetre(height));
  // The target size is given only if both sides are known, since a zero would ask for a picture
  // without extent.
  if (width > 0 && height > 0) {
    WordInt("picwgoal", width);
    WordInt("pichgoal", height);
  }
  // A picture fitted to its box states its scales even at 100; otherwise 100 is the reader's
  // default and is left out.
  if (props.fitToBox) {
    WordInt("picscalex", props.scaleX);
    WordInt("picscaley", props.scaleY);
    Word("zoomtofitpage");
  } else {
    if (props.scaleX != 100) WordInt("picscalex", props.scaleX);
    if (props.scaleY != 100) WordInt("picscaley", props.scaleY);
  }
  WritePictureData(data.data(), data.size(), BinaryPictureCounter());
  CloseGroup();
  graphic.UnloadIfOverBudget();
}

// Writes a floating shape: its rectangle and placement words first, then the listed properties,
// and last the values that need groups of their own, namely the picture, the wrap polygon and the
// description.
void TRtfWriter::WriteShape(const TShape& shape, std::int32_t anchorPar) {
  const TShapeProps& props = shape.props;
  GroupWord("shp");
  StarWord("shpinst");
  const TRtfKw rectWords[] = {"shpleft", "shptop", "shpright", "shpbottom"};
  for (std::size_t k = 0; k < 4; ++k) {
    if (IsDefined(props.floatRect[k])) WordInt(rectWords[k], props.floatRect[k]);
  }
  const std::int32_t posh = props.Get(kPropPosH, 0);
  const std::int32_t posv = props.Get(kPropPosV, 0);
  // The page-relative edges are tied to the placement on the same axis: posh governs left and
  // right, posv top and bottom. With values 1 to 3 the edges of that axis are left out.
  if (!(posh >= 1 && posh <= 3)) {
    if (IsDefined(shape.pageRect[0])) WordInt("shpleftpg", shape.pageRect[0]);
    if (IsDefined(shape.pageRect[2])) WordInt("shprightpg", shape.pageRect[2]);
  }
  if (!(posv >= 1 && posv <= 3)) {
    if (IsDefined(shape.pageRect[1])) WordInt("shptoppg", shape.pageRect[1]);
    if (IsDefined(shape.pageRect[3])) WordInt("shpbottompg", shape.pageRect[3]);
  }
  // Either sign is enough, the shape's layer or the story of its anchor; a negative anchor is not
  // looked up.
  const bool inHeader = shape.layer == kHeaderFooterLayer ||
                        (anchorPar >= 0 && doc_.StoryOfPar(anchorPar) == kStoryHeadersFooters);
  WordInt("shpfhdr", inHeader ? 1 : 0);
  WordInt("shpwr", props.wrapType);
  WordInt("shpwrk", props.wrapSide);
  WordInt("shpz", props.zOrder);
  RawText("\\shpbxignore\\shpbyignore", true);
  if (const std::string listed = props.ToRtfProps(IsNumberShapeProp); !listed.empty())
    RawText(listed, false);
  if (shape.graphic.Kind() != kGraphicNone) {
    GroupWord("sp");
    GroupWord("sn");
    Text8("pib");
    CloseGroup();
    RawText("{\\sv ", false);
    // The picture group is nested in the value of the "pib" property, which is why the property's
    // groups are written by hand here.
    WritePicture(shape, false);
    CloseGroup();
    CloseGroup();
  }
  if (const auto& polygon = props.wrapPolygon; !polygon.empty()) {
    std::string value = "8;" + std::to_string(polygon.size() + 1);
    // The outline is closed by repeating its first point, hence one round more than there are
    // points and one more in the count. The triangle (0,0), (10,0), (0,10) gives
    // "8;4;(0,0);(10,0);(0,10);(0,0)".
    for (std::size_t k = 0; k <= polygon.size(); ++k) {
      const auto& point = polygon[k % polygon.size()];
      value += ";(" + std::to_string(point.first) + "," + std::to_string(point.second) + ")";
    }
    WriteShapeProperty("pWrapPolygonVertices", value);
  }
  if (!props.description.empty()) WriteShapeProperty("wzDescription", props.description);
  CloseGroup();
  CloseGroup();
}

}  // namespace qm
