// The DOCX reader's entry and the parts around the body: the package, the
// settings and theme, the document properties, the numbering definitions
// and the styles.
#include <algorithm>
#include <array>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "formats/DateValues.h"
#include "formats/docx/DocxReaderImpl.h"
#include "formats/docx/DocxRunFormat.h"
#include "formats/docx/OoxmlNames.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Joined with a part's suffix and "+xml" by ContentType: "theme" under this prefix gives
// "application/vnd.openxmlformats-officedocument.theme+xml".
constexpr std::string_view kOfficePrefix = "application/vnd.openxmlformats-officedocument.";
constexpr std::string_view kPackagePrefix = "application/vnd.openxmlformats-package.";
// Macro-enabled documents and templates read like the others.
constexpr std::string_view kMacroMainTypes[] = {
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

std::string ContentType(std::string_view prefix, std::string_view suffix) {
  return std::string(prefix) + std::string(suffix) + "+xml";
}

// Where a document property goes.
enum class TDocInfoTarget : std::uint8_t {
  // Each value needs a name in kDocInfoNames and a case in ReadDocInfoPart. The switch there has
  // no default, so a value added here without a case would be dropped in silence.
  kCaretChar,
  kCaretPar,
  kTableSelection,
  kWritingTarget,
  kWritingTargetRelativeTo,
  kWritingTargetKind,
  kCharacters,
  kCharactersWithSpaces,
  kCompany,
  kCategory,
  kKeywords,
  kLastAuthor,
  kPrinted,
  kRevision,
  kVersion,
  kAuthor,
  kComments,
  kSubject,
  kTitle,
  kCreated,
  kModified,
  kManager,
  kPages,
  kWords,
};

struct TDocInfoName {
  // The whole tag with its namespace prefix; it is compared as one string with the element's tag.
  std::string_view name;
  TDocInfoTarget target;
};

// The property elements the reader takes, compared ignoring case. The
// "xqv:" ones come from the program's own data comments.
constexpr TDocInfoName kDocInfoNames[] = {
    {"xqv:caretPosChar", TDocInfoTarget::kCaretChar},
    {"xqv:caretPosPar", TDocInfoTarget::kCaretPar},
    {"xqv:tblSelType", TDocInfoTarget::kTableSelection},
    {"xqv:wrtTarg", TDocInfoTarget::kWritingTarget},
    {"xqv:wrtTargRelTo", TDocInfoTarget::kWritingTargetRelativeTo},
    {"xqv:wrtTargType", TDocInfoTarget::kWritingTargetKind},
    {"Characters", TDocInfoTarget::kCharacters},
    {"CharactersWithSpaces", TDocInfoTarget::kCharactersWithSpaces},
    {"Company", TDocInfoTarget::kCompany},
    {"cp:category", TDocInfoTarget::kCategory},
    {"cp:keywords", TDocInfoTarget::kKeywords},
    {"cp:lastModifiedBy", TDocInfoTarget::kLastAuthor},
    {"cp:lastPrinted", TDocInfoTarget::kPrinted},
    {"cp:revision", TDocInfoTarget::kRevision},
    {"cp:version", TDocInfoTarget::kVersion},
    {"dc:creator", TDocInfoTarget::kAuthor},
    {"dc:description", TDocInfoTarget::kComments},
    {"dc:subject", TDocInfoTarget::kSubject},
    {"dc:title", TDocInfoTarget::kTitle},
    {"dcterms:created", TDocInfoTarget::kCreated},
    {"dcterms:modified", TDocInfoTarget::kModified},
    {"Manager", TDocInfoTarget::kManager},
    {"Pages", TDocInfoTarget::kPages},
    {"Words", TDocInfoTarget::kWords},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first, since std::equal reads as many characters from b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds ASCII letters only, so 'A' (65) becomes 'a' (97); bytes of other characters
           // must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Returns a pointer into the constant table, or null for an element the reader doesn't take, which
// the caller then skips.
const TDocInfoName* FindDocInfoName(std::string_view tag) {
  for (const TDocInfoName& entry : kDocInfoNames) {
    if (SameIgnoringCase(entry.name, tag)) return &entry;
  }
  return nullptr;
}

// The match is exact, case included. A format outside the table returns the current style, so the
// level keeps what it had before.
std::int32_t NumberingStyleOf(std::string_view format, std::int32_t current) {
  static constexpr TDocxNamedValue kFormats[] = {
      {"bullet", kNumberingFirstBullet},
      {"cardinalText", kNumberingCardinalText},
      {"decimal", kNumberingDecimal},
      {"decimalZero", kNumberingLeadingZero},
      {"lowerLetter", kNumberingLowerLetter},
      {"lowerRoman", kNumberingLowerRoman},
      {"none", kNumberingNone},
      {"ordinal", kNumberingOrdinal},
      {"ordinalText", kNumberingOrdinalText},
      {"upperLetter", kNumberingUpperLetter},
      {"upperRoman", kNumberingUpperRoman},
  };
  for (const TDocxNamedValue& entry : kFormats) {
    if (entry.name == format) return entry.value;
  }
  return current;
}

// "%1." on level 1 (0-based) becomes the code of level 0 and a full stop; a
// number beyond the level's own counts as the level's own.
std::u16string LevelText(std::u16string_view text, int level) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' at the end of the text, or one not followed by 1 to 9, is kept as an ordinary
    // character.
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      // On level 1, "%1.%2" becomes code 0, a full stop and code 1, while "%3" gives min(2, 1) =
      // 1. Code 0 is a zero character inside the string, so the text must be handled by its length
      // and not as zero-terminated.
      out.push_back(static_cast<char16_t>(std::min(text[i + 1] - u'1', level)));
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

TDocxReader::TDocxReader(TDocOpeningContext& context)
    : ctx_(context), doc_(context.document), numberingStyles_(&context.document) {
  // Holds the program's own default, untouched by the file; CompleteStyleFormats compares the
  // file's default font with it.
  SetDefaultCharFormatWithFont(modelDefault_);
}

TDocxReader::~TDocxReader() = default;

// The order matters: the parts are found through the package's content types, the styles are
// linked to lists that ReadNumbering has made, and the body is walked once settings, lists and
// styles are in place.
void TDocxReader::Read() {
  OpenPackage();
  LoadParts();
  ReadSettings();
  LoadDocInfo();
  ReadNumbering();
  ReadStyles();
  // A file without paragraph styles still gets the default ones, and the first of them takes the
  // default formats in force after ReadStyles.
  if (doc_.Styles.Count() == 0) {
    doc_.Styles.AddDefaultStyles();
    if (doc_.Styles.Count() > 0) {
      doc_.Styles[0].charFormat = ctx_.defaultCharFormat;
      doc_.Styles[0].parFormat = ctx_.defaultParFormat;
      // Set after the copy, because assigning the default paragraph format replaces the whole
      // format, style number included.
      SetAttr(doc_.Styles[0].parFormat, kParStyle, 0);
    }
  }
  const TXML& body = main_.Root().FindChild("w:body");
  WalkBody(body, main_, ctx_.showsProgress);
  ctx_.CloseOpenFields();
  // Done only after the body walk, so the walk still sees the styles with their clear tabs in
  // place.
  for (int i = 0; i < doc_.Styles.Count(); ++i) DocxDropClearTabs(doc_.Styles[i].parFormat);
  // Waits until the body is read, so it covers the sections present at the end and the page setup
  // values that ReadSettings put into the first one.
  for (const auto& section : doc_.Sections) ClampPageSetup(section->pageSetup);
}

// ---- Package ----------------------------------------------------------------------------

void TDocxReader::OpenPackage() {
  const TDocOpeningOptions& options = ctx_.options;
  if (options.sourceKind == kSourceMemory) {
    // A null block is passed on as an empty package, whatever block size came with it.
    package_.OpenMemory(std::string_view(reinterpret_cast<const char*>(options.block),
                                         options.block ? options.blockSize : 0));
  } else {
    package_.OpenFile(ctx_.pathOpened);
  }
  // LoadParts looks parts up by content type, so reading stops here if the types can't be loaded.
  if (!package_.LoadContentTypes())
    throw EFormatFailure(TFormatFailure::kDamaged, "the package lists no content types");
}

void TDocxReader::LoadParts() {
  // Tries the plain document, the plain template, the macro-enabled types and at last the usual
  // path. Each step runs only while no part has been found, so the first hit stands.
  main_ = package_.FindPart(OoxmlContentType("document.main"));
  if (!main_.Exists()) main_ = package_.FindPart(OoxmlContentType("template.main"));
  for (const std::string_view type : kMacroMainTypes) {
    if (!main_.Exists()) main_ = package_.FindPart(type);
  }
  if (!main_.Exists()) main_ = package_.LoadPart(u"word/document.xml");
  // Also refuses a part that exists but whose root has no children, since there would be no body
  // to walk.
  if (main_.Root().Count() == 0)
    throw EFormatFailure(TFormatFailure::kDamaged, "the package has no main document part");

  footnotes_ = package_.FindPart(OoxmlContentType("footnotes"));
  endnotes_ = package_.FindPart(OoxmlContentType("endnotes"));
  // A separator note without content hides the separator line.
  const std::pair<const TDocxPart*, std::string_view> notes[] = {{&footnotes_, "w:footnote"},
                                                                 {&endnotes_, "w:endnote"}};
  // The kind is also the bit number in NoteSeparators: footnotes clear bit 0 (mask 0xFE) and
  // endnotes clear bit 1 (mask 0xFD).
  for (int kind = 0; kind < 2; ++kind) {
    for (const TXML* note : notes[kind].first->Root().Children()) {
      if (note->Tag() != notes[kind].second || !note->WAttrIs("type", "separator")) continue;
      // Only the first run of the note's first paragraph is looked at.
      const TXML& run = note->FindChild("w:p").FindChild("w:r");
      if (run.FindChild("w:separator").IsEmptyElement())
        doc_.NoteSeparators &= static_cast<std::uint8_t>(~(1u << kind));
    }
  }
  numbering_ = package_.FindPart(OoxmlContentType("numbering"));
  // The numbering and styles parts stay in members because they are used after the first pass over
  // them: ReadLevel searches numbering_ for picture bullets, and tableStyles_ points at elements
  // of styles_.
  styles_ = package_.FindPart(OoxmlContentType("styles"));
}

// ---- Settings and theme ------------------------------------------------------------------

void TDocxReader::ReadSettings() {
  // The document must already have a section when this runs, since front() on an empty list is
  // undefined.
  TSection& first = *doc_.Sections.front();
  // The note options start from the first section's values, so what the settings leave out keeps
  // them.
  footnoteOptions_ = first.footnoteOptions;
  endnoteOptions_ = first.endnoteOptions;
  const TDocxPart settings = package_.FindPart(OoxmlContentType("settings"));
  for (const TXML* child : settings.Root().Children()) {
    switch (DocxElementIndex(child->Tag())) {
      case kWAutoHyphenation:
        doc_.Hyphenation.AutoHyphenate = DocxToggle(*child);
        break;
      case kWDefaultTabStop:
        // In twentieths of a point: 720, half an inch, applies when the value is missing. A width
        // of 0 becomes 15, so the tab width is always positive.
        doc_.DefaultTabWidth = std::clamp(DocxIntAttrOr(*child, "w:val", 720), 15, 31680);
        break;
      case kWDoNotHyphenateCaps:
        // The element states the opposite of the document's flag, hence the negation: when it is
        // on, capitals are not hyphenated.
        doc_.Hyphenation.HyphenateCaps = !DocxToggle(*child);
        break;
      case kWFootnotePr:
        DocxReadNoteOptions(*child, footnoteOptions_);
        break;
      case kWEndnotePr:
        DocxReadNoteOptions(*child, endnoteOptions_);
        break;
      case kWEvenAndOddHeaders:
        first.pageSetup.facingPages = DocxToggle(*child) ? 1 : 0;
        break;
      case kWMirrorMargins:
        first.pageSetup.mirrorMargins = DocxToggle(*child) ? 1 : 0;
        break;
      case kWHyphenationZone:
        // Unlike the tab width, a zone of 0 is allowed; a missing value gives 360, a quarter of an
        // inch.
        doc_.Hyphenation.HyphenationZone =
            std::clamp(DocxIntAttrOr(*child, "w:val", 360), 0, 31680);
        break;
      case kWZoom: {
        const int mode = DocxValKeyword(*child);
        // Any other keyword, or none, gives 0, and the percentage below is stored in either case.
        doc_.SavedView.zoomFit = mode == kKwBestFit    ? 1
                       : mode == kKwTextFit  ? 2
                       : mode == kKwFullPage ? 3
                                             : 0;
        // Kept within 10 to 500, so a stored 5 becomes 10 and 800 becomes 500.
        doc_.SavedView.zoom = std::clamp(DocxIntAttrOr(*child, "w:percent", 100), 10, 500);
        break;
      }
      default:
        break;
    }
  }
  ReadTheme();
}

void TDocxReader::ReadTheme() {
  const TDocxPart theme = package_.FindOptionalPart(ContentType(kOfficePrefix, "theme"));
  // Only the Latin typefaces of the minor and major fonts are taken. The lookups are chained
  // without checks because FindChild returns a reference even where an element is missing.
  const TXML& scheme = theme.Root().FindChild("a:themeElements").FindChild("a:fontScheme");
  scheme.FindChild("a:minorFont").FindChild("a:latin").GetAttrW("typeface", minorFont_);
  scheme.FindChild("a:majorFont").FindChild("a:latin").GetAttrW("typeface", majorFont_);
}

// ---- Document properties ----------------------------------------------------------------

void TDocxReader::LoadDocInfo() {
  // Both parts go through the same function and the same name table, so an element is taken from
  // whichever part holds it. The extended properties are read second and overwrite a value given
  // in both.
  ReadDocInfoPart(package_.FindOptionalPart(ContentType(kPackagePrefix, "core-properties")).Root());
  ReadDocInfoPart(package_.FindOptionalPart(ContentType(kOfficePrefix, "extended-properties")).Root());
}

void TDocxReader::ReadDocInfoPart(const TXML& root) {
  TDocProps& props = doc_.Props;
  TReadDocSettings& settings = ctx_.settings;
  for (const TXML* child : root.Children()) {
    const TDocInfoName* entry = FindDocInfoName(child->Tag());
    if (!entry) continue;
    const std::u16string text(child->Text());
    // Text that doesn't parse as a number gives the fallback, so a damaged count doesn't stop the
    // reading.
    const auto number = [&](std::int32_t fallback) {
      return DocxParseInt(text).value_or(fallback);
    };
    switch (entry->target) {
      case TDocInfoTarget::kCaretChar:
        ctx_.caretOffset = number(0);
        break;
      case TDocInfoTarget::kCaretPar:
        ctx_.caretPar = number(0);
        break;
      case TDocInfoTarget::kTableSelection: {
        const std::int32_t kind = number(-1);
        // Only 0 to 255 is accepted; 256 or unreadable text gives -1. The fallback can't be 0
        // here, because 0 is itself a valid kind.
        settings.tableSelectionKind = kind >= 0 && kind <= 255 ? kind : -1;
        break;
      }
      case TDocInfoTarget::kWritingTarget:
        settings.writingTarget = number(0);
        break;
      case TDocInfoTarget::kWritingTargetRelativeTo:
        settings.writingTargetRelativeTo = number(0);
        break;
      case TDocInfoTarget::kWritingTargetKind:
        settings.writingTargetKind = number(0);
        break;
      case TDocInfoTarget::kCharacters:
        props.Chars = number(0);
        break;
      case TDocInfoTarget::kCharactersWithSpaces:
        props.CharsWithSpaces = number(0);
        break;
      case TDocInfoTarget::kCompany:
        props.Company = text;
        break;
      case TDocInfoTarget::kCategory:
        props.Category = text;
        break;
      case TDocInfoTarget::kKeywords:
        props.Keywords = text;
        break;
      case TDocInfoTarget::kLastAuthor:
        props.LastAuthor = text;
        break;
      case TDocInfoTarget::kPrinted:
        props.Printed = Iso8601DateValue(text);
        break;
      case TDocInfoTarget::kRevision:
        // Falls back to 1, where the counts fall back to 0.
        props.Revision = number(1);
        break;
      case TDocInfoTarget::kVersion:
        props.VersionText = text;
        break;
      case TDocInfoTarget::kAuthor:
        props.Author = text;
        break;
      case TDocInfoTarget::kComments:
        props.Comments = text;
        break;
      case TDocInfoTarget::kSubject:
        props.Subject = text;
        break;
      case TDocInfoTarget::kTitle:
        props.Title = text;
        break;
      case TDocInfoTarget::kCreated:
        props.Created = Iso8601DateValue(text);
        break;
      case TDocInfoTarget::kModified:
        props.Revised = Iso8601DateValue(text);
        break;
      case TDocInfoTarget::kManager:
        props.Manager = text;
        break;
      case TDocInfoTarget::kPages:
        props.Pages = number(0);
        break;
      case TDocInfoTarget::kWords:
        props.Words = number(0);
        break;
    }
  }
}

// ---- Numbering --------------------------------------------------------------------------

void TDocxReader::ReadNumbering() {
  // Two passes: the first collects the abstract definitions in listDefsRead, the second makes a
  // document list for each w:num by copying one of them. The first must finish before the second,
  // which searches the whole collection.
  const TXML& root = numbering_.Root();
  const auto room = [](std::size_t count) {
    // The limit is applied to the two collections separately; elements beyond it are skipped
    // without an error.
    return count < static_cast<std::size_t>(limits::kMaxReadListDefinitions);
  };
  for (const TXML* element : root.Children()) {
    if (element->Tag() != "w:abstractNum" || !room(ctx_.listDefsRead.size())) continue;
    std::unique_ptr<TAutoList> list = NewAutoList();
    // Holds the abstract id on these lists, but the w:num id on the lists made in the second pass.
    list->fileListId = DocxIntAttrOr(*element, "w:abstractNumId", 0);
    if (element->FindChild("w:multiLevelType").WAttrIs("val", "singleLevel"))
      list->flags |= kListSingleLevel;
    for (const TXML* child : element->Children()) {
      if (child->Tag() == "w:lvl") ReadLevel(*child, *list);
    }
    std::u16string link;
    // The key is the list's address. It stays valid when the unique_ptr is moved into the
    // collection, as the list itself doesn't move.
    if (element->FindChild("w:numStyleLink").GetWAttrW("val", link)) styleLinks_[list.get()] = link;
    ctx_.listDefsRead.push_back(std::move(list));
  }
  for (const TXML* element : root.Children()) {
    if (element->Tag() != "w:num" || !room(doc_.ListDefs.size())) continue;
    std::unique_ptr<TAutoList> list = NewAutoList();
    const std::int32_t abstractId =
        DocxIntAttrOr(element->FindChild("w:abstractNumId"), "w:val", -1);
    // Searches from the end, so the last definition wins if two share an id. If none matches, the
    // list stays as NewAutoList made it.
    for (auto at = ctx_.listDefsRead.rbegin(); at != ctx_.listDefsRead.rend(); ++at) {
      if ((*at)->fileListId != abstractId) continue;
      list->Assign(**at);
      // The link is stored by address and not in the list, so Assign doesn't bring it along; the
      // copy needs an entry of its own for LinkNumberingStyles to find.
      if (const auto link = styleLinks_.find(at->get()); link != styleLinks_.end())
        styleLinks_[list.get()] = link->second;
      break;
    }
    // Set after the copy, so that the w:num id stands and not the abstract one.
    list->fileListId = DocxIntAttrOr(*element, "w:numId", 0);
    for (const TXML* child : element->Children()) {
      if (child->Tag() != "w:lvlOverride") continue;
      const TXML& level = child->FindChild("w:lvl");
      // Read on top of the copied level: ReadLevel changes only what the override's elements name,
      // and the rest stays as in the abstract definition.
      if (!level.IsEmptyElement()) ReadLevel(level, *list);
    }
    ctx_.AddDocumentList(std::move(list));
  }
  // Set even if the file has no numbering part, in which case both loops simply find nothing.
  ctx_.listTableRead = true;
}

void TDocxReader::ReadLevel(const TXML& element, TAutoList& list) {
  // A level number out of range is moved to the nearest valid one, so the access below stays
  // inside the list. LevelText relies on the same number as its upper bound.
  const int number = std::clamp(DocxIntAttrOr(element, "w:ilvl", 0), 0, kListLevelCount - 1);
  TListLevel& level = list.Level(number);
  for (const TXML* child : element.Children()) {
    switch (DocxElementIndex(child->Tag())) {
      case kWStart:
        level.startValue = DocxIntAttrOr(*child, "w:val", 0);
        break;
      case kWNumFmt:
        level.numberingStyle = NumberingStyleOf(DocxVal(*child), level.numberingStyle);
        break;
      case kWLvlText: {
        std::u16string text;
        child->GetWAttrW("val", text);
        level.levelText = LevelText(text, number);
        break;
      }
      case kWLvlJc: {
        const int keyword = DocxValKeyword(*child);
        // Every other keyword, and a missing one, means left.
        level.numberAlignment = keyword == kKwCenter  ? kNumberCentred
                                : keyword == kKwRight ? kNumberRight
                                                      : kNumberLeft;
        break;
      }
      case kWSuff: {
        const int keyword = DocxValKeyword(*child);
        level.followChar = keyword == kKwSpace     ? kFollowSpace
                           : keyword == kKwNothing ? kFollowNothing
                                                   : kFollowTab;
        break;
      }
      case kWLvlRestart:
        // Only the value "0" turns restarting off; other values leave the level as it was.
        if (DocxVal(*child) == "0") level.noRestart = 1;
        break;
      case kWIsLgl:
        level.legal = DocxToggle(*child) ? 1 : 0;
        break;
      case kWLvlPicBulletId: {
        std::u16string id;
        child->GetWAttrW("val", id);
        // The level holds just an id; the picture itself is in a w:numPicBullet element under the
        // root of the numbering part.
        const TXML& bullet =
            numbering_.Root().FindChildWithAttrW("w:numPicBullet", "w:numPicBulletId", id);
        const TXML& picture = bullet.FindChild("w:pict");
        if (!picture.IsEmptyElement()) {
          TWalk walk;
          // The picture belongs to the numbering part, not the main document, so the walk has to
          // name that part.
          walk.part = &numbering_;
          // A picture that can't be read leaves the level's former bullet in place.
          if (TShape* shape = ReadVmlPicture(picture, walk)) level.pictureBullet = shape;
        }
        break;
      }
      case kWPPr:
        ReadParProps(level.parFormat, *child, false);
        break;
      case kWRPr:
        ReadRunProps(level.charFormat, *child);
        break;
      default:
        break;
    }
  }
  // Comes after the loop, when both the level's text and its character format are known, whichever
  // came first in the file.
  KeepSymbolFontCodes(level);
}

// ---- Styles -------------------------------------------------------------------------------

void TDocxReader::ReadStyles() {
  // Starting values, set before the file is read so that w:docDefaults can override them.
  SetAttr(ctx_.defaultParFormat, kParWidowControl, 1);
  ctx_.defaultCharFormat[kCharSize] = 20;
  for (const TXML* child : styles_.Root().Children()) {
    switch (DocxElementIndex(child->Tag())) {
      case kWDocDefaults: {
        ReadParProps(ctx_.defaultParFormat, child->FindChild("w:pPrDefault").FindChild("w:pPr"),
                     false);
        ReadRunProps(ctx_.defaultCharFormat, child->FindChild("w:rPrDefault").FindChild("w:rPr"));
        const TXML& language = child->FindChild("xqv:defLang");
        if (!language.IsEmptyElement()) {
          // Text that isn't a number leaves the document's default language unchanged.
          if (const auto value = DocxParseInt(language.Text())) doc_.DefaultLanguage = *value;
        }
        break;
      }
      case kWStyle:
        ReadStyle(*child);
        break;
      default:
        break;
    }
  }
  TStyleList& styles = doc_.Styles;
  // The ids are resolved once all styles are read, because a style may name one that comes later
  // in the file.
  for (int i = 0; i < styles.Count(); ++i) {
    TStyle& style = styles[i];
    style.basedOn = StyleIndexById(styles, style.readBasedOn);
    const int next = StyleIndexById(styles, style.readNext);
    // A style with no next style, or with an unknown one, is followed by itself.
    style.nextStyle = next >= 0 ? next : i;
    SetAttr(style.parFormat, kParStyle, i);
  }
  // The three steps build on each other: the chains are mended first, formats are then completed
  // along them, and the lists are linked last.
  ctx_.FixStyleChains();
  CompleteStyleFormats();
  LinkNumberingStyles();
}

void TDocxReader::ReadStyle(const TXML& element) {
  std::string type;
  element.GetAttr("w:type", type);
  TStyleList* list = nullptr;
  // The type picks the list the style goes into; a missing type counts as paragraph. Table styles
  // are only noted by id for later, and unknown types are dropped.
  if (type == "character") {
    list = &ctx_.charStyles;
  } else if (type == "numbering") {
    list = &numberingStyles_;
  } else if (type.empty() || type == "paragraph") {
    list = &doc_.Styles;
  } else {
    if (type == "table") {
      std::u16string id;
      // Points into the tree of styles_, which must therefore outlive this map. The last of two
      // table styles with the same id wins.
      if (element.GetWAttrW("styleId", id)) tableStyles_[id] = &element;
    }
    return;
  }
  if (list->Count() >= limits::kMaxStyles) return;
  TStyle& style = list->AddNewStyle();
  if (list == &ctx_.charStyles) {
    style.characterStyle = 1;
    style.fileNumber = style.Index();
  }
  element.GetWAttrW("styleId", style.readIdentifier);
  element.FindChild("w:name").GetWAttrW("val", style.name);
  style.displayName = style.name;
  // Kept as ids for now; ReadStyles turns those of the paragraph styles into indexes.
  element.FindChild("w:basedOn").GetWAttrW("val", style.readBasedOn);
  element.FindChild("w:next").GetWAttrW("val", style.readNext);
  // Cleared first, so that the formats hold just what this style sets and the rest can be filled
  // in from its base styles.
  ClearParFormat(style.parFormat);
  ClearCharFormat(style.charFormat);
  // On only while this style's two formats are read, so the shared property readers can tell a
  // style from other content.
  readingStyle_ = true;
  ReadParProps(style.parFormat, element.FindChild("w:pPr"), false);
  ReadRunProps(style.charFormat, element.FindChild("w:rPr"));
  readingStyle_ = false;
  const TXML& hotKey = element.FindChild("xqv:hotKey");
  // A missing or unreadable hot key is stored as 0.
  style.hotKey = hotKey.IsEmptyElement() ? 0 : DocxParseInt(hotKey.Text()).value_or(0);
}

// Each style's formats become its own completed along its based-on chain
// (the chains are free of cycles by now).
void TDocxReader::CompleteStyleFormats() {
  TStyleList& styles = doc_.Styles;
  const int count = styles.Count();
  // The second loop changes the styles in place, and a base may be completed before a style that
  // builds on it. The copies keep each style's own settings, so the merging doesn't depend on the
  // order of the styles.
  ownCharFormats_.resize(static_cast<std::size_t>(count));
  ownParFormats_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TStyle& style = styles[i];
    // A root style without a font takes the file's default font; one that
    // names the program's own default font leaves the style as it was.
    const std::int32_t fileFont = ctx_.defaultCharFormat[kCharFont];
    if (style.basedOn < 0 && style.charFormat[kCharFont] == kUndefined &&
        fileFont != modelDefault_[kCharFont])
      style.charFormat[kCharFont] = fileFont;
    ownCharFormats_[static_cast<std::size_t>(i)] = style.charFormat;
    ownParFormats_[static_cast<std::size_t>(i)] = style.parFormat;
  }
  for (int i = 0; i < count; ++i) {
    TStyle& style = styles[i];
    int steps = 0;
    // Goes from the nearest base to the root. If style 2 is based on 1 and 1 on 0, style 2 is
    // completed from 1's own formats and then from 0's. The step count ends the walk after at most
    // count steps.
    for (int base = style.basedOn; base >= 0 && base < count && steps < count;
         base = styles[base].basedOn, ++steps) {
      CompleteCharFormat(style.charFormat, ownCharFormats_[static_cast<std::size_t>(base)]);
      DocxMergeParFormat(style.parFormat, ownParFormats_[static_cast<std::size_t>(base)]);
    }
    // Set again after the merging, so that a base style's number can't stand in place of the
    // style's own.
    SetAttr(style.parFormat, kParStyle, i);
  }
}

void TDocxReader::LinkNumberingStyles() {
  // Follows a list's link to a numbering style, takes the list named in that style's paragraph
  // format and copies its definition. It needs the lists from ReadNumbering and the styles from
  // ReadStyle; if a step finds nothing, the list stays as it was read.
  for (const auto& list : doc_.ListDefs) {
    const auto link = styleLinks_.find(list.get());
    if (link == styleLinks_.end()) continue;
    const int index = StyleIndexById(numberingStyles_, link->second);
    if (index < 0) continue;
    const std::int32_t named = GetAttr(numberingStyles_[index].parFormat, kParList);
    // Neither an unset attribute nor 0 names a list.
    if (named == kUndefined || named == 0) continue;
    const TAutoList* source = ObjectFromRef<TAutoList>(named);
    // The numbering style may lead back to this very list, which then needs no copying.
    if (source && source != list.get()) list->Assign(*source);
  }
}

}  // namespace qm
