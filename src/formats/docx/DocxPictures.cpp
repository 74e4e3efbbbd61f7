// The DOCX reader's pictures: blips and VML image data taken from the
// package (linked ones become INCLUDEPICTURE fields and are not fetched),
// VML horizontal lines, and DrawingML pictures in line or floating.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/PictureBytes.h"
#include "formats/PlaceholderPictures.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Turns picture elements of a DOCX part into TShape objects owned by doc_.Shapes. An element gives
// a relationship id, the id a package member, and the member's bytes a graphic that is cached by
// path and cloned for each shape. The size stated in the markup then becomes a scale against the
// picture's natural size. ReadVmlPicture hands its shape back for the caller to place, while
// ReadDrawing puts the shape into the current paragraph itself, as a tag in line or as an anchor
// field when floating. A null shape leaves the caller with nothing to place.
constexpr std::int64_t kEmuPerPoint = 12700;
// The extension that gives the SVG version of a picture.
constexpr std::u16string_view kSvgBlipExtension = u"{96DAC541-7B7A-43D3-8B79-37D633B846F1}";

// The whole attribute has to be one decimal number: "12.5", " 12", "+12" and values beyond 64 bits
// all give nullopt, so callers can tell a missing or bad value from a real zero.
std::optional<std::int64_t> Int64Attr(const TXML& element, std::string_view name) {
  std::string text;
  if (!element.GetAttr(name, text) || text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The lower bound is one above the smallest 32-bit integer, so a result can be negated without
// overflow.
std::int32_t ClampTo32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -0x7FFFFFFF, 0x7FFFFFFF));
}

// The percentage that shows the picture's natural size at the extent (both
// EMU over twips), within 1..1000.
std::int32_t ScaleOf(std::int64_t extent, std::int32_t natural) {
  if (extent <= 0 || natural <= 0) return 100;
  // One inch is 914400 EMU or 1440 twips, so the percentage is extent * 1440 / (natural * 9144).
  // An extent of 914400 over a natural 2880 twips gives 50. Adding half the divisor rounds to the
  // nearest percent instead of down.
  const std::int64_t divisor = std::int64_t{natural} * 9144;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>((extent * 1440 + divisor / 2) / divisor, 1, 1000));
}

// The program's own record of a picture's size: natural width and height,
// horizontal and vertical scale, metafile extent. Written beside the extent,
// which only gives the shown size; a record that does not read as six
// numbers in range is ignored and the extent stands.
void ReadOwnPictureSize(const TXML& record, TShape& shape) {
  if (record.IsEmptyElement()) return;
  std::array<std::int32_t, 6> values{};
  const std::string text = Utf16ToUtf8(record.Text());
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  // Spaces are skipped before a number but not after the sixth, so trailing text or even a
  // trailing space rejects the record.
  for (std::int32_t& value : values) {
    while (at != end && *at == ' ') ++at;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc()) return;
    at = next;
  }
  if (at != end) return;
  // The shape is written to after the last check, so a rejected record leaves the earlier natural
  // size and scale untouched.
  const auto [width, height, scaleX, scaleY, extX, extY] = values;
  if (width <= 0 || height <= 0 || scaleX < 1 || scaleX > 1000 || scaleY < 1 || scaleY > 1000)
    return;
  shape.props.naturalWidth = width;
  shape.props.naturalHeight = height;
  shape.props.scaleX = scaleX;
  shape.props.scaleY = scaleY;
  shape.graphic.metafileExtX = extX;
  shape.graphic.metafileExtY = extY;
}

// A VML length of the style attribute ("72pt", "1.5in") in EMU; only points
// and inches are told apart, every other unit counts as points.
std::optional<std::int64_t> VmlLength(std::string_view value) {
  // The last two characters are taken as the unit, so a value needs at least one more in front of
  // them.
  if (value.size() <= 2) return std::nullopt;
  const bool inches = value.ends_with("in");
  // Copied into a string because strtod needs a terminating null, which a string_view does not
  // promise.
  const std::string number(value.substr(0, value.size() - 2));
  char* end = nullptr;
  const double amount = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || amount < 0 || amount > 1e6) return std::nullopt;
  // "1.5in" gives 1.5 * 12700 * 72 = 1371600 EMU, and "72pt" gives 914400.
  return static_cast<std::int64_t>(amount * kEmuPerPoint * (inches ? 72 : 1));
}

struct TVmlSize {
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
};

// Splits the style into "name: value" items at the semicolons. If a name is repeated the last one
// counts, even when its value cannot be read and so empties the size again.
TVmlSize VmlStyleSize(const TXML& shape) {
  std::string style;
  shape.GetAttr("style", style);
  TVmlSize size;
  std::size_t start = 0;
  // The last item has no semicolon after it: end becomes style.size(), start then passes it by
  // one, and the loop stops. An empty style makes one pass that finds no colon.
  while (start <= style.size()) {
    std::size_t end = style.find(';', start);
    if (end == std::string::npos) end = style.size();
    const std::string_view item = std::string_view(style).substr(start, end - start);
    const std::size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = item.substr(0, colon);
      std::string_view value = item.substr(colon + 1);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      if (name == "width") size.width = VmlLength(value);
      if (name == "height") size.height = VmlLength(value);
    }
    start = end + 1;
  }
  return size;
}

// Returns the place in the list counted from 1, with 0 for a word that is not there. The results
// are stored as property values, so the order of the names at the call sites must not change.
int KeywordIndexOf(std::string_view value, std::initializer_list<std::string_view> names) {
  int index = 1;
  for (const std::string_view name : names) {
    if (name == value) return index;
    ++index;
  }
  return 0;
}

}  // namespace

// ---- Pictures from the package ----------------------------------------------------------

TShape* TDocxReader::ReadPicture(const TXML& element, const TWalk& walk) {
  std::u16string id;
  if (element.Tag() == "a:blip") {
    // An embedded picture is preferred to a link when the blip has both.
    if (!element.GetAttrW("r:embed", id)) element.GetAttrW("r:link", id);
    const TXML& extension =
        element.FindChild("a:extLst").FindChildWithAttrW("a:ext", "uri", kSvgBlipExtension);
    std::u16string svg;
    // The SVG version replaces the id of the ordinary picture when the extension names one. A
    // missing extension comes back as an empty element, so the lookup can be chained without
    // checks.
    if (extension.FindChild("asvg:svgBlip").GetAttrW("r:embed", svg)) id = svg;
  } else if (element.Tag() == "v:imagedata") {
    element.GetAttrW("r:id", id);
  } else {
    return nullptr;
  }
  const TXML* relationship = TDocxPackage::FindRelationship(*walk.part, id);
  std::u16string target;
  if (!relationship || !relationship->GetAttrW("Target", target) || target.empty()) return nullptr;
  // An external target is an address and not a package path, so it must be handled before
  // ResolveTarget. The null result tells the caller that there is no shape, although the field is
  // already in the paragraph.
  if (relationship->AttrIs("TargetMode", "External")) {
    AddIncludePictureField(target);
    return nullptr;
  }
  // Targets are relative to the folder of the part that holds the relationship, which is why the
  // walk's own part is used here.
  return LoadPictureMember(TDocxPackage::ResolveTarget(walk.part->Folder(), target));
}

// Counts a picture before it is made. LoadPictureMember calls this outside the try block of
// ReadPictureMember, so the failure ends the reading instead of passing for one damaged picture.
void TDocxReader::CountPicture() {
  if (++picturesMade_ > limits::kMaxReadPictures)
    throw EFormatFailure(TFormatFailure::kTooLarge, "too many pictures");
}

// Returns the cached picture of a member, or null when it cannot be used. The entry stays owned by
// pictureMembers_, so callers clone the graphic instead of taking it.
const TDocxReader::TMemberPicture* TDocxReader::ReadPictureMember(std::u16string_view memberPath) {
  const std::u16string key(memberPath);
  if (const auto found = pictureMembers_.find(key); found != pictureMembers_.end())
    return found->second.graphic.Kind() == kGraphicNone ? nullptr : &found->second;
  // A member that cannot be used is remembered too, so that it is not read again.
  TMemberPicture& picture = pictureMembers_[key];
  std::string bytes;
  try {
    if (!package_.ReadMember(memberPath, limits::kMaxDocxPictureBytes, bytes)) return nullptr;
  } catch (const EFormatFailure&) {
    return nullptr;  // a damaged picture is left out; the text stays
  }
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  bytes = {};
  // Has to come before the inspection, since the kind and size are taken from data as this call
  // leaves it.
  GifAsPng(data);
  picture.info = InspectPictureBytes(data);
  if (picture.info.kind == kGraphicNone) return nullptr;
  KeepReadPicture(picture.graphic, picture.info.kind, data, doc_.PictureBacking());
  picture.graphic.isWindowsMetafile = picture.info.windowsMetafile ? 1 : 0;
  picture.graphic.metafileExtX = picture.info.metafileExtX;
  picture.graphic.metafileExtY = picture.info.metafileExtY;
  return &picture;
}

// Makes a new shape for each use of a member, even when the member is already cached. Uses that
// fail count towards the limit too.
TShape* TDocxReader::LoadPictureMember(std::u16string_view memberPath) {
  if (memberPath.empty()) return nullptr;
  CountPicture();
  const TMemberPicture* picture = ReadPictureMember(memberPath);
  if (!picture) return nullptr;
  const TPictureBytesInfo& info = picture->info;
  auto shape = std::make_unique<TShape>();
  shape->graphic = picture->graphic.Clone();
  shape->props.naturalWidth = info.widthTwips;
  shape->props.naturalHeight = info.heightTwips;
  // A new picture goes above the shapes already there; starting from -1 gives the first one order
  // 0.
  std::int32_t top = -1;
  for (const auto& other : doc_.Shapes) top = std::max(top, other->props.zOrder);
  shape->props.zOrder = top + 1;
  doc_.Shapes.push_back(std::move(shape));
  // The list holds the shapes through pointers, so this address stays valid when the list grows
  // later.
  return doc_.Shapes.back().get();
}

void TDocxReader::AddIncludePictureField(std::u16string_view target) {
  std::u16string address(target);
  // Each "%20" becomes a space, so "my%20pic.png" is written into the field code as "my pic.png".
  // Other escapes stay as they are.
  for (std::size_t at = address.find(u"%20"); at != std::u16string::npos;
       at = address.find(u"%20", at + 1)) {
    address.replace(at, 3, u" ");
  }
  TField& field = ctx_.AddDocumentField(NewFieldOfType(kFieldTypeIncludePicture));
  std::u16string& code = field.text;
  code = u"INCLUDEPICTURE \"";
  code.append(address);
  code.push_back(u'"');
  // Taken before the start tag is appended, so that the position is that of the tag itself. It
  // names the last paragraph of the document, which must therefore be the current one.
  field.start = MakePos(doc_.ParCount() - 1, ctx_.currentPar->length);
  ctx_.currentPar->AppendTag(kTagFieldStart, field.Ref());
  // A single space stands between the two tags as the field's content.
  ctx_.AppendChar(u' ');
  ctx_.currentPar->AppendTag(kTagFieldEnd, field.Ref());
}

// The tag holds a reference to the shape, which must already be in doc_.Shapes.
void TDocxReader::AppendInlineShape(TShape& shape) {
  shape.props.wrapType = kWrapInline;
  ctx_.currentPar->AppendTag(kTagShape, shape.Ref());
}

// ---- VML --------------------------------------------------------------------------------

TShape* TDocxReader::ReadVmlPicture(const TXML& element, const TWalk& walk) {
  const TXML* vml = &element.FindChild("v:shape");
  // v:rect is looked at when there is no v:shape; horizontal lines can come in either.
  if (vml->IsEmptyElement()) vml = &element.FindChild("v:rect");
  if (vml->IsEmptyElement()) return nullptr;
  const TVmlSize size = VmlStyleSize(*vml);
  const TXML& imageData = vml->FindChild("v:imagedata");
  if (!imageData.IsEmptyElement()) {
    TShape* shape = ReadPicture(imageData, walk);
    if (!shape) return nullptr;
    TShapeProps& props = shape->props;
    // When the bytes gave no natural size, the style's size stands in for it before the scale is
    // worked out, and the scale then comes to about 100. Without a style size the scale is left
    // alone.
    if (props.naturalWidth <= 0 && size.width)
      props.naturalWidth = ClampTo32(*size.width / kEmuPerTwip);
    if (props.naturalHeight <= 0 && size.height)
      props.naturalHeight = ClampTo32(*size.height / kEmuPerTwip);
    if (size.width) props.scaleX = ScaleOf(*size.width, props.naturalWidth);
    if (size.height) props.scaleY = ScaleOf(*size.height, props.naturalHeight);
    if (vml->FindChild("o:lock").AttrIs("aspectratio", "t")) props.Set(kPropLockAspectRatio, 1);
    return shape;
  }
  // Without image data, a shape is kept only if it is marked as a horizontal line.
  if (!vml->AttrIs("o:hr", "t")) return nullptr;
  // A horizontal line does not pass through LoadPictureMember, so it is counted here.
  CountPicture();
  auto shape = std::make_unique<TShape>();
  TShapeProps& props = shape->props;
  if (size.width) {
    // From EMU to twips, with 20 twips to a point: 72pt is 914400 EMU and gives 1440.
    props.Set(kPropWidthHR, ClampTo32(*size.width * 20 / kEmuPerPoint));
  } else {
    props.Set(kPropPctHR, 1000);
  }
  if (size.height) props.Set(kPropHeightHR, ClampTo32(*size.height * 20 / kEmuPerPoint));
  props.Set(kPropPctHR, std::clamp(DocxIntAttrOr(*vml, "o:hrpct", 1000), 0, 1000));
  std::string align;
  vml->GetAttr("o:hralign", align);
  props.Set(kPropAlignHR, align == "center" ? 1 : align == "right" ? 2 : 0);
  std::string fill;
  if (vml->GetAttr("fillcolor", fill)) {
    std::int32_t color = kUndefined;
    // "#" and six digits are read as a number, other text as a colour name. An unknown or
    // automatic colour leaves the fill unset.
    if (fill.size() == 7 && fill[0] == '#') {
      color = DocxColor(fill.substr(1));
    } else {
      color = VmlColorByName(fill);
    }
    if (color != kUndefined && color != kAutoColor) props.Set(kPropFillColor, color);
  }
  MakeHorizontalRulePicture(*shape, doc_.PictureBacking());
  doc_.Shapes.push_back(std::move(shape));
  return doc_.Shapes.back().get();
}

// ---- DrawingML -----------------------------------------------------------------------------

void TDocxReader::ReadDrawing(const TXML& element, TWalk& walk) {
  const TXML* frame = &element.FindChild("wp:inline");
  bool floating = false;
  if (frame->IsEmptyElement()) {
    frame = &element.FindChild("wp:anchor");
    floating = true;
    if (frame->IsEmptyElement()) return;
  }
  // Inside a note a floating picture is placed in line, whether the note is part of the document
  // being read or the target of the load.
  if (walk.inNote || (ctx_.options.loadTarget & kLoadIntoNote)) floating = false;
  const TXML& extent = frame->FindChild("wp:extent");
  // The shown size is kept in members while this drawing is read, and each return below sets it
  // back to zero so that it does not carry over to the next picture. Missing or negative values
  // count as 0.
  extentX_ = std::max<std::int64_t>(Int64Attr(extent, "cx").value_or(0), 0);
  extentY_ = std::max<std::int64_t>(Int64Attr(extent, "cy").value_or(0), 0);
  const TXML& blip = frame->FindChild("a:graphic")
                         .FindChild("a:graphicData")
                         .FindChild("pic:pic")
                         .FindChild("pic:blipFill")
                         .FindChild("a:blip");
  TShape* shape = blip.IsEmptyElement() ? nullptr : ReadPicture(blip, walk);
  if (!shape) {
    extentX_ = extentY_ = 0;
    return;
  }
  TShapeProps& props = shape->props;
  std::u16string description;
  frame->FindChild("wp:docPr").GetAttrW("descr", description);
  std::replace(description.begin(), description.end(), u'\n', u'\r');
  props.description = std::move(description);
  const TXML& locks = frame->FindChild("wp:cNvGraphicFramePr").FindChild("a:graphicFrameLocks");
  std::string lock;
  // The property is set only when the attribute is there, which keeps an explicit "0" apart from
  // no statement.
  if (locks.GetAttr("noChangeAspect", lock))
    props.Set(kPropLockAspectRatio, lock == "1" || lock == "true" || lock == "on" ? 1 : 0);
  // The order matters: the natural size is completed first, the scale is worked out from it, and
  // the program's own record comes last so that it can replace both.
  if (props.naturalWidth <= 0) props.naturalWidth = ClampTo32(extentX_ / kEmuPerTwip);
  if (props.naturalHeight <= 0) props.naturalHeight = ClampTo32(extentY_ / kEmuPerTwip);
  props.scaleX = ScaleOf(extentX_, props.naturalWidth);
  props.scaleY = ScaleOf(extentY_, props.naturalHeight);
  ReadOwnPictureSize(frame->FindChild("xqv:picSize"), *shape);

  if (!floating) {
    if (!frame->FindChild("xqv:zoomToFitPage").IsEmptyElement()) props.fitToBox = 1;
    AppendInlineShape(*shape);
    extentX_ = extentY_ = 0;
    return;
  }
  bool behind = false, inCell = false;
  DocxBoolAttr(*frame, "behindDoc", behind);
  if (behind) props.Set(kPropBehindDocument, 1);
  std::string layoutInCell;
  // As with the aspect lock, an absent attribute leaves the property unset instead of setting it
  // to 0.
  if (frame->GetAttr("layoutInCell", layoutInCell)) {
    DocxBoolAttr(*frame, "layoutInCell", inCell);
    props.Set(kPropLayoutInCell, inCell ? 1 : 0);
  }
  // Replaces the order that LoadPictureMember gave. Values above 2147483647 are cut to that.
  if (const auto height = Int64Attr(*frame, "relativeHeight")) props.zOrder = ClampTo32(*height);
  // Stays in force when the frame has none of the wrap elements below.
  props.wrapType = kWrapSquare;
  const std::pair<std::string_view, std::int32_t> wraps[] = {
      {"wp:wrapThrough", kWrapThrough},
      {"wp:wrapTight", kWrapTight},
      {"wp:wrapNone", kWrapNone},
      {"wp:wrapSquare", kWrapSquare},
      {"wp:wrapTopAndBottom", kWrapTopBottom}};
  // The first element found in the order of this table decides, not the first in the frame.
  for (const auto& [tag, type] : wraps) {
    const TXML& wrap = frame->FindChild(tag);
    if (wrap.IsEmptyElement()) continue;
    props.wrapType = type;
    std::string side;
    wrap.GetAttr("wrapText", side);
    // "left" gives 1, "right" 2 and "largest" 3; a missing or other word gives 0.
    props.wrapSide = KeywordIndexOf(side, {"left", "right", "largest"});
    for (const TXML* point : wrap.FindChild("wp:wrapPolygon").Children()) {
      if (point->Tag() != "wp:lineTo") continue;
      const auto x = Int64Attr(*point, "x"), y = Int64Attr(*point, "y");
      // A point needs both coordinates, and points past the first 10000 are dropped, which bounds
      // the memory a file can ask for.
      if (x && y && props.wrapPolygon.size() < 10000)
        props.wrapPolygon.emplace_back(ClampTo32(*x), ClampTo32(*y));
    }
    break;
  }
  const TXML& horizontal = frame->FindChild("wp:positionH");
  std::string text;
  // An alignment is taken before an offset. With neither readable, floatRect[0] keeps its value,
  // and the test for kUndefined below decides whether a right edge is set.
  if (horizontal.FindChild("wp:align").IsEmptyElement()) {
    if (const auto offset = DocxParseInt(horizontal.FindChild("wp:posOffset").Text()))
      props.floatRect[0] = ClampTo32(*offset / kEmuPerTwip);
  } else {
    props.Set(kPropPosH, KeywordIndexOf(Utf16ToUtf8(horizontal.FindChild("wp:align").Text()),
                                        {"left", "center", "right", "inside", "outside"}));
    props.floatRect[0] = 0;
  }
  if (horizontal.GetAttr("relativeFrom", text)) {
    // Here "margin" is 0, so one is taken off the list index: "page" is found at 2 and gives 1. An
    // unknown word would give -1, and max turns it into 0, the same as "margin".
    props.Set(
        kPropPosRelH,
        std::max(0, KeywordIndexOf(text, {"margin", "page", "column", "character", "leftMargin",
                                          "rightMargin", "insideMargin", "outsideMargin"}) -
                        1));
  }
  const TXML& vertical = frame->FindChild("wp:positionV");
  if (vertical.FindChild("wp:align").IsEmptyElement()) {
    if (const auto offset = DocxParseInt(vertical.FindChild("wp:posOffset").Text()))
      props.floatRect[1] = ClampTo32(*offset / kEmuPerTwip);
  } else {
    props.Set(kPropPosV, KeywordIndexOf(Utf16ToUtf8(vertical.FindChild("wp:align").Text()),
                                        {"top", "center", "bottom", "inside", "outside"}));
    props.floatRect[1] = 0;
  }
  // text is shared with the horizontal position, but it is used only after GetAttr has filled it
  // again.
  if (vertical.GetAttr("relativeFrom", text)) {
    props.Set(kPropPosRelV,
              std::max(0, KeywordIndexOf(text, {"margin", "page", "paragraph", "line", "topMargin",
                                                "bottomMargin", "insideMargin", "outsideMargin"}) -
                              1));
  }
  // The right edge is the left one plus the shown width in twips; for an aligned picture the
  // rectangle starts at 0 and holds just the size. The bottom edge follows in the same way.
  if (props.floatRect[0] != kUndefined)
    props.floatRect[2] = ClampTo32(props.floatRect[0] + extentX_ / kEmuPerTwip);
  if (props.floatRect[1] != kUndefined)
    props.floatRect[3] = ClampTo32(props.floatRect[1] + extentY_ / kEmuPerTwip);
  const std::pair<std::string_view, std::int32_t> distances[] = {{"distL", kPropWrapDistLeft},
                                                                 {"distT", kPropWrapDistTop},
                                                                 {"distR", kPropWrapDistRight},
                                                                 {"distB", kPropWrapDistBottom}};
  for (const auto& [name, id] : distances) {
    if (const auto value = Int64Attr(*frame, name)) props.Set(id, ClampTo32(*value));
  }
  if (walk.inHeaderFooter) shape->layer = kHeaderFooterLayer;
  auto anchor = NewFieldOfKind(kFieldShapeAnchor);
  // The shape and its anchor field point at each other. The field is moved into the document
  // first, and the address kept in the shape is that of the stored field.
  anchor->shape = shape;
  TField& field = ctx_.AddDocumentField(std::move(anchor));
  shape->anchor = &field;
  // The two tags have nothing between them: they mark the place in the text that the floating
  // shape belongs to.
  ctx_.currentPar->AppendTag(kTagFieldStart, field.Ref());
  ctx_.currentPar->AppendTag(kTagFieldEnd, field.Ref());
  extentX_ = extentY_ = 0;
}

}  // namespace qm
