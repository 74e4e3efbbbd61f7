// Paste from every source, the conversion of a scratch document into
// content of the target, and the rendering of a copy.
#include "editing/CopyAndPaste.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ShellHelpers.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/FieldUpdate.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/ListMerge.h"
#include "editing/TableCommands.h"
#include "editing/TablePaste.h"
#include "editing/TableWorkers.h"
#include "editing/Typing.h"
#include "formats/Dispatch.h"
#include "formats/html/HtmlReader.h"
#include "formats/Open.h"
#include "layout/Boxes.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/base/FileIO.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

constexpr std::int32_t kFormatPlainText = 6;

// The RTF reader makes text of anything; from the clipboard only a block
// that opens as RTF is read as RTF, anything else falls back to the text.
bool LooksLikeRtf(std::string_view bytes) {
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && bytes.substr(start).starts_with("{\\rtf");
}

// ---- Moving objects from the scratch document ----

template <class T>
std::unique_ptr<T> TakeByRef(std::vector<std::unique_ptr<T>>& list, TObjectRef ref) {
  const auto found = std::find_if(
      list.begin(), list.end(), [&](const std::unique_ptr<T>& item) { return item->Ref() == ref; });
  if (found == list.end()) return nullptr;
  std::unique_ptr<T> taken = std::move(*found);
  list.erase(found);
  return taken;
}

bool IsNoteField(TObjectRef ref) {
  const TField* field = ObjectFromRef<TField>(ref);
  return field && (field->kind == kFieldNoteReference || field->kind == kFieldNoteText ||
                   field->kind == kFieldHeaderFooter);
}

// The styles the taken paragraphs use, by their index in the source, mapped
// to the target's index of the same name after the missing ones were
// imported.
class TStyleMap {
 public:
  TStyleMap(TDoc& target, const TDoc& source, std::int32_t paragraphs) {
    std::set<int> used;
    for (std::int32_t p = 0; p < paragraphs; ++p) {
      const TPar& par = source.Par(p);
      used.insert(GetAttr(par.format, kParStyle));
      TContentWalker walker(par.content);
      for (TStreamItem item; walker.Next(item);) {
        if (item.isTag && item.code == kCharStyle && item.value >= 0) used.insert(item.value);
      }
    }
    TImportStylesInfo import(source.Styles);
    for (const int index : used) {
      if (index < 0 || index >= source.Styles.Count()) continue;
      if (target.Styles.IndexOfName(source.Styles[index].name) < 0) import.pending.push_back(index);
    }
    if (!import.pending.empty()) {
      auto info = std::make_unique<TFormatStyleListInfo>(&target);
      if (info->List.ImportStyles(import, info.get(), false)) {
        TSubOperation::Execute(
            std::make_unique<TFormatStyleListOperation>(target, std::move(info)));
      }
    }
    for (const int index : used) {
      if (index < 0 || index >= source.Styles.Count()) continue;
      map_[index] = target.Styles.IndexOfName(source.Styles[index].name);
    }
  }

  std::int32_t Paragraph(std::int32_t index) const {
    const auto found = map_.find(index);
    return found == map_.end() || found->second < 0 ? 0 : found->second;
  }
  std::int32_t Character(std::int32_t index) const {
    const auto found = map_.find(index);
    return found == map_.end() ? -1 : found->second;
  }

 private:
  std::map<int, int> map_;
};

// Appends a paragraph's items to the content, moving the objects they name
// into the content; the paragraph mark only when `withMark`.
void TakeParagraphItems(TDoc& target, TDoc& source, TPar& par, const TStyleMap& styles,
                        bool withMark, TInsDelContent& content) {
  TByteBuffer& out = content.Pieces.back().content;
  TFontFormat start = CharFormatAt(par, 0);
  start[kCharStyle] = start[kCharStyle] >= 0 ? styles.Character(start[kCharStyle]) : -1;
  AddFormatDiff(out, start, nullptr);
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag) {
      AppendTextUnits(out, std::u16string_view(&item.unit, 1));
      continue;
    }
    std::int32_t value = item.value;
    switch (item.code) {
      case kCharStyle:
        value = value >= 0 ? styles.Character(value) : -1;
        break;
      case kTagSpecialChar:
        if (value == kSpecialParMark && !withMark) continue;
        // Notes stay behind: their texts live in stories of the source.
        if (value == kSpecialNoteRefMark) continue;
        break;
      case kTagSectionBreak:
        // A pasted section break ends its paragraph; the target keeps its sections.
        if (!withMark) continue;
        content.AddTag(kTagSpecialChar, kSpecialParMark);
        continue;
      case kTagShape:
        if (auto shape = TakeByRef(source.Shapes, value)) content.Hold(std::move(shape));
        break;
      case kTagRowEnd:
        if (auto row = TakeByRef(source.TableRows, value)) {
          target.TableRows.push_back(std::move(row));
          target.SetFlag(kFlagHoldsTables, true);
        }
        break;
      case kTagFieldStart:
      case kTagFieldEnd:
        if (IsNoteField(value)) continue;
        if (auto field = TakeByRef(source.Fields, value)) content.Hold(std::move(field));
        break;
      default:
        break;
    }
    content.AddTag(item.code, value);
  }
}

// The lists that the first `paragraphs` paragraphs use directly, not through
// their style, in the order of their first item.
std::vector<TAutoList*> ListsOfOwnItems(const TDoc& source, std::int32_t paragraphs) {
  std::vector<TAutoList*> lists;
  for (std::int32_t p = 0; p < paragraphs; ++p) {
    const TPar& par = source.Par(p);
    const std::int32_t ref = GetAttr(par.format, kParList);
    if (ref == kUndefined || ref == 0) continue;
    if (GetAttr(par.GetStyle().parFormat, kParList) == ref) continue;
    auto* list = ObjectFromRef<TAutoList>(ref);
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  }
  return lists;
}

// A paragraph whose list came with its style takes the list and level that
// the style of that name links here, which need not be what it linked in
// the source; a list of the paragraph's own stays.
void TakeStyleList(const TDoc& target, const TDoc& source, const TPar& par, TParFormat& format) {
  const std::int32_t style = GetAttr(format, kParStyle);
  if (style < 0 || style >= target.Styles.Count()) return;
  const TParFormat& here = target.Styles[style].parFormat;
  if (!target.Styles[style].HasList()) return;
  const std::int32_t sourceStyle = GetAttr(par.format, kParStyle);
  const std::int32_t sourceList = sourceStyle >= 0 && sourceStyle < source.Styles.Count()
                                      ? GetAttr(source.Styles[sourceStyle].parFormat, kParList)
                                      : kUndefined;
  const std::int32_t own = GetAttr(par.format, kParList);
  if (own != sourceList && own != kUndefined) return;
  SetAttr(format, kParList, GetAttr(here, kParList));
  const std::int32_t level = GetAttr(here, kParListLevel);
  if (level != kUndefined) SetAttr(format, kParListLevel, level);
}

}  // namespace

// ---- Scratch documents -----------------------------------------------------------------------

TInsDelContent InsertDocument(TDoc& target, TDoc& source, std::int32_t wholeParagraphs,
                              std::vector<TAutoList*>* addedLists) {
  TInsDelContent content;
  const std::int32_t mainCount = source.StoryEnd(kStoryMain) + 1;
  const std::int32_t whole = std::clamp(wholeParagraphs, 0, mainCount);
  const bool partial = whole < mainCount && source.Par(whole).length > 0;
  if (whole == 0 && !partial) return content;
  const std::int32_t taken = whole + (partial ? 1 : 0);
  // Lists move whole, before the styles that may link them: paragraphs and
  // imported styles name them by reference.
  if (addedLists) addedLists->clear();
  if (!source.ListDefs.empty()) {
    if (addedLists) *addedLists = ListsOfOwnItems(source, taken);
    std::vector<std::unique_ptr<TAutoList>> lists = std::move(source.ListDefs);
    source.ListDefs.clear();
    TSubOperation::Execute(std::make_unique<TAddListDefsOperation>(target, std::move(lists)));
  }
  const TStyleMap styles(target, source, taken);
  for (std::int32_t p = 0; p < taken; ++p) {
    TPar& par = source.Par(p);
    par.ResolveFormats();
    const bool withMark = p < whole;
    TakeParagraphItems(target, source, par, styles, withMark, content);
    if (!withMark) break;
    TParFormat format = par.format;
    SetAttr(format, kParStyle, styles.Paragraph(GetAttr(format, kParStyle)));
    TakeStyleList(target, source, par, format);
    content.EndPiece(&format);
  }
  // Floating pictures go with their anchors; the rest are freed with the content.
  for (auto& shape : source.Shapes) content.Hold(std::move(shape));
  source.Shapes.clear();
  return content;
}

bool LoadScratchDocument(TDoc& scratch, const TDoc& target, std::string_view bytes, bool plainText,
                         std::int32_t& parCount) {
  if (bytes.empty()) return false;
  TDocOpeningOptions options;
  InitOpeningOptions(options, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     static_cast<std::uint32_t>(bytes.size()));
  if (plainText) options.format = kFormatPlainText;
  // The clipboard's HTML block is known by its header; no detection finds it.
  if (!plainText && bytes.starts_with("Version:") && ClipboardHtmlStart(bytes) >= 0)
    options.format = kFormatHTML;
  options.mode |= kOpenFragment | kOpenNoFormatQuestion;
  options.insertionTarget = &target;
  const bool loaded = LoadFromFile(scratch, options);
  parCount = options.parCount;
  if (!loaded) return false;
  return !(scratch.ParCount() == 1 && scratch.Par(0).length == 0 && parCount == 0);
}

namespace {

// The range's last character is a paragraph mark.
bool EndsWithParMark(const TDoc& document, const TDocRange& range) {
  if (ComparePos(range.start, range.end) >= 0) return false;
  TDocPos end = range.end;
  if (end.offset == 0) {
    if (end.paragraph == 0) return false;
    --end.paragraph;
    end.offset = document.Par(end.paragraph).length;
  }
  if (end.paragraph >= document.ParCount()) return false;
  const TPar& par = document.Par(end.paragraph);
  return end.offset > 0 && end.offset <= par.length &&
         par.CharAt(end.offset - 1) == kSpecialParMark;
}

}  // namespace

std::string WriteRangeToMemory(TDoc& document, const TDocRange& range, std::int32_t format,
                               std::uint8_t extraFlags) {
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.flags = static_cast<std::uint8_t>(kSaveCopy | extraFlags);
  options.range = range;
  options.format = format;
  options.encoding = kEncodingUtf8;
  if (WriteDocument(document, options) != kWriteDone) return {};
  // A reader of pasted RTF drops the last paragraph mark, which ends the
  // fragment rather than belonging to it (other programs end every copy
  // with one). A range that ends with a mark of its own gets one more, so
  // that a copied whole paragraph pastes as a paragraph.
  if (format == kFormatRTF && EndsWithParMark(document, range)) {
    const std::size_t close = options.memory.rfind('}');
    if (close != std::string::npos) options.memory.insert(close, "\\par\n");
  }
  return std::move(options.memory);
}

// ---- Copy ------------------------------------------------------------------------------------

namespace {

// The main text of a document that gathered fragments, without its final
// paragraph mark.
TDocRange GatheredRange(const TDoc& gathered) {
  const std::int32_t last = gathered.StoryEnd(kStoryMain);
  TDocRange range;
  MakeRange(range, 0, 0, last, std::max(gathered.Par(last).length - 1, 0));
  return range;
}

}  // namespace

std::uint16_t OwnDataOfSelection(TDoc& document) {
  std::uint16_t value = 0;
  const TCompoundFragment& selection = document.Selection;
  if (FragmentInOneTable(document, selection)) {
    value |= kOwnDataTableCells;
    value |= static_cast<std::uint16_t>(TableSelectionKind(document) << 8);
  }
  const bool picture = selection.Count() == 1 && RangeIsInlineShape(document, selection.Range(0));
  if (picture || !HasSingleSelection(document) || !FragmentIsWholeWords(document, selection)) {
    value |= kOwnDataNotWholeWords;
  }
  if (selection.IsBlock()) value |= kOwnDataBlockSelection;
  return value;
}

namespace {

// What a copy of the selection held of a table (TableSelectionKind's kinds
// for whole cells of one table, 255 for anything else): pasted into a
// table, rows go in as rows and cells as cells.
std::uint8_t CopiedTableKind(TDoc& document) {
  return FragmentInOneTable(document, document.Selection) ? TableSelectionKind(document) : 255;
}

// The range as RTF for the clipboard or a drag, carrying the table kind of
// the selection it was copied from.
std::string WriteSelectionRtf(TDoc& rendered, const TDocRange& range, std::uint8_t tableKind) {
  const std::uint8_t kept = rendered.TableSelectionKind;
  rendered.TableSelectionKind = tableKind;
  std::string rtf = WriteRangeToMemory(rendered, range, kFormatRTF, kSaveSelection);
  rendered.TableSelectionKind = kept;
  return rtf;
}

}  // namespace

std::vector<TClipFormat> RenderSelection(TDoc& document, std::uint32_t formatsOff) {
  std::vector<TClipFormat> formats;
  if (IsFragmentEmpty(&document.Selection)) return formats;
  // Several fragments are gathered into one piece of document first, each
  // in a paragraph of its own.
  std::unique_ptr<TClippyBank> gathered;
  TDoc* rendered = &document;
  TDocRange range = document.Selection.Range(0);
  if (document.Selection.Count() > 1) {
    gathered = std::make_unique<TClippyBank>(&document);
    gathered->AddFromDoc(document);
    rendered = &gathered->Document();
    range = GatheredRange(*rendered);
  }
  if (!(formatsOff & kCopyRtfOff)) {
    if (std::string rtf = WriteSelectionRtf(*rendered, range, CopiedTableKind(document));
        !rtf.empty()) {
      formats.push_back({std::string(kClipRtf), std::move(rtf)});
    }
  }
  if (!(formatsOff & kCopyHtmlOff)) {
    // Other programs take the bare page; its fragment comments mark the copy.
    if (std::string html = WriteRangeToMemory(*rendered, range, kFormatHTML); !html.empty()) {
      formats.push_back({std::string(kClipHtml), std::move(html)});
    }
  }
  const TShape* picture =
      !gathered && RangeIsInlineShape(document, range) ? ShapeAt(document, range.start) : nullptr;
  if (picture && picture->IsHorizontalLine()) picture = nullptr;
  if (picture) {
    if (!(formatsOff & kCopyPictureOff)) {
      std::vector<std::uint8_t> png;
      if (picture->graphic.Kind() == kGraphicPng) {
        png = picture->graphic.Bytes().value_or(std::vector<std::uint8_t>{});
      } else {
        png = picture->graphic.MakePngCopy(picture->NaturalPixelSize());
      }
      if (!png.empty())
        formats.push_back({std::string(kClipPng), std::string(png.begin(), png.end())});
    }
  } else if (!(formatsOff & kCopyTextOff)) {
    if (std::string text = WriteRangeToMemory(*rendered, range, kFormatPlainText); !text.empty()) {
      formats.push_back({std::string(kClipUnicodeText), std::move(text)});
    }
  }
  if (formats.empty()) return formats;
  formats.push_back({std::string(kClipOwnData), OwnDataBytes(OwnDataOfSelection(document))});
  const std::int32_t language = ViewOf(document).InsertFormat[kCharLanguage];
  if (language > 0) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(language >> (8 * i));
    formats.push_back({std::string(kClipLocale), std::move(bytes)});
  }
  return formats;
}

// ---- Paste -----------------------------------------------------------------------------------

namespace {

// Opens the clipboard manager for a paste and closes it at the end.
struct TClipboardOpen {
  explicit TClipboardOpen(bool needed)
      : opened(needed && !ClipboardManager().IsOpen() && ClipboardManager().Open()) {}
  ~TClipboardOpen() {
    if (opened) ClipboardManager().Close();
  }
  bool opened;
};

// What a paste reads: plain text, or a scratch document.
struct TPasteContent {
  TPasteRead read;
  std::u16string text;
  std::unique_ptr<TDoc> scratch;
};

// A scratch document knows no table kind until its source names one.
std::unique_ptr<TDoc> NewScratch() {
  auto scratch = std::make_unique<TDoc>(false);
  scratch->TableSelectionKind = 255;
  return scratch;
}

bool ReadPicture(std::string_view png, TPasteContent& out) {
  const std::u16string file = TempName(u".png");
  if (file.empty()) return false;
  if (platform::WriteFileAtomically(Utf16ToUtf8(file), png)) {
    WipeFile(file);
    return false;
  }
  out.scratch = NewScratch();
  TShape* shape =
      InsertPictureFile(*out.scratch, file, kPicturePng, kPictureNoMessage | kPictureBackingFile);
  if (!shape) {
    WipeFile(file);
    return false;
  }
  TPar& par = out.scratch->Par(0);
  par.AppendTag(kTagShape, shape->Ref());
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  out.read.picture = true;
  out.read.failed = false;
  out.read.parCount = 0;
  return true;
}

bool ReadDocument(TDoc& target, std::string_view bytes, bool plainText, TPasteContent& out) {
  out.scratch = NewScratch();
  std::int32_t parCount = 0;
  if (!LoadScratchDocument(*out.scratch, target, bytes, plainText, parCount)) {
    out.scratch.reset();
    return false;
  }
  out.read.parCount = parCount;
  out.read.failed = false;
  return true;
}

// The text of the scratch document's main text.
std::u16string ScratchText(TDoc& scratch) {
  const std::int32_t last = scratch.StoryEnd(kStoryMain);
  TDocRange range;
  MakeRange(range, 0, 0, last, scratch.Par(last).length);
  std::string text = WriteRangeToMemory(scratch, range, kFormatPlainText);
  return DecodeClipText(text);
}

// Reads the clipboard (or the history item) in the format.
bool ReadClipboard(TDoc& target, std::string format, bool automatic, TPasteContent& out) {
  TClipboardManager& manager = ClipboardManager();
  const TClipHistoryItem* item = manager.HistoryItemInPaste();
  std::optional<std::string> bytes;
  if (item) {
    format = item->Format;
    bytes = item->LoadData();
  } else {
    bytes = manager.GetData(format);
  }
  if (!bytes || bytes->empty()) return false;
  out.read.format = format;
  if (IsClipTextFormat(format)) {
    out.text = DecodeClipText(*bytes);
    out.read.asText = true;
    out.read.failed = out.text.empty();
    return !out.read.failed;
  }
  if (IsClipRtfFormat(format) || (format == kClipHtml && HasFormatReader(kFormatHTML))) {
    // The desktop's text/html is the bare page; the reader takes it framed
    // in the header that other systems' clipboards carry. A block that has
    // that header already may name the page's address, the base of its
    // relative links and pictures while it is read, and of nothing after.
    struct TPasteSource {
      TClipboardManager& manager;
      ~TPasteSource() { manager.SetPasteSourceAddress({}); }
    } pasteSource{manager};
    if (format == kClipHtml) {
      const std::int64_t start = bytes->starts_with("Version:") ? ClipboardHtmlStart(*bytes) : -1;
      if (start >= 0) {
        manager.SetPasteSourceAddress(Utf16ToUtf8(ClipboardHtmlSourceUrl(*bytes, start)));
      } else {
        *bytes = FrameBareHtml(*bytes);
      }
    }
    if ((!IsClipRtfFormat(format) || LooksLikeRtf(*bytes)) &&
        ReadDocument(target, *bytes, false, out)) {
      return true;
    }
    // RTF that reads as nothing while a picture is there pastes the picture.
    if (automatic && !item && manager.HasFormat(kClipPng)) {
      if (const std::optional<std::string> png = manager.GetData(kClipPng)) {
        return ReadPicture(*png, out);
      }
    }
    return false;
  }
  if (IsClipPictureFormat(format)) return ReadPicture(*bytes, out);
  return false;
}

bool ReadFile(TDoc& target, const std::u16string& fileName, TPasteContent& out) {
  if (PictureKindOfExtension(fileName) >= 0) {
    out.scratch = NewScratch();
    TShape* shape = InsertPictureFile(*out.scratch, fileName, kPictureDetect, 0);
    if (!shape) return false;
    TPar& par = out.scratch->Par(0);
    par.AppendTag(kTagShape, shape->Ref());
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    out.read.picture = true;
    out.read.failed = false;
    return true;
  }
  out.scratch = NewScratch();
  TDocOpeningOptions options;
  options.fileName = fileName;
  options.mode |= kOpenFragment | kOpenNoFormatQuestion;
  options.insertionTarget = &target;
  if (!LoadFromFile(*out.scratch, options)) {
    out.scratch.reset();
    return false;
  }
  out.read.parCount = options.parCount;
  out.read.asText = options.format >= kFormatPlainText;
  out.read.failed = false;
  return true;
}

bool SmartSpacing(TDoc& document, const TPasteRequest& request, const TPasteRead& read) {
  if (!ClipboardManager().Options.smartCutAndPaste) return false;
  if (request.flags & kPasteNoSmartSpacing) return false;
  if (request.source == kPasteCharacter || read.picture) return false;
  if (document.Selection.Count() > 1) return false;
  if (request.command != kPasteCommand && request.command != kPasteAsEnvironment) return false;
  switch (request.source) {
    case kPasteFromFile:
      return true;
    case kPasteFromClipboard:
      return ClipboardManager().HistoryItemInPaste() ||
             (ClipboardManager().GetOwnFormatValue() & kOwnDataNotWholeWords) == 0;
    default:
      return true;
  }
}

// Pasted content takes the target's language: the document's default
// language, or, in a document without one, the language at the caret; a
// picture takes it even then, so that text typed beside it goes on in it.
void GiveTargetLanguage(TDoc& document, TPasteContent& content) {
  if (!content.scratch) return;
  std::int32_t language = document.DefaultLanguage;
  if (language == 0) {
    if (!content.read.picture) return;
    language = CharFormatAt(document, document.Caret)[kCharLanguage];
  }
  if (language == kUndefined || language <= 0) return;
  TDoc& scratch = *content.scratch;
  const std::int32_t last = scratch.ParCount() - 1;
  TDocRange whole;
  MakeRange(whole, 0, 0, last, scratch.Par(last).length);
  TFontFormat change = AllUndefinedCharFormat();
  change[kCharLanguage] = language;
  // The scratch document keeps no history: the change applies at once.
  TSubOperation::Execute(std::make_unique<TFormatFontOperation>(scratch, whole, change));
}

// A single pasted picture larger than the text area at the caret is scaled
// down to fit it, keeping its proportions.
void FitPastedPicture(TDoc& document, TPasteContent& content) {
  if (!content.read.picture || !content.scratch || content.scratch->Shapes.size() != 1) return;
  if (!ClipboardManager().Options.fitPictures) return;
  std::int32_t width = 0;
  std::int32_t height = 0;
  CaretTextAreaSize(document, width, height);
  TShapeProps& props = content.scratch->Shapes.front()->props;
  const std::int64_t shownWidth = std::int64_t{props.naturalWidth} * props.scaleX / 100;
  const std::int64_t shownHeight = std::int64_t{props.naturalHeight} * props.scaleY / 100;
  if (width <= 0 || height <= 0 || shownWidth <= 0 || shownHeight <= 0) return;
  if (shownWidth <= width && shownHeight <= height) return;
  const double factor = std::min(static_cast<double>(width) / static_cast<double>(shownWidth),
                                 static_cast<double>(height) / static_cast<double>(shownHeight));
  props.scaleX = std::max(1, static_cast<std::int32_t>(props.scaleX * factor));
  props.scaleY = std::max(1, static_cast<std::int32_t>(props.scaleY * factor));
}

// A pasted floating shape that lines up with one already on the caret's
// page (an edge within this of the same edge) moves aside by the step, so
// that a shape pasted twice shows twice.
constexpr std::int32_t kShapeEdgeReach = 35;
constexpr std::int32_t kShapeNudgeStep = 180;
// A bound on the moves, far beyond any page's shapes lined up in a row.
constexpr int kMostShapeNudges = 1000;

bool EdgesClose(std::int32_t a, std::int32_t b) {
  return a != kUndefined && b != kUndefined && std::abs(a - b) <= kShapeEdgeReach;
}

// Pasted into a table, floating shapes forget the page position they were
// copied with; elsewhere they move off the shapes already on the page.
void NudgePastedShapes(TDoc& document, TDoc& scratch) {
  std::vector<TShape*> pasted;
  for (const auto& shape : scratch.Shapes) {
    if (shape->props.wrapType != kWrapInline) pasted.push_back(shape.get());
  }
  if (pasted.empty()) return;
  const std::int32_t tableLevel =
      GetAttr(document.Par(document.Caret.paragraph).format, kParTableLevel);
  if (tableLevel != kUndefined && tableLevel > 0) {
    for (TShape* shape : pasted) shape->pageRect.fill(kUndefined);
    return;
  }
  const std::int32_t page = PageOfPar(document, document.Caret.paragraph);
  const std::vector<TPage*>& pages = Pages(document);
  if (page == kNone || page < 0 || static_cast<std::size_t>(page) >= pages.size()) return;
  const std::vector<TShape*>& placed = pages[static_cast<std::size_t>(page)]->Shapes;
  for (TShape* shape : pasted) {
    std::array<std::int32_t, 4>& rect = shape->props.floatRect;
    for (int move = 0; move < kMostShapeNudges; ++move) {
      bool right = false;
      bool down = false;
      for (const TShape* other : placed) {
        const std::array<std::int32_t, 4>& at = other->props.floatRect;
        right = right || EdgesClose(rect[0], at[0]) || EdgesClose(rect[2], at[2]);
        down = down || EdgesClose(rect[1], at[1]) || EdgesClose(rect[3], at[3]);
      }
      if (!right && !down) break;
      for (const int side : {0, 2}) {
        if (right && rect[side] != kUndefined) rect[side] += kShapeNudgeStep;
      }
      for (const int side : {1, 3}) {
        if (down && rect[side] != kUndefined) rect[side] += kShapeNudgeStep;
      }
    }
  }
}

// ---- Clips inserted from the clip library or as horizontal lines ----

// The field types whose results a clip brings from the time it was made
// (document properties, dates, counts, page and cross references): they
// are brought up to date in the document the clip goes into.
TFieldTypeSet ClipFieldsToRefresh(const TDoc& scratch) {
  static constexpr std::uint8_t kRefreshed[] = {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26,
                                                27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72};
  TFieldTypeSet types;
  for (const auto& field : scratch.Fields) {
    if (field->kind != kFieldField) continue;
    if (std::find(std::begin(kRefreshed), std::end(kRefreshed), field->fieldType) !=
        std::end(kRefreshed)) {
      types.set(field->fieldType);
    }
  }
  return types;
}

// What a clip looks like: the formats common to all of its content.
struct TClipLook {
  TParFormat par;
  TFontFormat chars;
  bool spansParagraphs = false;
};

TClipLook LookOfClip(TDoc& scratch) {
  const std::int32_t last = scratch.StoryEnd(kStoryMain);
  TDocRange range;
  MakeRange(range, 0, 0, last, scratch.Par(last).length);
  return {ParFormatOfFragment(scratch, nullptr, range),
          CharFormatOfFragment(scratch, nullptr, range), last > 0};
}

bool Differs(std::int32_t value, std::int32_t reference) {
  return value != kUndefined && value != reference;
}

// An inserted clip takes the look of the text it goes into where its own
// is plain: its indents and line spacing give way to the destination's
// when they are its own, any other attribute or slot at its default takes
// the destination's, its size and language are always the destination's,
// and so is its font unless the destination's is a symbol font. The style,
// tabs and table level stay.
void AdaptClipLook(TDoc& document, const TClipLook& look, const TParFormat& destinationPar,
                   const TFontFormat& destinationChars, const TDocRange& range) {
  if (ComparePos(range.start, range.end) >= 0) return;
  if (look.spansParagraphs) {
    const TParFormat& defaults = DefaultParFormat();
    TParFormat change = AllUndefinedParFormat();
    for (int attribute = 0; attribute < kParAttrCount; ++attribute) {
      if (attribute == kParStyle || attribute == kParTabTable || attribute == kParTableLevel)
        continue;
      const std::int32_t own = GetAttr(look.par, attribute);
      std::int32_t value = own;
      if (attribute <= kParLineSpacingMultiple) {
        const int pair = attribute & ~1;
        const bool ownPair = Differs(GetAttr(look.par, pair), GetAttr(defaults, pair)) ||
                             Differs(GetAttr(look.par, pair + 1), GetAttr(defaults, pair + 1));
        if (ownPair) value = GetAttr(destinationPar, attribute);
      } else if (own == GetAttr(defaults, attribute)) {
        value = GetAttr(destinationPar, attribute);
      }
      if (value != kUndefined) SetAttr(change, attribute, value);
    }
    FormatPars(document, nullptr, &range, change);
  }
  const TFontFormat& defaults = DefaultCharFormat();
  TFontFormat change = look.chars;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (change[slot] == defaults[slot]) change[slot] = destinationChars[slot];
  }
  const TRegFont* destinationFont = RegFontByRef(destinationChars[kCharFont]);
  if (!(destinationFont && destinationFont->symbol))
    change[kCharFont] = destinationChars[kCharFont];
  change[kCharSize] = destinationChars[kCharSize];
  change[kCharLanguage] = destinationChars[kCharLanguage];
  FormatFont(document, nullptr, &range, change);
}

// Brings the refreshed field types up to date in the caret's story.
void RefreshClipFields(TDoc& document, const TFieldTypeSet& types) {
  if (types.none() || !document.ForEditing()) return;
  if (!document.CurrentOperation || !document.CurrentOperation->Changed()) return;
  const int story = document.StoryOfPar(document.Caret.paragraph);
  const std::int32_t last = document.StoryEnd(story);
  TDocRange range;
  MakeRange(range, document.StoryStart(story), 0, last, document.Par(last).length);
  UpdateFields(document, nullptr, &range, types);
}

// A character inserted in a named font gets that font; in a symbol font it
// also becomes a SYMBOL field, so that it keeps its glyph wherever the font
// is missing or the text is read by another program.
void AdaptPastedCharacter(TDoc& document, const TPasteRequest& request, std::int32_t units) {
  // The caret moves when the operation ends; the typing left it here.
  const TDocPos end = document.PostActions().Caret;
  if (request.text.empty() || end.offset < units) return;
  TDocPos start = end;
  start.offset -= units;
  TRegFont& font = FindOrAddFont(request.text);
  TFontFormat format = AllUndefinedCharFormat();
  format[kCharFont] = static_cast<std::int32_t>(font.ref);
  TSubOperation::Execute(
      std::make_unique<TFormatFontOperation>(document, TDocRange{start, end}, format));
  document.Par(end.paragraph).ResolveFormats();
  if (!font.symbol) return;
  // The field names the character by the font's own code.
  char32_t code = request.character;
  if (code >= 0xF000 && code <= 0xF0FF) code -= 0xF000;
  auto field = NewFieldOfType(kFieldTypeSymbol);
  field->text = BuildSymbolField(static_cast<std::int32_t>(code), request.text);
  TSubOperation::Execute(
      NewInsDelFieldOperation(document, std::move(field), start, end, 0, INT32_MAX));
}

// A copy that ends inside a row reads back as cells with no row end after
// them. Pasted so, they would make a row without its end in the target:
// they go in as ordinary paragraphs instead.
void EndUnfinishedRow(TDoc& scratch, std::int32_t parCount) {
  for (std::int32_t p = std::clamp(parCount, 0, scratch.StoryEnd(kStoryMain));
       p >= 0 && IsTablePar(scratch, p) && !IsRowEnd(scratch, p); --p) {
    TPar& par = scratch.Par(p);
    const TByteBuffer content = std::move(par.content);
    par.content.clear();
    par.length = 0;
    TContentWalker walker(content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) {
        const char16_t unit = item.unit;
        par.AppendText(std::u16string_view(&unit, 1));
      } else if (item.code == kTagCellEnd) {
        par.AppendTag(kTagSpecialChar, kSpecialParMark);
      } else {
        par.AppendTag(item.code, item.value);
      }
    }
    SetAttr(par.format, kParTableLevel, 0);
  }
}

// ---- The paste mode ----

// What the pasted content holds of tables: rows anywhere in it, and whether
// it is exactly one table with nothing before or after it.
struct TContentTables {
  bool rows = false;
  bool startsWithTable = false;
  bool wholeTable = false;
};

TContentTables TablesOfContent(const TDoc& scratch, std::int32_t parCount) {
  TContentTables tables;
  // The paragraphs taken: the whole ones and the partial one after them.
  const std::int32_t last = std::min(std::max(parCount, 0), scratch.StoryEnd(kStoryMain));
  for (std::int32_t p = 0; p <= last && !tables.rows; ++p) tables.rows = IsTablePar(scratch, p);
  tables.startsWithTable = InTableRow(scratch, 0);
  if (!tables.startsWithTable) return tables;
  tables.wholeTable = true;
  for (std::int32_t p = TableLastPar(scratch, 0) + 1; p <= last; ++p) {
    const TParText text = scratch.Par(p).GetText();
    std::u16string_view view = text.View();
    if (!view.empty() && view.back() == kSpecialParMark) view.remove_suffix(1);
    if (!view.empty()) tables.wholeTable = false;
  }
  return tables;
}

// The row end the selection ends with: its own, or the one after the end of
// the row's last cell; kNone when the selection ends elsewhere.
std::int32_t RowEndOfSelection(const TDoc& document) {
  const TDocPos end = document.Selection.LastRange().end;
  std::int32_t p = end.paragraph;
  if (end.offset == 0 && p > 0 && ComparePos(document.Selection.Range(0).start, end) < 0) --p;
  if (p >= document.ParCount() || !IsTablePar(document, p)) return kNone;
  if (IsRowEnd(document, p)) return p;
  const bool lastCellEnds = p + 1 < document.ParCount() && IsTablePar(document, p + 1) &&
                            IsRowEnd(document, p + 1) && end.offset >= document.Par(p).length - 1;
  return lastCellEnds ? p + 1 : kNone;
}

// Where the selected fragments lie: in a table at all, all in one table,
// all in one cell.
struct TSelectionPlace {
  bool inTable = false;
  bool oneTable = true;
  bool oneCell = true;
};

TSelectionPlace PlaceOfSelection(const TDoc& document) {
  TSelectionPlace place;
  const std::int32_t first = document.Selection.Range(0).start.paragraph;
  for (const TDocRange& range : document.Selection.Ranges()) {
    for (const std::int32_t p : {range.start.paragraph, range.end.paragraph}) {
      const bool table = IsTablePar(document, p);
      place.inTable = place.inTable || table;
      if (!table || !InSameTable(document, first, p)) {
        place.oneTable = place.oneCell = false;
      } else if (IsRowEnd(document, p) || !InSameCell(document, first, p)) {
        place.oneCell = false;
      }
    }
  }
  return place;
}

// The mode a paste runs in, from what was copied and where it goes. Content
// copied from a table keeps its shape in another table: rows go in as new
// rows, columns as new columns in the first row and as cells below it, cells
// over the cells from the caret on. Over selected cells a whole table fills
// them cell by cell, other content spreads over them or goes into each
// selected fragment.
std::int32_t ChoosePasteMode(TDoc& document, const TPasteRequest& request, const TPasteRead& read,
                             const TDoc* scratch, bool block, bool& rowsReplaced) {
  rowsReplaced = false;
  if (block) return kPasteBlock;
  if (request.command != kPasteCommand || read.picture) return request.command;
  const TContentTables tables =
      scratch && !read.asText ? TablesOfContent(*scratch, read.parCount) : TContentTables{};
  const std::uint8_t kind = scratch && !read.asText ? scratch->TableSelectionKind : 255;
  const bool keep = (request.flags & kPasteKeepSelection) != 0;
  const bool selection = HasSelection(document);
  const std::int32_t caret = document.Caret.paragraph;
  if (!read.asText &&
      (selection ? keep && IsTablePar(document, caret) : InTableRow(document, caret))) {
    std::int32_t mode = kPasteAsCellContents;
    const bool rowEnd = IsRowEnd(document, caret);
    switch (kind) {
      case 0:
        mode = kPasteCells;
        break;
      case 1:
        // Columns widen the table in its first row; lower down they are
        // cells from the caret on.
        mode = !rowEnd && RowFirstPar(document, caret) == TableFirstPar(document, caret)
                   ? kPasteNewColumns
                   : kPasteCells;
        break;
      case 2:
      case 3:
        mode = rowEnd ? kPasteCells : kPasteNewRows;
        break;
      default:
        mode = tables.wholeTable ? kPasteNewRows : kPasteAsCellContents;
        break;
    }
    // The table modes take the table the content starts with; content
    // without one goes in as it is, into the caret's cell.
    if (IsTablePasteMode(mode) && !tables.startsWithTable) mode = kPasteAsCellContents;
    if (mode == kPasteAsCellContents && !tables.rows) return kPasteCommand;
    return mode;
  }
  if (!selection || keep) return request.command;
  const TSelectionPlace place = PlaceOfSelection(document);
  if (!place.inTable) {
    return document.Selection.Count() > 1 ? kPasteIntoEachFragment : request.command;
  }
  if (tables.wholeTable) {
    // Rows over rows replace them.
    if ((kind == 2 || kind == 3) && document.Selection.Count() == 1) {
      const std::uint8_t selected = TableSelectionKind(document);
      const std::int32_t rowEnd = RowEndOfSelection(document);
      if ((selected == 2 || selected == 3) && rowEnd != kNone) {
        // The rows go whole, their row ends with them.
        const TDocPos start = document.Selection.Range(0).start;
        document.Selection.SetRange(start.paragraph, start.offset, rowEnd,
                                    document.Par(rowEnd).length);
        rowsReplaced = true;
        return request.command;
      }
    }
    return kPasteTableOverCells;
  }
  if (place.oneTable && !place.oneCell) return kPasteTextOverCells;
  // Text over a part of one cell is an ordinary paste over the selection.
  if (place.oneCell && document.Selection.Count() == 1) return request.command;
  return kPasteIntoEachFragment;
}

}  // namespace

void Paste(TDoc& document, const TPasteRequest& request) {
  if (!(request.flags & kPasteKeepSelection) && SelectionIncludesNoteEnd(document)) {
    UserInterface().MessageBox(UiText(kTxtOperationNotPossibleWhenSelection),
                               TMsgKind::kInformation, kBtnOK);
    return;
  }
  TClipboardManager& manager = ClipboardManager();
  const bool clipboard = request.source == kPasteFromClipboard;
  const TClipboardOpen opened(clipboard);
  const TClipHistoryItem* item = clipboard ? manager.HistoryItemInPaste() : nullptr;

  std::string format = request.format;
  const bool automatic = format.empty();
  if (clipboard && !item) {
    if (!manager.HasPasteableData()) return;
    // Dropped files open as documents; a picture beside files that were
    // not opened is pasted instead.
    if (format == kClipFileList || (automatic && manager.PasteKind() == kPasteKindFiles)) {
      const bool picture = automatic && manager.HasFormat(kClipPng);
      const auto& open = manager.Options.openDroppedFiles;
      const std::optional<std::string> list = manager.GetData(kClipFileList);
      const bool filesOpened = open && list && open(ClipFileList(*list));
      if (!picture || filesOpened) return;
      format = std::string(kClipPng);
    }
    const bool anyText = !manager.TextFormat().empty();
    const bool asText = IsClipTextFormat(format) || (automatic && manager.IsTextPaste()) ||
                        (request.command == kPasteAsEnvironment && anyText);
    if (asText) {
      format = manager.TextFormat();
    } else if (format.empty() || !manager.HasFormat(format)) {
      format = manager.BestFormat();
    }
  }

  TPasteContent content;
  bool read = false;
  switch (request.source) {
    case kPasteFromFile:
      read = ReadFile(document, request.text, content);
      break;
    case kPasteFromMemory:
      read = ReadDocument(document, request.memory, false, content);
      break;
    case kPasteCharacter:
      if (request.character) {
        std::u16string text;
        if (request.character > 0xFFFF) {
          const char32_t c = request.character - 0x10000;
          text += static_cast<char16_t>(0xD800 + (c >> 10));
          text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
          text += static_cast<char16_t>(request.character);
        }
        content.text = std::move(text);
        content.read.asText = true;
        content.read.failed = false;
        read = true;
      }
      break;
    default:
      read = ReadClipboard(document, format, automatic, content);
      // RTF or HTML that cannot be read pastes as text.
      if (!read && automatic && !item && !manager.TextFormat().empty() &&
          !IsClipTextFormat(format)) {
        content = TPasteContent{};
        read = ReadClipboard(document, manager.TextFormat(), false, content);
      }
      break;
  }
  if (!read) return;
  if (content.scratch && !content.read.asText)
    EndUnfinishedRow(*content.scratch, content.read.parCount);
  GiveTargetLanguage(document, content);
  FitPastedPicture(document, content);

  // A copied block selection goes in line below line, unless into a header
  // or footer edited in place.
  const bool block = clipboard && !item && !document.EditedHeaderFooter &&
                     (manager.GetOwnFormatValue() & kOwnDataBlockSelection);
  bool rowsReplaced = false;
  const std::int32_t mode =
      ChoosePasteMode(document, request, content.read, content.scratch.get(), block, rowsReplaced);
  // Rows pasted over rows leave a table to tidy.
  const std::int32_t tableAtStart =
      rowsReplaced ? TableFirstPar(document, document.Selection.Range(0).start.paragraph) : kNone;

  if (request.flags & kPasteKeepSelection) {
    ClearFragment(document.Selection);
  }
  std::uint32_t flags = 0;
  if (SmartSpacing(document, request, content.read)) flags |= kInsertAdjustSpaces;
  if (TypingState().pasteSelects) flags |= kInsertSelectInserted;

  // Paste As Environment takes only the text of what was copied.
  if (request.command == kPasteAsEnvironment && content.scratch && !content.read.picture) {
    content.read.asText = true;
  }
  if (IsTextPasteMode(mode) && !content.read.picture) {
    const TDoc* scratch = content.read.asText ? nullptr : content.scratch.get();
    if (!scratch && content.text.empty() && content.scratch)
      content.text = ScratchText(*content.scratch);
    return PasteTextIntoTable(document, mode,
                              PastedParagraphs(scratch, content.read.parCount, content.text));
  }
  if (content.read.asText) {
    if (content.text.empty() && content.scratch) content.text = ScratchText(*content.scratch);
    if (content.text.empty()) return;
    // The table modes work at the caret: text typed over a selection across
    // cells would tear the table's rows.
    if (IsTablePasteMode(mode)) ClearFragment(document.Selection);
    TypeText(document, content.text, flags);
    if (request.source == kPasteCharacter) {
      AdaptPastedCharacter(document, request, static_cast<std::int32_t>(content.text.size()));
    }
    return;
  }
  if (!content.scratch) return;
  if (IsTablePasteMode(mode)) return PasteIntoTable(document, mode, *content.scratch);
  if (request.asPasteCommand) NudgePastedShapes(document, *content.scratch);
  const bool adaptLook = request.clipInsertion && !request.keepClipFormat;
  const TFieldTypeSet refreshed =
      request.clipInsertion ? ClipFieldsToRefresh(*content.scratch) : TFieldTypeSet{};
  const TClipLook look = adaptLook ? LookOfClip(*content.scratch) : TClipLook{};
  TDocPos start = HasSelection(document) ? document.Selection.Range(0).start : document.Caret;
  const TParFormat destinationPar = document.Par(start.paragraph).format;
  const TFontFormat destinationChars = CharFormatAt(document, start);
  const std::int32_t recorded = document.CurrentOperation ? document.CurrentOperation->Count() : 0;

  const std::int32_t firstTableLevel = GetAttr(content.scratch->Par(0).format, kParTableLevel);
  const bool startsWithTable = firstTableLevel != kUndefined && firstTableLevel > 0;

  std::vector<TAutoList*> addedLists;
  TInsDelContent insertion =
      InsertDocument(document, *content.scratch, content.read.parCount, &addedLists);
  if (insertion.Empty() && insertion.HeldCount() == 0) return;
  // Paragraphs pasted into a cell stay in its table.
  const std::int32_t targetLevel = GetAttr(destinationPar, kParTableLevel);
  if (targetLevel != kUndefined && targetLevel > 0) {
    for (TContentPiece& piece : insertion.Pieces) {
      const std::int32_t level = GetAttr(piece.format, kParTableLevel);
      if (piece.hasFormat && (level == kUndefined || level <= 0))
        SetAttr(piece.format, kParTableLevel, targetLevel);
    }
  }
  // Rows pasted inside a paragraph: the text before the caret ends its
  // paragraph first instead of going into the first cell.
  if (startsWithTable && start.offset > 0) {
    TInsDelContent front;
    front.Break();
    insertion.Pieces.insert(insertion.Pieces.begin(), std::move(front.Pieces.front()));
  }
  InsertTextAtCaret(document, std::move(insertion), flags);
  MergeInsertedLists(document, addedLists);
  if (tableAtStart != kNone && tableAtStart < document.ParCount() &&
      InTableRow(document, tableAtStart)) {
    NormalizeTable(document, TableFirstPar(document, tableAtStart));
  }
  if (adaptLook) {
    if (document.CurrentOperation) document.CurrentOperation->EarliestInsDelStart(recorded, start);
    AdaptClipLook(document, look, destinationPar, destinationChars,
                  TDocRange{start, document.PostActions().Caret});
  }
  RefreshClipFields(document, refreshed);
}

void InsertSymbol(TDoc& document, char32_t character, const std::u16string& fontName) {
  PerformCommand(document, dcInsertSymbol,
                 reinterpret_cast<void*>(static_cast<std::intptr_t>(character)),
                 PointerArg(&fontName));
}

void InsertFile(TDoc& document, const std::u16string& fileName) {
  TPasteRequest request;
  request.source = kPasteFromFile;
  request.text = fileName;
  PerformCommand(document, dcPaste, &request);
}

void AddClipboardTransfers(TTypingServices& services) {
  if (!services.writeDraggedText.Present()) {
    services.writeDraggedText = [](TDoc& source, const TCompoundFragment& fragment, std::uint32_t) {
      if (fragment.Count() == 1) {
        const std::uint8_t kind =
            fragment.Equals(source.Selection) ? CopiedTableKind(source) : std::uint8_t{255};
        return WriteSelectionRtf(source, fragment.Range(0), kind);
      }
      // Several ranges become one piece of document first.
      TCompoundFragment saved;
      saved.Assign(source.Selection);
      source.Selection.Assign(fragment);
      TClippyBank bank(&source);
      bank.AddFromDoc(source);
      source.Selection.Assign(saved);
      return WriteRangeToMemory(bank.Document(), GatheredRange(bank.Document()), kFormatRTF);
    };
  }
  if (!services.pasteDropped.Present()) {
    services.pasteDropped = [](TDoc& target, const TDropPaste& drop) {
      TPasteRequest request;
      request.source = kPasteFromMemory;
      request.flags = static_cast<std::uint8_t>(drop.flags);
      request.command = drop.mode;
      request.memory = drop.data;
      Paste(target, request);
    };
  }
  if (!services.clipboardLanguage.Present()) {
    services.clipboardLanguage = [] { return ClipboardManager().ClipboardLocale(); };
  }
}

// The symbol is pasted inside its own command, so that it is one undo step of
// its own kind and the dispatcher gives the text after it the typing format
// again.
std::uint32_t InsertSymbolWorker(TDoc& document, const TCommandArgs& args) {
  const auto* fontName = ArgPointer<const std::u16string>(args.a);
  TPasteRequest request;
  request.source = kPasteCharacter;
  request.character = static_cast<char32_t>(DataValue(args));
  if (fontName) request.text = *fontName;
  Paste(document, request);
  return 0;
}

std::uint32_t PasteWorker(TDoc& document, const TCommandArgs& args) {
  const auto* given = static_cast<const TPasteRequest*>(args.data);
  TPasteRequest request = given ? *given : TPasteRequest{};
  request.asPasteCommand = true;
  Paste(document, request);
  return 0;
}

}  // namespace qm
