// The HTML writer: the page frame and its default style, the stories and
// paragraphs with their runs, links, bookmarks and notes, tables rebuilt on
// a grid of column edges, horizontal lines and pictures.
#include "formats/html/HtmlWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/Colors.h"
#include "core/settings/ConfigMan.h"
#include "core/Fonts.h"
#include "core/HttpDownload.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "core/text/WebAddress.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocGraphic.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "formats/CssValues.h"
#include "formats/FieldNumbers.h"
#include "formats/Dispatch.h"
#include "formats/HtmlGlyphs.h"
#include "formats/html/HtmlTableGrid.h"
#include "formats/OutputBuffer.h"
#include "formats/PictureBytes.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "platform/base/Shell.h"

namespace qm {
namespace {

std::string Int(std::int64_t value) { return std::to_string(value); }

// Standard Base64 for the pictures a copy carries inside its page.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  // Works through three bytes at a time, giving four characters. Missing bytes at the end count as
  // 0 and their characters become "=": the single byte 0x4D gives "TQ==".
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounded up to whole groups of three: 4 bytes reserve 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t a = bytes[i];
    const std::uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const std::uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const std::uint32_t triple = (a << 16) | (b << 8) | c;
    out += kAlphabet[(triple >> 18) & 63];
    out += kAlphabet[(triple >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(triple >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[triple & 63] : '=';
  }
  return out;
}

// CSS has fewer line styles than the document has border types, so several types share a keyword.
std::string BorderStyleKeyword(std::int32_t type) {
  switch (type) {
    case 1:
    case 2:
    case 5:
    case 20:
      return "solid";
    case 3:
    case 10:
    case 21:
      return "double";
    case 6:
    case 9:
      return "dotted";
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
    case 23:
      return "dashed";
    case 24:
      return "ridge";
    case 25:
      return "groove";
    case 26:
      return "outset";
    case 27:
      return "inset";
    default:
      return "";
  }
}

// The side is "-left" and the like, or empty for the shorthand that sets all four sides at once.
// Types 26 and 27, outset and inset, are written without a colour; an automatic colour is written
// as 0, black.
std::string BorderCss(const TBorder& border, std::string_view side) {
  std::string css = "border";
  css.append(side);
  if (border.style == kNoBorder) return css + ":none;";
  css += ":" + CssPoints(border.width) + " " + BorderStyleKeyword(border.style);
  if (border.style != 26 && border.style != 27)
    css += " " + CssColor(border.color == kAutoColor ? 0 : border.color);
  return css + ";";
}

// Spacing is compared too, although BorderCss does not write it: borders that look alike but
// differ in spacing are written side by side.
bool SameBorderRecord(const TBorder& a, const TBorder& b) {
  return a.width == b.width && a.style == b.style && a.color == b.color && a.spacing == b.spacing;
}

// Left, right, top and bottom.
std::string BordersCss(const TBorder& left, const TBorder& right, const TBorder& top,
                       const TBorder& bottom) {
  // Four equal borders need one declaration; comparing each of the others with the left one is
  // enough.
  if (SameBorderRecord(left, right) && SameBorderRecord(left, top) &&
      SameBorderRecord(left, bottom))
    return BorderCss(left, "");
  return BorderCss(left, "-left") + BorderCss(right, "-right") + BorderCss(top, "-top") +
         BorderCss(bottom, "-bottom");
}

// CSS reads the four values as top, right, bottom, left, which is not the order of the parameters.
// Equal sides shorten to one value.
std::string PaddingCss(std::int32_t left, std::int32_t right, std::int32_t top,
                       std::int32_t bottom) {
  std::string css = "padding:" + CssPoints(top);
  if (!(left == right && left == top && left == bottom))
    css += " " + CssPoints(right) + " " + CssPoints(bottom) + " " + CssPoints(left);
  return css + ";";
}

// Twips to pixels at 96 per inch.
std::int64_t Pixels(std::int64_t twips) {
  // Adding half an inch's worth of twips before the division rounds to the nearest pixel. A pixel
  // is 15 twips, so 22 twips give 1 and 23 give 2.
  return (twips * kScreenDpi + kTwipsPerInch / 2) / kTwipsPerInch;
}

bool IsTablePar(const TPar& paragraph) {
  // The level can be undefined, which counts as outside a table just as 0 does.
  const std::int32_t level = GetAttr(paragraph.format, kParTableLevel);
  return IsDefined(level) && level > 0;
}

// The leading 40 bytes of a paragraph format as a map key, so that equal formats are counted
// together. The order has no meaning beyond serving the map.
struct TParKey {
  std::array<std::uint8_t, 40> bytes;
  bool operator<(const TParKey& other) const { return bytes < other.bytes; }
};

// Counts values and keeps the first that reached the highest total.
template <class Key>
class TFrequency {
 public:
  void Add(const Key& key, std::int64_t weight) {
    // Runs without characters arrive with weight 0. Dropping them keeps Empty() true until
    // something has really been counted.
    if (weight <= 0) return;
    const std::int64_t total = (counts_[key] += weight);
    // The comparison is strict, so a tie leaves the earlier winner: if A reaches 5 and B later
    // reaches 5 as well, A stays. The result thus depends on document order and not on the order
    // of the keys.
    if (total > bestTotal_) {
      bestTotal_ = total;
      best_ = key;
    }
  }
  bool Empty() const { return bestTotal_ == 0; }
  const Key& Best() const { return best_; }

 private:
  std::map<Key, std::int64_t> counts_;
  std::int64_t bestTotal_ = 0;
  Key best_{};
};

// The pictures of one save of a web page, named "Img000001.png",
// "Img000002.jpg"... in the order the page shows them, in the page's folder
// "NAME_files" or beside the page. A picture never overwrites a file that
// is there already: its number is skipped, unless the file holds the same
// bytes, which the page then names again. Once the new page stands, the
// pictures of ours that a folder of the page's own holds and the page no
// longer names go, and the folder too when that leaves it empty; a save
// that fails takes back the files it added. A save killed at any moment
// thus leaves the old page with its own pictures, or the new page with its.
class TPictureFolder {
 public:
  TPictureFolder(std::filesystem::path folder, bool ownFolder)
      : folder_(std::move(folder)), ownFolder_(ownFolder) {}

  // The name in the folder of a file holding the bytes, written when none
  // does; throws when it cannot be written. The same bytes twice in a page
  // are one file.
  std::string Place(std::string_view bytes, const std::string& extension) {
    // The folder is created and listed with the first picture, so a page without pictures creates
    // no folder.
    if (!listed_) {
      if (ownFolder_) ForceFolders(Utf8ToUtf16(folder_.string()));
      ListFolder();
      listed_ = true;
    }
    // The NUL keeps the extension apart from the bytes that follow. The key holds the complete
    // bytes, so two pictures share a file only when they are really equal.
    const std::string key = extension + '\0' + std::string(bytes);
    if (const auto found = placed_.find(key); found != placed_.end()) return found->second;
    // A picture the page showed before keeps its name.
    for (const std::string& name : existing_) {
      // Names the page already uses are passed over without reading the files: had their bytes and
      // extension been the same, placed_ would have answered above.
      if (IsWebPictureFileName(name) && name.ends_with("." + extension) && !named_.contains(name) &&
          HoldsBytes(folder_ / name, bytes)) {
        named_.insert(name);
        placed_.emplace(key, name);
        return name;
      }
    }
    // The counter carries on from call to call, so new names rise in page order. The test is on
    // the whole name: with Img000001.png in the folder, Img000001.jpg is still free.
    for (; counter_ <= kLastNumber; ++counter_) {
      const std::string name = PictureFileName(counter_, extension);
      if (existing_.contains(name)) continue;
      // A true result means the write failed. The file joins added_ after a successful write, so
      // Finish does not take back a file that this save did not put there.
      if (platform::WriteFileAtomically((folder_ / name).string(), bytes))
        throw EFormatFailure(TFormatFailure::kInputOutput, "a picture file cannot be written");
      added_.push_back(folder_ / name);
      existing_.insert(name);
      // The return leaves the loop before its own increment runs, so the counter is moved on here.
      ++counter_;
      named_.insert(name);
      placed_.emplace(key, name);
      return name;
    }
    throw EFormatFailure(TFormatFailure::kInputOutput, "the picture folder has no free name");
  }

  // Called through the save's WhenFinished list with the outcome. On failure the files in added_
  // go; on success, in a folder of the page's own, the unnamed pictures go. A shared folder is not
  // cleaned up after a success, since it may hold pictures of other pages. The closing remove
  // succeeds on an empty folder only, because filesystem::remove does not delete a directory with
  // entries.
  void Finish(bool pageWritten) {
    std::error_code ignored;
    if (!pageWritten) {
      for (const auto& path : added_) std::filesystem::remove(path, ignored);
    } else if (ownFolder_) {
      for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
        const std::string name = entry.path().filename().string();
        // Four conditions must hold before a file goes: a name of the writer's pattern, not used
        // by the new page, a regular file, and no symbolic link. The link test is needed because
        // is_regular_file follows links.
        if (IsWebPictureFileName(name) && !named_.contains(name) &&
            entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
          std::filesystem::remove(entry.path(), ignored);
        }
      }
    }
    // Only an empty folder of the page's own goes, never a link.
    if (ownFolder_ && std::filesystem::is_directory(std::filesystem::symlink_status(folder_, ignored)))
      std::filesystem::remove(folder_, ignored);
  }

 private:
  static constexpr int kLastNumber = 999999;

  // With the error code passed in, a folder that does not exist gives an empty listing instead of
  // an exception.
  void ListFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
      existing_.insert(entry.path().filename().string());
  }

  // The cheap tests come first: the bytes are read when the size already agrees. symlink_status
  // does not follow links, so a link to an equal file does not count. ReadWholeFile reports
  // failure as true, hence the negation, and a file that cannot be read counts as different.
  static bool HoldsBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    std::string held;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) &&
           std::filesystem::file_size(path, ignored) == bytes.size() &&
           !platform::ReadWholeFile(path.string(), bytes.size(), held) && held == bytes;
  }

  std::filesystem::path folder_;
  bool ownFolder_;
  bool listed_ = false;
  int counter_ = 1;
  std::set<std::string> existing_;  // the folder's names, with those this save added
  std::set<std::string> named_;     // the names the page uses
  std::map<std::string, std::string> placed_;  // extension and bytes: the name given
  std::vector<std::filesystem::path> added_;
};

// The page information the web-page save in progress hands the writer;
// none for other saves, which take the document's properties.
const TWebPageInfo*& PageInfoOfSave() {
  // One pointer per thread, so saves on different threads do not see each other's information.
  // Returning a reference lets SaveWebPage set it and put the earlier value back.
  static thread_local const TWebPageInfo* info = nullptr;
  return info;
}

// The values of all character slots as a map key, so that runs of equal format add up in
// TFrequency.
struct TCharKey {
  std::array<std::int32_t, kCharSlotCount> slots;
  bool operator<(const TCharKey& other) const { return slots < other.slots; }
};

// Works in two passes over the document. BuildBodyStyle finds the commonest formats and numbers
// the automatic notes; WriteStories then writes the paragraphs, stating only what differs from
// those formats. Within a paragraph, text collects in pendingText_ and pending_ and goes out as
// one run when the format changes or an element must stand between. An instance serves one save.
class THtmlWriter {
 public:
  explicit THtmlWriter(TSaveContext& context)
      : ctx_(context), doc_(context.Doc), clipboard_(context.Options.target == kTargetMemory) {
    // The name the save was given decides where the pictures go; the document's own name stands in
    // when the options carry none.
    const std::u16string path =
        context.Options.fileName.empty() ? doc_.FileName : context.Options.fileName;
    // A copy, or a document without any name, has no folder; its pictures then go into the page as
    // data addresses. For "/home/a/report.html" pageFolder_ becomes "/home/a/" and the stem
    // "report", so the pictures go to "report_files/".
    if (!clipboard_ && !path.empty()) {
      const std::size_t slash = path.rfind(u'/');
      pageFolder_ = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
      std::u16string stem = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
      // A dot at the very start is part of the name and not an extension, so ".page" keeps its
      // whole name as the stem.
      if (const std::size_t dot = stem.rfind(u'.'); dot != std::u16string::npos && dot > 0)
        stem.resize(dot);
      const bool separate = GetConfigMan().Options().misc.webSeparateFolder;
      pictureFolder_ = separate ? stem + u"_files/" : u"";
      filesBeside_ = true;
      // A file name without a slash leaves pageFolder_ empty; with pictures beside the page, "."
      // then names the current folder.
      const std::u16string folder =
          separate ? pageFolder_ + stem + u"_files" : (pageFolder_.empty() ? u"." : pageFolder_);
      pictures_ = std::make_shared<TPictureFolder>(Utf16ToUtf8(folder), separate);
      // The callback holds a share of the folder object, because the writer is a temporary in
      // WriteHTML and is gone by the time the outcome of the save is known.
      ctx_.WhenFinished.push_back(
          [pictures = pictures_](bool written) { pictures->Finish(written); });
    }
    const std::int32_t background = GetConfigMan().Options().misc.webBackgroundColor;
    // A value outside 24-bit colours leaves pageBackground_ at -1, which means none to the rest of
    // the writer.
    if (!clipboard_ && background >= 0 && background <= 0xFFFFFF) pageBackground_ = background;
  }

  void Write() {
    // The labels give the scale of picture bullets.
    if (doc_.listsNeedRenumbering && doc_.renumberLists) doc_.renumberLists(doc_);
    // This has to run before the stories: it fills bodyPar_ and bodyChar_, which runs and
    // paragraphs are compared with, and noteNumber_, which links to notes look up.
    BuildBodyStyle();
    if (!clipboard_) Emit("<!DOCTYPE html>\r\n");
    Emit(
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\">\r\n<meta name=Generator content=\"Quilmere Word Processor 5.0.0.15, "
        "https://" +
        Utf16ToUtf8(kProgramWebHost) + "/\">\r\n");
    // Title, author and keywords come from the user, so they are escaped as text or attribute
    // values before they enter the markup.
    const TWebPageInfo info = PageInfo();
    if (!info.title.empty()) Emit("<title>" + HtmlText(info.title) + "</title>\r\n");
    if (!info.author.empty())
      Emit("<meta name=\"Author\" content=\"" + HtmlAttr(info.author) + "\">\r\n");
    if (!info.keywords.empty())
      Emit("<meta name=\"keywords\" content=\"" + HtmlAttr(info.keywords) + "\">\r\n");
    if (!bodyStyle_.empty()) Emit("<style>p{" + bodyStyle_ + "}</style>\r\n");
    // PageBackground may place a picture file. It runs before the stories, so a background picture
    // takes its name ahead of the pictures in the text.
    Emit("</head>\r\n<body" + PageBackground() + ">\r\n");
    // The two fragment comments mark the part of a copied page that a pasting program is to take,
    // as the clipboard's HTML format asks.
    if (clipboard_) Emit("<!--StartFragment-->\r\n\r\n");
    WriteStories();
    if (clipboard_) Emit("\r\n<!--EndFragment-->\r\n");
    Emit("</body>\r\n</html>");
    if (ctx_.Options.target == kTargetFile) FlushOutput(ctx_);
  }

 private:
  void Emit(std::string_view text) { WriteBytes(text.data(), text.size(), ctx_); }

  TWebPageInfo PageInfo() const {
    // Information handed over for a web-page save is not used for a copy made meanwhile on the
    // same thread; the copy takes the document's properties.
    if (const TWebPageInfo* info = PageInfoOfSave(); info && !clipboard_) return *info;
    return {doc_.Props.Title, doc_.Props.Keywords, doc_.Props.Author};
  }

  // The body's attributes of the web-page options' background colour and
  // picture; a copy has neither. A picture that cannot be read is left out.
  std::string PageBackground() {
    if (clipboard_) return {};
    const TMiscOptions& options = GetConfigMan().Options().misc;
    std::string attributes;
    if (pageBackground_ >= 0) attributes += " bgcolor=" + CssColor(pageBackground_);
    const std::u16string& picture = options.webBackgroundPicture;
    std::string bytes;
    // ReadWholeFile returns true on failure, which a file above the size limit also causes. The
    // colour already collected is still returned.
    if (picture.empty() || platform::ReadWholeFile(Utf16ToUtf8(picture),
                                                   limits::kMaxPastedPictureBytes, bytes))
      return attributes;
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    // Browsers draw GIF pictures too; the kinds of the document model do not
    // include them.
    const bool gif = bytes.starts_with("GIF8");
    // The first four characters cover both GIF signatures, GIF87a and GIF89a. A kind other than
    // the four named below leaves the extension null, and the page goes without the picture.
    const std::uint8_t kind = gif ? std::uint8_t{kGraphicNone} : InspectPictureBytes(data).kind;
    const char* extension = gif                   ? "gif"
                            : kind == kGraphicJpeg ? "jpg"
                            : kind == kGraphicPng  ? "png"
                            : kind == kGraphicSvg  ? "svg"
                                                   : nullptr;
    if (!extension) return attributes;
    const std::string source = PlacePicture(data, extension);
    if (!source.empty()) attributes += " background=\"" + source + "\"";
    return attributes;
  }

  // ---- Default style ------------------------------------------------------------------------

  std::int32_t LastWrittenPar() const {
    // The range may end past the last paragraph, so the index is held to the document.
    return std::min(ctx_.Options.range.end.paragraph, doc_.ParCount() - 1);
  }

  // Picks the format of the style sheet's p rule by counting: a paragraph format gains 1 per
  // paragraph, a character format 1 per character. The more text matches the rule, the fewer
  // paragraphs and runs need styles of their own.
  void BuildBodyStyle() {
    TFrequency<TParKey> parFormats;
    TFrequency<TCharKey> charFormats;
    std::int32_t last = LastWrittenPar();
    // The walk is one unbroken stretch from the start of the range to the end of the later notes
    // story. Notes thus take part in the count, and so do paragraphs that lie between a partial
    // range and the notes.
    for (int story : {kStoryFootnotes, kStoryEndnotes}) {
      if (doc_.StoryEnd(story) >= doc_.StoryStart(story))
        last = std::max(last, doc_.StoryEnd(story));
    }
    last = std::min(last, doc_.ParCount() - 1);
    std::array<int, 3> noteNumbers{0, 0, 0};
    for (std::int32_t p = std::max(ctx_.Options.range.start.paragraph, 0); p <= last; ++p) {
      const TPar& paragraph = doc_.Par(p);
      if (RowOfRowEnd(paragraph)) continue;
      TParKey key;
      TParFormat format = paragraph.format;
      // Automatic spacing is counted as 0, so it does not split otherwise equal formats into two
      // groups. WriteParagraph makes the same replacement before it compares with the result.
      for (int attr : {kParSpaceBefore, kParSpaceAfter}) {
        if (GetAttr(format, attr) == kAutoSpacing) SetAttr(format, attr, 0);
      }
      std::memcpy(key.bytes.data(), format.bytes.data(), key.bytes.size());
      parFormats.Add(key, 1);
      // ResolveAutoColor reads background_, so this has to be set before the first colour is
      // resolved. No table is open during this pass, so the shading of cells plays no part.
      background_ = Background(paragraph);
      TFontFormat running;
      SetDefaultCharFormatWithFont(running);
      running[kCharColor] = ResolveAutoColor(running[kCharColor]);
      std::int64_t run = 0;
      TContentWalker walker(paragraph.content);
      for (TStreamItem item; walker.Next(item);) {
        // An attribute ends the run counted so far, which is credited to the format before the
        // change. For "ab", a switch to bold and "cde", the plain format gains 2 and the bold one
        // 3.
        if (item.isTag && IsAttrCode(item.code)) {
          charFormats.Add(TCharKey{running.slots}, run);
          run = 0;
          running[item.code] = item.code == kCharColor ? ResolveAutoColor(item.value) : item.value;
        } else if (item.isTag && item.code == kTagFieldStart) {
          // Footnotes and endnotes are counted separately in the order of their references. A note
          // with a custom mark gets no entry in noteNumber_, and that absence is how NoteLink
          // tells the two kinds apart.
          const TField* field = ObjectFromRef<TField>(item.value);
          if (field && field->kind == kFieldNoteReference && (field->flags & kFieldAutoNumbered)) {
            const int kind = field->linked ? field->linked->noteKind : field->noteKind;
            noteNumber_[field] = ++noteNumbers[kind == kEndnote ? 1 : 0];
          }
        } else if (item.IsCharacter() &&
                   !(item.isTag && item.code == kTagSpecialChar && item.value == kSpecialParMark)) {
          // Paragraph marks are left out of the count, so an empty paragraph's character format
          // gains nothing.
          ++run;
        }
      }
      charFormats.Add(TCharKey{running.slots}, run);
    }
    // The defaults stay in place when nothing was counted, as in a range of row ends only.
    SetDefaultParFormat(bodyPar_);
    if (!parFormats.Empty()) std::memcpy(bodyPar_.bytes.data(), parFormats.Best().bytes.data(), 40);
    // The spacing values are written as CSS below and compared with in WriteParagraph, so both
    // must be defined and not negative.
    for (int attr : {kParSpaceBefore, kParSpaceAfter}) {
      if (!IsDefined(GetAttr(bodyPar_, attr)) || GetAttr(bodyPar_, attr) < 0)
        SetAttr(bodyPar_, attr, 0);
    }
    TParFormat bodyCss = bodyPar_;
    // What equals the program's defaults is left out, but the spacing is put back just below:
    // browsers give p margins of their own, which the page has to override even with 0. The table
    // level goes because it describes the document's structure and not the look.
    RemoveEqualParAttrs(bodyCss, DefaultParFormat());
    ClearAttr(bodyCss, kParTableLevel);
    SetAttr(bodyCss, kParSpaceBefore, GetAttr(bodyPar_, kParSpaceBefore));
    SetAttr(bodyCss, kParSpaceAfter, GetAttr(bodyPar_, kParSpaceAfter));
    bodyStyle_ = ParFormatToCss(bodyCss);

    SetDefaultCharFormatWithFont(bodyChar_);
    if (!charFormats.Empty()) bodyChar_.slots = charFormats.Best().slots;
    // Strikes, underlines and highlighting are kept out of the rule, since a span inside cannot
    // take a decoration back from its paragraph. As bodyChar_ is also what runs are compared with,
    // a run that has one of them states it itself.
    bodyChar_[kCharStrike] = 0;
    bodyChar_[kCharDoubleStrike] = 0;
    bodyChar_[kCharUnderline] = 0;
    bodyChar_[kCharHighlight] = kAutoColor;
    TFontFormat cssChar = bodyChar_;
    RemoveEqualCharAttrs(cssChar, DefaultCharFormat());
    // Font and size are stated even when they equal the program's defaults, as the browser's
    // defaults may be different ones.
    cssChar[kCharFont] = bodyChar_[kCharFont];
    cssChar[kCharSize] = bodyChar_[kCharSize];
    const std::string charCss = CharFormatToBodyCss(cssChar);
    if (!charCss.empty()) bodyStyle_ += (bodyStyle_.empty() ? "" : ";") + charCss;
  }

  // ---- Stories ------------------------------------------------------------------------------

  void WriteStories() {
    // The character offsets of a partial range apply to its first and last paragraph. The notes
    // stories below are written whole, with -1 as the end offset.
    const TDocRange& range = ctx_.Options.range;
    WriteRange(std::max(range.start.paragraph, 0), LastWrittenPar(), range.start.offset,
               range.end.offset);
    for (int story : {kStoryFootnotes, kStoryEndnotes}) {
      const std::int32_t first = doc_.StoryStart(story);
      const std::int32_t last = std::min(doc_.StoryEnd(story), doc_.ParCount() - 1);
      const bool wanted = story == kStoryFootnotes ? ctx_.HasFootnotes : ctx_.HasEndnotes;
      // A story goes out only if the save asks for it and it has paragraphs; otherwise its
      // separating line would stand alone.
      if (!wanted || first < 0 || last < first) continue;
      Emit("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
      // FieldStart looks at story_: a note mark becomes a link back to its reference only outside
      // the main story. It is reset so that this does not carry over.
      story_ = story;
      WriteRange(first, last, 0, -1);
      story_ = kStoryMain;
    }
  }

  // Writes tables as a unit and other paragraphs one by one. WriteTable gives back the same index
  // when no whole row lies within the range; the paragraph is then written as ordinary text, so
  // the loop still moves on.
  void WriteRange(std::int32_t first, std::int32_t last, std::int32_t firstOffset,
                  std::int32_t lastOffset) {
    for (std::int32_t p = first; p <= last;) {
      if (ctx_.TablesAsTables && IsTablePar(doc_.Par(p)) && tableDepth_ == 0) {
        const std::int32_t next = WriteTable(p, last);
        if (next > p) {
          p = next;
          continue;
        }
      }
      WriteParagraph(p, p == first ? firstOffset : 0, p == last ? lastOffset : -1);
      ++p;
      ++ctx_.ParsWritten;
    }
    // List elements stay open between neighbouring items, so the last ones have to be closed when
    // the stretch ends.
    CloseLists(0);
  }

  // ---- Paragraphs ---------------------------------------------------------------------------

  std::int32_t Background(const TPar& paragraph) const {
    // The nearest colour behind the text wins: the paragraph's own shading, then the cell's, then
    // the page's. -1 means there is none.
    const std::int32_t shading = GetAttr(paragraph.format, kParShading);
    if (IsDefined(shading) && shading >= 0) return shading;
    return cellBackground_ >= 0 ? cellBackground_ : pageBackground_;
  }

  // HTML has no colour that adapts to the background, so an automatic one is turned into a fixed
  // colour here. Without a background that is 0, black; otherwise ReadableColor chooses against
  // background_, which the caller must have set for the paragraph.
  std::int32_t ResolveAutoColor(std::int32_t color) const {
    if (color != kAutoColor) return color;
    if (background_ < 0) return 0;
    return static_cast<std::int32_t>(ReadableColor(0, static_cast<TColor>(background_), 255));
  }

  // Writes one paragraph from `start` up to `end`; -1 or an end past the text means the whole of
  // it. It becomes an hr, a list item or a p, and borders and shading wrap all but list items in
  // div elements.
  void WriteParagraph(std::int32_t index, std::int32_t start, std::int32_t end) {
    TPar& paragraph = doc_.Par(index);
    if (RowOfRowEnd(paragraph)) return;
    const std::int32_t length = paragraph.length;
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, length);
    // Set before any run is written, since automatic colours in WriteContent depend on it.
    background_ = Background(paragraph);
    const TShape* line = FirstHorizontalLine(paragraph);
    // A list item takes its borders and shading on itself: a ul or ol holds
    // nothing but items.
    const bool item = !line && EnterList(paragraph);
    if (line) CloseLists(0);
    // The value is an index into the border sets. 0, an undefined value and an index beyond the
    // sets all mean no border, which also guards the lookup below.
    const std::int32_t borderSet = GetAttr(paragraph.format, kParBorderSet);
    const bool bordered =
        !item && IsDefined(borderSet) && borderSet > 0 && borderSet < BorderSetCount();
    if (bordered) {
      const TBorderSet& set = BorderSetByIndex(borderSet);
      const auto& b = set.borders;
      Emit("<div style=\"" +
           BordersCss(b[kBorderLeft], b[kBorderRight], b[kBorderTop], b[kBorderBottom]) +
           PaddingCss(b[kBorderLeft].spacing, b[kBorderRight].spacing, b[kBorderTop].spacing,
                      b[kBorderBottom].spacing) +
           "\">\r\n");
    }
    const std::int32_t shading = GetAttr(paragraph.format, kParShading);
    // The shading div is opened inside the border div, so the two are closed in the opposite order
    // at the end.
    const bool shaded = !item && IsDefined(shading) && shading >= 0;
    if (shaded) Emit("<div style=\"background:" + CssColor(shading) + "\">\r\n");

    if (line) {
      WriteHorizontalLine(*line, paragraph);
    } else {
      // A copy is changed, so the document's format stays as it is. What remains after the
      // comparison with bodyPar_ is what the p rule in the page's head does not already give.
      TParFormat own = paragraph.format;
      for (int attr : {kParSpaceBefore, kParSpaceAfter}) {
        if (GetAttr(own, attr) == kAutoSpacing) SetAttr(own, attr, 0);
      }
      RemoveEqualParAttrs(own, bodyPar_);
      // Spacing equal to the body's is dropped here, including automatic spacing that was turned
      // into 0 just above when the body's is 0 as well.
      for (int attr : {kParSpaceBefore, kParSpaceAfter}) {
        if (GetAttr(own, attr) == GetAttr(bodyPar_, attr)) ClearAttr(own, attr);
      }
      if (item) {
        // The browser indents list items and draws their numbers itself.
        ClearAttr(own, kParLeftIndent);
        ClearAttr(own, kParFirstIndent);
      }
      std::string css = ParFormatToCss(own);
      // The item carries its shading in its own style, since no div was opened for it.
      if (item && IsDefined(shading) && shading >= 0)
        css += (css.empty() ? "background:" : ";background:") + CssColor(shading);
      // A picture bullet stands at the start of the item in place of the
      // browser's own bullet.
      bullet_ = item ? PictureBullet(paragraph) : nullptr;
      // Without this the browser would draw its own bullet beside the picture that WriteContent
      // puts at the start of the item.
      if (bullet_) css += css.empty() ? "list-style-type:none" : ";list-style-type:none";
      const std::string tag = item ? "li" : "p";
      Emit(css.empty() ? "<" + tag + ">" : "<" + tag + " style=\"" + css + "\">");
      WriteContent(paragraph, start, end);
      // bullet_ speaks for one item only; a paragraph written next must not find it set.
      bullet_ = nullptr;
      Emit("</" + tag + ">\r\n");
    }
    if (shaded) Emit("</div>\r\n");
    if (bordered) Emit("</div>\r\n");
  }

  // Opens and closes ul and ol elements so that the paragraph stands in
  // its list at its level; false for a paragraph of no list.
  bool EnterList(const TPar& paragraph) {
    const std::int32_t ref = GetAttr(paragraph.format, kParList);
    const auto* list = IsDefined(ref) && ref != 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
    if (!list) {
      CloseLists(0);
      return false;
    }
    // A list has levels 0 to 8. A level outside is pulled to the nearest one, so that a damaged
    // value cannot open a long row of elements.
    const int level = std::clamp(GetAttrOr(paragraph.format, kParListLevel, 0), 0, 8);
    const TListLevel& shown = list->Level(list->EffectiveLevel(level));
    const bool ordered = !IsBulletStyle(shown.numberingStyle);
    const auto depth = static_cast<std::size_t>(level) + 1;
    // The element at this depth is kept only for the same list and the same kind, numbered or
    // bulleted. If either differs, it is closed and the loop below opens a new one. The line after
    // closes whatever lies deeper than this paragraph.
    if (openLists_.size() >= depth &&
        (openLists_[depth - 1].first != list || openLists_[depth - 1].second != ordered))
      CloseLists(depth - 1);
    CloseLists(depth);
    // Opens one element for each level still missing: an item at level 2 with one element open
    // gets two more. Levels passed over on the way take their start value, while the item's own
    // level goes on from its number, for example 4 after a break in the list.
    while (openLists_.size() < depth) {
      openLists_.emplace_back(list, ordered);
      if (!ordered) {
        Emit("<ul>\r\n");
        continue;
      }
      // The paragraph's own list goes on from its number, so that a list
      // opened again after other paragraphs does not start over.
      const bool ownLevel = openLists_.size() == depth;
      const TListLevel& opened =
          ownLevel ? shown : list->Level(list->EffectiveLevel(static_cast<int>(openLists_.size()) - 1));
      const std::int32_t first =
          ownLevel && paragraph.listLabel ? paragraph.listNumber : opened.startValue;
      Emit("<ol" + OrderedListAttributes(opened.numberingStyle, first) + ">\r\n");
    }
    return true;
  }

  // Null for a paragraph of no list and for a level without a picture bullet; the browser then
  // draws the bullet or number.
  static const TShape* PictureBullet(const TPar& paragraph) {
    const std::int32_t ref = GetAttr(paragraph.format, kParList);
    const auto* list = IsDefined(ref) && ref != 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
    if (!list) return nullptr;
    const int level = std::clamp(GetAttrOr(paragraph.format, kParListLevel, 0), 0, 8);
    return list->Level(list->EffectiveLevel(level)).pictureBullet;
  }

  void CloseLists(std::size_t depth) {
    // The innermost element goes first. The flag stored at opening decides the closing tag, so it
    // matches even if the list is a different one by now.
    while (openLists_.size() > depth) {
      Emit(openLists_.back().second ? "</ol>\r\n" : "</ul>\r\n");
      openLists_.pop_back();
    }
  }

  // Gives the line only when it is the first content: a character or another object ahead of it
  // makes this an ordinary paragraph. Tags that are neither a shape nor another object are passed
  // over.
  const TShape* FirstHorizontalLine(const TPar& paragraph) const {
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) return nullptr;
      if (item.code == kTagShape) {
        const TShape* shape = ObjectFromRef<TShape>(item.value);
        return shape && shape->IsHorizontalLine() ? shape : nullptr;
      }
      if (IsObjectCode(item.code)) return nullptr;
    }
    return nullptr;
  }

  // Walks the content once and keeps the format in force in current_. Attributes and field markers
  // take no character position; characters and the other tags take one each, and `start` and `end`
  // count in those. Text is held back until a change of format or an element forces it out.
  void WriteContent(TPar& paragraph, std::int32_t start, std::int32_t end) {
    SetDefaultCharFormatWithFont(current_);
    current_[kCharColor] = ResolveAutoColor(current_[kCharColor]);
    pending_.clear();
    link_ = nullptr;
    suppressed_ = nullptr;
    dropCap_ = nullptr;
    afterBreak_ = true;
    bool wroteAny = false;
    // Anchored shapes are written ahead of the text, since a floating element has to come before
    // the lines that flow around it.
    for (TShape* shape : paragraph.anchoredShapes) {
      if (shape) WritePicture(*shape);
    }
    if (bullet_) {
      // As large as the label's layout made it: the bullet scaled to the
      // height of the item's text.
      WritePicture(*bullet_, paragraph.listLabel ? paragraph.listLabel->pictureScale : 100);
      Emit("&nbsp;");
      wroteAny = true;
    }
    std::int32_t pos = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) {
        // The held text belongs to the format before the change, so it has to go out first.
        Flush();
        current_[item.code] = item.code == kCharColor ? ResolveAutoColor(item.value) : item.value;
        continue;
      }
      if (item.isTag && IsFieldMarkCode(item.code)) {
        // A marker standing exactly at `start` or `end` still counts, so a link that begins or
        // ends right at the edge of the stretch is opened or closed.
        if (pos < start || pos > end) continue;
        if (const TField* field = ObjectFromRef<TField>(item.value)) {
          // A copy of the walker just behind the marker, for ApplyFollowingAttrs to read ahead
          // with. The walk itself does not move, and the copy is dropped again once the marker is
          // dealt with.
          ahead_ = walker;
          item.code == kTagFieldStart ? FieldStart(*field) : FieldEnd(*field);
          ahead_.reset();
        }
        continue;
      }
      if (pos >= end) break;
      // Characters before the stretch are counted but not written. They cannot be jumped over,
      // since the attributes among them set the format the stretch begins with.
      if (pos++ < start) continue;
      if (!item.isTag) {
        if (suppressed_) continue;
        const char16_t unit = item.unit;
        // The waiting text is moved on first so that the picture comes after it. If no picture can
        // be made, the character goes on below as ordinary text. Blanks are not drawn as pictures.
        if (unit != u' ' && (symbolFont_ != 0 || IsSymbolFontFormat(current_))) {
          FlushText();
          afterBreak_ = false;
          wroteAny = true;
          if (WriteSymbolGlyph(unit)) continue;
        }
        // Browsers drop blanks at the start of a line, so those become no-break spaces.
        // afterBreak_ stays true, so several in a row are all kept. pendingText_ is empty here,
        // which makes it right to append to pending_ directly.
        if (unit == u' ' && afterBreak_) {
          pending_ += "&nbsp;";
        } else {
          afterBreak_ = false;
          pendingText_.push_back(unit);
        }
        wroteAny = true;
        continue;
      }
      // Text read so far moves into pending_ before the tag adds its own markup, which keeps the
      // two in document order.
      FlushText();
      afterBreak_ = false;
      switch (item.code) {
        case kTagSpecialChar:
          // The kind of a special character is in the low byte of the value.
          if ((item.value & 0xFF) == kSpecialTab) {
            // pos has already moved past the tab, so its own index is one less.
            WriteTab(paragraph, pos - 1, item.layoutNote);
            wroteAny = true;
          } else {
            wroteAny |= Special(item.value & 0xFF);
          }
          break;
        case kTagShape:
          if (const TShape* shape = ObjectFromRef<TShape>(item.value)) {
            WritePicture(*shape);
            wroteAny = true;
          }
          break;
        default:
          break;
      }
    }
    // The stretch can end inside a SYMBOL field, whose end marker then does not come up. Its font
    // span is closed here, so that it does not run on into the next paragraph.
    if (symbolField_) SymbolFieldEnd();
    Flush();
    if (link_) {
      Emit("</a>");
      link_ = nullptr;
    }
    // A drop cap cut off by the end of the stretch is closed in the same way, behind its last run.
    if (dropCap_) {
      Emit("</span>");
      dropCap_ = nullptr;
    }
    // An empty p would collapse to no height in a browser, so a no-break space in the format
    // reached holds the line open. Colour and underline are left out, as nothing should show.
    if (!wroteAny) {
      TFontFormat format = current_;
      RemoveEqualCharAttrs(format, bodyChar_);
      format[kCharColor] = kUndefined;
      format[kCharUnderline] = kUndefined;
      const THtmlRunTags tags = CharFormatToHtml(format, bodyChar_);
      Emit(tags.open + "&nbsp;" + tags.close);
    }
  }

  // A note number the writer puts in takes the format set just behind the
  // group of markers (the superscript of a reference); the walk reaches
  // those attributes again later and changes nothing then.
  void ApplyFollowingAttrs() {
    Flush();
    // ahead_ is set only while a field marker is being handled; without it there is nothing to
    // look at.
    if (!ahead_) return;
    TContentWalker ahead = *ahead_;
    // Reads on through attributes and further field markers and stops at the first character or
    // other tag, where the text with that format begins.
    for (TStreamItem item; ahead.Next(item) && item.isTag;) {
      if (IsAttrCode(item.code)) {
        current_[item.code] = item.code == kCharColor ? ResolveAutoColor(item.value) : item.value;
      } else if (!IsFieldMarkCode(item.code)) {
        return;
      }
    }
  }

  // Adds the markup of a special character and tells whether there was any, which decides if the
  // paragraph still counts as empty.
  bool Special(std::int32_t kind) {
    switch (kind) {
      case kSpecialColumnBreak:
      case kSpecialLineBreak:
      case kSpecialPageBreak:
        // Column and page breaks turn into plain line breaks too. afterBreak_ is set again so that
        // a blank at the start of the new line is kept.
        pending_ += "<br>";
        afterBreak_ = true;
        return true;
      case kSpecialNoBreakSpace:
        pending_ += "&nbsp;";
        return true;
      case kSpecialNoBreakHyphen:
        pending_ += HtmlText(u"\u2011");
        return true;
      case kSpecialOptionalHyphen:
        pending_ += "&shy;";
        return true;
      default:
        return false;
    }
  }

  // A tab as wide as laid out: its leader character, or no-break spaces,
  // as many as fit. The layout notes the tab's leader in the high half of
  // its note.
  void WriteTab(TPar& paragraph, std::int32_t charIndex, std::uint8_t layoutNote) {
    // The measure comes from outside and may not be installed; a negative width means it has no
    // answer. Either way a single no-break space stands for the tab.
    const auto& measure = HtmlTabWidth();
    const std::int32_t width = measure ? measure(paragraph, charIndex) : -1;
    if (width < 0) {
      pending_ += "&nbsp;";
      return;
    }
    static constexpr std::array<char16_t, 5> kLeaders = {u' ', u'.', u'-', u'_', u'.'};
    const auto leader = static_cast<std::size_t>(layoutNote >> 4);
    // A leader number beyond the table falls back to blanks.
    const char16_t fill = leader < kLeaders.size() ? kLeaders[leader] : u' ';
    const std::int32_t advance = CharAdvancePixels(current_, fill);
    // At least one, so that the words beside a narrow tab stay apart; at
    // most a page's width of them.
    const std::int32_t count = std::clamp(advance > 0 ? width / advance : 1, 1, 2000);
    // The leaders are plain ASCII characters that need no escaping, so the cast to char loses
    // nothing.
    const std::string piece = fill == u' ' ? "&nbsp;" : std::string(1, static_cast<char>(fill));
    for (std::int32_t i = 0; i < count; ++i) pending_ += piece;
  }

  // Moves text from the first buffer to the second: pendingText_ holds raw UTF-16, pending_
  // finished HTML. Converting whole stretches instead of single units keeps surrogate pairs
  // together.
  void FlushText() {
    if (pendingText_.empty()) return;
    pending_ += HtmlText(pendingText_);
    pendingText_.clear();
  }

  // Writes the pending run in the current format, relative to the body's.
  void Flush() {
    FlushText();
    // With nothing waiting no tags are written, so changes of format that follow each other
    // directly leave no empty elements.
    if (pending_.empty()) return;
    TFontFormat format = current_;
    RemoveEqualCharAttrs(format, bodyChar_);
    // The floating span places the drop cap; its lowering would move it again.
    if (dropCap_) format[kCharVerticalOffset] = kUndefined;
    // Inside a link, text still in the colour the link began with leaves the colour to the
    // browser, and a single underline is dropped because browsers underline links themselves. A
    // colour set within the link differs from linkColor_ and is written.
    if (link_) {
      if (format[kCharColor] == linkColor_) format[kCharColor] = kUndefined;
      if (format[kCharUnderline] == 1) format[kCharUnderline] = kUndefined;
    }
    const THtmlRunTags tags = CharFormatToHtml(format, bodyChar_);
    Emit(tags.open);
    Emit(pending_);
    Emit(tags.close);
    pending_.clear();
  }

  // ---- Fields, bookmarks, notes -------------------------------------------------------------

  std::int64_t FieldId(const TField& field) { return fieldIds_.Of(field); }

  // The address a field links to, empty when there is none. For a hyperlink it also leaves the tip
  // in linkTip_, which OpenLink reads right after.
  std::u16string LinkAddress(const TField& field) {
    if (field.fieldType == kFieldTypeHyperlink) {
      const THyperlinkParts parts = ParseHyperlinkField(field.text);
      std::u16string address = parts.address;
      if (address.size() >= 4 && (address[0] | 0x20) == u'w' && (address[1] | 0x20) == u'w' &&
          (address[2] | 0x20) == u'w' && address[3] == u'.')
        address = u"http://" + address;
      // An address that starts with "#" points into the page and stays as it is. The rest is
      // either a web address or the name of a file, which may have to be made relative to the
      // page.
      if (!address.empty() && address[0] != u'#')
        address = LooksLikeURL(address) && !IsFileURL(address) ? WebLinkHref(address)
                                                                : FileLinkTarget(address);
      AppendLocationRef(address, parts.location);
      linkTip_ = parts.tip;
      return address;
    }
    if (field.fieldType == kFieldTypePageRef) {
      const std::u16string name = ParseRefSwitches(field.text).argument;
      // The name is that of a bookmark, which FieldStart writes into the page as an id.
      return name.empty() ? u"" : u"#" + name;
    }
    if (field.fieldType == kFieldTypeNoteRef) {
      TDocFieldLookup lookup(doc_);
      const TField* reference = ResolveRefTarget(field, lookup);
      if (!reference || !reference->linked) return {};
      // The target is the note's text and not its reference; FieldStart gives that text an id of
      // "_" and the same number.
      return u"#_" + Utf8ToUtf16(Int(FieldId(*reference->linked)));
    }
    return {};
  }

  // A link to a local file, taken relative to the document's own file, is
  // written relative to the page so that it still works when the page and
  // the files beside it are moved together. A copy has no folder of its
  // own: it names the file absolutely. Addresses of other schemes stay.
  std::u16string FileLinkTarget(const std::u16string& address) const {
    namespace fs = std::filesystem;
    std::u16string path = address;
    if (IsFileURL(address)) {
      const std::optional<std::u16string> local = FileURLToPath(address);
      // A file address that gives no local path is kept unchanged rather than guessed at.
      if (!local || local->empty()) return address;
      path = *local;
    } else if (const std::size_t colon = address.find(u':');
               colon != std::u16string::npos && colon > 1 &&
               address.find_first_of(u"/\\") > colon) {
      // Reached when a colon stands behind at least two characters and before any slash:
      // "mailto:a" is a scheme, while the drive letter in "c:/a" and the colon in "notes/a:b" are
      // parts of a path.
      return WebLinkHref(address);  // a scheme of the web, or none that links
    }
    for (char16_t& c : path) {
      if (c == u'\\') c = u'/';
    }
    fs::path target(Utf16ToUtf8(path));
    if (target.is_relative()) {
      const std::u16string& own =
          ctx_.Options.ownFileName.empty() ? doc_.FileName : ctx_.Options.ownFileName;
      // A document that was not saved in a folder offers nothing to resolve against, so the path
      // stays as typed.
      if (own.empty() || own.find(u'/') == std::u16string::npos) return path;
      target = fs::path(Utf16ToUtf8(own)).parent_path() / target;
    }
    // Resolves "." and ".." by the text alone, without asking the disk, so a target that does not
    // exist works too.
    target = target.lexically_normal();
    if (clipboard_ || pageFolder_.empty())
      return Utf8ToUtf16(platform::FileUriFromPath(target.string()));
    // With the target "/home/a/pics/x.png" and the page in "/home/a/web/" this gives
    // "../pics/x.png". The result is empty when the two have no common root, and then the full
    // path is written.
    const fs::path relative =
        target.lexically_relative(fs::path(Utf16ToUtf8(pageFolder_)).lexically_normal());
    return relative.empty() ? Utf8ToUtf16(target.string()) : Utf8ToUtf16(relative.string());
  }

  // A note's number in the numbering style of its kind in the first section.
  std::string NoteNumber(const TField& reference, int number) const {
    // Style 0 serves when the document has no section to ask.
    std::int32_t style = 0;
    if (!doc_.Sections.empty() && doc_.Sections.front()) {
      const bool endnote = reference.linked && reference.linked->noteKind == kEndnote;
      const TSection& section = *doc_.Sections.front();
      style = (endnote ? section.endnoteOptions : section.footnoteOptions).numberingStyle;
    }
    return HtmlText(FormatNumber(number, style));
  }

  void OpenLink(const std::u16string& address, const TField& field) {
    // Flushing comes before link_ is set: otherwise the text ahead of the link would be written
    // with the link's colour and underline left out.
    Flush();
    link_ = &field;
    linkColor_ = current_[kCharColor];
    // link_ stays set for a refused address, so the field's end still finds its partner;
    // linkWritten_ records that no tag was opened.
    if (address.empty() || !IsSafeLinkAddress(address)) {
      // The text stays; only the link goes.
      linkWritten_ = false;
      return;
    }
    linkWritten_ = true;
    std::string tag = "<a href=\"" + HtmlAttr(Utf8ToUtf16(HtmlUrlPath(address))) + "\"";
    if (!linkTip_.empty()) tag += " title=\"" + HtmlAttr(linkTip_) + "\"";
    Emit(tag + ">");
  }

  void CloseLink() {
    // The last run of the link is written while link_ is still set, so it gets the link's
    // treatment and stands before the closing tag.
    Flush();
    if (linkWritten_) Emit("</a>");
    link_ = nullptr;
    linkWritten_ = false;
  }

  void FieldStart(const TField& field) {
    switch (field.kind) {
      case kFieldField:
        if (field.fieldType == kFieldTypeSymbol) {
          SymbolFieldStart(field);
          return;
        }
        // HTML does not allow a link within a link, so an inner one is ignored and its text stays
        // part of the outer. Its end marker does no harm, since FieldEnd compares the field
        // itself.
        if (link_) return;
        if (field.fieldType == kFieldTypeHyperlink || RefFieldIsHyperlink(field)) {
          // Only hyperlinks set a tip; clearing it keeps an earlier link's tip off a reference
          // field.
          linkTip_.clear();
          OpenLink(LinkAddress(field), field);
          if (field.fieldType == kFieldTypeNoteRef && linkWritten_) NoteRefNumber(field);
        }
        return;
      case kFieldBookmark:
        if (field.flags & kFieldHiddenBookmark) return;
        Flush();
        // A place to jump to is normally an empty a element; inside an open link a span takes its
        // role, as a elements cannot be nested.
        Emit((link_ ? "<span id=\"" : "<a id=\"") + HtmlAttr(field.text) +
             (link_ ? "\"></span>" : "\"></a>"));
        return;
      case kFieldNoteText:
        Flush();
        Emit((link_ ? "<span id=\"_" : "<a id=\"_") + Int(FieldId(field)) +
             (link_ ? "\"></span>" : "\"></a>"));
        return;
      case kFieldNoteReference: {
        Flush();
        // Inside another link the reference still gets its id, so that the note can link back, but
        // no link of its own; its mark stays as text of the outer link.
        if (link_) {
          Emit("<span id=\"_" + Int(FieldId(field)) + "\"></span>");
          return;
        }
        Emit("<a id=\"_" + Int(FieldId(field)) + "\"></a>");
        NoteLink(field, field.linked ? FieldId(*field.linked) : -1, field);
        return;
      }
      case kFieldNoteMark:
        if (story_ == kStoryMain) return;
        NoteMarkStart(field);
        return;
      case kFieldDropCap:
        // A second drop cap within an open one is ignored, because dropCap_ remembers a single
        // field and its span.
        if (!field.dropCap || dropCap_) return;
        Flush();
        Emit("<span style=\"float:left;margin-right:" + CssPoints(field.dropCap->distance) + "\">");
        dropCap_ = &field;
        return;
      default:
        return;
    }
  }

  // The text of a SYMBOL field that names a font is shown in that font: as
  // glyph pictures for a symbol font, else in a span of the font.
  void SymbolFieldStart(const TField& field) {
    // A SYMBOL field inside another one is ignored; the state below has room for one.
    if (symbolField_) return;
    std::u16string fontName;
    ParseSymbolField(field.text, fontName);
    if (fontName.empty()) return;
    // Text before the field goes out first, so that it does not end up inside the font span.
    Flush();
    symbolField_ = &field;
    const TRegFont* font = FindRegisteredFont(fontName);
    // A font known to be a symbol font is added when it is not registered yet, so its characters
    // can still be drawn as pictures.
    if (!font && IsFixedSymbolFont(fontName)) font = &FindOrAddFont(fontName, kSymbolCharset);
    if (font && font->symbol) {
      // From here on WriteContent sends characters to WriteSymbolGlyph, which uses this font
      // instead of the run's.
      symbolFont_ = font->ref;
    } else {
      Emit("<span style=\"font-family:" + CssFontFamilyName(fontName) + "\">");
      symbolSpan_ = true;
    }
  }

  void SymbolFieldEnd() {
    Flush();
    if (symbolSpan_) Emit("</span>");
    symbolField_ = nullptr;
    symbolFont_ = 0;
    symbolSpan_ = false;
  }

  // The number at the start of a note's text links back to its reference.
  void NoteMarkStart(const TField& field) {
    const TField* reference = NoteReferenceOfMark(doc_, field);
    // A mark whose reference cannot be found stays plain text, as does one inside an open link.
    if (!reference || link_) return;
    Flush();
    NoteLink(field, FieldId(*reference), *reference);
  }

  // A link to the other end of a note: an automatic number is written here
  // and the field's own text left out; a custom mark stays the link's text.
  void NoteLink(const TField& field, std::int64_t target, const TField& reference) {
    Emit("<a href=\"#_" + Int(target) + "\">");
    // The map has an entry for automatic numbers only, so finding one decides between the two
    // cases. The key is the reference, at both ends of the note.
    const auto number = noteNumber_.find(&reference);
    if (number != noteNumber_.end()) {
      // The number is written before the walk reaches the field's own format, so that format is
      // fetched first; the superscript of a reference comes from there.
      ApplyFollowingAttrs();
      pending_ += NoteNumber(reference, number->second);
      Flush();
      Emit("</a>");
      // The characters stored in the field are skipped until its end marker, or the number would
      // show twice.
      suppressed_ = &field;
    } else {
      // The link stays open around the custom mark, and FieldEnd closes it when this same field
      // ends.
      link_ = &field;
      linkWritten_ = true;
      linkColor_ = current_[kCharColor];
    }
  }

  // A NOTEREF link to an automatically numbered note shows the note's
  // number as this page writes it, instead of the field's stored result.
  void NoteRefNumber(const TField& field) {
    TDocFieldLookup lookup(doc_);
    const TField* reference = ResolveRefTarget(field, lookup);
    const auto number = reference ? noteNumber_.find(reference) : noteNumber_.end();
    if (number == noteNumber_.end()) return;
    ApplyFollowingAttrs();
    pending_ += NoteNumber(*reference, number->second);
    // Flushed while the link is open, so the number stands inside it. The stored text is then
    // suppressed, and FieldEnd both lifts that and closes the link.
    Flush();
    suppressed_ = &field;
  }

  // Fields are matched by identity, so the end of a field that opened nothing has no effect.
  void FieldEnd(const TField& field) {
    if (symbolField_ == &field) {
      SymbolFieldEnd();
      return;
    }
    if (dropCap_ == &field) {
      Flush();
      Emit("</span>");
      dropCap_ = nullptr;
      return;
    }
    // No return here: a NOTEREF field is suppressed and is the open link too, so its end has to do
    // both.
    if (suppressed_ == &field) {
      suppressed_ = nullptr;
      pendingText_.clear();
    }
    if (link_ == &field) CloseLink();
  }

  // ---- Tables -------------------------------------------------------------------------------

  std::string CellWidth(std::int32_t width, std::int32_t tableWidth, bool relative) const {
    if (relative && tableWidth > 0) {
      char text[32];
      // Two decimals, then zeros and a bare point are cut from the end: 720 of 2880 gives "25.00"
      // and so "25%". The point stops the cutting, so "100.00" becomes "100".
      std::snprintf(text, sizeof text, "%.2f", width * 100.0 / tableWidth);
      std::string value = text;
      while (value.back() == '0') value.pop_back();
      if (value.back() == '.') value.pop_back();
      return "width:" + value + "%;";
    }
    return "width:" + CssPoints(width) + ";";
  }

  // Writes the table that starts at `first`; the index after it, or `first`
  // when no whole row lies within the range.
  std::int32_t WriteTable(std::int32_t first, std::int32_t last) {
    const THtmlTableGrid grid = HtmlTableGridAt(doc_, first, last);
    const std::vector<THtmlTableRow>& rows = grid.rows;
    // Returning `first` tells WriteRange that nothing was written.
    if (rows.empty()) return first;
    CloseLists(0);
    const std::vector<std::int32_t>& edges = grid.edges;
    const std::int32_t columns = grid.Columns();
    const std::int32_t tableWidth = edges.back() - edges.front();
    const TRowFormat& firstRow = rows.front().row->format;
    const bool relative = firstRow.preferredWidth > 0;
    const bool heightCells = grid.heightCells;
    // The first row with a cell for each grid column states the widths for the whole table. A row
    // with spanning cells could not tell the browser how wide the single columns are.
    int defining = -1;
    for (std::size_t r = 0; r < rows.size() && defining < 0; ++r) {
      if (rows[r].row->format.CellCount() == columns) defining = static_cast<int>(r);
    }

    std::string style = "border-spacing:0;border-collapse:collapse;";
    // The left edge becomes a margin for tables of alignment 0; centred and right-aligned ones get
    // their margins below instead.
    if (firstRow.alignment == 0 && edges.front() != 0)
      style += "margin-left:" + CssPoints(edges.front()) + ";";
    style += "width:";
    // The preferred width counts fiftieths of a percent: 2500 gives 50%.
    style += relative ? Int(std::clamp(firstRow.preferredWidth, 0, 100000) / 50) + "%"
                      : CssPoints(tableWidth);
    if (firstRow.alignment == 1 || firstRow.alignment == 2)
      style +=
          std::string(";margin-left:auto;margin-right:") + (firstRow.alignment == 1 ? "auto" : "0");
    Emit("<table style=\"" + style + "\">\r\n");
    // WritePicture reads the depth to know that a picture stands in a cell.
    ++tableDepth_;
    for (std::size_t r = 0; r < rows.size(); ++r)
      WriteRow(rows[r], r, grid, tableWidth, relative, static_cast<int>(r) == defining);
    // When no row has all the columns, a last row without height holds one empty cell for each of
    // them, just to give the widths.
    if (defining < 0) {
      Emit("<tr style=\"height:0;border:none\">\r\n");
      for (std::int32_t c = 0; c < columns; ++c)
        Emit("<td style=\"" +
             CellWidth(edges[static_cast<std::size_t>(c) + 1] - edges[static_cast<std::size_t>(c)],
                       tableWidth, relative) +
             "border:none\"></td>\r\n");
      // Rows of such a table carry one extra cell at the end, so this row needs it too.
      if (heightCells) Emit("<td style=\"width:0;border:none\"></td>\r\n");
      Emit("</tr>\r\n");
    }
    --tableDepth_;
    Emit("</table>\r\n");
    return rows.back().rowEnd + 1;
  }

  void WriteRow(const THtmlTableRow& place, std::size_t rowIndex, const THtmlTableGrid& grid,
                std::int32_t tableWidth, bool relative, bool defining) {
    const std::vector<std::int32_t>& edges = grid.edges;
    const auto& rowSpans = grid.rowSpans;
    const bool heightCells = grid.heightCells;
    const TRowFormat& format = place.row->format;
    // Only the size of the height is used; its sign is dropped.
    const std::int32_t height = std::abs(format.height);
    Emit(height ? "<tr style=\"height:" + CssPoints(height) + "\">\r\n" : std::string("<tr>\r\n"));
    const std::int32_t leftIndex = std::max(grid.GridIndex(format.leftEdge), 0);
    // A row that starts further right than the table gets an empty cell over the columns before
    // it, so that its own cells line up with the grid.
    if (leftIndex > 0)
      Emit("<td colspan=\"" + Int(leftIndex) + "\" style=\"" +
           CellWidth(format.leftEdge - edges.front(), tableWidth, relative) +
           "border:none\"></td>\r\n");
    std::int32_t p = place.first;
    std::int32_t previousIndex = leftIndex;
    for (int c = 0; c < format.CellCount(); ++c) {
      const TCellFormat& cell = format.cells[static_cast<std::size_t>(c)];
      // The cell's paragraphs: up to the one that ends with the cell end.
      std::int32_t cellLast = p;
      // The search stops at the paragraph before the row end, so a cell without an end mark cannot
      // run into the next row.
      while (cellLast < place.rowEnd - 1 && doc_.Par(cellLast).LastChar() != kTextCellEnd)
        ++cellLast;
      // At least one column further than the cell before: a cell too narrow to have its own edge
      // in the grid would otherwise get no column at all.
      const std::int32_t rightIndex = std::max(grid.GridIndex(cell.rightEdge), previousIndex + 1);
      // The merged cell above reaches into this row through its rowspan, so nothing is written
      // here. The paragraphs and the columns still have to be passed for the cells that follow.
      if (cell.Covered()) {
        p = cellLast + 1;
        previousIndex = rightIndex;
        continue;
      }
      std::string td = "<td valign=\"";
      td += cell.verticalAlignment == 0 ? "top" : cell.verticalAlignment == 1 ? "middle" : "bottom";
      td += "\"";
      if (const auto span = rowSpans.find({rowIndex, c});
          span != rowSpans.end() && span->second > 1)
        td += " rowspan=\"" + Int(span->second) + "\"";
      // With edges at 0, 1000, 2000 and 3000, a cell from 1000 to 3000 goes from index 1 to 3 and
      // spans two columns.
      if (rightIndex - previousIndex > 1)
        td += " colspan=\"" + Int(rightIndex - previousIndex) + "\"";
      td += " style=\"";
      if (defining) td += CellWidth(cell.rightEdge - format.CellLeft(c), tableWidth, relative);
      std::array<std::int32_t, 4> pad{};
      // A margin the cell does not define comes from the row. The sides are stored as left, top,
      // right, bottom, hence the order of the indexes in the PaddingCss call.
      for (std::size_t side = 0; side < 4; ++side)
        pad[side] = IsDefined(cell.margins[side]) ? cell.margins[side] : format.cellMargins[side];
      td += PaddingCss(pad[0], pad[2], pad[1], pad[3]);
      // Two values stand for no shading, and a value with anything in its top byte is not a plain
      // colour; none of these gives a background.
      const bool shaded = cell.shading != kNoShading && cell.shading != kNoPatternColor &&
                          (cell.shading & 0xFF000000u) == 0;
      if (shaded) td += "background:" + CssColor(static_cast<std::int32_t>(cell.shading)) + ";";
      const TCellBorders& b = cell.borders;
      td += BordersCss(b[kBorderLeft], b[kBorderRight], b[kBorderTop], b[kBorderBottom]);
      td += "\">\r\n";
      Emit(td);
      // Automatic text colours in the cell are chosen against its shading. The earlier value is
      // put back afterwards, so it does not affect text behind the cell.
      const std::int32_t savedBackground = cellBackground_;
      cellBackground_ = shaded ? static_cast<std::int32_t>(cell.shading) : -1;
      // Cells are written whole; the character offsets of a partial range do not apply inside a
      // table.
      for (std::int32_t q = p; q <= cellLast; ++q) {
        WriteParagraph(q, 0, -1);
        ++ctx_.ParsWritten;
      }
      // Lists must end within the cell, or their closing tags would come after the td that holds
      // them.
      CloseLists(0);
      cellBackground_ = savedBackground;
      Emit("</td>\r\n");
      p = cellLast + 1;
      previousIndex = rightIndex;
    }
    const std::int32_t columns = static_cast<std::int32_t>(edges.size()) - 1;
    // A row that ends before the table's right edge is filled up with an empty cell, the
    // counterpart of the one at the left.
    if (previousIndex < columns)
      Emit("<td colspan=\"" + Int(columns - previousIndex) + "\" style=\"" +
           CellWidth(edges.back() - edges[static_cast<std::size_t>(previousIndex)], tableWidth,
                     relative) +
           "border:none\"></td>\r\n");
    // A cell without width that gives the row's height on its own, so the row keeps it even where
    // the visible cells belong to a merge over several rows.
    if (heightCells)
      Emit("<td style=\"width:0;height:" + CssPoints(height) + ";border:none\"></td>\r\n");
    Emit("</tr>\r\n");
  }

  // ---- Horizontal lines and pictures --------------------------------------------------------

  void WriteHorizontalLine(const TShape& shape, const TPar& paragraph) {
    const TShapeProps& props = shape.props;
    std::string width = "100%";
    const std::int32_t percent = props.Get(kPropPctHR, 0);
    const std::int32_t absolute = props.Get(kPropWidthHR, 0);
    // The share is in tenths of a percent: 505 gives 50%. A value outside 1% to 100% falls back to
    // the absolute width, and without that to the full width.
    if (percent >= 10 && percent <= 1000) {
      width = Int(percent / 10) + "%";
    } else if (absolute > 0) {
      width = CssPoints(absolute);
    }
    // Without a margin the browser centres the line, so only left (0) and right (2) need one.
    const std::int32_t align = props.Get(kPropAlignHR, 1);
    std::string alignment;
    if (align == 0) alignment = ";margin-left:0";
    if (align == 2) alignment = ";margin-right:0";
    std::int32_t height = props.Get(kPropHeightHR, 30);
    // A height out of range is replaced by the default of 30 twips, 1.5 points, rather than pulled
    // to the nearest limit.
    if (height < 2 || height > 31680) height = 30;
    const std::int32_t fill = props.Get(kPropFillColor, 0x808080);
    // The line takes the place of the whole p element, so the paragraph's spacing goes onto it.
    // Negative values, which no margin here should have, count as 0.
    const std::int32_t before = std::max(GetAttrOr(paragraph.format, kParSpaceBefore, 0), 0);
    const std::int32_t after = std::max(GetAttrOr(paragraph.format, kParSpaceAfter, 0), 0);
    Emit("<hr style=\"width:" + width + ";height:" + CssPoints(height) +
         ";background:" + CssColor(fill == kAutoColor ? 0x808080 : fill) + ";border:0" + alignment +
         ";margin-top:" + CssPoints(before) + ";margin-bottom:" + CssPoints(after) + "\">\r\n");
  }

  // The picture's bytes and the extension of their kind.
  static std::pair<std::vector<std::uint8_t>, std::string> PictureFile(const TShape& shape) {
    // JPEG, SVG and PNG data goes out as stored, without loss. Other kinds, and data that comes
    // back empty, are drawn into a PNG of the picture's natural size.
    const std::uint8_t kind = shape.graphic.Kind();
    if (kind == kGraphicJpeg || kind == kGraphicSvg || kind == kGraphicPng) {
      if (auto bytes = shape.graphic.Bytes(); bytes && !bytes->empty())
        return {std::move(*bytes), kind == kGraphicJpeg  ? "jpg"
                                   : kind == kGraphicSvg ? "svg"
                                                         : "png"};
    }
    return {shape.graphic.MakePngCopy(shape.NaturalPixelSize()), "png"};
  }

  // Where the picture is to be found by the page: a file beside it, or the
  // bytes themselves for a copy.
  std::string PictureSource(const TShape& shape) {
    auto [bytes, extension] = PictureFile(shape);
    return PlacePicture(bytes, extension);
  }

  // The source of picture bytes: a file of the name given in the picture
  // folder, or the bytes themselves for a copy or a page without a folder.
  std::string PlacePicture(const std::vector<std::uint8_t>& bytes, const std::string& extension) {
    // No bytes means no picture; the callers take the empty source as a sign to leave it out.
    if (bytes.empty()) return {};
    if (clipboard_ || !filesBeside_) {
      const std::string type = extension == "jpg"   ? "image/jpeg"
                               : extension == "svg" ? "image/svg+xml"
                                                    : "image/png";
      return "data:" + type + ";base64," + Base64(bytes);
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The folder object gives the bare file name; the page needs it with the folder in front, in
    // the form of an address.
    return HtmlUrlPath(pictureFolder_ +
                       Utf8ToUtf16(pictures_->Place(data, extension)));
  }

  // A character of a symbol font as a picture, one file for each character
  // and format; false when no font file draws it, and it stays text.
  bool WriteSymbolGlyph(char16_t character) {
    TFontFormat format;
    // Only the slots that change the drawing are set. Runs that differ in something else, such as
    // underlining, then share one picture.
    format.slots.fill(kUndefined);
    for (int slot : {kCharFont, kCharSize, kCharBold, kCharItalic, kCharColor})
      format[slot] = current_[slot];
    if (symbolFont_ != 0) format[kCharFont] = symbolFont_;
    TGlyphKey key{format.slots, character};
    auto found = glyphs_.find(key);
    // A failed drawing is remembered as an empty source, so the same character is not tried again
    // each time it occurs.
    if (found == glyphs_.end()) {
      const std::vector<std::uint8_t> png = RenderSymbolGlyphPng(format, character);
      std::string source;
      if (!png.empty())
        source = PlacePicture(png, "png");
      found = glyphs_.emplace(key, std::move(source)).first;
    }
    if (found->second.empty()) return false;
    // Text ahead of the glyph goes out first. The glyph's format is already in the picture, so the
    // img stands outside the run's tags.
    Flush();
    Emit("<img alt=\"\" src=\"" + found->second + "\">");
    return true;
  }

  // A picture; a bullet's scale, when it is one, stands for its own.
  void WritePicture(const TShape& shape, std::optional<std::int32_t> bulletScale = {}) {
    // Lines are written as hr by WriteHorizontalLine when they open a paragraph, and not as
    // pictures.
    if (shape.IsHorizontalLine()) return;
    const std::string source = PictureSource(shape);
    // The source is fetched before the flush, so a picture that yields nothing does not split the
    // run around it.
    if (source.empty()) return;
    Flush();
    const TShapeProps& props = shape.props;
    std::string tag = "<img alt=\"" + HtmlAttr(props.description) + "\" src=\"" + source + "\"";
    if (props.fitToBox && tableDepth_ > 0 && !bulletScale) {
      // Fitted to its cell: the browser sizes it to the cell it stands in.
      Emit(tag + " style=\"width:100%;max-height:100%\">");
      return;
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    // A bullet stands inline whatever its own wrapping.
    const std::int32_t wrap = bulletScale ? std::int32_t{kWrapInline} : props.wrapType;
    // A floating shape that was laid out has its size on the page. Otherwise the natural size is
    // scaled by percent: 2880 twips at 50 become 1440, which is 96 pixels.
    if (wrap != kWrapInline && shape.placedRect.Width() > 0) {
      width = shape.placedRect.Width();
      height = shape.placedRect.Height();
    } else {
      const auto [scaleX, scaleY] =
          bulletScale ? std::pair{*bulletScale, *bulletScale} : props.GetScale();
      width = std::int64_t{props.naturalWidth} * scaleX / 100;
      height = std::int64_t{props.naturalHeight} * scaleY / 100;
    }
    if (wrap == kWrapTopBottom) {
      tag += " style=\"display:block;margin-left:auto;margin-right:auto\"";
    } else if (wrap != kWrapInline) {
      // 3 is the horizontal position at the right; the rest float left.
      const bool right = props.Get(kPropPosH, 0) == 3;
      const auto margin = [&](std::int32_t id) {
        // The distances are stored in EMU, 635 to a twip: 114300 gives 180 twips, or 9 points.
        // Clamping to 0 and the largest twip value keeps the cast to 32 bits in range.
        return CssPoints(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(props.Get(id, 0) / kEmuPerTwip, 0, kMaxTwips)));
      };
      // CSS reads top, right, bottom, left. The side at the page's edge gets 0, so that the
      // picture lines up with the text column; the side facing the text keeps its distance.
      tag += std::string(" style=\"float:") + (right ? "right" : "left") +
             ";margin:" + margin(kPropWrapDistTop) + " " +
             (right ? "0" : margin(kPropWrapDistRight)) + " " + margin(kPropWrapDistBottom) + " " +
             (right ? margin(kPropWrapDistLeft) : "0") + "\"";
    }
    // Sizes below half a pixel would round to 0 and hide the picture, so at least 1 is written.
    tag += " width=\"" + Int(std::max<std::int64_t>(Pixels(width), 1)) + "\" height=\"" +
           Int(std::max<std::int64_t>(Pixels(height), 1)) + "\">";
    Emit(tag);
  }

  TSaveContext& ctx_;
  TDoc& doc_;
  bool clipboard_;
  std::u16string pageFolder_;     // with its final "/"; empty: the current folder
  bool filesBeside_ = false;      // pictures are files beside the page
  std::u16string pictureFolder_;  // relative to the page, with its final "/"
  std::shared_ptr<TPictureFolder> pictures_;
  TParFormat bodyPar_{};
  TFontFormat bodyChar_{};
  std::string bodyStyle_;
  // Filled by BuildBodyStyle before any page text is written, and only looked up afterwards.
  std::map<const TField*, int> noteNumber_;
  std::vector<std::pair<const TAutoList*, bool>> openLists_;  // per level: list, ordered
  TFieldNumbers fieldIds_{doc_};
  using TGlyphKey = std::pair<std::array<std::int32_t, kCharSlotCount>, char16_t>;
  std::map<TGlyphKey, std::string> glyphs_;  // the source of each rendered glyph, empty: none
  int story_ = kStoryMain;
  int tableDepth_ = 0;
  // The shading of the cell being written, -1 outside tables and in unshaded cells.
  std::int32_t cellBackground_ = -1;
  // The colour behind the paragraph being handled, -1 for none; Background works it out.
  std::int32_t background_ = -1;
  std::int32_t pageBackground_ = -1;  // the web page's colour, -1: none

  // The format in force at the walk's position, with automatic colours already resolved. pending_
  // is text in this format, so a Flush has to come before a change.
  TFontFormat current_{};
  // Finished HTML of the run not yet written; text must be escaped before it comes here.
  std::string pending_;
  std::u16string pendingText_;
  bool afterBreak_ = true;
  // The field whose link is open. It is also set when the address was refused, and linkWritten_
  // tells the two apart.
  const TField* link_ = nullptr;
  bool linkWritten_ = false;
  std::u16string linkTip_;
  std::int32_t linkColor_ = 0;
  // The field whose stored text is left out because the writer has put a number in its place.
  const TField* suppressed_ = nullptr;
  const TShape* bullet_ = nullptr;  // the picture bullet of the item being written
  std::optional<TContentWalker> ahead_;  // just behind the field marker being written
  const TField* dropCap_ = nullptr;
  const TField* symbolField_ = nullptr;
  TFontRef symbolFont_ = 0;  // the symbol font the open SYMBOL field names, 0: none
  bool symbolSpan_ = false;  // the field's font span is open
};

}  // namespace

TFormatResult WriteHTML(TSaveContext& context) {
  // The writer lives for this statement only; what must outlast it, the picture folder, is shared
  // with the save's callback.
  THtmlWriter(context).Write();
  return TFormatResult::Done();
}

struct TInstalledHtmlTabWidth {
  THtmlTabWidth measure;
};

// Empty until the program installs a measure; WriteTab checks for that.
THtmlTabWidth& HtmlTabWidth() { return ProgramState().Part<TInstalledHtmlTabWidth>().measure; }

std::string PictureFileName(int number, std::string_view extension) {
  char digits[16];
  // The precision pads with zeros to six digits: 7 gives "Img000007". The buffer has room for any
  // 32-bit number.
  std::snprintf(digits, sizeof digits, "%.6d", number);
  return "Img" + std::string(digits) + "." + std::string(extension);
}

// Decides which files a save may reuse or delete, so it has to be strict: "Img", one or more
// digits, a dot, and an extension of lower-case letters and digits.
bool IsWebPictureFileName(std::string_view name) {
  if (!name.starts_with("Img")) return false;
  const std::size_t dot = name.find('.');
  // Refuses names without a dot, without digits between "Img" and the dot, or with nothing behind
  // it.
  if (dot == std::string_view::npos || dot == 3 || dot + 1 == name.size()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto lowerOrDigit = [&](char c) { return (c >= 'a' && c <= 'z') || digit(c); };
  const std::string_view number = name.substr(3, dot - 3);
  // The first dot splits the name, so a second one lands in the extension and fails the test:
  // "Img1.png" passes, "Img1.old.png" does not.
  const std::string_view extension = name.substr(dot + 1);
  return std::all_of(number.begin(), number.end(), digit) &&
         std::all_of(extension.begin(), extension.end(), lowerOrDigit);
}

bool SaveWebPage(TDoc& document, const std::u16string& fileName, const TWebPageInfo* info) {
  // Sets the page information for the length of this call and puts the earlier pointer back on
  // every way out, an exception included. A save started within another thus leaves the outer
  // one's information intact.
  struct TInfoScope {
    explicit TInfoScope(const TWebPageInfo* info) : before(PageInfoOfSave()) {
      PageInfoOfSave() = info;
    }
    ~TInfoScope() { PageInfoOfSave() = before; }
    const TWebPageInfo* before;
  } scope(info);
  TDocSavingOptions options;
  options.target = kTargetFile;
  options.format = kFormatHTML;
  options.flags = kSaveCopy | kSaveHtml;
  options.fileName = fileName;
  // The page may go to another folder than the document; relative links are resolved against the
  // document's own name.
  options.ownFileName = document.FileName;
  options.range = WholeDocumentRange(document);
  return WriteDocument(document, options) == kWriteDone;
}

void InstallHtmlWriter() {
  SetFormatWriter(kFormatHTML, [](TSaveContext& context) { return WriteHTML(context); });
}

}  // namespace qm
