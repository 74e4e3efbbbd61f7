// The book writer: the document's paragraphs measured and cut into files,
// the style sheet counted over them, then the content files, the notes,
// the style sheet, the navigation file and the package document, packed
// into one ZIP archive.
#include "output/epub/EpubWriter.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/AttrAccess.h"
#include "core/Files.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/UserInterface.h"
#include "core/containers/ZipWriter.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Png.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocMapItems.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/CssValues.h"
#include "formats/FieldNumbers.h"
#include "formats/FormatServices.h"
#include "formats/HtmlGlyphs.h"
#include "formats/html/HtmlTableGrid.h"
#include "output/epub/EpubChunks.h"
#include "output/epub/EpubFonts.h"
#include "output/epub/EpubStyles.h"
#include "output/epub/EpubText.h"
#include "platform/base/FileIO.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

// Turns a document into an EPUB 2 book and packs it into a ZIP archive. A writer measures the
// document, cuts its paragraphs into files and walks their content twice: first to count formats
// without any output, then to emit markup with the class names that the counting settled. Pictures
// are gathered during the second walk, so the package document that lists them is built
// afterwards. The export runs a whole new writer with another limit when file sizes matter, and
// the archive is written only once the final book is in memory.
constexpr std::int64_t kLargestFileBytes = 250000;
// Font files larger than this (some CJK fonts) would make a book too heavy
// for a reader.
constexpr std::size_t kMaxEmbeddedFontBytes = 32 * 1024 * 1024;
// The first limit for cutting is measured in paragraph lengths, not bytes. It lies 5000 below
// kLargestFileBytes, which markup soon uses up; RunEbookExport then narrows it.
constexpr std::int32_t kFirstSizeLimit = 245000;
// A bookmark of this name marks the cover's paragraph. One that starts and ends at the same place
// says that the book has no cover.
constexpr std::string_view kCoverBookmark = "_ebook_cover";
// Pictures more than three inches each way (twips times scale in per cent)
// make a cover.
constexpr std::int64_t kCoverMinimum = 431999;
// Text size for lengths that do not follow a paragraph's text: 11 points.
constexpr std::int32_t kElevenPoints = 22;

std::string Int(std::int64_t value) { return std::to_string(value); }

// Element text: "&", "<" and ">" escaped; characters XML cannot hold left
// out. In an attribute the double quote too.
std::string XmlEscape(std::u16string_view text, bool attribute = false) {
  std::u16string kept;
  kept.reserve(text.size());
  for (const char16_t c : text) {
    if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') {
      // These two code units are not XML characters, and one of them would make the whole file
      // unreadable to a parser. Surrogates pass, so pairs reach the conversion whole.
      if (c == 0xFFFE || c == 0xFFFF) continue;
      kept.push_back(c);
    }
  }
  std::string out;
  out.reserve(kept.size());
  // In UTF-8 the bytes of a character beyond ASCII are all 0x80 or more, so none of them can be
  // mistaken for a character escaped here.
  for (const char ch : Utf16ToUtf8(kept)) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      // A parser turns a plain carriage return in an attribute into a blank; the numeric reference
      // keeps it.
      case '\r': out += attribute ? "&#13;" : "\r"; break;
      default: out += ch;
    }
  }
  return out;
}

bool IsTablePar(const TPar& paragraph) {
  const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
  // An undefined level counts as outside a table, so it must be tested before the comparison.
  return IsDefined(level) && level > 0;
}

// The first thing a paragraph shows: a special character's code, -2 for a
// picture, -1 for text, 0 for nothing.
struct TFirstItem {
  int special = 0;
  const TShape* shape = nullptr;
};

TFirstItem FirstItem(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    if (!item.isTag) return {-1, nullptr};
    // The low byte alone keeps the code at 0 to 255, apart from the negative marks for text and
    // pictures.
    if (item.code == kTagSpecialChar) return {item.value & 0xFF, nullptr};
    if (item.code == kTagShape) return {-2, ObjectFromRef<TShape>(item.value)};
    return {-1, nullptr};
  }
  return {};
}

bool PageBreakOnly(const TPar& paragraph) {
  // A length of 2 is the break itself and the end of the paragraph.
  return paragraph.length == 2 && FirstItem(paragraph).special == kSpecialPageBreak;
}

const TShape* HorizontalLineOf(const TPar& paragraph) {
  // Only a line that comes first counts. A line behind text is not drawn, as WriteContent passes
  // it over.
  const TFirstItem first = FirstItem(paragraph);
  return first.shape && first.shape->IsHorizontalLine() ? first.shape : nullptr;
}

// The list label comes before the text. Tabs (9) and line breaks (11) become blanks and other
// controls drop out. A heading of blanks gives an empty title, and Navigation makes no point for
// that.
std::u16string HeadingTitle(TPar& paragraph) {
  std::u16string text = paragraph.GetListLabelText();
  for (const char16_t c : paragraph.GetText().View()) {
    if (c == 9 || c == 11) {
      text.push_back(u' ');
    } else if (c >= 32) {
      text.push_back(c);
    }
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

// The colon belongs to the result so that the caller can put "border" or "border-left" in front of
// it.
std::string BorderStyle(std::int32_t type) {
  switch (type) {
    case 3: case 10: case 21: return ":double";
    case 6: case 9: return ":dotted";
    case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
    case 19: case 22: case 23: return ":dashed";
    case 24: return ":ridge";
    case 25: return ":groove";
    case 26: return ":outset";
    case 27: return ":inset";
    case kNoBorder: return ":none";
    default: return ":solid";
  }
}

std::string BorderSide(const TBorder& border) {
  std::string css = BorderStyle(border.style);
  // Without a colour CSS draws the border in the colour of the text, which suits an automatic
  // colour.
  if (border.style != kNoBorder && border.color != kAutoColor) css += " " + CssColor(border.color);
  return css + ";";
}

bool SameBorder(const TBorder& a, const TBorder& b) {
  // Spacing is not compared, because PaddingCss writes it separately and it has no effect on the
  // border rule.
  return a.width == b.width && a.style == b.style && a.color == b.color;
}

// Left, top, right, bottom.
std::string BordersCss(const std::array<TBorder, 4>& b) {
  if (SameBorder(b[0], b[1]) && SameBorder(b[0], b[2]) && SameBorder(b[0], b[3]))
    return "border" + BorderSide(b[0]);
  return "border-left" + BorderSide(b[0]) + "border-right" + BorderSide(b[2]) + "border-top" +
         BorderSide(b[1]) + "border-bottom" + BorderSide(b[3]);
}

// The parameters run left, top, right, bottom, but CSS wants top, right, bottom, left. Four equal
// sides of 110 twips shorten to "padding:.5em;".
std::string PaddingCss(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  if (left == top && left == right && left == bottom) return "padding:" + EmLength(left, kElevenPoints) + ";";
  return "padding:" + EmLength(top, kElevenPoints) + " " + EmLength(right, kElevenPoints) + " " +
         EmLength(bottom, kElevenPoints) + " " + EmLength(left, kElevenPoints) + ";";
}

// A part of a content file: a chunk's paragraphs and how the navigation
// reaches it.
struct TPart {
  std::int32_t first = 0;  // document paragraph indices
  std::int32_t last = 0;
  // An empty title keeps the part out of the navigation.
  std::u16string title;
  int level = 0;
  bool anchored = false;  // reached as "#ncx" and its first paragraph
};

// A content file holds its parts in document order; a chunk that the cutting merged becomes a
// further part of the file before it.
struct TFile {
  std::string name;
  std::vector<TPart> parts;
  // Pictures on such a page are scaled to the page and not to their own size.
  bool picturePage = false;
  // A cover page links cover.css and uses the one class "p0", so none of the counted classes
  // appear in it.
  bool coverPage = false;
  bool linear = true;  // in the spine's reading order
};

// The status bar's progress while a book is written ("Saving document
// ..."), over the paragraphs of the content files; none when running
// silently. With the size switch, the first pass fills the first half and
// any further pass the second, which never moves back. Ends as failed
// unless told otherwise.
class TBookProgress {
 public:
  TBookProgress(const std::string& path, std::int32_t paragraphs, bool severalPasses)
      : shown_(!CurrentFormatSettings().silent), paragraphs_(std::max(paragraphs, 1)) {
    if (!shown_) return;
    std::u16string name = Utf8ToUtf16(path);
    if (const auto& shorten = FormatServices().shortenForStatus) name = shorten(name);
    UserInterface().ProgressStart(FormatUiText(kTxtSavingDocument, Utf16ToUtf8(name)),
                                  std::int64_t{paragraphs_} * (severalPasses ? 2 : 1));
  }
  // The destructor ends the progress, so each early return of the export closes it as well, marked
  // as failed.
  ~TBookProgress() {
    if (shown_) UserInterface().ProgressEnd(succeeded_);
  }
  // A copy would end the same progress a second time.
  TBookProgress(const TBookProgress&) = delete;
  TBookProgress& operator=(const TBookProgress&) = delete;

  void Step(std::int32_t paragraph, bool laterPass) {
    // With 100 paragraphs, paragraph 40 of a later pass is position 140. A third pass starts near
    // 100 again, and its steps are ignored until they go beyond the position reached.
    const std::int64_t position = std::int64_t{paragraph} + (laterPass ? paragraphs_ : 0);
    if (!shown_ || position <= reached_) return;
    reached_ = position;
    UserInterface().ProgressStep(position);
  }
  void Succeeded() { succeeded_ = true; }

 private:
  bool shown_;
  std::int32_t paragraphs_;
  std::int64_t reached_ = 0;
  bool succeeded_ = false;
};

// Writes one book and is then used up: Write moves the result out, and the gathered files,
// pictures and numbers are not reset. The document, the metadata and the progress function are
// held by reference and must outlive the writer.
class TEpubWriter {
 public:
  TEpubWriter(TDoc& document, const TEbookMetadata& metadata, const TEbookOptions& options,
              std::int32_t limit, const TEpubProgress& progress)
      : doc_(document), meta_(metadata), options_(options), limit_(limit), progress_(progress),
        styles_(options.saveFonts) {}

  TEpubBook Write() {
    // Numbers and labels as the document shows them.
    if (doc_.listsNeedRenumbering && doc_.renumberLists) doc_.renumberLists(doc_);
    // The order matters: measuring finds the levels, cover and lists that the cutting and the
    // content need, and the cutting names the files that links lead to.
    Measure();
    CutFiles();
    counting_ = true;
    // The same methods walk the content in both passes, with counting_ set in this one, so that
    // the styles are counted over the runs that will be written.
    for (const TFile& file : files_) WriteContentFile(file);
    styles_.Finish();
    counting_ = false;
    // Which fonts the book uses is known only after the counting, so the font files are looked up
    // here.
    if (options_.saveFonts && options_.embedFonts)
      fonts_ = FindEbookFontFiles(styles_.UsedCharFormats(), options_.embedExceptions);
    // Fonts that cannot be read leave fonts_ here, before the style sheet and the manifest are
    // made from it. The bytes stay index for index with fonts_.
    const std::vector<std::string> fontBytes = ReadFontFiles();
    std::string manifestFiles;
    for (const TFile& file : files_) {
      const std::string body = WriteContentFile(file);
      // The sizes of the content files, before compression, tell RunEbookExport whether to cut the
      // document again.
      book_.largest = std::max<std::int64_t>(book_.largest, static_cast<std::int64_t>(body.size()));
      book_.total += static_cast<std::int64_t>(body.size());
      contents_.emplace_back("Ops/" + file.name, body);
      // Reports the document index of the last paragraph written, which TBookProgress turns into a
      // position.
      if (progress_ && !file.parts.empty()) progress_(file.parts.back().last);
    }
    book_.files.emplace_back("META-INF/container.xml",
                             "<?xml version=\"1.0\"?><container version=\"1.0\" "
                             "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                             "<rootfile full-path=\"Ops/content.opf\" "
                             "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    // Comes after the content, since the manifest lists the pictures collected while the content
    // was written.
    book_.files.emplace_back("Ops/content.opf", PackageDocument());
    book_.files.emplace_back("Ops/toc.ncx", Navigation());
    const TEbookMargins& margins = options_.margins;
    book_.files.emplace_back("Ops/style.css",
                             EbookFontFaceRules(fonts_) +
                                 (margins.save ? EbookPageMarginsCss(margins.unit, margins.top, margins.right,
                                                                     margins.bottom, margins.left)
                                               : std::string()) +
                                 styles_.StyleSheet());
    if (HasCoverPage())
      book_.files.emplace_back("Ops/cover.css",
                               "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}");
    for (auto& file : contents_) book_.files.push_back(std::move(file));
    for (std::size_t i = 0; i < fonts_.size(); ++i)
      book_.files.emplace_back("Ops/fonts/" + fonts_[i].fileName, fontBytes[i]);
    for (auto& picture : pictures_) book_.files.emplace_back("Ops/images/" + picture.name, std::move(picture.bytes));
    return std::move(book_);
  }

 private:
  // ---- Measuring and cutting --------------------------------------------------------------

  int LevelOf(std::int32_t p) {
    const std::int32_t raw = OutlineLevelOfPar(doc_.Par(p));
    if (raw >= kBodyLevel) return kBodyLevel;
    // Levels count from the highest heading the main text uses: with topLevel_ at 1, outline level
    // 1 becomes 0 and level 3 becomes 2.
    return std::clamp(raw - topLevel_, 0, kBodyLevel - 1);
  }

  // Body text is kind 0 and heading level 0 is kind 1, which EbookElementName turns into "p" and
  // "h1". Deeper levels share the last kind.
  static int KindOfLevel(int level) { return level >= kBodyLevel ? 0 : std::min(level + 1, kEbookKinds - 1); }

  void Measure() {
    mainFirst_ = doc_.StoryStart(kStoryMain);
    // The end is held to the last paragraph of the document. For an empty main story mainLast_
    // lies below mainFirst_, and the loops over the story do not run.
    mainLast_ = std::min(doc_.StoryEnd(kStoryMain), doc_.ParCount() - 1);
    for (const int story : {kStoryFootnotes, kStoryEndnotes}) {
      const std::int32_t first = doc_.StoryStart(story);
      const std::int32_t last = std::min(doc_.StoryEnd(story), doc_.ParCount() - 1);
      // A negative start ends the loop at once, so a story that is not there adds no paragraphs.
      for (std::int32_t p = first; p >= 0 && p <= last; ++p) notePars_.push_back(p);
    }
    topLevel_ = kBodyLevel;
    std::map<std::int32_t, std::int64_t> languages;
    bool singleSpaced = true;
    for (std::int32_t p = mainFirst_; p <= mainLast_; ++p) {
      TPar& paragraph = doc_.Par(p);
      topLevel_ = std::min(topLevel_, OutlineLevelOfPar(paragraph));
      TFontFormat running;
      SetDefaultCharFormatWithFont(running);
      TContentWalker walker(paragraph.content);
      for (TStreamItem item; walker.Next(item);) {
        // A language tag holds for the characters behind it until the next one, so every character
        // is counted under the language in force at its place.
        if (item.isTag && item.code == kCharLanguage) running[kCharLanguage] = item.value;
        if (!item.isTag) ++languages[running[kCharLanguage]];
      }
      const std::int32_t spacing = GetAttr(paragraph.format, kParLineSpacing);
      // Undefined spacing or a multiple of 240, a single line, leaves the text uniform. One other
      // paragraph is enough to end that for the whole book.
      if (IsDefined(spacing) && !(spacing == 240 && GetAttr(paragraph.format, kParLineSpacingMultiple) == 1))
        singleSpaced = false;
    }
    uniformSingle_ = singleSpaced;
    std::int32_t language = doc_.DefaultLanguage;
    std::int64_t most = 0;
    for (const auto& [id, count] : languages) {
      // The language with the most characters wins. The map runs by rising id and the comparison
      // is strict, so a tie goes to the lower id; without a usable id the document's default
      // stays.
      if (IsDefined(id) && id > 0 && count > most) {
        most = count;
        language = id;
      }
    }
    language_ = EbookLanguageCode(language);
    FindCover();
    FindNumberedLists();
    FindGuideTargets();
  }

  // The candidate is the first paragraph of the main text or the one the cover bookmark starts in.
  // It must hold a single picture and nothing else, outside any table, whoever chose it.
  void FindCover() {
    if (mainLast_ < mainFirst_) return;
    std::int32_t candidate = mainFirst_;
    bool bookmarked = false;
    // The cover's bookmark is hidden from the bookmark lists: look among all
    // the fields.
    for (const auto& field : doc_.Fields) {
      const TField* bookmark = field.get();
      if (!bookmark || bookmark->kind != kFieldBookmark || Utf16ToUtf8(bookmark->text) != kCoverBookmark)
        continue;
      bookmarked = true;
      if (bookmark->start.paragraph == bookmark->end.paragraph && bookmark->start.offset == bookmark->end.offset)
        return;  // the user chose no cover
      candidate = bookmark->start.paragraph;
    }
    // A cover bookmark outside the main text marks no cover, and the first paragraph is not tried
    // instead.
    if (candidate < mainFirst_ || candidate > mainLast_) return;
    TPar& paragraph = doc_.Par(candidate);
    if (IsTablePar(paragraph) || paragraph.length != 2) return;
    const TFirstItem first = FirstItem(paragraph);
    if (!first.shape || first.shape->IsHorizontalLine()) return;
    const auto [scaleX, scaleY] = first.shape->props.GetScale();
    // Twips times per cent: 4320 twips at 100 make 432000, so a picture of exactly three inches
    // just passes. The wider type keeps the product from overflowing.
    const bool large = std::int64_t{first.shape->props.naturalWidth} * scaleX > kCoverMinimum &&
                       std::int64_t{first.shape->props.naturalHeight} * scaleY > kCoverMinimum;
    // The size matters only for a picture found by its position; a bookmarked one may be small.
    if (!bookmarked && !large) return;
    cover_ = first.shape;
    coverPar_ = candidate;
  }

  static const TAutoList* ListOf(const TPar& paragraph) {
    const std::int32_t ref = GetAttr(paragraph.format, kParList);
    // Both an undefined reference and 0 mean that the paragraph is in no list.
    return IsDefined(ref) && ref != 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
  }

  // The lists a reader may number itself: numbered from 1 with "1." and a
  // tab, every paragraph at the first level with a hanging indent, and no
  // number after the first apart from its predecessor.
  void FindNumberedLists() {
    std::map<const TAutoList*, bool> qualifies;
    const TAutoList* previous = nullptr;
    for (std::int32_t p = 0; p < doc_.ParCount(); ++p) {
      TPar& paragraph = doc_.Par(p);
      const TAutoList* list = ListOf(paragraph);
      if (list) {
        // The first paragraph of a list decides whether the list's own format qualifies. Later
        // paragraphs can only take that away, never give it back.
        auto [entry, added] = qualifies.try_emplace(list, false);
        if (added) {
          const TListLevel& first = list->Level(0);
          static constexpr std::array<std::int32_t, 6> kStyles = {0, 1, 2, 3, 4, 22};
          entry->second = std::find(kStyles.begin(), kStyles.end(), first.numberingStyle) != kStyles.end() &&
                          first.startValue == 1 && first.levelText.size() >= 2 && first.levelText[0] == 0 &&
                          first.levelText[1] == u'.' && first.followChar == kFollowTab;
        }
        // The indent is read from the paragraph, not the list, so one paragraph without a hanging
        // indent disqualifies the whole list.
        const std::int32_t indent = GetAttr(paragraph.format, kParFirstIndent);
        // Number 2 and above must follow a paragraph of the same list directly. After an
        // interruption a new "<ol>" would begin at 1 again, while the document goes on counting.
        if (GetAttrOr(paragraph.format, kParListLevel, 0) != 0 || (IsDefined(indent) && indent >= 0) ||
            (paragraph.listNumber >= 2 && previous != list))
          entry->second = false;
      }
      // A paragraph outside any list sets this to null, so plain text between two items counts as
      // an interruption.
      previous = list;
    }
    for (const auto& [list, numbered] : qualifies) {
      if (numbered) numberedLists_.insert(list);
    }
  }

  // With item false the paragraph is written as an ordinary one and gets its label as text.
  struct TListItem {
    bool item = false;
    bool numbered = false;
    std::int32_t style = 0;
    int depth = 0;
  };

  TListItem ListItemOf(const TPar& paragraph, int level) const {
    const TAutoList* list = ListOf(paragraph);
    // Headings, table text and books with manual lists get their labels as text, so the rest of
    // the method does not concern them.
    if (!list || level < kBodyLevel || tableDepth_ > 0 || options_.manualLists) return {};
    // The level indexes the list's levels, so a value out of range is brought back first.
    const int own = std::clamp(GetAttrOr(paragraph.format, kParListLevel, 0), 0, kListLevelCount - 1);
    const int depth = list->EffectiveLevel(own);
    // FindNumberedLists admits a list only if all its paragraphs are at the first level, so the
    // depth is 0.
    if (numberedLists_.contains(list)) return {true, true, list->Level(0).numberingStyle, 0};
    const TListLevel& shown = list->Level(depth);
    const TRegFont* font = IsDefined(shown.charFormat[kCharFont]) ? RegFontByRef(shown.charFormat[kCharFont]) : nullptr;
    // A bullet becomes an item when it is a picture or one character of a symbol font. Other
    // bullets are ordinary characters and go into the text as the label.
    if (IsBulletStyle(shown.numberingStyle) && shown.levelText.size() == 1 &&
        (shown.pictureBullet || (font && font->symbol)))
      return {true, false, shown.numberingStyle, depth};
    return {};
  }

  void CloseLists(std::size_t depth) {
    while (openLists_.size() > depth) {
      Emit(openLists_.back().numbered ? "</ol>\r\n" : "</ul>\r\n");
      openLists_.pop_back();
      // An inner list stands inside an "<li>" that EnterList opened for it, so that item ends with
      // the list. The outermost list has none.
      if (!openLists_.empty()) Emit("</li>\r\n");
    }
  }

  // Opens and closes lists so that the item stands at its depth.
  void EnterList(const TListItem& item, std::int32_t number) {
    const auto depth = static_cast<std::size_t>(item.depth);
    if (depth < openLists_.size()) {
      const TOpenList& open = openLists_[depth];
      // A change of style or a gap in the numbers ends all open lists: after item 3 an item 1
      // needs an "<ol>" of its own.
      if (open.style != item.style || (open.numbered && number != open.lastNumber + 1)) CloseLists(0);
    }
    CloseLists(depth + 1);
    // Missing levels are opened one by one, each in an item without a marker: from no list to
    // depth 2 this gives a "<ul>" and then twice an "<li>" with a "<ul>" in it.
    while (openLists_.size() <= depth) {
      if (!openLists_.empty()) Emit("<li class=\"linone\">\r\n");
      Emit(item.numbered ? "<ol>\r\n" : "<ul>\r\n");
      openLists_.push_back({item.numbered, item.style, 0});
    }
    openLists_[depth].lastNumber = number;
  }

  TChunkPar ChunkPar(std::int32_t p, std::int32_t storyFirst, std::int32_t storyLast) {
    TPar& paragraph = doc_.Par(p);
    TChunkPar par;
    par.length = paragraph.length;
    par.level = LevelOf(p);
    par.inTable = IsTablePar(paragraph);
    // At the start of the story the paragraph before is not looked at, as it would belong to
    // another story or not exist.
    par.tableFirst = par.inTable && (p == storyFirst || !IsTablePar(doc_.Par(p - 1)));
    par.cover = p == coverPar_;
    par.pageBreakOnly = PageBreakOnly(paragraph);
    // Inside a table only its first paragraph can carry a break, so a table is not split by a
    // break in one of its cells.
    if (!par.inTable || par.tableFirst) {
      const int first = FirstItem(paragraph).special;
      // A paragraph that is nothing but a page break does not start a file itself, unless it is
      // the last; the paragraph after it does. A page break in front of further text starts the
      // file at that text's paragraph.
      par.naturalBreak = IsOn(GetAttr(paragraph.format, kParPageBreakBefore)) ||
                         first == kSpecialColumnBreak ||
                         (first == kSpecialPageBreak && (paragraph.length > 2 || p == storyLast)) ||
                         (p > storyFirst && PageBreakOnly(doc_.Par(p - 1)));
      if (!par.naturalBreak && p > storyFirst) {
        // A section that ends on a new page ends its file too.
        TSection& before = doc_.SectionOfPar(p - 1);
        const std::int32_t type = before.format.breakType;
        // Both conditions are needed: the section must change between the two paragraphs, and its
        // break must be one of the kinds that go to a new page.
        par.naturalBreak = &before != &doc_.SectionOfPar(p) &&
                           (type == kBreakNextPage || type == kBreakEvenPage || type == kBreakOddPage);
      }
    }
    return par;
  }

  void CutFiles() {
    std::vector<TChunkPar> pars;
    const bool notes = !notePars_.empty();
    for (std::int32_t p = mainFirst_; p <= mainLast_; ++p) {
      pars.push_back(ChunkPar(p, mainFirst_, mainLast_));
      // With notes in the book a heading at the very end is cut off into a file of its own, so
      // that it can be moved to the front of the notes below.
      if (notes && p == mainLast_ && pars.back().level < kBodyLevel) pars.back().naturalBreak = true;
    }
    // The chunks count paragraphs from the start of the main text, hence the addition of
    // mainFirst_ further down.
    const std::vector<TChunk> chunks = CutIntoChunks(pars, limit_);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      const TChunk& chunk = chunks[i];
      const auto& firstPar = pars[static_cast<std::size_t>(chunk.first)];
      // Counts cuts made for size alone: not the first chunk, not merged, and not at a break, a
      // heading or the cover. Two or more in a small book make RunEbookExport write it again
      // without a limit.
      if (i > 0 && !chunk.merged && !chunk.natural && firstPar.level >= kBodyLevel && !firstPar.cover)
        ++book_.forcedBoundaries;
      TPart part;
      part.first = mainFirst_ + chunk.first;
      part.last = mainFirst_ + chunk.last;
      part.level = firstPar.level >= kBodyLevel ? 0 : firstPar.level;
      if (firstPar.level < kBodyLevel && !firstPar.cover) part.title = HeadingTitle(doc_.Par(part.first));
      // A merged chunk has no file to be reached by, so the navigation needs an anchor at its
      // first paragraph.
      if (chunk.merged && !files_.empty()) {
        part.anchored = true;
        files_.back().parts.push_back(std::move(part));
        continue;
      }
      TFile file;
      file.picturePage = chunk.picturePage;
      // A picture page is the cover page only if the chosen cover's paragraph lies in it; other
      // picture pages keep the ordinary style sheet.
      file.coverPage = chunk.picturePage && cover_ && part.first <= coverPar_ && coverPar_ <= part.last;
      file.parts.push_back(std::move(part));
      files_.push_back(std::move(file));
    }
    // A closing heading for the notes opens the notes file.
    std::vector<TPart> lead;
    // At least one other file must remain, so a book of headings alone keeps its only file.
    if (notes && files_.size() > 1) {
      const TFile& last = files_.back();
      bool headingsOnly = true;
      for (const TPart& part : last.parts) {
        for (std::int32_t p = part.first; p <= part.last; ++p) headingsOnly &= LevelOf(p) < kBodyLevel;
      }
      if (headingsOnly) {
        // The parts are copied before the file is removed, because last refers to the element that
        // goes away.
        lead = last.parts;
        files_.pop_back();
      }
    }
    int number = 0;
    for (TFile& file : files_) {
      char name[16];
      // At least three digits: "001.html", and "1000.html" after "999.html". Numbering after the
      // removal above leaves no gap.
      std::snprintf(name, sizeof name, "%.3d.html", ++number);
      file.name = name;
    }
    if (notes) {
      std::vector<TChunkPar> noteChunkPars;
      for (const std::int32_t p : notePars_) {
        TChunkPar par;
        par.length = doc_.Par(p).length;
        par.inTable = IsTablePar(doc_.Par(p));
        par.tableFirst = par.inTable && (p == notePars_.front() || !IsTablePar(doc_.Par(p - 1)));
        noteChunkPars.push_back(par);
      }
      int noteFile = 0;
      for (const TChunk& chunk : CutNotes(noteChunkPars, limit_)) {
        TFile file;
        // The first file is "notes.html", the next "notes2.html".
        file.name = ++noteFile == 1 ? "notes.html" : "notes" + Int(noteFile) + ".html";
        if (noteFile == 1) {
          for (TPart& part : lead) {
            // The first heading moved here opens the file and is reached by the file's name; the
            // parts behind it need anchors.
            part.anchored = !file.parts.empty();
            file.parts.push_back(part);
          }
        }
        TPart part;
        part.first = notePars_[static_cast<std::size_t>(chunk.first)];
        part.last = notePars_[static_cast<std::size_t>(chunk.last)];
        part.anchored = !file.parts.empty();
        file.parts.push_back(part);
        files_.push_back(std::move(file));
      }
    }
    // A book that opens with untitled text still gets a navigation point there. A cover page or a
    // leading page break is not titled in this way.
    if (!files_.empty() && !files_.front().parts.empty() && files_.front().parts.front().title.empty() &&
        !files_.front().coverPage && !PageBreakOnly(doc_.Par(files_.front().parts.front().first))) {
      files_.front().parts.front().title =
          files_.size() == 1 ? meta_.title : TitlePageName(language_);
    }
    // Readers need a file to read in order and a place in the navigation:
    // a book that is nothing but its cover reads the cover in order, and a
    // book without any title is reached through its first file, titled
    // with the book.
    for (TFile& file : files_) file.linear = !file.coverPage;
    if (!files_.empty() && std::none_of(files_.begin(), files_.end(), [](const TFile& file) { return file.linear; }))
      files_.front().linear = true;
    const auto titled = [](const TFile& file) {
      return std::any_of(file.parts.begin(), file.parts.end(), [](const TPart& part) { return !part.title.empty(); });
    };
    if (!files_.empty() && !files_.front().parts.empty() && std::none_of(files_.begin(), files_.end(), titled))
      files_.front().parts.front().title = meta_.title.empty() ? Utf8ToUtf16(files_.front().name) : meta_.title;
    // One entry for each paragraph of the document. It stays empty for a paragraph in no file, and
    // Target and GuideHref then give no link.
    fileOfPar_.assign(static_cast<std::size_t>(doc_.ParCount()), {});
    for (const TFile& file : files_) {
      for (const TPart& part : file.parts) {
        for (std::int32_t p = part.first; p <= part.last; ++p)
          fileOfPar_[static_cast<std::size_t>(p)] = file.name;
      }
    }
  }

  bool HasCoverPage() const {
    return std::any_of(files_.begin(), files_.end(), [](const TFile& file) { return file.coverPage; });
  }

  // ---- Content files ----------------------------------------------------------------------

  void Emit(std::string_view text) {
    // Output is dropped while counting, but the text passed in has already been built. Whatever
    // else the counting pass has to leave out, the callers must test for themselves.
    if (!counting_) out_.append(text);
  }

  std::string WriteContentFile(const TFile& file) {
    // Link, page kind and file name are set anew here because they belong to one file; Target
    // compares against currentFile_ to shorten links within it.
    out_.clear();
    openLinkDepth_ = 0;
    coverPage_ = file.coverPage;
    picturePage_ = file.picturePage;
    currentFile_ = file.name;
    std::u16string title = file.parts.empty() ? u"" : file.parts.front().title;
    // The page's title must not be empty, so an untitled file shows its own name.
    if (title.empty()) title = Utf8ToUtf16(file.name);
    Emit("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
         "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + language_ + "\">\r\n"
         "<head>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>\r\n"
         "<meta name=\"Generator\" content=\"Quilmere Word Processor 5.0.0.15\"/>\r\n"
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
         std::string(file.coverPage ? "cover.css" : "style.css") + "\"/>\r\n<title>" + XmlEscape(title) +
         "</title>\r\n</head>\r\n<body>\r\n");
    const std::size_t bodyStart = out_.size();
    for (const TPart& part : file.parts) {
      // A part that begins its file is reached by the file's name and needs no anchor; -1 matches
      // no paragraph.
      anchorPar_ = part.anchored ? part.first : -1;
      WriteRange(part.first, part.last);
    }
    // Lists and border boxes may run on from one part to the next, but they have to be closed
    // before the body ends.
    CloseLists(0);
    CloseBorderGroup();
    // XHTML 1.1 does not allow an empty body, so a file without output gets one empty paragraph.
    if (out_.size() == bodyStart) Emit("<p></p>\r\n");
    Emit("</body>\r\n</html>");
    return std::move(out_);
  }

  void WriteRange(std::int32_t first, std::int32_t last) {
    // Taken from the story and not from the range, so that only the true first paragraph of a
    // story is normalised as the first, and not the first of every file.
    storyFirst_ = doc_.StoryStart(doc_.StoryOfPar(first));
    for (std::int32_t p = first; p <= last;) {
      if (IsTablePar(doc_.Par(p)) && tableDepth_ == 0) {
        const std::int32_t next = WriteTable(p, last);
        // WriteTable returns its own first paragraph when it finds no rows. The paragraph is then
        // written as ordinary text, which also keeps this loop moving.
        if (next > p) {
          p = next;
          continue;
        }
      }
      WriteParagraph(p);
      ++p;
    }
  }

  void CloseBorderGroup() {
    if (borderSet_ > 0) Emit("</div>\r\n");
    borderSet_ = 0;
  }

  void WriteParagraph(std::int32_t index) {
    TPar& paragraph = doc_.Par(index);
    // The paragraph that closes a table row is structure and has no text to show.
    if (RowOfRowEnd(paragraph)) return;
    paragraph.ResolveFormats();
    // Outside the main text nothing is a heading, whatever its outline level, so notes come out as
    // body text.
    const int level = doc_.StoryOfPar(index) == kStoryMain ? LevelOf(index) : kBodyLevel;
    // A horizontal line is never an item, even in a list, as it is written as an element of its
    // own.
    const TListItem item = HorizontalLineOf(paragraph) ? TListItem{} : ListItemOf(paragraph, level);
    if (!item.item) CloseLists(0);
    const std::int32_t set = GetAttrOr(paragraph.format, kParBorderSet, 0);
    // A list holds nothing but items: an item takes no border or shading box.
    const bool bordered = !item.item && tableDepth_ == 0 && set > 0 && set < BorderSetCount();
    // The box stays open over neighbouring paragraphs with the same border set, so they share one
    // frame. Another set, a list item or a table paragraph closes it.
    if (set != borderSet_ || !bordered) CloseBorderGroup();
    if (bordered && borderSet_ == 0) {
      const auto& b = BorderSetByIndex(set).borders;
      Emit("<div style=\"" + BordersCss({b[kBorderLeft], b[kBorderTop], b[kBorderRight], b[kBorderBottom]}) +
           PaddingCss(b[kBorderLeft].spacing, b[kBorderTop].spacing, b[kBorderRight].spacing,
                      b[kBorderBottom].spacing) +
           "\">\r\n");
      borderSet_ = set;
    }
    const std::int32_t shading = GetAttr(paragraph.format, kParShading);
    const bool shaded = !item.item && IsDefined(shading) && shading >= 0;
    if (shaded) Emit("<div style=\"background:" + CssColor(shading) + "\">\r\n");
    // Unshaded text in a shaded cell stands on the cell's colour; Key passes the background on
    // when the run's format is normalised.
    background_ = shaded ? shading : cellBackground_;
    kind_ = KindOfLevel(level);
    const std::string name = EbookElementName(kind_);
    const std::int32_t spacing = GetAttr(paragraph.format, kParLineSpacing);
    // Only spacing as a multiple of the line goes to the runs, and none at all if the whole main
    // text is single spaced.
    lineSpacing_ = IsDefined(spacing) && GetAttr(paragraph.format, kParLineSpacingMultiple) == 1 && !uniformSingle_
                       ? spacing
                       : kUndefined;
    const TParFormat normal = NormaliseEbookPar(paragraph.format, index == storyFirst_, picturePage_);
    if (counting_) styles_.CountParagraph(kind_, normal);
    if (const TShape* line = HorizontalLineOf(paragraph)) {
      WriteHorizontalLine(*line, normal);
    } else if (item.item) {
      EnterList(item, paragraph.listNumber);
      // The class is asked for only in the writing pass; while counting, the tag is dropped
      // anyway.
      Emit("<li class=\"" + (counting_ ? std::string() : styles_.ListClass(normal, item.style, item.depth)) + "\">");
      // The number is the paragraph's index in the document, the same that Navigation puts behind
      // "#ncx".
      if (index == anchorPar_) Emit("<a id=\"ncx" + Int(index) + "\"></a>");
      WriteContent(paragraph, false);
      Emit("</li>\r\n");
    } else {
      Emit("<" + name + " class=\"" + (coverPage_ ? std::string("p0") : styles_.ParClass(kind_, normal)) +
           "\">");
      if (index == anchorPar_) Emit("<a id=\"ncx" + Int(index) + "\"></a>");
      WriteContent(paragraph, true);
      Emit("</" + name + ">\r\n");
    }
    if (shaded) Emit("</div>\r\n");
  }

  void WriteHorizontalLine(const TShape& shape, const TParFormat& normal) {
    const TShapeProps& props = shape.props;
    std::string width = "100%;";
    // The width in per cent is stored in tenths: 500 gives "50%;". A value outside 1 to 100 per
    // cent gives way to the absolute width, and without that the line is as wide as the text.
    const std::int32_t percent = props.Get(kPropPctHR, 0) / 10;
    const std::int32_t absolute = props.Get(kPropWidthHR, 0);
    if (percent >= 1 && percent <= 100) {
      width = Int(percent) + "%;";
    } else if (absolute > 0) {
      width = EmLength(absolute, kElevenPoints) + ";";
    }
    std::int32_t height = props.Get(kPropHeightHR, 30);
    // A height out of range becomes 30 twips, which is 30 / 220 or ".136em".
    if (height < 2 || height > 31680) height = 30;
    const std::int32_t fill = props.Get(kPropFillColor, 0x808080);
    std::string css = "width:" + width + "height:" + EmLength(height, kElevenPoints) +
                      ";background:" + CssColor(fill == kAutoColor ? 0x808080 : fill) + ";border:0";
    const std::int32_t align = props.Get(kPropAlignHR, 1);
    // A zero margin on one side pushes the line there. Other alignments leave both margins alone.
    if (align == 0) css += ";margin-left:0";
    if (align == 2) css += ";margin-right:0";
    TParFormat rule = normal;
    // The margins above place the line, so the paragraph's text alignment is taken out before its
    // other properties are added.
    ClearAttr(rule, kParAlignment);
    const std::string own = ParFormatCSS(rule, styles_.BaseSize(kind_));
    if (!own.empty()) css += ";" + own;
    if (!counting_) Emit("<hr class=\"hr" + Int(styles_.LineStyle(css)) + "\"/>\r\n");
  }

  // The paragraph's content; its list label as text when the reader does
  // not number it.
  void WriteContent(TPar& paragraph, bool withLabel) {
    // Each paragraph starts from the default format, and the tags in its content change it from
    // there. A format left over from the paragraph before would mislead both counting and writing.
    SetDefaultCharFormatWithFont(current_);
    pendingText_.clear();
    afterBreak_ = false;
    lastBlank_ = false;
    wroteAny_ = false;
    // Shapes anchored to the paragraph come before its text, so a floating picture stands beside
    // the lines that follow.
    for (TShape* shape : paragraph.anchoredShapes) {
      if (shape && !shape->IsHorizontalLine()) WritePicture(*shape);
    }
    std::u16string labelText;
    if (withLabel && ListOf(paragraph)) {
      std::u16string label = paragraph.GetListLabelText();
      if (const TAutoList* list = ListOf(paragraph); label.empty()) {
        // A bullet has no number to lay out: its character is the label.
        const int own = std::clamp(GetAttrOr(paragraph.format, kParListLevel, 0), 0, kListLevelCount - 1);
        const TListLevel& shown = list->Level(list->EffectiveLevel(own));
        // A picture bullet has no character to show, so its label stays empty.
        if (IsBulletStyle(shown.numberingStyle) && !shown.pictureBullet) label = shown.levelText;
      }
      for (const char16_t c : label) labelText.push_back(c == u'\t' ? u' ' : c);
      // A label without a closing blank gets one: "1." becomes "1. ".
      if (!labelText.empty() && labelText.back() != u' ') labelText.push_back(u' ');
    }
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) {
        // Only a real change ends the run. A tag that repeats the present value would otherwise
        // split it into needless spans.
        if (current_[item.code] != item.value) {
          Flush();
          current_[item.code] = item.value;
        }
        continue;
      }
      // The label takes the format of the text it stands before.
      pendingText_ += labelText;
      // Emptied at once, so that the label goes in before the first item only and not before each
      // one.
      labelText.clear();
      if (item.isTag && IsFieldMarkCode(item.code)) {
        if (const TField* field = ObjectFromRef<TField>(item.value))
          item.code == kTagFieldStart ? FieldStart(*field) : FieldEnd(*field);
        continue;
      }
      if (!item.isTag) {
        // A blank stays text in a symbol font too. Other characters of such a font become
        // pictures, or text when no picture can be made.
        if (item.unit == u' ' || !IsSymbolFontFormat(current_) || !WriteSymbolGlyph(item.unit))
          AddChar(item.unit);
        continue;
      }
      if (item.code == kTagSpecialChar) {
        Special(item.value & 0xFF);
      } else if (item.code == kTagShape) {
        if (const TShape* shape = ObjectFromRef<TShape>(item.value); shape && !shape->IsHorizontalLine())
          WritePicture(*shape);
      }
    }
    // A paragraph without any content has not used its label yet; it goes in here and counts as
    // written.
    pendingText_ += labelText;
    wroteAny_ |= !pendingText_.empty();
    Flush();
    // A link whose field ends in a later paragraph is closed here, because an "<a>" cannot reach
    // over the end of its paragraph's element.
    while (openLinkDepth_ > 0) {
      Emit("</a>");
      --openLinkDepth_;
    }
    link_ = nullptr;
    if (!wroteAny_) {
      // An empty paragraph keeps its line; the numeric reference needs no
      // DTD, so any XML parser reads the file.
      const std::string span = coverPage_ ? std::string() : styles_.SpanClass(kind_, Key());
      if (counting_) styles_.CountRun(kind_, Key(), 1);
      Emit(span.empty() ? std::string("&#160;") : "<span class=\"" + span + "\">&#160;</span>");
    }
  }

  TEbookCharKey Key() const {
    // The same key serves CountRun and SpanClass, so the values that enter it have to be set alike
    // in both passes.
    return NormaliseEbookChar(current_, background_, lineSpacing_, options_.saveFonts);
  }

  void AddChar(char16_t unit) {
    if (IsOn(current_[kCharAllCaps]) || IsOn(current_[kCharSmallCaps])) {
      const std::u16string upper = UpperCaseText(std::u16string_view(&unit, 1));
      // The unit is replaced only if its capital is a single unit as well; a letter whose capital
      // takes more stays as it is.
      if (upper.size() == 1) unit = upper.front();
    }
    // Blanks in a row: inside a run each pair becomes a no-break space and a
    // blank (Flush); one that follows a blank of the run before, or a line
    // break, is a no-break space itself.
    if (unit == u' ' && (afterBreak_ || (pendingText_.empty() && lastBlank_))) unit = u'\u00A0';
    afterBreak_ = false;
    // A no-break space is no blank in this sense, so an ordinary blank may follow it and the line
    // can still wrap there.
    lastBlank_ = unit == u' ';
    pendingText_.push_back(unit);
    wroteAny_ = true;
  }

  void Special(int kind) {
    switch (kind) {
      case kSpecialLineBreak:
        // The text before the break has to go out first, or it would land behind the "<br/>".
        Flush();
        Emit("<br/>");
        afterBreak_ = true;
        wroteAny_ = true;
        return;
      case kSpecialTab:
        // A tab becomes a blank and so takes part in the handling of blanks in a row.
        AddChar(u' ');
        return;
      case kSpecialNoBreakSpace:
        AddChar(u'\u00A0');
        return;
      case kSpecialNoBreakHyphen:
        AddChar(u'\u2011');
        return;
      case kSpecialNoteRefMark:
        // The mark gets its text from the reference that FieldStart remembered. Outside such a
        // field it shows nothing.
        if (noteMark_) {
          for (const char16_t c : NoteMarkText(*noteMark_)) AddChar(c);
        }
        return;
      default:
        return;  // optional hyphens and page or column breaks
    }
  }

  // A note's own mark, else its number in its kind's numbering style,
  // enclosed in braces when the options ask for them.
  std::u16string NoteMarkText(const TField& reference) {
    // A mark the user typed goes before any number. With the option set, the number 3 shows as
    // "{3}".
    const std::u16string text = !reference.markText.empty() ? reference.markText : NoteNumberText(reference);
    return options_.bracketNoteReferences ? u"{" + text + u"}" : text;
  }

  // The running number among the notes of its kind, or the one the
  // document shows, in the numbering style of the reference's section.
  std::u16string NoteNumberText(const TField& reference) {
    // The numbers are worked out when a note first needs one, so a book without notes does not pay
    // for the walk.
    if (!notesNumbered_) NumberNotes();
    const std::map<const TField*, std::int32_t>& numbers =
        options_.numberNotesContinuously ? runningNumbers_ : shownNumbers_;
    const auto found = numbers.find(&reference);
    // References outside the main text are not in the maps and keep the number they carry.
    const std::int32_t number = found != numbers.end() ? found->second : reference.number;
    const TSection& section = doc_.SectionOfPar(std::max(reference.start.paragraph, mainFirst_));
    return FormatNumber(number, NoteOptions(section, NoteKindOf(reference)).numberingStyle);
  }

  static const TNoteOptions& NoteOptions(const TSection& section, int noteKind) {
    return noteKind == kEndnote ? section.endnoteOptions : section.footnoteOptions;
  }

  // Both numberings of the main text's references, footnotes and endnotes
  // apart. The document's own starts at its section's first number and
  // starts again where a section asks; numbers restarting on each page are
  // known only once the document is laid out, and taken from it then.
  void NumberNotes() {
    notesNumbered_ = true;
    std::array<std::int32_t, 2> running{0, 0};
    std::array<std::int32_t, 2> shown{0, 0};
    const TSection* section = nullptr;
    for (std::int32_t p = mainFirst_; p <= mainLast_; ++p) {
      const TSection& here = doc_.SectionOfPar(p);
      if (&here != section) {
        for (const int kind : {kFootnote, kEndnote}) {
          const TNoteOptions& options = NoteOptions(here, kind);
          // The first section sets the start in any case, later ones only if they restart. One
          // less is stored because the count rises before use: a start at 5 stores 4 and the first
          // note gets 5.
          if (!section || options.restart == kNotesRestartEachSection)
            shown[kind == kEndnote ? 1 : 0] = std::max(options.startNumber, 1) - 1;
        }
        section = &here;
      }
      TContentWalker walker(doc_.Par(p).content);
      for (TStreamItem item; walker.Next(item);) {
        if (!item.isTag || item.code != kTagFieldStart) continue;
        const TField* field = ObjectFromRef<TField>(item.value);
        if (!field || field->kind != kFieldNoteReference) continue;
        const int kind = NoteKindOf(*field);
        const std::size_t slot = kind == kEndnote ? 1 : 0;
        // Counts on through the whole main text, whatever the sections say; this is the numbering
        // for the continuous option.
        runningNumbers_[field] = ++running[slot];
        ++shown[slot];
        const bool byPage = NoteOptions(here, kind).restart == kNotesRestartEachPage;
        // A number that restarts by page comes from the field once the layout has set it. Until
        // then the section's running count stands in.
        shownNumbers_[field] = byPage && field->number > 0 ? field->number : shown[slot];
      }
    }
  }

  static int NoteKindOf(const TField& reference) {
    // The note text a reference is linked to decides the kind; without one the reference's own
    // entry does.
    return reference.linked ? reference.linked->noteKind : reference.noteKind;
  }

  void Flush() {
    if (pendingText_.empty()) return;
    if (counting_) {
      // The run counts with its length, before blanks are replaced. That replacement keeps the
      // length, so it would change nothing here.
      styles_.CountRun(kind_, Key(), static_cast<std::int64_t>(pendingText_.size()));
      pendingText_.clear();
      return;
    }
    // Looks at the next unit, not at pairs apart: three blanks become two no-break spaces and a
    // blank, and the line can still wrap at the last.
    for (std::size_t i = 0; i + 1 < pendingText_.size(); ++i) {
      if (pendingText_[i] == u' ' && pendingText_[i + 1] == u' ') pendingText_[i] = u'\u00A0';
    }
    const std::string span = coverPage_ ? std::string() : styles_.SpanClass(kind_, Key());
    const std::string text = XmlEscape(pendingText_);
    pendingText_.clear();
    // Without a class of its own the run needs no span and takes the paragraph's look.
    if (span.empty()) {
      Emit(text);
    } else {
      Emit("<span class=\"" + span + "\">" + text + "</span>");
    }
  }

  // ---- Links, bookmarks and notes ---------------------------------------------------------

  std::int64_t FieldNumber(const TField& field) { return fieldNumbers_.Of(field); }

  // "#a12" in the same file, "003.html#a12" in another; empty when the
  // paragraph is not in the book.
  std::string Target(std::int32_t paragraph, std::int64_t number) const {
    // Needs the table that CutFiles fills, so links can be resolved only after the cutting.
    if (paragraph < 0 || paragraph >= static_cast<std::int32_t>(fileOfPar_.size())) return {};
    const std::string& file = fileOfPar_[static_cast<std::size_t>(paragraph)];
    if (file.empty()) return {};
    return (file == currentFile_ ? std::string() : file) + "#a" + Int(number);
  }

  // Every bookmark, hidden ones too: a table of contents links to those.
  const TField* BookmarkNamed(std::u16string_view name) {
    // Filled at the first search. Where two bookmarks share a name, emplace keeps the first; names
    // must match exactly, case included.
    if (bookmarks_.empty()) {
      for (const auto& field : doc_.Fields) {
        if (field && field->kind == kFieldBookmark) bookmarks_.emplace(field->text, field.get());
      }
    }
    const auto found = bookmarks_.find(std::u16string(name));
    return found == bookmarks_.end() ? nullptr : found->second;
  }

  std::string BookmarkTarget(std::u16string_view name) {
    const TField* bookmark = BookmarkNamed(name);
    return bookmark ? Target(bookmark->start.paragraph, FieldNumber(*bookmark)) : std::string();
  }

  // The guide's targets: the table of contents (a bookmark "toc", else the
  // contents field itself) and the beginning of the text (a bookmark
  // "start" or "text", else where the contents' first link leads).
  void FindGuideTargets() {
    const TField* contents = nullptr;
    // Only a contents field in the main text counts, and the first one in the order of the field
    // list is taken.
    for (const auto& field : doc_.Fields) {
      if (field && field->kind == kFieldField && field->fieldType == kFieldTypeTOC &&
          doc_.StoryOfPar(field->start.paragraph) == kStoryMain) {
        contents = field.get();
        break;
      }
    }
    if (contents) {
      tocTarget_ = contents;
      for (const auto& field : doc_.Fields) {
        if (!field || field->kind != kFieldField || field->fieldType != kFieldTypeHyperlink) continue;
        // Positions compare by paragraph first and by offset within it second, so a contents field
        // may span many paragraphs.
        const bool inside = std::pair(field->start.paragraph, field->start.offset) >=
                                std::pair(contents->start.paragraph, contents->start.offset) &&
                            std::pair(field->start.paragraph, field->start.offset) <=
                                std::pair(contents->end.paragraph, contents->end.offset);
        if (!inside) continue;
        if (const TField* bookmark = BookmarkNamed(ParseHyperlinkField(field->text).location)) {
          // The field list need not follow the text, so the link with the earliest position is
          // kept, not the first one met.
          if (!startTarget_ || std::pair(field->start.paragraph, field->start.offset) < firstLink_) {
            startTarget_ = bookmark;
            firstLink_ = {field->start.paragraph, field->start.offset};
          }
        }
      }
    }
    // A bookmark replaces the contents field as the target. If the field itself stays the target,
    // FieldStart writes an anchor for it.
    if (const TField* toc = BookmarkNamed(u"toc")) tocTarget_ = toc;
    // Either bookmark overrules the contents' first link, and "start" goes before "text".
    if (const TField* start = BookmarkNamed(u"start")) {
      startTarget_ = start;
    } else if (const TField* text = BookmarkNamed(u"text")) {
      startTarget_ = text;
    }
  }

  std::string GuideHref(const TField* target) {
    if (!target || target->start.paragraph < 0 ||
        target->start.paragraph >= static_cast<std::int32_t>(fileOfPar_.size()))
      return {};
    const std::string& file = fileOfPar_[static_cast<std::size_t>(target->start.paragraph)];
    // The file name is always given, unlike in Target, because the package document lies outside
    // the content files.
    return file.empty() ? std::string() : file + "#a" + Int(FieldNumber(*target));
  }

  std::string LinkHref(const TField& field) {
    if (field.fieldType == kFieldTypeHyperlink) {
      const THyperlinkParts parts = ParseHyperlinkField(field.text);
      // Without an address the location names a bookmark of this document. With neither there is
      // no link, and the field's text stays plain.
      if (parts.address.empty()) return parts.location.empty() ? "" : BookmarkTarget(parts.location);
      return EbookLinkHref(parts.address, parts.location);
    }
    // In a page or note reference the argument is the name of the bookmark it points to.
    return BookmarkTarget(ParseRefSwitches(field.text).argument);
  }

  void OpenLink(const std::string& href, const TField& field) {
    // Text gathered before the link goes out first, so that it does not become part of the link.
    Flush();
    Emit("<a href=\"" + href + "\">");
    link_ = &field;
    ++openLinkDepth_;
  }

  void Anchor(std::int64_t number) {
    Flush();
    // Inside a link the anchor is a span, since an "<a>" may not contain another.
    Emit(link_ ? "<span id=\"a" + Int(number) + "\"></span>" : "<a id=\"a" + Int(number) + "\"></a>");
  }

  void FieldStart(const TField& field) {
    switch (field.kind) {
      case kFieldField: {
        // Page and note references become links only when the field asks for it.
        const bool link = field.fieldType == kFieldTypeHyperlink ||
                          ((field.fieldType == kFieldTypePageRef || field.fieldType == kFieldTypeNoteRef) &&
                           RefFieldIsHyperlink(field));
        // Stands before the test for a link, because a contents field is none and would return
        // without its anchor.
        if (&field == tocTarget_) Anchor(FieldNumber(field));
        // Links do not nest: while one is open, an inner field adds only its text.
        if (!link || link_) return;
        const std::string href = LinkHref(field);
        if (!href.empty()) OpenLink(href, field);
        return;
      }
      case kFieldBookmark:
        Anchor(FieldNumber(field));
        return;
      case kFieldNoteText:
        Anchor(FieldNumber(field));
        return;
      case kFieldNoteReference: {
        Anchor(FieldNumber(field));
        // Remembered before the early return, so the mark is shown even if the note has no text to
        // link to or a link is already open.
        noteMark_ = &field;
        if (link_ || !field.linked) return;
        // The reference leads to the note's text, and the mark in the note, handled below, leads
        // back to the reference.
        const std::string href = Target(field.linked->start.paragraph, FieldNumber(*field.linked));
        if (!href.empty()) OpenLink(href, field);
        return;
      }
      case kFieldNoteMark: {
        const TField* reference = NoteReferenceOfMark(doc_, field);
        if (!reference) return;
        noteMark_ = reference;
        if (link_) return;
        const std::string href = Target(reference->start.paragraph, FieldNumber(*reference));
        if (!href.empty()) OpenLink(href, field);
        return;
      }
      default:
        return;
    }
  }

  void FieldEnd(const TField& field) {
    // Only the field that opened the link closes it; fields inside it end without effect.
    if (link_ == &field) {
      Flush();
      Emit("</a>");
      --openLinkDepth_;
      link_ = nullptr;
    }
    if (field.kind == kFieldNoteReference || field.kind == kFieldNoteMark) noteMark_ = nullptr;
  }

  // ---- Pictures ---------------------------------------------------------------------------

  struct TPicture {
    std::string name;
    std::string bytes;
    std::string id;
    bool jpeg;
  };

  void WritePicture(const TShape& shape) {
    // The text before the picture ends its run here, in the counting pass too, so that both passes
    // split the text at the same place.
    Flush();
    wroteAny_ = true;
    if (counting_) return;
    const bool isCover = &shape == cover_;
    std::string bytes;
    bool jpeg = false;
    if (shape.graphic.Kind() == kGraphicJpeg) {
      if (auto data = shape.graphic.Bytes(); data && !data->empty()) {
        bytes.assign(data->begin(), data->end());
        jpeg = true;
      }
    }
    // Graphics of another kind, and a JPEG without bytes of its own, are rendered as PNG.
    if (bytes.empty()) {
      const std::vector<std::uint8_t>& png = shape.graphic.MakePngCopy(shape.NaturalPixelSize());
      bytes.assign(png.begin(), png.end());
      // Reading systems show a cover only as JPEG.
      if (isCover && !png.empty()) {
        // If the PNG cannot be read back or encoded, the cover stays a PNG.
        if (auto bitmap = LoadPng(png); bitmap.Ok()) {
          const std::vector<std::uint8_t> encoded = SaveJpeg(*bitmap);
          if (!encoded.empty()) {
            bytes.assign(encoded.begin(), encoded.end());
            jpeg = true;
          }
        }
      }
    }
    if (bytes.empty()) return;
    std::string name;
    // Equal bytes share one file. A picture page always gets a file of its own, so the cover keeps
    // the name and id "cover" even if the same picture occurred before.
    if (!picturePage_) {
      for (const TPicture& earlier : pictures_) {
        if (earlier.bytes == bytes) name = earlier.name;
      }
    }
    if (name.empty()) {
      const std::string id = isCover ? "cover" : "img" + Int(++pictureCount_);
      name = id + (jpeg ? ".jpg" : ".png");
      pictures_.push_back({name, std::move(bytes), id, jpeg});
    }
    const TShapeProps& props = shape.props;
    const auto [scaleX, scaleY] = props.GetScale();
    // The scale is in per cent: 2880 twips at 50 give 1440, one inch.
    const std::int64_t width = std::int64_t{props.naturalWidth} * scaleX / 100;
    const std::int64_t height = std::int64_t{props.naturalHeight} * scaleY / 100;
    // The last quote is left open on purpose. Each piece added below closes the quote before it
    // and leaves its own open, and the "alt" piece ends the tag.
    std::string tag = "<img src=\"images/" + name;
    if (picturePage_) {
      // The longer side fills the page and the other is held within it, so a tall picture takes
      // the full height.
      tag += height > width ? "\" style=\"height:100%;max-width:100%" : "\" style=\"width:100%;max-height:100%";
    } else if (props.wrapType == kWrapTopBottom) {
      tag += "\" style=\"display:block;margin-left:auto;margin-right:auto";
    } else if (props.wrapType != kWrapInline) {
      const bool right = props.Get(kPropPosH, 0) == 3;
      const auto margin = [&](std::int32_t id) {
        // Distances are stored in EMU and brought to twips; the clamp keeps out negative margins.
        return EmLength(std::clamp<std::int64_t>(props.Get(id, 0) / kEmuPerTwip, 0, kMaxTwips), kElevenPoints);
      };
      tag += std::string("\" style=\"float:") + (right ? "right" : "left") + ";margin:" +
             margin(kPropWrapDistTop) + " " + margin(kPropWrapDistRight) + " " +
             margin(kPropWrapDistBottom) + " " + margin(kPropWrapDistLeft);
    }
    if (!picturePage_) {
      const TPixelSize natural = shape.NaturalPixelSize();
      // 96 pixels to the inch of 1440 twips: a width of 2880 twips gives 192. Very small pictures
      // keep at least one pixel.
      const std::int64_t cssWidth = std::max<std::int64_t>(width * 96 / 1440, 1);
      const std::int64_t cssHeight = std::max<std::int64_t>(height * 96 / 1440, 1);
      // The size is left out when it equals the picture's own pixels, as the reader then shows it
      // right by itself.
      if (cssWidth != natural.width || cssHeight != natural.height)
        tag += "\" width=\"" + Int(cssWidth) + "\" height=\"" + Int(cssHeight);
    }
    Emit(tag + "\" alt=\"" + XmlEscape(props.description, true) + "\"/>");
  }

  // A character of a symbol font as a picture, one file for each character
  // and format; false when no font file draws it, and it stays text.
  bool WriteSymbolGlyph(char16_t character) {
    // Claims the character without drawing it, so that it is not counted as text; the flush ends
    // the run as the picture would.
    if (counting_) {
      Flush();
      wroteAny_ = true;
      return true;
    }
    TFontFormat format;
    // Only the slots that change the drawing enter the key. Characters that differ in some other
    // property share one picture.
    format.slots.fill(kUndefined);
    for (const int slot : {kCharFont, kCharSize, kCharBold, kCharItalic, kCharColor}) format[slot] = current_[slot];
    const auto key = std::pair(format.slots, character);
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
      const std::vector<std::uint8_t> png = RenderSymbolGlyphPng(format, character);
      std::string name;
      if (!png.empty()) {
        const std::string id = "img" + Int(++pictureCount_);
        name = id + ".png";
        pictures_.push_back({name, std::string(png.begin(), png.end()), id, false});
      }
      // An empty name is stored as well, so a character that cannot be drawn is tried once and not
      // at each occurrence.
      found = glyphs_.emplace(key, name).first;
    }
    if (found->second.empty()) return false;
    Flush();
    wroteAny_ = true;
    Emit("<img src=\"images/" + found->second + "\" alt=\"\"/>");
    return true;
  }

  // ---- Tables -----------------------------------------------------------------------------

  std::int32_t WriteTable(std::int32_t first, std::int32_t last) {
    // The grid maps the edges of all rows to common columns, from which the spans below are worked
    // out.
    const THtmlTableGrid grid = HtmlTableGridAt(doc_, first, last);
    const std::vector<THtmlTableRow>& rows = grid.rows;
    if (rows.empty()) return first;
    CloseBorderGroup();
    CloseLists(0);
    const std::int32_t columns = grid.Columns();
    const auto& rowSpans = grid.rowSpans;
    const bool heightCells = grid.heightCells;
    bool definingRow = false;
    // Looks for a row with one cell for each column. If there is none, the empty row at the end
    // gives every column a cell of its own.
    for (const THtmlTableRow& place : rows) definingRow |= place.row->format.CellCount() == columns;
    const auto noBorder = [&](const std::string& css) {
      // Cell classes get their numbers only in the writing pass; the "0" disappears with the rest
      // of the dropped output.
      return counting_ ? std::string("0") : Int(styles_.CellStyle(css));
    };
    Emit("<table style=\"border-spacing:0;border-collapse:collapse\">\r\n");
    ++tableDepth_;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const THtmlTableRow& place = rows[r];
      const TRowFormat& format = place.row->format;
      const std::int32_t height = std::abs(format.height);
      Emit(height ? "<tr style=\"height:" + EmLength(height, kElevenPoints) + "\">\r\n" : std::string("<tr>\r\n"));
      // An edge that is not found counts as the first column. An indented row starts with an empty
      // cell over the columns to its left.
      const std::int32_t leftIndex = std::max(grid.GridIndex(format.leftEdge), 0);
      if (leftIndex > 0)
        Emit("<td colspan=\"" + Int(leftIndex) + "\" class=\"td" + noBorder("border:none") + "\"></td>\r\n");
      std::int32_t p = place.first;
      std::int32_t previous = leftIndex;
      for (int c = 0; c < format.CellCount(); ++c) {
        const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
        std::int32_t cellLast = p;
        while (cellLast < place.rowEnd - 1 && doc_.Par(cellLast).LastChar() != kTextCellEnd) ++cellLast;
        // A cell reaches at least one column beyond the one before it, so no cell gets a span of
        // zero or less even if two edges coincide.
        const std::int32_t right = std::max(grid.GridIndex(cell.rightEdge), previous + 1);
        // A covered cell is part of a merged one and gets no tag, but its paragraphs and columns
        // are still passed over below.
        if (!cell.Covered()) {
          std::string td = "<td  valign=\"";
          td += cell.verticalAlignment == 0 ? "top" : cell.verticalAlignment == 1 ? "middle" : "bottom";
          td += "\"";
          if (const auto span = rowSpans.find({r, c}); span != rowSpans.end() && span->second > 1)
            td += " rowspan=\"" + Int(span->second) + "\"";
          if (right - previous > 1) td += " colspan=\"" + Int(right - previous) + "\"";
          std::array<std::int32_t, 4> pad{};
          for (std::size_t side = 0; side < 4; ++side)
            pad[side] = IsDefined(cell.margins[side]) ? cell.margins[side] : format.cellMargins[side];
          std::string css = PaddingCss(pad[0], pad[1], pad[2], pad[3]);
          // A value with anything in its top byte is no plain colour, so it must not be written as
          // one.
          const bool shaded = cell.shading != kNoShading && cell.shading != kNoPatternColor &&
                              (cell.shading & 0xFF000000u) == 0;
          if (shaded) css += "background:" + CssColor(static_cast<std::int32_t>(cell.shading)) + ";";
          css += BordersCss(cell.borders);
          Emit(td + " class=\"td" + noBorder(css) + "\">\r\n");
          // Saved and put back, so that the shading ends with the cell.
          const std::int32_t savedBackground = cellBackground_;
          cellBackground_ = shaded ? static_cast<std::int32_t>(cell.shading) : -1;
          for (std::int32_t q = p; q <= cellLast; ++q) WriteParagraph(q);
          cellBackground_ = savedBackground;
          Emit("</td>\r\n");
        }
        p = cellLast + 1;
        previous = right;
      }
      // A row that ends early is filled up with an empty cell, so that all rows span the same
      // columns.
      if (previous < columns)
        Emit("<td colspan=\"" + Int(columns - previous) + "\" class=\"td" + noBorder("border:none") + "\"></td>\r\n");
      // A cell of no width at the end of each row carries the row's height.
      if (heightCells)
        Emit("<td class=\"td" + noBorder("width:0;height:" + EmLength(height, kElevenPoints) + ";border:none") +
             "\"></td>\r\n");
      Emit("</tr>\r\n");
    }
    if (!definingRow) {
      Emit("<tr style=\"height:0;border:none\">\r\n");
      for (std::int32_t c = 0; c < columns; ++c) Emit("<td class=\"td" + noBorder("border:none") + "\"></td>\r\n");
      if (heightCells) Emit("<td class=\"td" + noBorder("width:0;border:none") + "\"></td>\r\n");
      Emit("</tr>\r\n");
    }
    --tableDepth_;
    Emit("</table>\r\n");
    // The paragraph behind the last row's end, where WriteRange goes on.
    return rows.back().rowEnd + 1;
  }

  // ---- Package document and navigation ----------------------------------------------------

  // The embedded fonts' bytes; a file that cannot be read is left out of
  // the book with its rule and manifest item.
  std::vector<std::string> ReadFontFiles() {
    std::vector<std::string> bytes;
    std::vector<TEbookFontFile> readable;
    for (TEbookFontFile& font : fonts_) {
      std::string contents;
      // A true result means that reading failed, as the test on the same line skips the font then.
      if (platform::ReadWholeFile(font.path, kMaxEmbeddedFontBytes, contents) || contents.empty()) continue;
      bytes.push_back(std::move(contents));
      readable.push_back(std::move(font));
    }
    // Both lists now hold the readable fonts in the same order, which Write relies on when it
    // pairs names with bytes.
    fonts_ = std::move(readable);
    return bytes;
  }

  std::string PackageDocument() {
    std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"BookId\">\r\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\r\n";
    opf += "<dc:title>" + XmlEscape(meta_.title) + "</dc:title>\r\n";
    // The creator is written in any case, so a book without an author still has one.
    const std::u16string author = meta_.author.empty() ? u"Anonymous" : meta_.author;
    opf += "<dc:creator opf:file-as=\"" + XmlEscape(MakeFileAs(author), true) + "\" opf:role=\"aut\">" +
           XmlEscape(author) + "</dc:creator>\r\n";
    const std::array<std::pair<const char*, const std::u16string*>, 6> optional = {{
        {"subject", &meta_.subject},
        {"description", &meta_.description},
        {"publisher", &meta_.publisher},
        {"date", &meta_.date},
        {"coverage", &meta_.coverage},
        {"rights", &meta_.rights},
    }};
    // Elements without a value are left out, not written empty.
    for (const auto& [name, value] : optional) {
      if (!value->empty())
        opf += std::string("<dc:") + name + ">" + XmlEscape(*value) + "</dc:" + name + ">\r\n";
    }
    // The id is the one that the package element names as its unique identifier, and the
    // navigation file repeats the same value as "dtb:uid".
    opf += "<dc:identifier id=\"BookId\">" + XmlEscape(meta_.identifier) + "</dc:identifier>\r\n";
    opf += "<dc:language>" + language_ + "</dc:language>\r\n";
    if (!meta_.price.empty())
      opf += "<meta name=\"price\" content=\"" + XmlEscape(meta_.price, true) + "\"/>\r\n";
    const bool pictures = !pictures_.empty();
    const std::array<std::pair<const char*, const char*>, 7> accessibility = {{
        {"schema:accessibilitySummary", "This publication conforms to WCAG 2.0 Level AA."},
        {"schema:accessibilityFeature", "structuralNavigation"},
        {"schema:accessibilityFeature", "alternativeText"},
        {"schema:accessibilityHazard", "noFlashingHazard"},
        {"schema:accessibilityHazard", "noSoundHazard"},
        {"schema:accessibilityHazard", "noMotionSimulationHazard"},
        {"schema:accessMode", "textual"},
    }};
    for (const auto& [name, content] : accessibility)
      opf += std::string("<meta name=\"") + name + "\" content=\"" + content + "\"/>\r\n";
    if (pictures) opf += "<meta name=\"schema:accessMode\" content=\"visual\"/>\r\n";
    opf += std::string("<meta name=\"schema:accessModeSufficient\" content=\"") +
           (pictures ? "textual,visual" : "textual") + "\"/>\r\n";
    // The content is the id of the picture in the manifest, which WritePicture sets to "cover".
    if (cover_) opf += "<meta name=\"cover\" content=\"cover\"/>\r\n";
    if (!meta_.customData.empty()) {
      // Inserted without escaping, so it must be well-formed already; RunEbookExport checks it
      // before any writing begins.
      opf += meta_.customData;
      if (!meta_.customData.ends_with('\n')) opf += "\r\n";
    }
    opf += "</metadata>\r\n<manifest>\r\n"
           "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\r\n"
           "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\r\n";
    if (HasCoverPage()) opf += "<item id=\"coverstyle\" href=\"cover.css\" media-type=\"text/css\"/>\r\n";
    for (const TFile& file : files_)
      opf += "<item id=\"" + ManifestId(file) + "\" href=\"" + file.name +
             "\" media-type=\"application/xhtml+xml\"/>\r\n";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
      opf += "<item id=\"idfont" + Int(static_cast<std::int64_t>(i) + 1) + "\" href=\"fonts/" + fonts_[i].fileName +
             "\" media-type=\"application/vnd.ms-opentype\"/>\r\n";
    for (const TPicture& picture : pictures_)
      opf += "<item id=\"" + picture.id + "\" href=\"images/" + picture.name + "\" media-type=\"" +
             (picture.jpeg ? "image/jpeg" : "image/png") + "\"/>\r\n";
    opf += "</manifest>\r\n<spine toc=\"ncx\">\r\n";
    // The reading order is the order of files_, with the notes at the end.
    for (const TFile& file : files_)
      opf += "<itemref idref=\"" + ManifestId(file) + "\"" + (file.linear ? "" : " linear=\"no\"") + "/>\r\n";
    opf += "</spine>\r\n";
    const TFile* cover = nullptr;
    for (const TFile& file : files_) {
      if (file.coverPage) cover = &file;
    }
    const std::string toc = GuideHref(tocTarget_);
    const std::string start = GuideHref(startTarget_);
    if (cover || !toc.empty()) {
      opf += "<guide>\r\n";
      if (cover) opf += "<reference type=\"cover\" title=\"Cover\" href=\"" + cover->name + "\"/>\r\n";
      if (!toc.empty()) opf += "<reference type=\"toc\" title=\"Table of Contents\" href=\"" + toc + "\"/>\r\n";
      if (!start.empty()) opf += "<reference type=\"text\" title=\"Beginning\" href=\"" + start + "\"/>\r\n";
      opf += "</guide>\r\n";
    }
    opf += "</package>";
    return opf;
  }

  static std::string ManifestId(const TFile& file) {
    // An XML id must not start with a digit, hence the prefix: "001.html" becomes "id001".
    return "id" + file.name.substr(0, file.name.rfind('.'));
  }

  std::string Navigation() const {
    std::string points;
    std::vector<int> open;  // levels of the navigation points still open
    int depth = 0;
    int order = 0;
    for (const TFile& file : files_) {
      for (const TPart& part : file.parts) {
        if (part.title.empty()) continue;
        // A point ends when one of the same or a higher level follows. With levels 0, 1, 1 the
        // third closes the second and joins it under the first, and the depth is 2.
        while (!open.empty() && open.back() >= part.level) {
          points += "</navPoint>\r\n";
          open.pop_back();
        }
        open.push_back(part.level);
        // Depth counts the points open at once, not the levels: a step from level 0 straight to 2
        // nests by one.
        depth = std::max(depth, static_cast<int>(open.size()));
        ++order;
        points += "<navPoint id=\"navpoint-" + Int(order) + "\" playOrder=\"" + Int(order) +
                  "\">\r\n<navLabel>\r\n<text>" + XmlEscape(part.title) + "</text>\r\n</navLabel>\r\n" +
                  "<content src=\"" + file.name + (part.anchored ? "#ncx" + Int(part.first) : "") + "\"/>\r\n";
      }
    }
    // The points still open at the end, one for each nesting, are closed before the map ends.
    for (; !open.empty(); open.pop_back()) points += "</navPoint>\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
           "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\r\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" xml:lang=\"" + language_ +
           "\" version=\"2005-1\">\r\n<head>\r\n"
           "<meta name=\"dtb:uid\" content=\"" + XmlEscape(meta_.identifier, true) + "\"/>\r\n"
           "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\r\n"
           "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\r\n"
           "<meta name=\"dtb:depth\" content=\"" + Int(depth) + "\"/>\r\n</head>\r\n"
           "<docTitle>\r\n<text>" + XmlEscape(meta_.title) + "</text>\r\n</docTitle>\r\n<navMap>\r\n" +
           points + "</navMap>\r\n</ncx>";
  }

  TDoc& doc_;
  const TEbookMetadata& meta_;
  TEbookOptions options_;
  std::int32_t limit_;
  const TEpubProgress& progress_;
  std::vector<TEbookFontFile> fonts_;
  TEbookStyles styles_;
  TEpubBook book_;
  std::vector<std::pair<std::string, std::string>> contents_;
  std::vector<TPicture> pictures_;
  // Keyed by the drawing format and the character. An empty value records that no picture could be
  // made.
  std::map<std::pair<std::array<std::int32_t, kCharSlotCount>, char16_t>, std::string> glyphs_;
  int pictureCount_ = 0;

  std::int32_t mainFirst_ = 0;
  std::int32_t mainLast_ = -1;
  std::vector<std::int32_t> notePars_;
  std::int32_t topLevel_ = kBodyLevel;
  bool uniformSingle_ = true;
  std::string language_ = "en";
  const TShape* cover_ = nullptr;
  std::int32_t coverPar_ = -1;
  std::vector<TFile> files_;
  std::vector<std::string> fileOfPar_;
  TFieldNumbers fieldNumbers_{doc_};
  std::set<const TAutoList*> numberedLists_;
  std::map<std::u16string, const TField*> bookmarks_;
  const TField* tocTarget_ = nullptr;  // a bookmark or the contents field
  const TField* startTarget_ = nullptr;
  // Has a meaning only once startTarget_ is set from a link.
  std::pair<std::int32_t, std::int32_t> firstLink_{};
  struct TOpenList {
    bool numbered;
    std::int32_t style;
    std::int32_t lastNumber;
  };
  // Outermost list first, so the index of an entry is its depth.
  std::vector<TOpenList> openLists_;

  bool counting_ = false;
  std::string out_;
  std::string currentFile_;
  bool coverPage_ = false;
  bool picturePage_ = false;
  std::int32_t anchorPar_ = -1;
  std::int32_t storyFirst_ = 0;
  // The set whose box is open; 0 when there is none.
  std::int32_t borderSet_ = 0;
  int tableDepth_ = 0;
  // The shading of the table cell being written, -1 outside shaded cells.
  std::int32_t cellBackground_ = -1;
  std::int32_t background_ = -1;
  int kind_ = 0;
  std::int32_t lineSpacing_ = kUndefined;
  TFontFormat current_{};
  std::u16string pendingText_;
  bool afterBreak_ = false;
  bool lastBlank_ = false;
  bool wroteAny_ = false;
  // The field whose link is open, null when text is outside a link.
  const TField* link_ = nullptr;
  int openLinkDepth_ = 0;
  const TField* noteMark_ = nullptr;
  bool notesNumbered_ = false;
  std::map<const TField*, std::int32_t> runningNumbers_;
  std::map<const TField*, std::int32_t> shownNumbers_;
};

}  // namespace

// Searches by the full path in the archive and gives null if it is not there. The pointer leads
// into the book's own list and holds as long as that list is unchanged.
const std::string* TEpubBook::Find(std::string_view name) const {
  for (const auto& [path, bytes] : files) {
    if (path == name) return &bytes;
  }
  return nullptr;
}

TEpubBook WriteEpub(TDoc& document, const TEbookMetadata& metadata, const TEbookOptions& options,
                    std::int32_t limit, const TEpubProgress& progress) {
  // The writer keeps a reference to the metadata, so the completed copy has to live until Write
  // has returned.
  TEbookMetadata given = metadata;
  if (given.identifier.empty()) given.identifier = Utf8ToUtf16("XQV-" + NewUniqueId());
  return TEpubWriter(document, given, options, std::max(limit, 1), progress).Write();
}

TFormatResult RunEbookExport(TDoc& document, const std::string& path, TEbookMetadata metadata,
                             const TEbookOptions& options) {
  // The custom data goes into the package document as it is: data that is
  // no well-formed fragment would leave a book no reader opens.
  if (const int line = CustomDataFaultLine(metadata.customData); line != 0)
    return TFormatResult::Failed(TFormatFailure::kDamaged,
                                 "the custom data is not well-formed XML at line " + std::to_string(line));
  // Set once before the first pass; otherwise every pass would make up another identifier.
  if (metadata.identifier.empty()) metadata.identifier = Utf8ToUtf16("XQV-" + NewUniqueId());
  // Created after the check above, so refused custom data shows no progress at all.
  TBookProgress shown(path, document.ParCount(), options.limitSize);
  const TEpubProgress firstPass = [&](std::int32_t paragraph) { shown.Step(paragraph, false); };
  const TEpubProgress laterPass = [&](std::int32_t paragraph) { shown.Step(paragraph, true); };
  TEpubBook book;
  if (!options.limitSize) {
    book = WriteEpub(document, metadata, options, kNoChunkLimit, firstPass);
  } else {
    std::int32_t limit = kFirstSizeLimit;
    book = WriteEpub(document, metadata, options, limit, firstPass);
    // The whole book fits into one file of the allowed size, yet was cut at least twice for size
    // alone. Without a limit no file can be larger than the content is in all.
    if (book.total <= kLargestFileBytes && book.forcedBoundaries >= 2) {
      book = WriteEpub(document, metadata, options, kNoChunkLimit, laterPass);
    } else {
      // Markup makes a file larger than its characters: narrow the limit
      // until the largest file fits, or stops shrinking.
      std::int64_t previous = -1;
      // The cap on passes ends a search in which the size neither fits nor repeats.
      for (int pass = 0; pass < 32 && book.largest > kLargestFileBytes && book.largest != previous; ++pass) {
        previous = book.largest;
        // Shrinks the limit by the ratio of the wanted to the actual size: 245000 with a largest
        // file of 300000 gives 203350. Aiming at 249000 leaves a little room, and the wider type
        // holds the product.
        limit = static_cast<std::int32_t>(std::int64_t{limit} * 249000 / book.largest);
        book = WriteEpub(document, metadata, options, limit, laterPass);
      }
    }
  }
  TZipFile zip;
  if (!zip.Open(Utf8ToUtf16(path)))
    return TFormatResult::Failed(TFormatFailure::kInputOutput, "the file cannot be created");
  // EPUB requires "mimetype" as the first entry and uncompressed, so it goes in before compression
  // is switched back on.
  zip.SetStore(true);
  bool ok = zip.AddData(u"mimetype", "application/epub+zip");
  zip.SetStore(false);
  // After a failure the remaining files are skipped, and the archive is not finished either.
  for (const auto& [name, bytes] : book.files) ok = ok && zip.AddData(Utf8ToUtf16(name), bytes);
  if (!ok || !zip.Finish())
    return TFormatResult::Failed(TFormatFailure::kInputOutput, "the book cannot be written");
  // Reached only when the archive is complete; on every return before it the progress ends as
  // failed.
  shown.Succeeded();
  return TFormatResult::Done();
}

}  // namespace qm
