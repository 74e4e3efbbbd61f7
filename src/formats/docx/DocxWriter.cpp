// The DOCX writer at package level: parts, content types, relationships,
// document properties, settings, the property builders, styles and numbering.
#include "formats/docx/DocxWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/Files.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/containers/ZipWriter.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/DateValues.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/HtmlGlyphs.h"
#include "formats/OutputBuffer.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/docx/DocxWriterImpl.h"
#include "formats/docx/OoxmlNames.h"

namespace qm {
namespace {

constexpr std::string_view kApplication = "Quilmere Word Processor";
constexpr std::string_view kAppVersion = "5.0.0.15";
// The size is written through the kCharSize slot as w:sz, which counts half-points, so 20 means 10
// points. A style without a base must name its own size because of this, as WriteStylesPart does
// below.
constexpr std::int32_t kDocDefaultsSize = 20;

// Widens byte by byte, so the text must be plain 7-bit ASCII. A multi-byte UTF-8 character would
// come out as several separate units.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A Windows colour (0x00BBGGRR) as "rrggbb", the automatic colour as "auto".
std::string ColorText(std::int32_t color) {
  // An undefined colour also reads as "auto", so a caller that must tell "not set" from
  // "automatic" has to test IsDefined before calling.
  if (color == kAutoColor || !IsDefined(color)) return "auto";
  const auto value = static_cast<std::uint32_t>(color);
  char text[8];
  // The low byte is red, so it is printed first: 0x00FF8000 gives 00, 80, ff and the text
  // "0080ff". The masks hold each part to two digits, which is what lets six digits and the
  // terminating zero fit the eight-byte buffer.
  std::snprintf(text, sizeof text, "%.2x%.2x%.2x", value & 0xFF, (value >> 8) & 0xFF,
                (value >> 16) & 0xFF);
  return text;
}

// Days since 30 December 1899 as an ISO 8601 UTC time.
std::string DateText(double value) {
  std::array<std::int32_t, 6> parts;
  DateParts(value, parts);
  char text[160];
  // The parts come in the order year, month, day, hour, minute, second. Everything but the year is
  // padded to two digits, as ISO 8601 asks, and the closing Z marks the time as UTC.
  std::snprintf(text, sizeof text, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", parts[0], parts[1], parts[2],
                parts[3], parts[4], parts[5]);
  return text;
}

std::string_view ContentTypeOfExtension(std::string_view extension) {
  if (extension == "emf") return "image/x-emf";
  if (extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "rels") return "application/vnd.openxmlformats-package.relationships+xml";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "wmf") return "image/x-wmf";
  // An extension without a case above ends up here, which is right for "xml" but not for a new
  // picture type. An extension passed to AddDefault needs its own case, or its files are declared
  // as XML in the content types.
  return "application/xml";
}

// Keeps three states apart: an undefined value writes nothing and leaves the property to
// inheritance, zero writes an explicit val="0" that turns off an inherited setting, and a non-zero
// value writes the bare element, which OOXML reads as on.
void OnOff(TXML& parent, std::string_view name, std::int32_t value) {
  if (!IsDefined(value)) return;
  TXML& element = parent.AddWChild(name);
  if (value == 0) element.AddWVal("0");
}

// Zero is a real value here and is written; only an undefined one is left out.
void IntVal(TXML& parent, std::string_view name, std::int32_t value) {
  if (IsDefined(value)) parent.AddWChild(name).AddWVal(Int(value));
}

// Returns the first match, or an empty view for a value that has no name in DOCX. Callers test for
// the empty view and drop the attribute or choose another way to write the value.
std::string_view NameByValue(std::span<const TDocxNamedValue> table, std::int32_t value) {
  for (const TDocxNamedValue& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return {};
}

std::u16string FontName(std::int32_t font) {
  // A reference that is not positive is not looked up at all. That case and a font missing from
  // the registry both fall back to Times New Roman, so a font name is written either way.
  const TRegFont* record = font > 0 ? RegFontByRef(font) : nullptr;
  return record ? record->name : std::u16string(u"Times New Roman");
}

TFontRef WriterDefaultFont() {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  const TFontRef font = format[kCharFont];
  // The default format's font is used only while it is still registered. Otherwise the fallback
  // below may add a font to the shared font table, so this lookup can change program state.
  if (font > 0 && RegFontByRef(font)) return font;
  return FindOrAddFont(u"Times New Roman").ref;
}

}  // namespace

TFormatResult WriteDOCX(TSaveContext& context) {
  try {
    TDocxWriter writer(context);
    writer.Write();
  } catch (const std::exception&) {
    // The failure is turned into a result inside the handler, while the exception is still the
    // current one. Exceptions of types not derived from std::exception pass through to the caller.
    return CurrentFailure();
  }
  return TFormatResult::Done();
}

void InstallDocxWriter() { SetFormatWriter(kFormatDOCX, WriteDOCX); }

// ---- The writer ---------------------------------------------------------------------------

TDocxWriter::TDocxWriter(TSaveContext& context)
    : ctx_(context), doc_(context.Doc), options_(context.Options) {
  defaultChars_ = DefaultCharFormat();
  // The default format may name a font that is not registered, so the slot is replaced with one
  // that is. These completed defaults fill the gaps in the styles and serve as the base of styles
  // that have none.
  defaultChars_[kCharFont] = WriterDefaultFont();
  defaultPars_ = DefaultParFormat();
}

void TDocxWriter::Write() {
  // Which sections the range reaches decides their properties and headers;
  // a document just read or edited may not have placed them yet.
  doc_.UpdateSectionBounds();
  AddDefault("rels");
  AddDefault("xml");
  // The main part has to exist before the settings, styles, numbering and note parts are made,
  // because each of them adds a relationship to it. The name must also match the target of rId1 in
  // WritePackage.
  document_ = &NewPart("word/document.xml", "w:document", OoxmlContentType("document.main"));
  current_ = document_;
  WriteSettings();
  WriteCoreProperties();
  WriteAppProperties();
  // The order of these four calls matters. ComputeEffectiveStyles sets the number of styles and
  // numbers the lists, MakeStyleIds sizes its table from that, and the numbering and styles parts
  // then refer to those ids and numbers. The body comes after them, since ValidStyle rejects every
  // index until the ids exist.
  ComputeEffectiveStyles();
  MakeStyleIds();
  WriteNumberingPart();
  WriteStylesPart();

  TXML& root = *document_->root;
  DeclareDocumentFamily(root);
  TXML& body = root.AddWChild("body");
  const TDocRange& range = options_.range;
  WriteStoryRange(range.start.paragraph, range.start.offset, range.end.paragraph, range.end.offset,
                  *document_, body);
  // A reader takes the body's last paragraph mark for the end of the
  // document, not for part of the fragment: a selection that ends with a
  // mark of its own keeps it with one more, empty paragraph.
  if ((options_.flags & kSaveSelection) && range.end.paragraph < doc_.ParCount() &&
      range.end.offset >= doc_.Par(range.end.paragraph).length) {
    body.AddWChild("p");
  }
  // Bit 1 stands for the footnote separator and bit 2 for the endnote separator. When either is
  // switched off, both note parts are made even if the body has no notes, because an undrawn
  // separator is recorded there. A part that exists already is simply returned by NotePart.
  if ((doc_.NoteSeparators & 3) != 3) {
    NotePart(kFootnote);
    NotePart(kEndnote);
  }
  // Comes last because it serialises the trees as they stand. A part, relationship or picture
  // added afterwards would not reach the package.
  WritePackage();
}

// ---- Package ------------------------------------------------------------------------------

TDocxOutputPart& TDocxWriter::NewPart(std::string name, std::string_view rootTag,
                                      std::string_view contentType) {
  // The part sits on the heap, so the reference returned here, and the pointers kept in document_,
  // current_ and noteParts_, stay valid when parts_ grows and moves its elements.
  auto part = std::make_unique<TDocxOutputPart>();
  part->name = std::move(name);
  part->tree = std::make_unique<TXmlDocument>();
  part->root = &part->tree->NewRoot(rootTag);
  // Part names in the content types start with a slash, while the names inside the archive do not.
  // A part given no content type gets no override and falls under the default for its extension.
  if (!contentType.empty()) overrides_.emplace_back("/" + part->name, std::string(contentType));
  parts_.push_back(std::move(part));
  return *parts_.back();
}

void TDocxWriter::AddDefault(std::string_view extension) {
  if (std::find(defaults_.begin(), defaults_.end(), extension) == defaults_.end())
    defaults_.emplace_back(extension);
}

std::string TDocxWriter::AddRelationship(TDocxOutputPart& part, std::string_view type,
                                         const std::string& target) {
  for (const TDocxOutputPart::TRelationship& existing : part.relationships) {
    // Relationships are matched by target alone, within one part. A second request for the same
    // target gets the existing id, and the type it passes is ignored.
    if (existing.target == target) return existing.id;
  }
  // One counter serves the relationships of all parts, so an id made here is not repeated in
  // another part. The package relationships use fixed ids but stand in a file of their own, where
  // they cannot clash.
  std::string id = "rId" + Int(relationshipCounter_++);
  part.relationships.push_back({id, std::string(type), target});
  return id;
}

void TDocxWriter::DeclareDocumentFamily(TXML& root) {
  root.SetPreserveSpace(true);
  root.AddUriAttr("xmlns:mc", "/markup-compatibility/2006");
  root.AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  root.AddUriAttr("xmlns:r", "/officeDocument/2006/relationships");
  root.AddUriAttr("xmlns:m", "/officeDocument/2006/math");
  root.AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
  root.AddAttr("xmlns:wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing");
  root.AddUriAttr("xmlns:wp", "/drawingml/2006/wordprocessingDrawing");
  root.AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  root.AddUriAttr("xmlns:w", "/wordprocessingml/2006/main");
  root.AddAttr("xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");
  root.AddAttr("xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml");
  // Tells readers that do not know the w15 namespace to skip its elements, such as the
  // w15:collapsed that BuildParPr writes, instead of rejecting the document. The prefix named here
  // has to be declared on the same root, which the line above does.
  root.AddAttr("mc:Ignorable", "w15");
}

// Carries values of the program's own, such as those with the xqv prefix, that have no element in
// the format. The mark set at the end is what tells such a child from an ordinary element.
void TDocxWriter::AddComment(TXML& parent, std::string_view name, std::u16string_view value) {
  TXML& comment = parent.AddChild(name);
  comment.SetText(value);
  comment.MarkAsDataComment();
}

// 1 January 1980, 00:00, the date every part carries.
constexpr std::uint32_t kPartDateTime = 0x00210000;

// Builds the content types and package relationships from what the earlier steps collected, then
// writes them, the parts, the relationships of each part and last the pictures.
void TDocxWriter::WritePackage() {
  TXmlDocument typesTree;
  TXML& types = typesTree.NewRoot("Types");
  types.AddUriAttr("xmlns", "/package/2006/content-types");
  for (const std::string& extension : defaults_) {
    types.AddChild("Default")
        .AddAttr("Extension", extension)
        .AddAttr("ContentType", ContentTypeOfExtension(extension));
  }
  for (const auto& [name, type] : overrides_)
    types.AddChild("Override").AddAttr("PartName", name).AddAttr("ContentType", type);

  TXmlDocument packageTree;
  TXML& packageRels = packageTree.NewRoot("Relationships");
  packageRels.AddUriAttr("xmlns", "/package/2006/relationships");
  // The targets must equal the names passed to NewPart for the main document and the two property
  // parts. Renaming one there without changing it here leaves a relationship that points at
  // nothing.
  const std::array<std::array<std::string_view, 3>, 3> fixed = {{
      {"rId1", "/officeDocument/2006/relationships/officeDocument", "word/document.xml"},
      {"rId2", "/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
      {"rId3", "/officeDocument/2006/relationships/extended-properties", "docProps/app.xml"},
  }};
  for (const auto& [id, type, target] : fixed)
    packageRels.AddChild("Relationship")
        .AddAttr("Id", id)
        .AddUriAttr("Type", type)
        .AddAttr("Target", target);

  // The archive is streamed: its bytes go straight to the save context's output as they are
  // produced and are not gathered in memory first.
  TZipWriter zip([this](std::string_view bytes) {
    WriteBytes(bytes.data(), bytes.size(), ctx_);
    return true;
  });
  // The default level packs the parts smaller than other word processors
  // do, at a fraction of the best level's time.
  zip.level = 6;
  auto add = [&](std::string_view name, std::string_view bytes) {
    if (!zip.AddData(Ascii(name), bytes, kPartDateTime))
      throw EOutputWriteFailed("a package part could not be written");
  };
  // Parts go into the compressor as they are serialised.
  auto addTree = [&](std::string_view name, const TXML& root) {
    const auto pieces = [&root](const TZipSink& piece) {
      return SaveXmlPieces(root, kXmlDeclaration, piece);
    };
    if (!zip.AddPieces(Ascii(name), pieces, kPartDateTime))
      throw EOutputWriteFailed("a package part could not be written");
  };
  addTree("[Content_Types].xml", types);
  addTree("_rels/.rels", packageRels);
  for (const auto& part : parts_) addTree(part->name, *part->root);
  for (const auto& part : parts_) {
    // A part without relationships gets no .rels file at all.
    if (part->relationships.empty()) continue;
    TXmlDocument tree;
    TXML& rels = tree.NewRoot("Relationships");
    rels.AddUriAttr("xmlns", "/package/2006/relationships");
    for (const TDocxOutputPart::TRelationship& relationship : part->relationships) {
      rels.AddChild("Relationship")
          .AddAttr("Id", relationship.id)
          .AddAttrW("Type", Utf8ToUtf16(OoxmlRelationshipUri(relationship.type)))
          .AddAttr("Target", relationship.target);
    }
    // Relationships lie in a _rels folder beside their part: "word/document.xml" gives the folder
    // "word/" and the name "word/_rels/document.xml.rels". For a name without a slash, npos + 1
    // wraps to 0, so the later substr takes the whole name.
    const std::size_t slash = part->name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part->name.substr(0, slash + 1);
    addTree(folder + "_rels/" + part->name.substr(slash + 1) + ".rels", rels);
  }
  // Compressed pictures gain nothing from deflating again.
  for (const TDocxMedia& media : media_) {
    // The switch is set anew for each picture, so an EMF, WMF or SVG file that follows a PNG is
    // compressed again.
    zip.store = media.name.ends_with(".png") || media.name.ends_with(".jpeg");
    add("word/media/" + media.name, media.bytes);
  }
  zip.store = false;
  if (!zip.Finish()) throw EOutputWriteFailed("the package could not be finished");
  // Only a save to a file is flushed here, and only once the archive has been finished.
  if (options_.target == kTargetFile) FlushOutput(ctx_);
}

// ---- Properties and settings -------------------------------------------------------------------

void TDocxWriter::WriteCoreProperties() {
  TXML& root = *NewPart("docProps/core.xml", "cp:coreProperties",
                        "application/vnd.openxmlformats-package.core-properties+xml")
                    .root;
  root.AddUriAttr("xmlns:cp", "/package/2006/metadata/core-properties");
  root.AddAttr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  root.AddAttr("xmlns:dcterms", "http://purl.org/dc/terms/");
  root.AddAttr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
  root.AddAttr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  // Blanks around a property text are its own, not layout.
  root.SetPreserveSpace(true);
  const TDocProps& props = doc_.Props;
  auto text = [&](std::string_view tag, std::u16string_view value) {
    // An empty property leaves out its element, so most absent texts are not written as empty
    // ones.
    if (!value.empty()) root.AddTextChild(tag, value);
  };
  auto date = [&](std::string_view tag, double value) {
    // Zero stands for a date that is not set. Written out, it would become a date in 1899.
    if (value == 0) return;
    root.AddTextChild(tag, Ascii(DateText(value))).AddAttr("xsi:type", "dcterms:W3CDTF");
  };
  // Without an author neither name is written, even if a last author is known. With one, the last
  // author falls back to the author, so both elements appear together.
  if (!props.Author.empty()) {
    text("dc:creator", props.Author);
    text("cp:lastModifiedBy", props.LastAuthor.empty() ? props.Author : props.LastAuthor);
  }
  date("dcterms:created", props.Created);
  // A modification date equal to or earlier than the creation date is left out.
  if (props.Revised > props.Created) date("dcterms:modified", props.Revised);
  // Does not go through the date helper, because cp:lastPrinted carries no xsi:type attribute,
  // unlike the two dcterms dates.
  if (props.Printed != 0) root.AddTextChild("cp:lastPrinted", Ascii(DateText(props.Printed)));
  text("dc:title", props.Title);
  text("dc:subject", props.Subject);
  text("cp:category", props.Category);
  text("cp:keywords", props.Keywords);
  // A document made as a copy of a selection writes no revision number. Otherwise the number is
  // written even when it is zero.
  if (!doc_.Flag(kFlagSelectionCopy)) root.AddTextChild("cp:revision", Ascii(Int(props.Revision)));
  text("cp:version", props.VersionText);
  text("dc:description", props.Comments);
}

void TDocxWriter::WriteAppProperties() {
  TXML& root = *NewPart("docProps/app.xml", "Properties",
                        "application/vnd.openxmlformats-officedocument.extended-properties+xml")
                    .root;
  root.AddUriAttr("xmlns", "/officeDocument/2006/extended-properties");
  root.AddUriAttr("xmlns:vt", "/officeDocument/2006/docPropsVTypes");
  root.SetPreserveSpace(true);
  const TDocProps& props = doc_.Props;
  auto count = [&](std::string_view tag, std::int32_t value) {
    // A count of zero or less is taken as not known and left out.
    if (value > 0) root.AddTextChild(tag, Ascii(Int(value)));
  };
  count("Characters", props.Chars);
  count("CharactersWithSpaces", props.CharsWithSpaces);
  count("Words", props.Words);
  count("Pages", props.Pages);
  if (!props.Manager.empty()) root.AddTextChild("Manager", props.Manager);
  if (!props.Company.empty()) root.AddTextChild("Company", props.Company);
  // The paragraph count is taken from the length of the main story at this moment, while the other
  // counts are the values stored with the document properties.
  root.AddTextChild("Paragraphs", Ascii(Int(doc_.StoryLen[kStoryMain])));
  root.AddTextChild("Application", Ascii(kApplication));
  AddComment(root, "xqv:appVersion", Ascii(kAppVersion));
  if (SaveRecordsCaret(doc_, options_)) {
    const TDocPos caret = MainTextCaret(doc_);
    // A position of zero is not recorded, so a missing value stands for the first paragraph or the
    // start of the paragraph.
    if (caret.paragraph > 0) AddComment(root, "xqv:caretPosPar", Ascii(Int(caret.paragraph)));
    if (caret.offset > 0) AddComment(root, "xqv:caretPosChar", Ascii(Int(caret.offset)));
  }
  if (SaveRecordsWritingTarget(doc_, options_)) {
    AddComment(root, "xqv:wrtTargType", Ascii(Int(doc_.WritingTargetKind)));
    AddComment(root, "xqv:wrtTarg", Ascii(Int(doc_.WritingTarget)));
    AddComment(root, "xqv:wrtTargRelTo", Ascii(Int(doc_.WritingTargetRelativeTo)));
  }
  // The copy that made the selection recorded what it held of its table,
  // which the paste of the fragment goes by.
  if (options_.flags & kSaveSelection)
    AddComment(root, "xqv:tblSelType", Ascii(Int(doc_.TableSelectionKind)));
}

void TDocxWriter::WriteSettings() {
  TDocxOutputPart& part = NewPart("word/settings.xml", "w:settings", OoxmlContentType("settings"));
  AddRelationship(*document_, "settings", "settings.xml");
  TXML& root = *part.root;
  root.AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  root.AddUriAttr("xmlns:r", "/officeDocument/2006/relationships");
  root.AddUriAttr("xmlns:m", "/officeDocument/2006/math");
  root.AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
  root.AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  root.AddUriAttr("xmlns:w", "/wordprocessingml/2006/main");
  root.AddUriAttr("xmlns:sl", "/schemaLibrary/2006/main");

  static constexpr std::string_view kZoomKinds[] = {"none", "bestFit", "textFit", "fullPage"};
  TXML& zoom = root.AddWChild("zoom");
  // Only fits 1 to 3 have a kind to name. Any other value leaves the attribute out, and the
  // percentage below is written in both cases.
  if (doc_.SavedView.zoomFit >= 1 && doc_.SavedView.zoomFit <= 3)
    zoom.AddWVal(kZoomKinds[doc_.SavedView.zoomFit]);
  zoom.AddWAttr("percent", Int(doc_.SavedView.zoom));
  // DOCX keeps mirrored margins and separate even-page headers as settings of the whole document,
  // not of a section. The first section therefore speaks for all, and a document without sections
  // writes neither.
  const TSection* first = doc_.Sections.empty() ? nullptr : doc_.Sections.front().get();
  if (first && first->pageSetup.mirrorMargins > 0) root.AddWChild("mirrorMargins");
  root.AddWChild("defaultTabStop").AddWVal(Int(doc_.DefaultTabWidth));
  const THyphenationSettings& hyphenation = doc_.Hyphenation;
  if (hyphenation.AutoHyphenate) root.AddWChild("autoHyphenation");
  root.AddWChild("hyphenationZone").AddWVal(Int(hyphenation.HyphenationZone));
  // The element states the opposite of the setting, so it appears when words in capitals are not
  // to be hyphenated.
  if (!hyphenation.HyphenateCaps) root.AddWChild("doNotHyphenateCaps");
  if (first && first->pageSetup.facingPages > 0) root.AddWChild("evenAndOddHeaders");
  // Ids 0 and 1 are the separator and continuation separator that NotePart writes. The two places
  // must agree, and a real note cannot use either number.
  if (ctx_.HasFootnotes) {
    TXML& notes = root.AddWChild("footnotePr");
    notes.AddWChild("footnote").AddWAttr("id", "0");
    notes.AddWChild("footnote").AddWAttr("id", "1");
  }
  if (ctx_.HasEndnotes) {
    TXML& notes = root.AddWChild("endnotePr");
    notes.AddWChild("endnote").AddWAttr("id", "0");
    notes.AddWChild("endnote").AddWAttr("id", "1");
  }
}

TDocxOutputPart& TDocxWriter::NotePart(int noteKind) {
  // Anything that is not kEndnote counts as a footnote. Index 0 holds the footnote part and index
  // 1 the endnote part.
  const auto kind = static_cast<std::size_t>(noteKind == kEndnote ? 1 : 0);
  // The part is made on the first request and handed back afterwards, so it can be asked for
  // repeatedly without adding a second part, relationship or pair of separators.
  if (noteParts_[kind]) return *noteParts_[kind];
  const std::string name = kind == 0 ? "footnotes" : "endnotes";
  const std::string element = kind == 0 ? "footnote" : "endnote";
  // The one name serves as file name, root element, content type key and relationship type, so its
  // spelling has to be exactly the one OOXML uses.
  TDocxOutputPart& part = NewPart("word/" + name + ".xml", "w:" + name, OoxmlContentType(name));
  AddRelationship(*document_, name, name + ".xml");
  DeclareDocumentFamily(*part.root);
  const bool drawn = (doc_.NoteSeparators & (kind == 0 ? 1 : 2)) != 0;
  const std::array<std::string_view, 2> types = {"separator", "continuationSeparator"};
  for (int id = 0; id < 2; ++id) {
    TXML& note = part.root->AddWChild(element);
    note.AddWAttr("type", types[static_cast<std::size_t>(id)]).AddWAttr("id", Int(id));
    TXML& paragraph = note.AddWChild("p");
    // No space after and a line value of 240 with the automatic rule, which is single spacing,
    // keep the separator's paragraph from taking the wider spacing of the default style.
    paragraph.AddWChild("pPr")
        .AddWChild("spacing")
        .AddWAttr("after", "0")
        .AddWAttr("line", "240")
        .AddWAttr("lineRule", "auto");
    // A separator that is switched off still gets its note and an empty paragraph. Its id
    // therefore exists for the settings to refer to, and the missing line element is what says
    // that nothing is drawn.
    if (drawn) paragraph.AddWChild("r").AddWChild(types[static_cast<std::size_t>(id)]);
  }
  noteParts_[kind] = &part;
  return part;
}

// ---- Property builders --------------------------------------------------------------------------

void TDocxWriter::BuildRunPr(const TFontFormat& format, TXML& parent, bool inFieldCode) {
  bool any = false;
  // Finds out whether there is anything to write, so that a format with nothing set leaves no rPr
  // element. A font in a field code does not count, since it is not written there, and the style
  // slot is judged separately because it may hold a number that names no character style.
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    if (IsDefined(format[slot]) && !(inFieldCode && slot == kCharFont) && slot != kCharStyle)
      any = true;
  }
  if (IsCharacterStyle(format[kCharStyle])) any = true;
  if (!any) return;
  // The children below follow the sequence the WordprocessingML schema fixes for rPr. New
  // properties have to be put in at their schema position, not at the end.
  TXML& rPr = parent.AddWChild("rPr");
  const std::int32_t style = format[kCharStyle];
  if (IsCharacterStyle(style)) rPr.AddWChild("rStyle").AddWVal(StyleId(style));
  if (IsDefined(format[kCharFont]) && !inFieldCode) {
    const std::u16string name = FontName(format[kCharFont]);
    rPr.AddWChild("rFonts")
        .AddWAttrW("ascii", name)
        .AddWAttrW("hAnsi", name)
        .AddWAttrW("eastAsia", name);
  }
  OnOff(rPr, "b", format[kCharBold]);
  OnOff(rPr, "i", format[kCharItalic]);
  OnOff(rPr, "caps", format[kCharAllCaps]);
  OnOff(rPr, "smallCaps", format[kCharSmallCaps]);
  OnOff(rPr, "strike", format[kCharStrike]);
  OnOff(rPr, "dstrike", format[kCharDoubleStrike]);
  OnOff(rPr, "outline", format[kCharOutline]);
  OnOff(rPr, "shadow", format[kCharShadow]);
  OnOff(rPr, "emboss", format[kCharEmboss]);
  OnOff(rPr, "imprint", format[kCharEngrave]);
  const std::int32_t language = format[kCharLanguage];
  // "No proofing" is kept as a special language value but is an element of its own in DOCX. The
  // lang element further down leaves this value out.
  if (language == kNoProofLanguage) rPr.AddWChild("noProof").AddWVal("1");
  if (IsDefined(format[kCharColor])) rPr.AddWChild("color").AddWVal(ColorText(format[kCharColor]));
  IntVal(rPr, "spacing", format[kCharSpacing]);
  IntVal(rPr, "w", format[kCharScale]);
  IntVal(rPr, "kern", format[kCharKerning]);
  // DOCX counts the offset in half-points, hence the doubling: 3 is written as 6 and -3 as -6.
  // Widening to 64 bits first keeps a large offset from overflowing.
  if (IsDefined(format[kCharVerticalOffset]))
    rPr.AddWChild("position").AddWVal(Int(std::int64_t{format[kCharVerticalOffset]} * 2));
  IntVal(rPr, "sz", format[kCharSize]);
  const std::int32_t highlight = format[kCharHighlight];
  bool shaded = false;
  if (IsDefined(highlight)) {
    const std::string_view name = NameByValue(kDocxHighlightNames, highlight);
    // DOCX highlights come from a short list of named colours. A colour outside the list, and
    // white too, is written as shading instead. It is only remembered here because shd must follow
    // the underline element in the schema order.
    if (!name.empty() && name != "white") {
      rPr.AddWChild("highlight").AddWVal(name);
    } else {
      shaded = true;
    }
  }
  // An underline colour may be set without an underline kind. The element then carries the colour
  // alone and leaves the kind to what is inherited.
  if (IsDefined(format[kCharUnderline]) || IsDefined(format[kCharUnderlineColor])) {
    TXML& underline = rPr.AddWChild("u");
    if (IsDefined(format[kCharUnderline])) {
      const std::string_view name = NameByValue(kDocxUnderlineNames, format[kCharUnderline]);
      if (!name.empty()) underline.AddWVal(name);
    }
    if (IsDefined(format[kCharUnderlineColor]))
      underline.AddWAttr("color", ColorText(format[kCharUnderlineColor]));
  }
  if (shaded) {
    rPr.AddWChild("shd")
        .AddWVal("clear")
        .AddWAttr("color", "auto")
        .AddWAttr("fill", ColorText(highlight));
  }
  if (IsDefined(format[kCharVerticalPosition])) {
    static constexpr std::string_view kPositions[] = {"baseline", "superscript", "subscript"};
    // The clamp keeps an unexpected value inside the table: a negative one becomes "baseline" and
    // one above 2 becomes "subscript".
    rPr.AddWChild("vertAlign").AddWVal(kPositions[std::clamp(format[kCharVerticalPosition], 0, 2)]);
  }
  if (IsDefined(language) && language != kNoProofLanguage) {
    const std::string code = ISOCodeFromLangId(static_cast<platform::LangId>(language));
    if (!code.empty()) rPr.AddWChild("lang").AddWVal(code);
  }
  // A slot can be defined and still write nothing, for example a language for which no ISO code is
  // found. An explicit noProof of 0 then keeps the element from being empty.
  if (rPr.Count() == 0) rPr.AddWChild("noProof").AddWVal("0");
}

void TDocxWriter::BuildBorder(const TBorder& border, TXML& element, bool withSpacing) {
  const std::string_view name = NameByValue(kDocxBorderStyles, border.style);
  // A border kind without a DOCX name leaves the val attribute out, while size and colour are
  // still written.
  if (!name.empty()) element.AddWVal(name);
  // A hairline border would come out as size 0, which reads back as no width.
  const std::int64_t eighths = std::int64_t{border.width} * 8 / 20;
  // The width is in twentieths of a point and sz in eighths. A width of 10 gives 10 * 8 / 20 = 4,
  // half a point; a width of 2 divides down to 0 and is raised to 1. A true zero stays zero.
  element.AddWAttr("sz", Int(border.width > 0 ? std::max<std::int64_t>(eighths, 1) : eighths));
  // The spacing goes from twentieths of a point to whole points, so 80 becomes 4 and a remainder
  // is dropped.
  if (withSpacing) element.AddWAttr("space", Int(border.spacing / 20));
  element.AddWAttr("color", ColorText(border.color));
}

void TDocxWriter::BuildTabs(const TParFormat& format, TXML& pPr, const TParFormat* styleFormat) {
  TTabManager& manager = SharedTabManager();
  auto table = [&](const TParFormat* source) {
    const std::int32_t index = source ? GetAttr(*source, kParTabTable) : kUndefined;
    // An undefined index, index 0 and one outside the manager's list all count as a table without
    // stops, which makes a missing style format the same as a style with no tabs.
    if (!IsDefined(index) || index <= 0 || index >= manager.Count()) return TTabTable{};
    return manager.Table(index);
  };
  const TTabTable own = table(&format);
  const TTabTable inherited = table(styleFormat);
  // Only the difference from the style is written. If the style has left stops at 720 and 1440 and
  // the paragraph has left stops at 1440 and 2880, the result is a clear at 720 and a new stop at
  // 2880, while 1440 is inherited.
  std::vector<std::pair<TTabStop, bool>> stops;  // (stop, cleared)
  for (const TPackedTab packed : inherited) {
    const TTabStop stop = UnpackTabStop(packed);
    const bool kept = std::any_of(own.begin(), own.end(), [&](TPackedTab other) {
      // Only the position counts here. A stop that keeps its place but changes alignment or leader
      // needs no clear, because the new stop at that position replaces the inherited one.
      return UnpackTabStop(other).position == stop.position;
    });
    if (!kept) stops.emplace_back(stop, true);
  }
  for (const TPackedTab packed : own) {
    // Here the whole packed value is compared, so a stop that matches the style in position alone
    // is still written.
    if (std::find(inherited.begin(), inherited.end(), packed) == inherited.end())
      stops.emplace_back(UnpackTabStop(packed), false);
  }
  if (stops.empty()) return;
  static constexpr std::string_view kAlignments[] = {"left", "center", "right", "decimal", "bar"};
  static constexpr std::string_view kLeaders[] = {"none", "dot", "hyphen", "underscore"};
  TXML& tabs = pPr.AddWChild("tabs");
  for (const auto& [stop, cleared] : stops) {
    TXML& tab = tabs.AddWChild("tab");
    if (cleared) {
      tab.AddWVal("clear");
    } else {
      tab.AddWVal(stop.alignment >= 0 && stop.alignment <= 4 ? kAlignments[stop.alignment]
                                                             : "left");
      // Leader 0 is the default and is not named. A leader above 3 has no name in the table and is
      // dropped as well.
      if (stop.leader > 0 && stop.leader <= 3) tab.AddWAttr("leader", kLeaders[stop.leader]);
    }
    tab.AddWAttr("pos", Int(stop.position));
  }
}

void TDocxWriter::BuildParPr(const TParFormat& format, TXML& parent, bool inStyles,
                             const TParFormat* styleFormat, const TDropCap* dropCap) {
  auto value = [&](int attr) { return GetAttr(format, attr); };
  bool any = false;
  for (int attr = 0; attr < kParAttrCount; ++attr) {
    // The table level has no element here, so on its own it does not justify a pPr.
    if (attr != kParTableLevel && IsDefined(value(attr))) any = true;
  }
  if (!any && !dropCap) return;
  // Built apart and added only when something was written in it: a value
  // that writes nothing (an empty tab list, a heading not collapsed) leaves
  // no empty element behind.
  TXML& pPr = parent.Document()->NewElement("w:pPr");
  const std::int32_t style = value(kParStyle);
  // Style 0 is not named, because WriteStylesPart marks it as the default style, which paragraphs
  // without a pStyle take. Inside a style or list level the reference is left out altogether.
  if (!inStyles && IsDefined(style) && style > 0 && ValidStyle(style))
    pPr.AddWChild("pStyle").AddWVal(StyleId(style));
  OnOff(pPr, "keepNext", value(kParKeepWithNext));
  OnOff(pPr, "keepLines", value(kParKeepTogether));
  OnOff(pPr, "pageBreakBefore", value(kParPageBreakBefore));
  // The caller asks for a drop cap by passing one. Position 2 puts it in the margin, anchored to
  // the page; other positions set it into the text.
  if (dropCap) {
    TXML& frame = pPr.AddWChild("framePr");
    frame.AddWAttr("dropCap", dropCap->position == 2 ? "margin" : "drop");
    frame.AddWAttr("lines", Int(dropCap->lines));
    if (dropCap->distance > 0) frame.AddWAttr("hSpace", Int(dropCap->distance));
    frame.AddWAttr("wrap", "auto").AddWAttr("vAnchor", "text");
    frame.AddWAttr("hAnchor", dropCap->position == 2 ? "page" : "text");
  }
  OnOff(pPr, "widowControl", value(kParWidowControl));
  if (IsDefined(value(kParList)) || IsDefined(value(kParListLevel))) {
    TXML& numPr = pPr.AddWChild("numPr");
    // A style's numbering without a level is at level 0; naming that level
    // would also give the level's indents to every paragraph of the style
    // that sets none of its own when the file is read.
    if (!(inStyles && value(kParListLevel) == 0)) IntVal(numPr, "ilvl", value(kParListLevel));
    if (IsDefined(value(kParList))) {
      const auto* list = ObjectFromRef<TAutoList>(value(kParList));
      // The stored reference is turned into the list object and then into the number
      // ComputeEffectiveStyles gave it. Reference 0, or a list that is not in the document, gives
      // numId 0, which in DOCX takes a paragraph out of numbering.
      const auto found = list ? listNumbers_.find(list) : listNumbers_.end();
      numPr.AddWChild("numId").AddWVal(Int(found != listNumbers_.end() ? found->second : 0));
    }
  }
  OnOff(pPr, "suppressLineNumbers", value(kParSuppressLineNumbers));
  const std::int32_t borders = value(kParBorderSet);
  if (IsDefined(borders) && borders >= 0 && borders < BorderSetCount()) {
    const TBorderSet& set = BorderSetByIndex(borders);
    TXML& pBdr = pPr.AddWChild("pBdr");
    const std::pair<int, std::string_view> sides[] = {{kBorderTop, "top"},
                                                      {kBorderLeft, "left"},
                                                      {kBorderBottom, "bottom"},
                                                      {kBorderRight, "right"},
                                                      {kBorderInside, "between"}};
    for (const auto& [side, name] : sides) {
      const TBorder& border = set.borders[static_cast<std::size_t>(side)];
      // Border set 0 means "no borders" and writes all five sides with the empty style, which
      // turns off borders inherited from a style. In other sets a side without a border is
      // skipped.
      if (border.style == kNoBorder && borders != 0) continue;
      // The side is copied before its style is changed, because the set is shared and must not be
      // altered by saving.
      TBorder written = border;
      if (borders == 0) written.style = kNoBorder;
      BuildBorder(written, pBdr.AddWChild(name), true);
    }
  }
  // "auto" is written too: it turns off the shading a style or its base
  // gives, which a paragraph or style without it would otherwise take.
  const std::int32_t shading = value(kParShading);
  // Negative values other than the automatic colour are not colours and are skipped.
  if (IsDefined(shading) && (shading >= 0 || shading == kAutoColor))
    pPr.AddWChild("shd")
        .AddWVal("clear")
        .AddWAttr("color", "auto")
        .AddWAttr("fill", ColorText(shading));
  if (IsDefined(value(kParTabTable))) BuildTabs(format, pPr, styleFormat);
  OnOff(pPr, "suppressAutoHyphens", value(kParNoHyphenation));
  const std::int32_t before = value(kParSpaceBefore);
  const std::int32_t after = value(kParSpaceAfter);
  const std::int32_t line = value(kParLineSpacing);
  if (IsDefined(before) || IsDefined(after) || IsDefined(line)) {
    TXML& spacing = pPr.AddWChild("spacing");
    auto space = [&](std::string_view name, std::string_view autoName, std::int32_t amount) {
      if (!IsDefined(amount)) return;
      // Automatic spacing writes 280 twentieths, which is 14 points, for readers that ignore the
      // flag, and sets the flag for those that honour it. An exact amount writes the flag as 0, so
      // automatic spacing from a style does not override it.
      const bool automatic = amount == kAutoSpacing;
      spacing.AddWAttr(name, automatic ? "280" : Int(amount));
      spacing.AddWAttr(autoName, automatic ? "1" : "0");
    };
    space("before", "beforeAutospacing", before);
    space("after", "afterAutospacing", after);
    if (IsDefined(line)) {
      // The sign and the multiple flag choose the rule. With the flag set the value counts in
      // 240ths of a line, so 360 is one and a half lines. Without it, -240 becomes exactly 240
      // twentieths, or 12 points, and 240 becomes at least that. The flag has no effect when the
      // line spacing itself is undefined.
      const std::int32_t multiple = value(kParLineSpacingMultiple);
      if (IsDefined(multiple) && multiple != 0) {
        spacing.AddWAttr("line", Int(line)).AddWAttr("lineRule", "auto");
      } else if (line < 0) {
        spacing.AddWAttr("line", Int(-std::int64_t{line})).AddWAttr("lineRule", "exact");
      } else {
        spacing.AddWAttr("line", Int(line)).AddWAttr("lineRule", "atLeast");
      }
    }
  }
  const std::int32_t first = value(kParFirstIndent);
  const std::int32_t left = value(kParLeftIndent);
  const std::int32_t right = value(kParRightIndent);
  if (IsDefined(first) || IsDefined(left) || IsDefined(right)) {
    TXML& ind = pPr.AddWChild("ind");
    if (IsDefined(left)) ind.AddWAttr("left", Int(left));
    // DOCX has no negative first-line indent: -360 is written as a hanging indent of 360. Zero
    // goes out as firstLine="0", which cancels an indent inherited from the style.
    if (IsDefined(first) && first < 0) ind.AddWAttr("hanging", Int(-std::int64_t{first}));
    if (IsDefined(first) && first >= 0) ind.AddWAttr("firstLine", Int(first));
    if (IsDefined(right)) ind.AddWAttr("right", Int(right));
  }
  OnOff(pPr, "contextualSpacing", value(kParNoSpaceSameStyle));
  if (IsDefined(value(kParAlignment))) {
    static constexpr std::string_view kAlignments[] = {"left", "center", "right", "both"};
    pPr.AddWChild("jc").AddWVal(kAlignments[std::clamp(value(kParAlignment), 0, 3)]);
  }
  IntVal(pPr, "outlineLvl", value(kParOutlineLevel));
  const std::int32_t collapsed = value(kParCollapsed);
  // The collapsed state is written only while the program's collapsibleHeadings setting is 0; with
  // another value it is left out of the file.
  if (IsDefined(collapsed) && collapsed > 0 && CurrentFormatSettings().collapsibleHeadings == 0)
    pPr.AddChild("w15:collapsed");
  if (pPr.Count() > 0) parent.Append(pPr);
}

// ---- Styles ---------------------------------------------------------------------------------

bool TDocxWriter::ValidStyle(std::int32_t index) const {
  // The test goes by the table of ids, not by the document's style list. It therefore covers the
  // note reference styles placed behind that list, and it fails for every index until MakeStyleIds
  // has run.
  return index >= 0 && static_cast<std::size_t>(index) < styleIds_.size();
}

// A run's style slot can hold a number the reader of its file gave it: only
// one naming a character style of the list is written, never a paragraph
// style that happens to have that index.
bool TDocxWriter::IsCharacterStyle(std::int32_t index) const {
  if (!IsDefined(index) || !ValidStyle(index)) return false;
  // The note reference styles have indexes past the end of the document's list, so they must be
  // recognised before that list is consulted.
  if (index == footnoteRefStyle_ || index == endnoteRefStyle_) return true;
  return index < doc_.Styles.Count() && doc_.Styles[index].characterStyle != 0;
}

const std::string& TDocxWriter::StyleId(std::int32_t index) const {
  // No bounds check is made, so the index has to be a valid one, as ValidStyle or a check against
  // the style count establishes.
  return styleIds_[static_cast<std::size_t>(index)];
}

void TDocxWriter::ComputeEffectiveStyles() {
  const int count = doc_.Styles.Count();
  TStyleResolver resolver(doc_.Styles, kResolveFromUndefined);
  styleChars_.assign(static_cast<std::size_t>(count), defaultChars_);
  styleParFormats_.assign(static_cast<std::size_t>(count), defaultPars_);
  for (int i = count - 1; i >= 0; --i) {
    TFontFormat chars;
    TParFormat pars;
    resolver.Resolve(doc_.Styles[i], &chars, &pars);
    // Fills what the style chain leaves open with the defaults. WriteStylesPart compares a style
    // with its base by these tables, and a base's inherited values have to be visible there, not
    // just those it sets itself.
    CompleteCharFormat(chars, defaultChars_);
    CompleteParFormat(pars, defaultPars_);
    styleChars_[static_cast<std::size_t>(i)] = chars;
    styleParFormats_[static_cast<std::size_t>(i)] = pars;
  }
  // The note reference styles live only for the write, behind the document's own.
  auto noteStyle = [&](const TFontFormat& format) {
    // The note format is laid over the defaults, and both tables get an entry so that their
    // indexes stay in step. The returned index is the position behind the styles added so far.
    TFontFormat chars = defaultChars_;
    MergeCharFormat(chars, format);
    styleChars_.push_back(chars);
    styleParFormats_.push_back(defaultPars_);
    return static_cast<std::int32_t>(styleChars_.size() - 1);
  };
  if (ctx_.HasFootnotes) footnoteRefStyle_ = noteStyle(doc_.FootnoteRefFormat);
  if (ctx_.HasEndnotes) endnoteRefStyle_ = noteStyle(doc_.EndnoteRefFormat);
  int number = 0;
  // Lists are numbered from 1 in document order. Number 0 stays free, because BuildParPr uses it
  // for "no list".
  for (const auto& list : doc_.ListDefs) listNumbers_[list.get()] = ++number;
}

void TDocxWriter::MakeStyleIds() {
  const auto total = styleChars_.size();
  styleIds_.assign(total, std::string());
  std::vector<std::string> taken;
  int counter = 0;
  // Runs from the last style to the first, so of two styles whose names reduce to the same id the
  // later one keeps it. The decrement inside the test lets the unsigned index reach 0 without
  // wrapping.
  for (std::size_t i = total; i-- > 0;) {
    std::u16string name;
    if (static_cast<std::int32_t>(i) == footnoteRefStyle_) {
      name = u"Footnote Reference";
    } else if (static_cast<std::int32_t>(i) == endnoteRefStyle_) {
      name = u"Endnote Reference";
    } else {
      name = doc_.Styles[static_cast<int>(i)].name;
    }
    std::string id;
    // Only ASCII letters and digits are kept, so "Heading 1" becomes "Heading1". A name written
    // wholly in another script leaves nothing and gets a generated id below.
    for (const char16_t c : name) {
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        id.push_back(static_cast<char>(c));
    }
    // An empty or used id is replaced with Style0, Style1 and so on. The test is repeated because
    // a generated id may itself be the name of a style met earlier.
    while (id.empty() || std::find(taken.begin(), taken.end(), id) != taken.end())
      id = "Style" + Int(counter++);
    taken.push_back(id);
    styleIds_[i] = id;
  }
}

void TDocxWriter::WriteStylesPart() {
  TXML& root = *NewPart("word/styles.xml", "w:styles", OoxmlContentType("styles")).root;
  AddRelationship(*document_, "styles", "styles.xml");
  root.AddUriAttr("xmlns:r", "/officeDocument/2006/relationships");
  root.AddUriAttr("xmlns:w", "/wordprocessingml/2006/main");

  TXML& defaults = root.AddWChild("docDefaults");
  // Starts from a format with nothing set, so the document defaults state only the font and size
  // given here. Other properties are left for the styles to name.
  TFontFormat chars = AllUndefinedCharFormat();
  chars[kCharFont] = defaultChars_[kCharFont];
  chars[kCharSize] = kDocDefaultsSize;
  BuildRunPr(chars, defaults.AddWChild("rPrDefault"));
  TParFormat pars = AllUndefinedParFormat();
  SetAttr(pars, kParLineSpacing, GetAttr(defaultPars_, kParLineSpacing));
  SetAttr(pars, kParLineSpacingMultiple, GetAttr(defaultPars_, kParLineSpacingMultiple));
  // Widow control is on in DOCX when nothing is said, so the defaults turn it off explicitly.
  // Styles that want it name it themselves.
  SetAttr(pars, kParWidowControl, 0);
  BuildParPr(pars, defaults.AddWChild("pPrDefault"), true);
  if (doc_.DefaultLanguage != 0)
    AddComment(defaults, "xqv:defLang", Ascii(Int(doc_.DefaultLanguage)));

  static constexpr std::array<int, 10> kStyleToggles = {
      kCharBold,    kCharItalic,  kCharStrike, kCharDoubleStrike, kCharSmallCaps,
      kCharAllCaps, kCharOutline, kCharShadow, kCharEmboss,       kCharEngrave};
  const int count = doc_.Styles.Count();
  for (std::size_t i = 0; i < styleIds_.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    const bool noteStyle = index == footnoteRefStyle_ || index == endnoteRefStyle_;
    TXML& style = root.AddWChild("style");
    // The note test comes first for a reason: those indexes lie past the end of the document's
    // styles, and the second operand must not be evaluated for them.
    const bool character = noteStyle || doc_.Styles[index].characterStyle != 0;
    style.AddWAttr("type", character ? "character" : "paragraph");
    if (i == 0) style.AddWAttr("default", "1");
    style.AddWAttr("styleId", StyleId(index));
    if (noteStyle) {
      style.AddWChild("name").AddWVal(index == footnoteRefStyle_ ? "footnote reference"
                                                                 : "endnote reference");
      // Passes the format as the document holds it, not the completed one in styleChars_, so only
      // the properties it really sets are written.
      BuildRunPr(index == footnoteRefStyle_ ? doc_.FootnoteRefFormat : doc_.EndnoteRefFormat,
                 style);
      continue;
    }
    const TStyle& own = doc_.Styles[index];
    std::u16string name = own.name;
    if (own.HasLowerCaseName()) {
      for (char16_t& c : name) {
        // Only the displayed name is lowered, and only its ASCII letters: "Heading 1" becomes
        // "heading 1" while its id stays "Heading1".
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      }
    }
    style.AddWChild("name").AddWValW(name);
    // A base that is out of range, or the style itself, counts as no base. The flag also guards
    // the lookups by own.basedOn further down.
    const bool based = own.basedOn >= 0 && own.basedOn < count && own.basedOn != index;
    if (based) style.AddWChild("basedOn").AddWVal(StyleId(own.basedOn));
    // A style followed by itself writes nothing, since DOCX takes a missing next element to mean
    // the same style.
    if (own.nextStyle >= 0 && own.nextStyle < count && own.nextStyle != index)
      style.AddWChild("next").AddWVal(StyleId(own.nextStyle));
    TFontFormat ownChars = own.charFormat;
    // Cleared so that a style definition does not carry a reference to another character style.
    ownChars[kCharStyle] = kUndefined;
    const TFontFormat& baseChars =
        based ? styleChars_[static_cast<std::size_t>(own.basedOn)] : defaultChars_;
    for (const int slot : kStyleToggles) {
      // A toggle that is on in both the style and its base is left to the base. One that is on
      // here but off in the base remains and is written.
      if (ownChars[slot] == 1 && baseChars[slot] == 1) ownChars[slot] = kUndefined;
    }
    // A style without a base keeps its font and size: the document defaults
    // name their own, which an undefined value would fall back to.
    TFontFormat inheritedChars = based ? baseChars : DefaultCharFormat();
    if (!based) inheritedChars[kCharFont] = inheritedChars[kCharSize] = kUndefined;
    // With no language to compare against, a language the style sets is kept even when its base
    // has the same one.
    inheritedChars[kCharLanguage] = kUndefined;
    // A font that no style of the chain names is the program's default,
    // which a reader leaves unnamed: a style that names it keeps it.
    if (based && !IsDefined(doc_.Styles[own.basedOn].charFormat[kCharFont]))
      inheritedChars[kCharFont] = kUndefined;
    RemoveEqualCharAttrs(ownChars, inheritedChars);
    // Readers give a style without a base the document defaults' size, not
    // the program's: the style names the size it has here.
    if (!based && !IsDefined(ownChars[kCharSize])) ownChars[kCharSize] = defaultChars_[kCharSize];
    TParFormat ownPars = own.parFormat;
    ClearAttr(ownPars, kParStyle);
    ClearAttr(ownPars, kParTableLevel);
    const TParFormat* basePars =
        based ? &styleParFormats_[static_cast<std::size_t>(own.basedOn)] : nullptr;
    // A style writes only what differs from what it inherits: readers keep
    // styles that way, and inside a style a paragraph toggle reads as the
    // opposite of the inherited value, so one already on must not be repeated.
    // Lists and tabs have rules of their own below, and a style without a
    // base keeps widow control unless it is off, as the document defaults
    // have it.
    TParFormat inherited = basePars ? *basePars : defaultPars_;
    // Clearing these from the comparison keeps RemoveEqualParAttrs from dropping them. BuildTabs
    // works out its own difference, and the list is dealt with after the outline level.
    for (const int attr : {kParList, kParListLevel, kParTabTable}) ClearAttr(inherited, attr);
    if (!basePars && GetAttr(inherited, kParWidowControl) != 0)
      ClearAttr(inherited, kParWidowControl);
    RemoveEqualParAttrs(ownPars, inherited);
    // A style takes no outline level from its base here, but does in DOCX:
    // one below a heading that has none of its own says it is body text.
    if (basePars && !IsDefined(GetAttr(own.parFormat, kParOutlineLevel)) &&
        GetAttrOr(*basePars, kParOutlineLevel, 9) < 9)
      SetAttr(ownPars, kParOutlineLevel, 9);
    // A list value of 0 says "no list". It is worth writing only when the base has a list to
    // switch off, so otherwise it is cleared and the style gets no numPr for it.
    if (GetAttr(ownPars, kParList) == 0 &&
        !(basePars && IsDefined(GetAttr(*basePars, kParList)) && GetAttr(*basePars, kParList) != 0))
      ClearAttr(ownPars, kParList);
    BuildParPr(ownPars, style, true, basePars);
    BuildRunPr(ownChars, style);
    if (own.hotKey != 0) AddComment(style, "xqv:hotKey", Ascii(Int(own.hotKey)));
  }
}

// ---- Numbering ------------------------------------------------------------------------------

void TDocxWriter::WriteNumberingPart() {
  // Without lists there is no part and no relationship. Paragraphs can still write numId 0, which
  // needs no definition.
  if (doc_.ListDefs.empty()) return;
  TDocxOutputPart& part =
      NewPart("word/numbering.xml", "w:numbering", OoxmlContentType("numbering"));
  TXML& root = *part.root;
  AddRelationship(*document_, "numbering", "numbering.xml");
  root.AddUriAttr("xmlns:ve", "/markup-compatibility/2006");
  root.AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  root.AddUriAttr("xmlns:r", "/officeDocument/2006/relationships");
  root.AddUriAttr("xmlns:m", "/officeDocument/2006/math");
  root.AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
  root.AddUriAttr("xmlns:wp", "/drawingml/2006/wordprocessingDrawing");
  root.AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  root.AddUriAttr("xmlns:w", "/wordprocessingml/2006/main");
  root.AddAttr("xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");

  // A level linked to a style names it, so that reading links them again.
  for (int s = 0; s < doc_.Styles.Count(); ++s) {
    const TParFormat& format = doc_.Styles[s].parFormat;
    const std::int32_t list = GetAttr(format, kParList);
    const std::int32_t level = GetAttr(format, kParListLevel);
    if (!IsDefined(list) || list == 0) continue;
    // A style with a list but no level counts as level 0. When several styles share one level, the
    // last of them is the one the level names.
    if (const TAutoList* linked = ObjectFromRef<TAutoList>(list))
      levelStyles_[{linked, IsDefined(level) ? level : 0}] = s;
  }
  static constexpr std::pair<std::int32_t, std::string_view> kNumberFormats[] = {
      {0, "decimal"},      {1, "upperRoman"}, {2, "lowerRoman"},   {3, "upperLetter"},
      {4, "lowerLetter"},  {5, "ordinal"},    {6, "cardinalText"}, {7, "ordinalText"},
      {22, "decimalZero"}, {23, "bullet"},    {255, "none"}};
  static constexpr std::string_view kJustifications[] = {"left", "center", "right"};
  static constexpr std::string_view kSuffixes[] = {"tab", "space", "nothing"};
  // Picture bullets come first in the part; the levels name them by number.
  std::map<std::pair<const TAutoList*, int>, int> pictureBullets;
  TDocxOutputPart* const story = current_;
  // Writing a picture bullet works on the current part, so that is switched to the numbering part
  // while the pictures are written. It has to be set back afterwards, or the body would be written
  // with the wrong current part.
  current_ = &part;
  for (const auto& list : doc_.ListDefs) {
    for (int k = 0; k < list->UsedLevelCount(); ++k) {
      if (const TShape* picture = list->Level(k).pictureBullet) {
        // The id is read before the entry is inserted, so the first picture gets 0, the next 1,
        // and so on without gaps.
        const int id = static_cast<int>(pictureBullets.size());
        pictureBullets[{list.get(), k}] = id;
        WritePictureBullet(*picture, id, root);
      }
    }
  }
  current_ = story;
  std::vector<TXML*> nums;
  for (auto list = doc_.ListDefs.begin(); list != doc_.ListDefs.end(); ++list) {
    const TAutoList& definition = **list;
    // The abstract definition and its instance share one number, the same that BuildParPr writes
    // as numId. Each list therefore has exactly one of both.
    const int number = listNumbers_[&definition];
    TXML& abstract = root.AddWChild("abstractNum");
    abstract.AddWAttr("abstractNumId", Int(number));
    abstract.AddWChild("multiLevelType")
        .AddWVal(definition.IsSingleLevel() ? "singleLevel" : "multilevel");
    for (int k = 0; k < definition.UsedLevelCount(); ++k) {
      const TListLevel& level = definition.Level(k);
      TXML& lvl = abstract.AddWChild("lvl");
      lvl.AddWAttr("ilvl", Int(k));
      lvl.AddWChild("start").AddWVal(Int(level.startValue));
      for (const auto& [code, name] : kNumberFormats) {
        // A numbering style missing from the table writes no numFmt, and readers then take
        // decimal, which is the default of the format.
        if (code == level.numberingStyle) lvl.AddWChild("numFmt").AddWVal(name);
      }
      if (level.noRestart) lvl.AddWChild("lvlRestart").AddWVal("0");
      const auto linked = levelStyles_.find({&definition, k});
      if (linked != levelStyles_.end()) lvl.AddWChild("pStyle").AddWVal(StyleId(linked->second));
      if (level.legal) lvl.AddWChild("isLgl");
      // The minimum keeps a larger value inside the table: anything above 2 is written as
      // "nothing".
      lvl.AddWChild("suff").AddWVal(kSuffixes[std::min<int>(level.followChar, 2)]);
      std::u16string text;
      const bool symbolFont = IsSymbolFontFormat(level.charFormat);
      for (const char16_t c : level.levelText) {
        // A character code below the level count is a placeholder for the number of that level.
        // Code 0 becomes "%1", so a text of code 0, a full stop and code 1 is written as "%1.%2".
        if (c < kListLevelCount) {
          text.push_back(u'%');
          text.push_back(static_cast<char16_t>(u'1' + c));
        } else if (symbolFont && c >= 0x20 && c <= 0xFF) {
          // As in the text: other programs take a symbol font's codes from
          // the private-use block.
          text.push_back(static_cast<char16_t>(c + 0xF000));
        } else {
          text.push_back(c);
        }
      }
      lvl.AddWChild("lvlText").AddWValW(text);
      const auto bullet = pictureBullets.find({&definition, k});
      if (bullet != pictureBullets.end())
        lvl.AddWChild("lvlPicBulletId").AddWVal(Int(bullet->second));
      lvl.AddWChild("lvlJc").AddWVal(kJustifications[std::min<int>(level.numberAlignment, 2)]);
      TParFormat levelPars = level.parFormat;
      // A level names its linked style through the pStyle written above, which comes from the
      // style's own list setting, so the one held in the level's paragraph format is removed.
      ClearAttr(levelPars, kParStyle);
      BuildParPr(levelPars, lvl, true);
      BuildRunPr(level.charFormat, lvl);
    }
    // The instance is created detached and put aside, because the schema wants every abstractNum
    // before the first num. The loop at the end appends them in list order.
    TXML& num = root.Document()->NewElement("w:num");
    num.AddWAttr("numId", Int(number));
    num.AddWChild("abstractNumId").AddWVal(Int(number));
    nums.push_back(&num);
  }
  for (TXML* num : nums) root.Append(*num);
}

}  // namespace qm
