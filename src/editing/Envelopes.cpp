// The envelope section and the count of envelope pages.
#include "editing/Envelopes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/PaperSizes.h"
#include "core/settings/ConfigMan.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "editing/SectionWorkers.h"
#include "editing/StyleImport.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "resources/DocTemplates.h"

namespace qm {
namespace {

// The empty headers and footers of an envelope hold a 1-point paragraph
// (half-points), so that they take no room.
inline constexpr std::int32_t kEmptyHeaderSize = 2;

// The share is in ten-thousandths of the extent, and the division drops the fraction: 9000 with a
// share of 3333 gives 2999. The product is taken in 64 bits because an extent of 300000 times
// 10000 would already overflow 32.
std::int32_t Scaled(std::int32_t extent, std::int32_t share) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(extent) * share / 10000);
}

// Steps back from the end in pairs of CR and LF. The size test keeps the unsigned index from
// wrapping below zero; for "A" with two line ends, 5 units long, the pairs checked start at 3 and
// 1.
bool EndsWithLineEnds(const std::u16string& text, std::size_t count) {
  if (text.size() < 2 * count) return false;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::size_t at = text.size() - 2 * i;
    if (text[at] != u'\r' || text[at + 1] != u'\n') return false;
  }
  return true;
}

// A paragraph holds an index into its own document's style list, which differs between documents,
// so envelope paragraphs are recognized by the identifier. An index outside the list gives
// kUndefined.
int StyleIdOf(const TDoc& document, const TPar& paragraph) {
  const std::int32_t style = GetAttr(paragraph.format, kParStyle);
  if (style < 0 || style >= document.Styles.Count()) return kUndefined;
  return document.Styles[style].identifier;
}

bool IsEnvelopePar(const TDoc& document, const TPar& paragraph) {
  const int id = StyleIdOf(document, paragraph);
  return id == kStyleEnvelopeAddress || id == kStyleEnvelopeReturn;
}

// No break is needed when the caret is in the first paragraph of its section and that paragraph
// holds no more than its mark, length 1. Unless the envelope is appended, a document with a single
// section gets a break even then.
bool NeedsSectionBreak(TDoc& document, const TDocPos& caret, bool append) {
  const TSection& section = document.SectionOfPar(caret.paragraph);
  return caret.paragraph != section.firstPar || document.Par(caret.paragraph).length > 1 ||
         (!append && document.Sections.size() == 1);
}

// A new page-setup section at the caret whose headers and footers are empty.
TDocPos StartEnvelopeSection(TDoc& document, TDocPos caret) {
  // The middle unit is a zero, so the view below needs its explicit length of 3; built from the
  // bare pointer it would end after the first unit.
  const char16_t sectionBreak[] = {kSectionBreakLead, 0, static_cast<char16_t>(kBreakNextPage)};
  document.PushFlag(kFlagKeepCallerLanguage);
  InsertText(document, std::u16string_view(sectionBreak, 3), caret, 0);
  document.PopFlag();
  // The break ends the caret's paragraph, so the new section starts in the next one. The section
  // lookup for the headers below depends on this moved caret; with the old one the headers would
  // go to the section before.
  caret = MakePos(caret.paragraph + 1, 0);
  std::array<TField*, kHeaderFooterSlots> headers{};
  for (TField*& header : headers) header = NewEmptyHeaderFooterObject(document, kEmptyHeaderSize);
  document.TypingFormatChanged = false;
  ChangeSectHeaders(document, document.SectionOfPar(caret.paragraph), headers);
  return caret;
}

void SetEnvelopePage(TDoc& document, const TDocPos& caret, const TEnvelopeRequest& request) {
  const TSection& section = document.SectionOfPar(caret.paragraph);
  TDocRange range;
  // Covers the section up to just before its last paragraph mark; the maximum keeps the offset
  // from going negative if that paragraph has length 0.
  MakeRange(range, section.firstPar, 0, section.lastPar,
            std::max(0, document.Par(section.lastPar).length - 1));
  TPageParams page{};
  SetDefaultPageSetup(page);
  page.pageWidth = request.width;
  page.pageHeight = request.height;
  page.landscape = 1;
  // With margins of 0, the indents and spacing set in InsertEnvelopeBlock count from the page
  // edges, so shares of the page size can be used for them directly. BlockHeight relies on this
  // too when it takes the page width as the line width.
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
  page.headerDistance = page.footerDistance = 0;
  ChangePageParams(document, page, &range);
  FormatSections(document, range, TSectFormat{});
}

void ImportEnvelopeStyles(TDoc& document, const TStyleList* source) {
  const std::vector<std::int32_t> ids{kStyleEnvelopeAddress, kStyleEnvelopeReturn};
  // Given styles replace the document's envelope styles; without a source only missing ones are
  // brought in, so a document keeps those it already has.
  if (source) {
    ImportStylesReplacing(document, *source, ids);
  } else {
    for (const std::int32_t id : ids) ImportStyleIfMissing(document, id);
  }
}

// The height of the block's lines at the envelope's width (its margins are
// 0): the first line's height times the number of lines.
std::int32_t BlockHeight(TDoc& document, std::int32_t first, std::int32_t last,
                         std::int32_t width) {
  std::int32_t lines = 0;
  std::int32_t lineHeight = 0;
  for (std::int32_t p = first; p <= last; ++p) {
    TPar& paragraph = document.Par(p);
    paragraph.ClearLines(true, width);
    lines += std::max<std::int32_t>(1, paragraph.LineCount());
    if (p == first && paragraph.LineCount() > 0) lineHeight = paragraph.lines.front()->height;
  }
  return lineHeight * lines;
}

// Inserts one address block at the caret and returns its height; the caret
// moves to the end of the block.
std::int32_t InsertEnvelopeBlock(TDoc& document, TDocPos& caret, const std::u16string& text,
                                 std::int32_t styleId, bool address, std::int32_t left,
                                 std::int32_t spaceBefore, const TStyleList* source,
                                 std::int32_t pageWidth) {
  const std::u16string block = EnvelopeBlockText(text, address);
  const std::int32_t first = caret.paragraph;
  // The growth of the paragraph count shows how many paragraphs the text made, without parsing its
  // line ends again.
  const std::int32_t parsBefore = document.ParCount();
  document.PushFlag(kFlagKeepCallerLanguage);
  InsertText(document, block, caret, 0);
  document.PopFlag();
  const std::int32_t added = document.ParCount() - parsBefore;
  // A return address ends with a line end: its last paragraph is the one
  // the address goes into next.
  const bool endsWithBreak = !address;
  // A two-line return address ends with a line end and so adds 2 paragraphs: starting at 10, its
  // last is 11 and paragraph 12 is left for the address. A three-line address also adds 2, but has
  // text in all three, so its last is 12.
  const std::int32_t last = first + added - (endsWithBreak ? 1 : 0);
  TDocRange range;
  MakeRange(range, first, 0, last, document.Par(last).length);

  const int style = document.Styles.IndexOfId(styleId);
  if (style >= 0) {
    ApplyStyle(document, nullptr, &range, nullptr, nullptr, true, style);
    const TStyleList& styles = source ? *source : document.Styles;
    const int sourceStyle = styles.IndexOfId(styleId);
    // The look starts from the default character format, has the source style laid over it and is
    // applied to the text directly, after the style itself, so that ApplyStyle's reset can't undo
    // it.
    TFontFormat look = DefaultCharFormat();
    if (sourceStyle >= 0) ResolveStyleFormat(styles[sourceStyle], &look, nullptr, 0);
    FormatFont(document, nullptr, &range, look);
  }
  // Measured after the fonts are set, since they decide the line heights, and before the indent
  // and the space are applied; the space is added to the result below.
  std::int32_t height = BlockHeight(document, first, last, pageWidth);
  if (left != 0) {
    TParFormat indent = AllUndefinedParFormat();
    SetAttr(indent, kParLeftIndent, left);
    FormatPars(document, nullptr, &range, indent);
  }
  if (spaceBefore != 0) {
    TParFormat space = AllUndefinedParFormat();
    SetAttr(space, kParSpaceBefore, spaceBefore);
    // Only the first paragraph gets the space, which pushes the block down as a whole without
    // spreading its lines.
    const TDocRange firstPar{MakePos(first, 0), MakePos(first, document.Par(first).length)};
    FormatPars(document, nullptr, &firstPar, space);
    height += spaceBefore;
  }
  // After a return address the caret goes to the start of the paragraph left for the address;
  // after the address it stays just before the last paragraph mark.
  caret = endsWithBreak ? MakePos(last + 1, 0) : MakePos(last, document.Par(last).length - 1);
  return height;
}

// 48: the request = data (TEnvelopeRequest*).
std::uint32_t EnvelopeWorker(TDoc& document, const TCommandArgs& args) {
  const auto* request = static_cast<const TEnvelopeRequest*>(args.data);
  Check(request != nullptr, "envelope command without its request");
  MakeEnvelope(document, *request);
  return 0;
}

}  // namespace

// An address loses all its trailing line ends, a return address keeps exactly one. "A", CR LF, "B"
// with two line ends becomes "B"-ended as an address and keeps one line end as a return address;
// an empty return address becomes a single line end.
std::u16string EnvelopeBlockText(std::u16string text, bool address) {
  while (EndsWithLineEnds(text, 1) && (address || EndsWithLineEnds(text, 2))) {
    text.resize(text.size() - 2);
  }
  if (!address && !EndsWithLineEnds(text, 1)) text += u"\r\n";
  return text;
}

void MakeEnvelope(TDoc& document, const TEnvelopeRequest& request) {
  Check(request.width > 0 && request.height > 0, "an envelope without a size");
  TDocPos caret = document.Caret;
  // The section has to exist before the page is set up, or the envelope's size would fall on the
  // text around the caret. The styles follow, because the blocks look them up by identifier.
  if (NeedsSectionBreak(document, caret, request.append)) {
    caret = StartEnvelopeSection(document, caret);
  }
  SetEnvelopePage(document, caret, request);
  ImportEnvelopeStyles(document, request.styleSource);

  std::int32_t returnHeight = 0;
  if (request.withReturnAddress) {
    returnHeight = InsertEnvelopeBlock(document, caret, request.returnAddress, kStyleEnvelopeReturn,
                                       false, Scaled(request.width, request.returnLeft),
                                       Scaled(request.height, request.returnTop),
                                       request.styleSource, request.width);
  }
  // The address position counts from the top of the page, but its space starts below the return
  // address, whose height is therefore taken off. A height of 6000 with a share of 4000 gives
  // 2400; after a return block of 900, 1500 remain, and after one of 2600 the address follows with
  // no space.
  const std::int32_t addressSpace =
      std::max(0, Scaled(request.height, request.addressTop) - returnHeight);
  InsertEnvelopeBlock(document, caret, request.address, kStyleEnvelopeAddress, true,
                      Scaled(request.width, request.addressLeft), addressSpace, request.styleSource,
                      request.width);
  document.SetFlag(kFlagTypingFormatLocked, false);
  // The final caret and the cleared selection are left in the post actions instead of being set on
  // the document here.
  document.PostActions().Caret = caret;
  ClearFragment(document.PostActions().Selection);
}

std::int32_t EnvelopePageCount(TDoc& document) {
  // Lines can be asked for their page only once pagination is complete; otherwise late pages could
  // be left out of the count.
  CompletePagination(document);
  std::set<std::int32_t> envelopePages;
  const TDocLayout& layout = LayoutOf(document);
  for (std::int32_t p = 0; p < document.StoryStart(kStoryFootnotes); ++p) {
    const TPar& paragraph = document.Par(p);
    if (!IsEnvelopePar(document, paragraph)) continue;
    for (const TLine* line : paragraph.lines) {
      const std::int32_t page = layout.PageOfLine(*line);
      if (page != kNone) envelopePages.insert(page);
    }
  }
  std::int32_t count = 0;
  // Counts backwards from the last page and stops at the first page without envelope text. With
  // pages 0 to 4 and envelopes on 1, 3 and 4 the result is 2; page 0 is not counted in any case.
  for (std::int32_t page = layout.PageCount() - 1; page >= 1; --page) {
    if (!envelopePages.contains(page)) break;
    ++count;
  }
  return count;
}

void InstallEnvelopeWorker() { SetCommandWorker(dcEnvelope, EnvelopeWorker); }

TEnvelopeFlags EnvelopeFlagsOf(const TEnvelopeOptions& options) {
  return {options.flags[0] != 0, options.flags[1], options.flags[2] != 0};
}

void SetEnvelopeFlags(TEnvelopeOptions& options, const TEnvelopeFlags& flags) {
  options.flags[0] = flags.omitReturn ? 1 : 0;
  // The feed method is kept within 0 to 5 before it is narrowed to a byte, so 9 is stored as 5 and
  // -1 as 0.
  options.flags[1] = static_cast<std::uint8_t>(std::clamp(flags.feedMethod, 0, 5));
  options.flags[2] = flags.faceUp ? 1 : 0;
}

std::pair<std::int32_t, std::int32_t> EnvelopeSizeOfRow(int row) {
  const TPaperSize& size = kPaperSizes[static_cast<std::size_t>(row)];
  // The reversed comparison makes minmax return the larger side first, so 4000 by 9000 gives 9000
  // and 4000, whichever way the table lists it. The row must be a valid index of the table.
  return std::minmax(size.width, size.height, std::greater<>());
}

namespace {

bool LoadStyleDocument(TDoc& document, std::string_view rtf) {
  if (rtf.empty()) return false;
  TDocOpeningOptions opening;
  InitOpeningOptions(opening, reinterpret_cast<const std::uint8_t*>(rtf.data()),
                     static_cast<std::uint32_t>(rtf.size()));
  return LoadFromFile(document, opening) &&
         document.Styles.IndexOfId(kStyleEnvelopeAddress) >= 0 &&
         document.Styles.IndexOfId(kStyleEnvelopeReturn) >= 0;
}

}  // namespace

// Styles that don't load, or lack one of the two envelope styles, are cleared in the caller's
// options, and the built-in ones are loaded instead. The second attempt uses a new document so
// that nothing of a failed load remains in it.
std::unique_ptr<TDoc> LoadEnvelopeStyles(TEnvelopeOptions& options) {
  auto document = std::make_unique<TDoc>(false);
  if (LoadStyleDocument(*document, options.addressStyles)) return document;
  options.addressStyles.clear();
  document = std::make_unique<TDoc>(false);
  Check(LoadStyleDocument(*document, DocTemplateResource("ENVADDRFNT")),
        "the built-in envelope fonts do not load");
  return document;
}

TEnvelopeRequest EnvelopeRequestFor(const TEnvelopeOptions& options, const std::u16string& address,
                                    const TStyleList* styles) {
  TEnvelopeRequest request;
  request.address = address;
  request.withReturnAddress = !EnvelopeFlagsOf(options).omitReturn;
  if (request.withReturnAddress) request.returnAddress = options.returnAddress;
  request.width = options.width;
  request.height = options.height;
  request.addressLeft = options.deliveryLeft;
  request.addressTop = options.deliveryTop;
  request.returnLeft = options.returnLeft;
  request.returnTop = options.returnTop;
  // Only the pointer is kept, so the style list has to outlive the request.
  request.styleSource = styles;
  return request;
}

void InsertEnvelopes(TDoc& document, const std::vector<std::u16string>& addresses,
                     const TEnvelopeOptions& options, const TStyleList* styles, bool forPrinting) {
  bool first = true;
  for (const std::u16string& address : addresses) {
    TEnvelopeRequest request = EnvelopeRequestFor(options, address, styles);
    request.append = forPrinting;
    const std::int32_t before = document.UndoIndex;
    PerformCommand(document, dcEnvelope, &request);
    // From the second address on, the new undo entry is marked as linked; with three addresses,
    // the second and third are. The index must have grown, or the entry found there would belong
    // to an earlier command.
    if (!first && document.UndoIndex > before && document.UndoIndex >= 0) {
      document.UndoList[static_cast<std::size_t>(document.UndoIndex)]->Flags |= kOpFlagLinked;
    }
    first = false;
  }
}

bool IsEnvelopeParagraph(const TDoc& document, std::int32_t paragraph) {
  return IsEnvelopePar(document, document.Par(paragraph));
}

}  // namespace qm
