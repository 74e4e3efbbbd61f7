// The Word 97-2003 writer's document-wide records: style sheet, list tables,
// font table, document properties (DOP), associated strings, the two
// summary property sets, and the picture records of inline pictures.
#include <algorithm>
#include <memory>

#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "core/pictures/Svg.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "formats/word/WordStructures.h"
#include "formats/word/WordWriterImpl.h"
#include "formats/word/OfficeDrawing.h"
#include "formats/Open.h"
#include "formats/OutputBuffer.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriter.h"
#include "platform/base/CompoundFile.h"

namespace qm::docwrite {
namespace {

using enum doc::TSprm;

// In half-points, so 20 is 10 points. A style without a base states its size only where it differs
// from this.
constexpr std::int32_t kDefaultStyleSize = 20;
// Twelve bits, all set. Shifted up by four in StdBytes, it makes the word of a paragraph style
// without a base 0xFFF1. WriteLists uses it for levels with no style attached.
constexpr std::uint16_t kNoStyle = 0x0FFF;
using doc::kUserStyleSti;
constexpr std::uint16_t kHasUpe = 0x4000;
constexpr int kStiNormal = 0, kStiLastHeading = 9, kStiMaxBuiltIn = 90;
constexpr int kStiDefaultParagraphFont = 65, kStiFootnoteReference = 38, kStiEndnoteReference = 42;
constexpr std::string_view kApplicationName = "Quilmere Word Processor 5.0.0.15";
constexpr std::size_t kMaxAssociatedString = 256;
using doc::kDopSize;

// One STD of the style sheet.
struct TStyleEntry {
  int sti = kUserStyleSti;
  bool character = false;
  int baseIstd = kNoStyle;
  int nextIstd = 0;
  std::u16string name;
  std::string papx;  // paragraph styles: istd and SPRMs
  std::string chpx;
};

// Lays out five words, the name with its length and a closing zero, and then the property lists.
// Each list starts at an even offset, and its filler byte stands before the length and isn't
// counted in it.
std::string StdBytes(const TStyleEntry& entry) {
  TBytes std;
  const bool builtIn = entry.sti >= 0 && entry.sti <= kStiMaxBuiltIn;
  std.U16(builtIn ? static_cast<std::uint32_t>(entry.sti) | kHasUpe : kUserStyleSti);
  std.U16((entry.character ? 2u : 1u) | static_cast<std::uint32_t>(entry.baseIstd) << 4);
  // The low bits give the number of property lists and must match the upx calls below: two for a
  // paragraph style, one for a character style.
  std.U16((entry.character ? 1u : 2u) | static_cast<std::uint32_t>(entry.nextIstd) << 4);
  std.U16(0);  // bchUpe, filled in below
  std.U16(0);
  std.U16(static_cast<std::uint32_t>(entry.name.size()));
  std.Utf16(entry.name);
  std.U16(0);
  auto upx = [&](const std::string& list) {
    if (std.Size() % 2) std.U8(0);
    std.U16(static_cast<std::uint32_t>(list.size()));
    std.Append(list);
  };
  if (!entry.character) upx(entry.papx);
  upx(entry.chpx);
  std.PadTo(2);
  // Replaces the 0 left at offset 6 by the entry's full size, so it has to follow the last
  // padding.
  std.Put16At(6, static_cast<std::uint32_t>(std.Size()));
  return std.bytes;
}

// A metafile's record header after the identifier: its size, bounds and
// frame, stored uncompressed.
void AppendMetafileHeader(TBytes& body, std::size_t size, std::int32_t width, std::int32_t height) {
  // Nothing is compressed, so the plain size here and the stored size near the end are equal. The
  // bounds run from 0, 0 to width and height, and the frame repeats the extent in EMUs: 1440 twips
  // are 914400.
  body.U32(static_cast<std::uint32_t>(size));
  body.U32(0);
  body.U32(0);
  body.U32(static_cast<std::uint32_t>(width));
  body.U32(static_cast<std::uint32_t>(height));
  body.U32(static_cast<std::uint32_t>(width * kEmuPerTwip));
  body.U32(static_cast<std::uint32_t>(height * kEmuPerTwip));
  body.U32(static_cast<std::uint32_t>(size));
  body.U8(0xFE);  // not compressed
  body.U8(0xFE);
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------------------------

void TWordWriter::NumberFonts() {
  // Fills fonts_, whose order is that of the font table, and fontNumbers_, which leads from a
  // model font to its place there. BuildCharProps looks fonts up in the latter, so this has to run
  // before any properties are built.
  const TWriteTables tables = CollectWriteTables(ctx_);
  fonts_.emplace_back(u"Times New Roman", 0);
  fonts_.emplace_back(u"Symbol", 2);
  auto add = [&](TFontRef ref) {
    if (ref <= 0 || fontNumbers_.count(ref)) return;
    const TRegFont* font = RegFontByRef(ref);
    if (!font) return;
    const std::u16string name = font->name.substr(0, kMaxFontNameLength);
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      // Fonts are matched by their cut names: two with the same name share one entry, and the
      // character set of the first holds. References to Times New Roman and Symbol find the
      // entries placed above in the same way.
      if (fonts_[i].first == name) {
        fontNumbers_[ref] = static_cast<int>(i);
        return;
      }
    }
    fontNumbers_[ref] = static_cast<int>(fonts_.size());
    fonts_.emplace_back(name, font->charset);
  };
  for (const TWriteFont& font : tables.fonts) add(font.font);
  // Fonts are used outside the text too: the formats of styles, list levels and note references go
  // through BuildCharProps when WriteStyleSheet and WriteLists run.
  for (int i = 0; i < doc_.Styles.Count(); ++i) add(doc_.Styles[i].charFormat[kCharFont]);
  for (const auto& list : doc_.ListDefs) {
    for (const TListLevel& level : list->levels) add(level.charFormat[kCharFont]);
  }
  add(doc_.FootnoteRefFormat[kCharFont]);
  add(doc_.EndnoteRefFormat[kCharFont]);
  // A SYMBOL field draws its character in the font its code names, which
  // readers look up in the table.
  for (const auto& field : doc_.Fields) {
    if (!field || field->kind != kFieldField || field->fieldType != kFieldTypeSymbol) continue;
    std::u16string name;
    ParseSymbolField(field->text, name);
    if (!name.empty()) add(FindOrAddFont(name).ref);
  }
  // Every font of the text has a number now, whatever the collection saw.
  for (const auto& paragraph : doc_.Pars) {
    TContentWalker walker(paragraph->content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && item.code == kCharFont) add(item.value);
    }
  }
}

// Gives each model style its place (istd) in the style sheet and completes the formats that
// paragraphs and other styles are compared with. istdOfStyle_, styleChars_ and stylePars_ are
// indexed by the model's style number, not by istd. WriteStyleSheet, BuildParProps and
// ParagraphRunProps depend on them.
void TWordWriter::NumberStyles() {
  defaultChars_ = DefaultCharFormat();
  TFontFormat withFont;
  SetDefaultCharFormatWithFont(withFont);
  // If the program's default font is not registered, Times New Roman is looked up or added, so
  // that the defaults name a real font.
  defaultChars_[kCharFont] = withFont[kCharFont] > 0 && RegFontByRef(withFont[kCharFont])
                                 ? withFont[kCharFont]
                                 : FindOrAddFont(u"Times New Roman").ref;
  defaultChars_[kCharSize] = kDefaultStyleSize;
  defaultPars_ = DefaultParFormat();
  const int count = doc_.Styles.Count();
  istdOfStyle_.assign(static_cast<std::size_t>(count), 0);
  int next = kIstdFirstUserStyle;
  // Places below kIstdFirstUserStyle are kept for built-in kinds. If two styles carry identifier
  // 1, the first gets istd 1 and the second the next user place, like a style of no special kind.
  std::vector<bool> taken(kIstdFirstUserStyle, false);
  for (int i = 0; i < count; ++i) {
    const int sti = doc_.Styles[i].identifier;
    int istd = -1;
    if (sti >= kStiNormal && sti <= kStiLastHeading) {
      istd = sti;
    } else if (sti == kStiDefaultParagraphFont) {
      istd = kIstdDefaultParagraphFont;
    } else if (sti == kStiFootnoteReference) {
      istd = kIstdFootnoteReference;
    } else if (sti == kStiEndnoteReference) {
      istd = kIstdEndnoteReference;
    }
    // A second style of the same built-in kind gets a place of its own.
    if (istd < 0 || taken[static_cast<std::size_t>(istd)]) {
      istd = next++;
    } else {
      taken[static_cast<std::size_t>(istd)] = true;
    }
    istdOfStyle_[static_cast<std::size_t>(i)] = istd;
  }
  TStyleResolver resolver(doc_.Styles, kResolveFromUndefined);
  // A style that sets one indent of the pair moves the other from where its chain leaves it,
  // starting from the defaults; the file's indents are independent, so both are written as shown.
  TStyleResolver shown(doc_.Styles, 0);
  styleChars_.assign(static_cast<std::size_t>(count), defaultChars_);
  stylePars_.assign(static_cast<std::size_t>(count), defaultPars_);
  for (int i = 0; i < count; ++i) {
    TFontFormat chars;
    TParFormat pars;
    resolver.Resolve(doc_.Styles[i], &chars, &pars);
    TParFormat shownPars;
    shown.Resolve(doc_.Styles[i], nullptr, &shownPars);
    CopyAttr(pars, kParFirstIndent, shownPars);
    CopyAttr(pars, kParLeftIndent, shownPars);
    // Fills what the style chain left undefined from the defaults, so that later comparisons meet
    // values and not gaps.
    CompleteCharFormat(chars, defaultChars_);
    CompleteParFormat(pars, defaultPars_);
    // The model's index, not the istd. BuildParProps translates it, and also reads it to recognise
    // the heading styles.
    SetAttr(pars, kParStyle, i);
    styleChars_[static_cast<std::size_t>(i)] = chars;
    stylePars_[static_cast<std::size_t>(i)] = pars;
  }
  // A document without styles still gets an entry 0, on which ParagraphRunProps falls back for an
  // invalid style.
  if (styleChars_.empty()) {
    styleChars_.push_back(defaultChars_);
    stylePars_.push_back(defaultPars_);
    istdOfStyle_.push_back(0);
  }
}

void TWordWriter::NumberLists() {
  for (const auto& list : doc_.ListDefs) {
    if (list->writtenMark == 1) lists_.push_back(list.get());
  }
  std::stable_sort(lists_.begin(), lists_.end(), [](const TAutoList* a, const TAutoList* b) {
    return a->listNumber < b->listNumber;
  });
  // Numbers start at 1, as 0 tells a paragraph that it has no list. Number n is the n-th entry in
  // the tables of WriteLists, which follow the order of lists_.
  for (std::size_t i = 0; i < lists_.size(); ++i) listNumbers_[lists_[i]] = static_cast<int>(i + 1);
}

// ---- Style sheet --------------------------------------------------------------------------------

void TWordWriter::WriteStyleSheet() {
  table_.PadTo(512);
  // Keyed by istd, because the file lists styles in that order while the model may hold them in
  // another. Each entry states only what it adds to its base, worked out from the completed
  // formats.
  std::map<int, TStyleEntry> entries;
  const int count = doc_.Styles.Count();
  for (int i = 0; i < count; ++i) {
    const TStyle& style = doc_.Styles[i];
    TStyleEntry entry;
    const int istd = istdOfStyle_[static_cast<std::size_t>(i)];
    // A second style of a built-in kind sits among the user styles. It loses the identifier there,
    // or two entries would claim the same built-in style.
    entry.sti =
        style.identifier >= 0 && istd < kIstdFirstUserStyle ? style.identifier : kUserStyleSti;
    entry.name = style.name;
    // A style based on itself or on an index out of range counts as having no base. A next style
    // out of range becomes the style itself.
    const bool based = style.basedOn >= 0 && style.basedOn < count && style.basedOn != i;
    if (based) entry.baseIstd = istdOfStyle_[static_cast<std::size_t>(style.basedOn)];
    const int nextStyle = style.nextStyle >= 0 && style.nextStyle < count ? style.nextStyle : i;
    entry.nextIstd = istdOfStyle_[static_cast<std::size_t>(nextStyle)];
    // What the style adds to its base, or to the defaults.
    TParFormat pars = stylePars_[static_cast<std::size_t>(i)];
    TFontFormat chars = styleChars_[static_cast<std::size_t>(i)];
    const TParFormat* basePars =
        based ? &stylePars_[static_cast<std::size_t>(style.basedOn)] : nullptr;
    // Other readers start a style without a base with widow control on.
    TParFormat reference = defaultPars_;
    // A style that turns widow control off now differs from the reference and says so, while one
    // that has it on need not mention it.
    SetAttr(reference, kParWidowControl, 1);
    // A style's list is its own, never its base's: it is stated even when the
    // base names the same list, with the level its indents come from.
    const std::int32_t list = GetAttr(pars, kParList);
    const std::int32_t level = GetAttr(pars, kParListLevel);
    RemoveEqualParAttrs(pars, based ? *basePars : reference);
    if (IsDefined(list) && list != 0) {
      SetAttr(pars, kParList, list);
      if (IsDefined(level)) SetAttr(pars, kParListLevel, level);
    }
    RemoveEqualCharAttrs(
        chars, based ? styleChars_[static_cast<std::size_t>(style.basedOn)] : defaultChars_);
    ClearAttr(pars, kParTableLevel);
    // Lets BuildParProps open the list with this style's own istd, as a paragraph style's entry
    // needs.
    SetAttr(pars, kParStyle, i);
    chars[kCharStyle] = kUndefined;
    TGrpprl papx;
    BuildParProps(pars, papx, true, basePars);
    TGrpprl chpx;
    BuildCharProps(chars, chpx);
    entry.papx = std::move(papx.bytes);
    entry.chpx = std::move(chpx.bytes);
    entries[istdOfStyle_[static_cast<std::size_t>(i)]] = std::move(entry);
  }
  // The character styles that exist only for the write.
  auto characterStyle = [&](int istd, int sti, std::u16string name, const TFontFormat* format) {
    TStyleEntry entry;
    entry.sti = sti;
    entry.character = true;
    entry.name = std::move(name);
    entry.nextIstd = istd;
    // The note reference styles rest on the default character style and state their format on top
    // of it. The default itself passes null and has neither base nor properties.
    if (format) {
      entry.baseIstd = kIstdDefaultParagraphFont;
      TFontFormat chars = *format;
      chars[kCharStyle] = kUndefined;
      TGrpprl chpx;
      BuildCharProps(chars, chpx);
      entry.chpx = std::move(chpx.bytes);
    }
    // The document's own style of that kind serves instead.
    if (!entries.count(istd)) entries[istd] = std::move(entry);
  };
  characterStyle(kIstdDefaultParagraphFont, kStiDefaultParagraphFont, u"Default Paragraph Font",
                 nullptr);
  characterStyle(kIstdFootnoteReference, kStiFootnoteReference, u"Footnote Reference",
                 &doc_.FootnoteRefFormat);
  characterStyle(kIstdEndnoteReference, kStiEndnoteReference, u"Endnote Reference",
                 &doc_.EndnoteRefFormat);

  // At least 15 places are announced, even if fewer are used. The character styles added above
  // keep the map from being empty, so rbegin can be read.
  const int cstd = std::max(15, entries.rbegin()->first + 1);
  const std::size_t start = table_.Size();
  // The header's length: the six words that follow and the eight zero bytes make 20. The 10 among
  // them is the size of the five words that StdBytes puts before the name.
  table_.U16(20);
  table_.U16(static_cast<std::uint32_t>(cstd));
  table_.U16(10);
  table_.U16(1);
  table_.U16(105);
  table_.U16(15);
  table_.U16(3);
  table_.Zeros(8);
  for (int istd = 0; istd < cstd; ++istd) {
    const auto found = entries.find(istd);
    // An unused place is written as length 0 and not skipped, because a style is found by counting
    // entries.
    if (found == entries.end()) {
      table_.U16(0);
      continue;
    }
    const std::string bytes = StdBytes(found->second);
    table_.U16(static_cast<std::uint32_t>(bytes.size()));
    table_.Append(bytes);
  }
  EndTable(1, start);
}

// ---- Lists ------------------------------------------------------------------------------------

void TWordWriter::WriteLists() {
  // Writes three tables in step: the lists with their levels, the entries that paragraphs refer to
  // by number, and the list names. All three follow the order of lists_.
  if (lists_.empty()) return;
  std::size_t start = table_.Size();
  table_.U16(static_cast<std::uint32_t>(lists_.size()));
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    // The list's identifier, 0x10000 for the first. The second table computes it in the same way,
    // which ties its entry i to list i.
    table_.U32(static_cast<std::uint32_t>(i + 1 + 0xFFFF));
    table_.U32(0);
    for (int level = 0; level < 9; ++level) table_.U16(kNoStyle);
    table_.U8(lists_[i]->IsSingleLevel() ? 1 : 0);
    table_.U8(0);
  }
  for (const TAutoList* list : lists_) {
    // Levels carry no identifier, so readers assign them by order alone: lists as above, and
    // within a list from level 0 up.
    for (int index = 0; index < list->UsedLevelCount(); ++index) {
      const TListLevel& level = list->Level(index);
      TParFormat pars = level.parFormat;
      // Without a style BuildParProps writes no leading style number, which a level's list must
      // not contain. Tabs are cleared since they go out under another code below.
      ClearAttr(pars, kParStyle);
      ClearAttr(pars, kParList);
      ClearAttr(pars, kParListLevel);
      ClearAttr(pars, kParTableLevel);
      ClearAttr(pars, kParTabTable);
      TGrpprl papx;
      BuildParProps(pars, papx, true, nullptr);
      const std::int32_t tabs = GetAttr(level.parFormat, kParTabTable);
      if (IsDefined(tabs) && tabs > 0) {
        TParFormat onlyTabs = AllUndefinedParFormat();
        SetAttr(onlyTabs, kParTabTable, tabs);
        TGrpprl tabList;
        BuildTabs(onlyTabs, tabList, true, nullptr);
        // The same operand layout under the code that list levels use.
        const std::uint16_t papxCode = doc::CodesOf(kPChgTabsPapx).word97;
        // Steps through what BuildTabs wrote: two bytes of code, one of length, then the operand.
        // An operand of 5 bytes moves the position on by 8.
        for (std::size_t at = 0; at + 3 <= tabList.Size();) {
          const std::size_t length = static_cast<std::uint8_t>(tabList.bytes[at + 2]);
          if ((static_cast<std::uint8_t>(tabList.bytes[at]) |
               static_cast<std::uint8_t>(tabList.bytes[at + 1]) << 8) != papxCode)
            break;
          papx.SprmVariable(kPChgTabs, std::string_view(tabList.bytes).substr(at + 3, length));
          at += 3 + length;
        }
      }
      TFontFormat chars = level.charFormat;
      chars[kCharStyle] = kUndefined;
      TGrpprl chpx;
      BuildCharProps(chars, chpx);
      // The level's picture is the one of that number in "_PictureBullets".
      const auto bullet = pictureBulletIndex_.find({list, index});
      const bool hasBullet = bullet != pictureBulletIndex_.end();
      // Both operations are written for each level. Without a picture the second one is 0, so that
      // index 0 isn't taken for the first picture.
      chpx.Sprm32(kCPbiIBullet, hasBullet ? static_cast<std::uint32_t>(bullet->second) : 0);
      chpx.Sprm16(kCPbiGrf, hasBullet ? 1 : 0);
      const std::string positions = ListLevelNumberPositions(level.levelText);
      table_.U32(static_cast<std::uint32_t>(level.startValue));
      table_.U8(static_cast<std::uint32_t>(level.numberingStyle));
      table_.U8(static_cast<std::uint32_t>(level.numberAlignment & 3) |
                static_cast<std::uint32_t>(level.legal ? 4 : 0) |
                static_cast<std::uint32_t>(level.noRestart ? 8 : 0));
      for (std::size_t i = 0; i < 9; ++i)
        table_.U8(i < positions.size() ? static_cast<std::uint8_t>(positions[i]) : 0);
      table_.U8(level.followChar);
      table_.U32(0);
      table_.U32(0);
      // The sizes come in the order character, paragraph, but the lists follow the other way
      // round. Sizes and bytes are cut at the same 255, so that a reader stepping by the sizes
      // finds the level text.
      table_.U8(static_cast<std::uint32_t>(std::min<std::size_t>(chpx.Size(), 255)));
      table_.U8(static_cast<std::uint32_t>(std::min<std::size_t>(papx.Size(), 255)));
      table_.U16(0);
      table_.Append(std::string_view(papx.bytes).substr(0, 255));
      table_.Append(std::string_view(chpx.bytes).substr(0, 255));
      table_.U16(static_cast<std::uint32_t>(level.levelText.size()));
      table_.Utf16(level.levelText);
    }
  }
  EndTable(73, start);
  start = table_.Size();
  // Entry n is what list number n in a paragraph stands for, so the order must agree with
  // listNumbers_.
  table_.U32(static_cast<std::uint32_t>(lists_.size()));
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    table_.U32(static_cast<std::uint32_t>(i + 1 + 0xFFFF));
    table_.U32(0);
    table_.U32(0);
    table_.U32(0);
  }
  for (std::size_t i = 0; i < lists_.size(); ++i) table_.U32(0xFFFFFFFFu);
  EndTable(74, start);
  start = table_.Size();
  // Has the layout of WriteAssociatedStrings: a marker, the count, a zero word and then strings by
  // length. Each list has an empty name here.
  table_.U16(0xFFFF);
  table_.U16(static_cast<std::uint32_t>(lists_.size()));
  table_.U16(0);
  for (std::size_t i = 0; i < lists_.size(); ++i) table_.U16(0);
  EndTable(91, start);
}

// ---- Fonts, document properties, strings ------------------------------------------------------

void TWordWriter::WriteFontTable() {
  const std::size_t start = table_.Size();
  table_.U16(static_cast<std::uint32_t>(fonts_.size()));
  table_.U16(0);
  for (const auto& [name, charset] : fonts_) {
    // The length leaves out its own byte: 39 bytes of fixed fields, the name and its closing zero
    // word make 2n + 41. A name of 107 characters gives 255, the most that the byte can hold.
    table_.U8(static_cast<std::uint32_t>(2 * name.size() + 41));
    table_.U8(0);
    table_.U16(0);
    table_.U8(static_cast<std::uint32_t>(charset));
    table_.Zeros(35);
    table_.Utf16(name);
    table_.U16(0);
  }
  EndTable(15, start);
}

void TWordWriter::WriteDop() {
  // Values are put at fixed offsets into a zeroed block, so whatever isn't set stays 0. The record
  // holds one set of note and page settings for the whole document, and the first section supplies
  // it.
  TBytes dop;
  dop.Zeros(kDopSize);
  const std::vector<const TSection*> sections = SectionsInOrder();
  const TSection* first = sections.empty() ? nullptr : sections.front();
  auto u = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
  if (first) {
    const TNoteOptions& footnotes = first->footnoteOptions;
    const TNoteOptions& endnotes = first->endnoteOptions;
    dop.Put16At(0, (first->pageSetup.facingPages ? 1u : 0u) | (u(footnotes.position) & 3) << 5);
    // The restart rule takes the low two bits and the start number the fourteen above: restart 1
    // and start 5 give 1 | 20 = 21. Endnotes at offset 52 are packed alike.
    dop.Put16At(2, (u(footnotes.restart) & 3) | (u(footnotes.startNumber) & 0x3FFF) << 2);
    dop.bytes[6] = static_cast<char>(first->pageSetup.mirrorMargins ? 0x20 : 0);
    dop.Put16At(52, (u(endnotes.restart) & 3) | (u(endnotes.startNumber) & 0x3FFF) << 2);
    dop.Put16At(54, u(endnotes.position) & 3);
    dop.Put16At(492, u(footnotes.numberingStyle));
    dop.Put16At(494, u(endnotes.numberingStyle));
  }
  const THyphenationSettings& hyphenation = doc_.Hyphenation;
  dop.bytes[5] = static_cast<char>((hyphenation.HyphenateCaps ? 0x08 : 0) |
                                   (hyphenation.AutoHyphenate ? 0x10 : 0));
  dop.Put16At(10, u(doc_.DefaultTabWidth));
  dop.Put16At(14, u(hyphenation.HyphenationZone));
  dop.Put16At(16, u(hyphenation.MaxConsecutiveHyphens));
  dop.Put16At(18, u(doc_.DefaultLanguage));
  const TDocProps& props = doc_.Props;
  // A model date of 0 means none and stays 0, where a conversion would treat it as a real moment.
  auto dttm = [](double date) { return date == 0 ? 0u : doc::DateTimeToDttm(date); };
  dop.Put32At(20, dttm(props.Created));
  dop.Put32At(24, dttm(props.Revised));
  dop.Put32At(28, dttm(props.Printed));
  dop.Put32At(38, u(props.Words));
  dop.Put32At(42, u(props.Chars));
  dop.Put16At(46, u(props.Pages));
  static constexpr std::uint32_t kZoomKinds[] = {0, 2, 3, 1};
  // The file numbers the kinds of fit differently: the model's 1, 2 and 3 become 2, 3 and 1.
  // Larger values are read as 3.
  const std::uint32_t zoomKind = kZoomKinds[std::min<std::uint32_t>(doc_.SavedView.zoomFit, 3)];
  // Zoom takes nine bits from bit 3 on, and its limit of 500 stays below the 511 they can hold. A
  // zoom of 100 with kind 2 gives 800 + 8192 = 8992.
  dop.Put16At(82, (u(std::clamp(doc_.SavedView.zoom, 10, 500)) & 0x1FF) << 3 | zoomKind << 12);
  dop.Put16At(410, 0x0012);
  dop.Put32At(426, u(props.CharsWithSpaces));
  const std::size_t start = table_.Size();
  table_.Append(dop.bytes);
  EndTable(31, start);
}

void TWordWriter::WriteAssociatedStrings() {
  const TDocProps& props = doc_.Props;
  // The index gives a string its meaning, so slots that aren't set are written with length 0 and
  // not left out.
  std::array<std::u16string, 18> strings;
  strings[2] = props.Title;
  strings[3] = props.Subject;
  strings[4] = props.Keywords;
  strings[5] = props.Comments;
  strings[6] = props.Author;
  strings[7] = props.LastAuthor.empty() ? props.Author : props.LastAuthor;
  const std::size_t start = table_.Size();
  table_.U16(0xFFFF);
  table_.U16(static_cast<std::uint32_t>(strings.size()));
  table_.U16(0);
  for (const std::u16string& text : strings) {
    const std::u16string cut = text.substr(0, kMaxAssociatedString);
    table_.U16(static_cast<std::uint32_t>(cut.size()));
    table_.Utf16(cut);
  }
  EndTable(32, start);
}

std::vector<std::pair<std::string, std::string>> TWordWriter::PropertySetStreams() const {
  using platform::TPropertyValue;
  const TDocProps& props = doc_.Props;
  auto text = [](std::uint32_t id, std::u16string_view value) {
    return TPropertyValue{id, true, Utf16ToUtf8(value), 0};
  };
  auto number = [](std::uint32_t id, std::int32_t value) {
    return TPropertyValue{id, false, {}, value};
  };
  std::vector<TPropertyValue> summary = {
      text(2, props.Title),
      text(3, props.Subject),
      text(4, props.Author),
      text(5, props.Keywords),
      text(6, props.Comments),
      TPropertyValue{18, true, std::string(kApplicationName), 0},
      text(8, props.LastAuthor.empty() ? props.Author : props.LastAuthor),
  };
  // A copied selection states no revision. Elsewhere the number is turned into text, the type this
  // property has.
  if (!doc_.Flag(kFlagSelectionCopy))
    summary.push_back(text(9, Utf8ToUtf16(std::to_string(props.Revision))));
  summary.push_back(number(14, props.Pages));
  summary.push_back(number(15, props.Words));
  summary.push_back(number(16, props.Chars));
  // Property 6 is the paragraph count. The story's end is its last paragraph, hence the + 1: from
  // 0 to 4 there are five.
  std::vector<TPropertyValue> document = {
      text(2, props.Category),
      number(6, doc_.StoryEnd(kStoryMain) - doc_.StoryStart(kStoryMain) + 1),
      text(14, props.Manager),
  };
  if (!props.VersionText.empty()) document.push_back(text(29, props.VersionText));
  document.push_back(text(15, props.Company));
  using platform::TPropertySetKind;
  return {
      {platform::PropertySetStreamName(TPropertySetKind::kSummary),
       platform::EncodePropertySet(TPropertySetKind::kSummary, summary)},
      {platform::PropertySetStreamName(TPropertySetKind::kDocumentSummary),
       platform::EncodePropertySet(TPropertySetKind::kDocumentSummary, document)},
  };
}

// ---- Pictures ---------------------------------------------------------------------------------

TPictureBlip PictureBlipData(const TShape& shape) {
  // Chooses the bytes and the record type that fits them. A default TPictureBlip describes a PNG,
  // so PNG data and the rendering of an SVG need only their bytes, while JPEG and metafiles also
  // set type, record and instance.
  TPictureBlip picture;
  const TDocGraphic& graphic = shape.graphic;
  const std::uint8_t kind = graphic.Kind();
  const std::vector<std::uint8_t> stored = graphic.Bytes().value_or(std::vector<std::uint8_t>{});
  picture.bytes.assign(stored.begin(), stored.end());
  if (kind == kGraphicJpeg) {
    picture.blipType = 5;
    picture.record = doc::kEscherBlipJpeg;
    picture.instance = 0x46A;
  } else if (kind == kGraphicMetafile && !picture.bytes.empty()) {
    // The metafile itself, not a rendering of it: nothing is lost.
    picture.metafile = true;
    picture.blipType = graphic.isWindowsMetafile ? 3 : 2;
    picture.record = graphic.isWindowsMetafile ? doc::kEscherBlipWmf : doc::kEscherBlipEmf;
    picture.instance = graphic.isWindowsMetafile ? 0x216 : 0x3D4;
    picture.width = shape.props.naturalWidth;
    picture.height = shape.props.naturalHeight;
  } else if (kind == kGraphicSvg) {
    TSvgImage* svg = graphic.Svg();
    const std::vector<std::uint8_t> png = svg ? svg->GetPngStream() : std::vector<std::uint8_t>{};
    picture.bytes.assign(png.begin(), png.end());
  }
  // Graphics without data and SVGs that gave no rendering end up here. The struct is reset as a
  // whole, because a JPEG's type left in place would not match the blank PNG.
  if (picture.bytes.empty()) {
    const std::vector<std::uint8_t> blank = BlankPicturePng();
    picture = TPictureBlip{};
    picture.bytes.assign(blank.begin(), blank.end());
  }
  graphic.UnloadIfOverBudget();
  return picture;
}

std::string BlipRecordBody(const TPictureBlip& picture) {
  TBytes body;
  // Sixteen zero bytes stand in the place of the identifier. A metafile then has its 34-byte
  // header, other pictures a single byte.
  body.Zeros(16);
  if (picture.metafile) {
    AppendMetafileHeader(body, picture.bytes.size(), picture.width, picture.height);
  } else {
    body.U8(0);
  }
  body.Append(picture.bytes);
  return body.bytes;
}

std::unique_ptr<doc::TEscherRecord> BseRecord(const TPictureBlip& picture, std::uint32_t references,
                                              std::uint32_t delayOffset, bool withBlip) {
  // Describes one stored picture. Inline pictures carry the picture record as a child, while
  // floating ones give its offset in the main stream. The stated size is the body plus the 8 bytes
  // of its record header either way.
  const std::string body = BlipRecordBody(picture);
  auto record = std::make_unique<doc::TEscherRecord>(
      static_cast<std::uint16_t>(2 | picture.blipType << 4), doc::kEscherFbse);
  doc::TEscherRecord& bse = *record;
  TBytes fbse;
  fbse.U8(picture.blipType);
  fbse.U8(picture.blipType);
  fbse.Zeros(16);
  fbse.U16(0);
  fbse.U32(static_cast<std::uint32_t>(body.size() + 8));
  fbse.U32(references);
  fbse.U32(delayOffset);
  fbse.Zeros(4);
  bse.Body().assign(fbse.bytes.begin(), fbse.bytes.end());
  if (withBlip) {
    auto& blip = bse.AddChild(static_cast<std::uint16_t>(picture.instance << 4), picture.record);
    blip.Body().assign(body.begin(), body.end());
  }
  return record;
}

void TWordWriter::WriteInlinePicture(const TShape& shape, bool pictureBullet) {
  const TShapeProps& props = shape.props;
  const bool line = shape.IsHorizontalLine();
  // Ends the run before the picture, so that the location and the special flag apply to the 0x01
  // character alone.
  CloseCharRun();
  // The offset at which the header built at the end will land, so nothing in between may write to
  // data_.
  const auto at = static_cast<std::uint32_t>(data_.Size());
  PutChar(0x01);
  TGrpprl extra;
  extra.Sprm32(kCPicLocation, at);
  extra.Sprm8(kCFSpec, 1);
  if (pictureBullet) extra.Sprm8(kCFVanish, 1);
  CloseCharRun(extra.bytes);
  dataUsed_ = true;
  hasPictures_ = true;

  // The picture's data and the record that carries it.
  const TPictureBlip picture = line ? TPictureBlip{} : PictureBlipData(shape);

  // Size and scale.
  std::int32_t goalX = props.naturalWidth, goalY = props.naturalHeight, mx = 1000, my = 1000;
  bool fitted = false;
  if (line) {
    // The rule's picture keeps its own height, which its scale shows at the rule's; a rule
    // without one is as high as the rule.
    const std::int32_t height = props.Get(kPropHeightHR, 0);
    const auto fits = [](std::int32_t side) { return side >= 2 && side <= 31680; };
    // Sides from 2 to 31680 are accepted. A natural height of 0 with a rule height of 40 gives 40;
    // if neither fits, 30 is used.
    goalY = fits(props.naturalHeight) ? props.naturalHeight : fits(height) ? height : 30;
    mx = props.scaleX * 10;
    my = props.scaleY * 10;
  } else {
    const std::int32_t larger = std::max(props.naturalWidth, props.naturalHeight);
    // A longer side above 31680 is shrunk to that, and the scale is raised to make up for it:
    // 63360 at a scale of 100 has the factor 0.5, a goal of 31680 and a scale of 2000 instead of
    // 1000.
    const double factor = larger > 31680 ? 31680.0 / larger : 1.0;
    goalX = static_cast<std::int32_t>(props.naturalWidth * factor);
    goalY = static_cast<std::int32_t>(props.naturalHeight * factor);
    fitted = props.fitToBox && props.fitScale > 0;
    const std::int32_t scaleX = fitted ? props.fitScale : props.scaleX;
    const std::int32_t scaleY = fitted ? props.fitScale : props.scaleY;
    mx = static_cast<std::int32_t>(scaleX * 10 / factor);
    my = static_cast<std::int32_t>(scaleY * 10 / factor);
  }

  doc::TEscherRecord container(doc::kEscherContainerVersion, doc::kEscherSpContainer);
  auto& fsp =
      container.AddChild(static_cast<std::uint16_t>(2 | (line ? 1 : 75) << 4), doc::kEscherFsp);
  TBytes fspBody;
  fspBody.U32(0);
  fspBody.U32(0xA00);
  fsp.Body().assign(fspBody.bytes.begin(), fspBody.bytes.end());
  auto& fopt = container.AddChild(3, doc::kEscherFopt);
  std::string complexData;
  if (!line) {
    fopt.AddProperty(0x007F, props.Get(kPropLockAspectRatio, 0) ? 0x00E10080u : 0x00E10000u);
    fopt.AddProperty(0x4104, 1);
  }
  if (props.Has(kPropFillColor))
    fopt.AddProperty(kPropFillColor, static_cast<std::uint32_t>(props.Get(kPropFillColor, 0)));
  if (line) fopt.AddProperty(0x01BF, 0x00100010);
  fopt.AddProperty(0x01FF, 0x00080000);
  if (!props.description.empty()) {
    // The high bit marks the value as the length of data kept behind the entries: two bytes per
    // character and two for the closing zero, so 12 for five characters.
    fopt.AddProperty(0x8000 | kPropDescription,
                     static_cast<std::uint32_t>(props.description.size() * 2 + 2));
    TBytes text;
    text.Utf16(props.description);
    text.U16(0);
    complexData = text.bytes;
  }
  // Long values belong behind the complete list of entries, so this follows the last AddProperty.
  fopt.Body().insert(fopt.Body().end(), complexData.begin(), complexData.end());
  // Built apart from the container, so that a picture without such properties gets no empty
  // record.
  doc::TEscherRecord tertiary(3, doc::kEscherTertiaryFopt);
  for (const std::int32_t id : {kPropPctHR, kPropAlignHR, kPropHeightHR, kPropWidthHR}) {
    if (props.Has(id))
      tertiary.AddProperty(static_cast<std::uint16_t>(id),
                           static_cast<std::uint32_t>(props.Get(id, 0)));
  }
  if (line) tertiary.AddProperty(0x03BF, 0x38003800);
  if (!tertiary.Body().empty()) {
    auto& copy = container.AddChild(tertiary.versionInstance, doc::kEscherTertiaryFopt);
    copy.Body() = tertiary.Body();
  }
  auto& anchor = container.AddChild(0, 0xF010);
  TBytes anchorBody;
  anchorBody.U32(line ? 0x80000000u : 0);
  anchor.Body().assign(anchorBody.bytes.begin(), anchorBody.bytes.end());

  std::vector<std::uint8_t> records;
  container.WriteTo(records);
  // A horizontal line has no picture data, so its records end with the shape. For a picture the
  // store entry follows, with the picture inside it.
  if (!line) {
    BseRecord(picture, 0, 0, true)->WriteTo(records);
  }
  TBytes picf;
  picf.U32(static_cast<std::uint32_t>(68 + records.size()));
  picf.U16(68);
  picf.U16(100);
  picf.Zeros(20);
  picf.U16(static_cast<std::uint32_t>(goalX));
  picf.U16(static_cast<std::uint32_t>(goalY));
  picf.U16(static_cast<std::uint32_t>(mx));
  picf.U16(static_cast<std::uint32_t>(my));
  picf.Zeros(8);
  picf.U8(fitted ? 1 : 0);
  // The size is read before the zeros are added: the header stands at 45 bytes here, and 23 more
  // fill it up to the 68 stated at its start.
  picf.Zeros(68 - picf.Size());
  data_.Append(picf.bytes);
  data_.Append(std::string_view(reinterpret_cast<const char*>(records.data()), records.size()));
}

// ---- Floating shapes --------------------------------------------------------------------------

void TWordWriter::WriteShapeAnchor(const TShape& shape) {
  // Shapes are anchored in the main text and in headers and footers. In other stories the shape is
  // passed over and no mark is written.
  if (story_ != kStoryMain && story_ != kStoryHeadersFooters) return;
  const std::size_t which = story_ == kStoryMain ? 0 : 1;
  const auto number = static_cast<std::int32_t>(floating_[which].size() + 1);
  // The first number is 1026 in the main story and 2049 in the headers, above the 1024, 1025 and
  // 2048 that WriteDrawingData gives to its own shapes. The position is taken before the mark is
  // written, so it is that of the mark.
  floating_[which].push_back({&shape, StoryCp(), (which == 0 ? 1025 : 2048) + number});
  TGrpprl special;
  special.Sprm8(kCFSpec, 1);
  WriteSpecialMark(0x08, special.bytes);
  hasPictures_ = true;
}

namespace {

void SetBody(doc::TEscherRecord& record, const TBytes& body) {
  record.Body().assign(body.bytes.begin(), body.bytes.end());
}

// The shape's own drawing properties for the write: the picture, the
// wrapping and behind-text flags, the alternative text and wrap polygon.
void AddShapeProperties(const TShapeProps& props, std::uint32_t pictureIndex,
                        doc::TEscherRecord& fopt) {
  fopt.AddProperty(0x007F, props.Get(kPropLockAspectRatio, 0) ? 0x00E10080u : 0x00E10000u);
  fopt.AddProperty(0x4104, pictureIndex);
  fopt.AddProperty(0x0106, 2);
  // Copies the shape's properties in ascending order of id. The description, the wrap polygon and
  // 0x03BF are passed over because they are written separately below.
  for (std::int32_t id = 0x0107; id < 0x1000; ++id) {
    if (id == kPropLayoutInCell || id == kPropBehindDocument || id == kPropDescription ||
        id == kPropWrapPolygon || id == 0x03BF || !props.Has(id))
      continue;
    fopt.AddProperty(static_cast<std::uint16_t>(id), static_cast<std::uint32_t>(props.Get(id, 0)));
  }
  std::string complexData;
  if (!props.description.empty()) {
    TBytes text;
    text.Utf16(props.description);
    text.U16(0);
    fopt.AddProperty(0x8000 | kPropDescription, static_cast<std::uint32_t>(text.Size()));
    // Description and polygon are gathered in the order of their entries, since readers match the
    // data to the entries by that order.
    complexData += text.bytes;
  }
  if (props.wrapPolygon.size() >= 3) {
    // The points as 32-bit pairs, the first repeated at the end.
    TBytes points;
    // Four points are written as five: three header words and 5 * 8 bytes, 46 in all. The modulo
    // leads the last index back to the first point.
    const std::size_t count = props.wrapPolygon.size() + 1;
    points.U16(static_cast<std::uint32_t>(count));
    points.U16(static_cast<std::uint32_t>(count));
    points.U16(8);
    for (std::size_t i = 0; i < count; ++i) {
      const auto& point = props.wrapPolygon[i % props.wrapPolygon.size()];
      points.U32(static_cast<std::uint32_t>(point.first));
      points.U32(static_cast<std::uint32_t>(point.second));
    }
    fopt.AddProperty(0x8000 | kPropWrapPolygon, static_cast<std::uint32_t>(points.Size()));
    complexData += points.bytes;
  }
  // Both cases use the same property, so only one can be written, and lying behind the text goes
  // before wrap type 3.
  if (props.Get(kPropBehindDocument, 0) != 0) {
    fopt.AddProperty(0x03BF, 0x00200020);
  } else if (props.wrapType == 3) {
    fopt.AddProperty(0x03BF, 0x00600000);
  }
  fopt.Body().insert(fopt.Body().end(), complexData.begin(), complexData.end());
}

void AddFsp(doc::TEscherRecord& container, int instance, std::uint32_t spid, std::uint32_t flags) {
  TBytes body;
  body.U32(spid);
  body.U32(flags);
  SetBody(container.AddChild(static_cast<std::uint16_t>(2 | instance << 4), doc::kEscherFsp), body);
}

}  // namespace

void TWordWriter::WriteDrawingData() {
  // Works on what WriteShapeAnchor collected, so the text has to be written first. Each story with
  // shapes gets a drawing of its own, and both draw on one picture store.
  const std::size_t m = floating_[0].size(), h = floating_[1].size();
  if (m + h == 0) return;
  // With header shapes present, their drawing is number 1 and the main one 2; without them the
  // main drawing is 1.
  const std::uint32_t inHeader = h > 0 ? 1 : 0;
  std::vector<std::uint8_t> out;
  std::string store;
  std::vector<std::vector<std::uint8_t>> drawings;
  std::uint32_t pictureIndex = 0;
  for (std::size_t which = 0; which < 2; ++which) {
    // A copy, because it is sorted by z-order, while WriteShapeTables needs floating_ in the order
    // of the text.
    std::vector<TFloating> shapes = floating_[which];
    if (shapes.empty()) continue;
    // Drawn in z-order; their pictures enter the store in the same order.
    std::stable_sort(shapes.begin(), shapes.end(), [](const TFloating& a, const TFloating& b) {
      return a.shape->props.zOrder < b.shape->props.zOrder;
    });
    const bool main = which == 0;
    doc::TEscherRecord drawing(doc::kEscherContainerVersion, doc::kEscherDgContainer);
    TBytes fdg;
    fdg.U32(static_cast<std::uint32_t>(shapes.size() + 1));
    fdg.U32(static_cast<std::uint32_t>(main ? 1025 + m : 2048 + h));
    SetBody(drawing.AddChild(static_cast<std::uint16_t>((main ? inHeader + 1 : 1) << 4), 0xF008),
            fdg);
    auto& group = drawing.AddChild(doc::kEscherContainerVersion, doc::kEscherSpgrContainer);
    auto& groupShape = group.AddChild(doc::kEscherContainerVersion, doc::kEscherSpContainer);
    groupShape.AddChild(1, doc::kEscherFspgr).Body().assign(16, 0);
    AddFsp(groupShape, 0, main ? 1024 : 2048, 5);
    for (const TFloating& floating : shapes) {
      // The picture goes to the main stream; its store entry names the place.
      const TPictureBlip picture = PictureBlipData(*floating.shape);
      const std::string body = BlipRecordBody(picture);
      // Taken ahead of the three header fields, since the store entry has to point at the record
      // and not at the picture inside it.
      const std::uint32_t delay = Fc();
      word_.U16(static_cast<std::uint32_t>(picture.instance << 4));
      word_.U16(picture.record);
      word_.U32(static_cast<std::uint32_t>(body.size()));
      word_.Append(body);
      std::vector<std::uint8_t> bse;
      BseRecord(picture, 1, delay, false)->WriteTo(bse);
      store.append(bse.begin(), bse.end());
      // Counts from 1 and runs on through both stories, as their pictures lie in one store.
      ++pictureIndex;
      auto& container = group.AddChild(doc::kEscherContainerVersion, doc::kEscherSpContainer);
      AddFsp(container, 75, static_cast<std::uint32_t>(floating.spid), 0xA00);
      AddShapeProperties(floating.shape->props, pictureIndex,
                         container.AddChild(3, doc::kEscherFopt));
      container.AddChild(2, 0xF010).Body().assign(4, 0);
      container.AddChild(2, 0xF011).Body() = {1, 0, 0, 0};
    }
    if (main) {
      auto& background = group.AddChild(doc::kEscherContainerVersion, doc::kEscherSpContainer);
      AddFsp(background, 1, 1025, 0xE00);
      auto& fopt = background.AddChild(3, doc::kEscherFopt);
      fopt.AddProperty(0x01BF, 0x00100000);
      fopt.AddProperty(0x01CB, 0);
      fopt.AddProperty(0x01FF, 0x00080000);
      fopt.AddProperty(0x0304, 9);
      fopt.AddProperty(0x033F, 0x00010001);
      background.AddChild(2, 0xF011).Body() = {1, 0, 0, 0};
    }
    drawings.emplace_back();
    drawing.WriteTo(drawings.back());
  }
  doc::TEscherRecord dgg(doc::kEscherContainerVersion, doc::kEscherDggContainer);
  TBytes fdgg;
  fdgg.U32(0x1000);
  fdgg.U32(inHeader + 2);
  fdgg.U32(static_cast<std::uint32_t>(m + 1 + inHeader + h));
  fdgg.U32(inHeader + 1);
  // Two pairs of a drawing's number and the shape numbers it uses. The main block has the group,
  // the background and m shapes, hence m + 2; the header block has the group and h shapes.
  fdgg.U32(inHeader + 1);
  fdgg.U32(static_cast<std::uint32_t>(m + 2));
  if (inHeader) {
    fdgg.U32(1);
    fdgg.U32(static_cast<std::uint32_t>(h + 1));
  }
  SetBody(dgg.AddChild(0, doc::kEscherFdgg), fdgg);
  auto& storeRecord =
      dgg.AddChild(static_cast<std::uint16_t>(doc::kEscherContainerVersion | (m + h) << 4),
                   doc::kEscherBStoreContainer);
  storeRecord.Body().assign(store.begin(), store.end());
  dgg.WriteTo(out);
  const std::size_t start = table_.Size();
  table_.Append(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    // The main story's drawing is 0, the header story's 1.
    table_.U8(i == 0 && m > 0 ? 0 : 1);
    table_.Append(
        std::string_view(reinterpret_cast<const char*>(drawings[i].data()), drawings[i].size()));
  }
  EndTable(50, start);
}

void TWordWriter::WriteShapeTables() {
  static constexpr int kPairs[] = {40, 41};
  for (std::size_t which = 0; which < 2; ++which) {
    if (floating_[which].empty()) continue;
    const std::size_t start = table_.Size();
    // Positions come first, with one more to close the last range, and then a 26-byte record per
    // shape in the same order.
    for (const TFloating& floating : floating_[which]) table_.U32(floating.cp);
    table_.U32(cp_);
    for (const TFloating& floating : floating_[which]) {
      const TShape& shape = *floating.shape;
      const TShapeProps& props = shape.props;
      const auto& rect = props.floatRect;
      // The four sides are used together: if one is undefined, the whole rectangle comes from
      // placedRect.
      const bool given = rect[0] != kUndefined && rect[1] != kUndefined && rect[2] != kUndefined &&
                         rect[3] != kUndefined;
      table_.U32(static_cast<std::uint32_t>(floating.spid));
      table_.U32(static_cast<std::uint32_t>(given ? rect[0] : shape.placedRect.left));
      table_.U32(static_cast<std::uint32_t>(given ? rect[1] : shape.placedRect.top));
      table_.U32(static_cast<std::uint32_t>(given ? rect[2] : shape.placedRect.right));
      table_.U32(static_cast<std::uint32_t>(given ? rect[3] : shape.placedRect.bottom));
      // References take bits 1 to 4, the wrap type 5 to 8, the side 9 to 12, and lying behind the
      // text bit 14. References 1 and 2 with wrap type 3 give 2 + 16 + 96 = 114.
      const auto flags = static_cast<std::uint32_t>(
          (props.Get(kPropPosRelH, 0) & 3) << 1 | (props.Get(kPropPosRelV, 0) & 3) << 3 |
          (props.wrapType & 15) << 5 | (props.wrapSide & 15) << 9 |
          (props.Get(kPropBehindDocument, 0) ? 1 : 0) << 14);
      table_.U16(flags);
      table_.U32(0);
    }
    EndTable(kPairs[which], start);
  }
}

}  // namespace qm::docwrite
