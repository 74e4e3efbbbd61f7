// Thumbnails of clips for the Clip Library panel and the clip-name popup.
#include "ui/windows/ClipThumbnails.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Fonts.h"
#include "core/ProgramState.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"
#include "layout/LineBreaking.h"
#include "program/Templates.h"
#include "ui/commands/ClipLibraryTree.h"

namespace qm {
namespace {

constexpr int kDocumentGlyphPoints = 18;

// The common ground of every thumbnail, the blank one included, so they all have the same size and
// captions line up beside them.
QImage WhiteThumbnail() {
  QImage image(TInlinePreviewCache::kThumbnailSize, TInlinePreviewCache::kThumbnailSize,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The picture drawn centred, scaled down (keeping its proportions) when a
// side passes the limit; null when it cannot be read.
QImage PictureThumbnail(const std::u16string& path, int limit, std::uint32_t& size) {
  QImage picture(QString::fromStdU16String(path));
  if (picture.isNull()) return {};
  // The original size, recorded before any scaling, with the width in the low 16 bits and the
  // height above them. GetHint takes it apart again.
  size = static_cast<std::uint32_t>(picture.width()) |
         static_cast<std::uint32_t>(picture.height()) << 16;
  if (picture.width() > limit || picture.height() > limit) {
    // The smaller of the two percentages makes both sides fit: 200 x 100 with a limit of 40 gives
    // 20 and 40, so 20 is used and the result is 40 x 20.
    const int percent = std::min(limit * 100 / picture.height(), limit * 100 / picture.width());
    const auto scaled = [percent](int side) {
      // A very flat picture would lose its short side: 1000 x 10 scales by 4 percent to 40 x 0,
      // and the minimum keeps it at 40 x 2.
      return std::max(2, static_cast<int>(std::lround(side * percent / 100.0)));
    };
    // The proportions are already in the two computed sides, so Qt must not adjust them again.
    picture = picture.scaled(scaled(picture.width()), scaled(picture.height()), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
  }
  QImage image = WhiteThumbnail();
  QPainter painter(&image);
  painter.drawImage((image.width() - picture.width()) / 2, (image.height() - picture.height()) / 2,
                    picture);
  return image;
}

// Thumbnails are made while the panel paints: a clip that does not load
// must not ask or tell the user anything, again at every paint.
class TThumbnailQuietUi final : public IUserInterface {
 public:
  TMsgResult MessageBox(const std::string&, TMsgKind, std::uint32_t, std::uint32_t) override {
    // Every question is answered with Cancel, so a load that would have to ask gets an answer
    // without waiting.
    return kResultCancel;
  }
};

// Swaps in the silent interface for its lifetime and puts the former one back in the destructor,
// which also covers early returns and exceptions.
class TThumbnailQuietScope {
 public:
  TThumbnailQuietScope() : saved_(SetUserInterface(std::make_unique<TThumbnailQuietUi>())) {}
  ~TThumbnailQuietScope() { SetUserInterface(std::move(saved_)); }
  // A copy would restore the interface a second time, so copying is ruled out.
  TThumbnailQuietScope(const TThumbnailQuietScope&) = delete;
  TThumbnailQuietScope& operator=(const TThumbnailQuietScope&) = delete;

 private:
  std::unique_ptr<IUserInterface> saved_;
};

// The document's first character at a large size in its first character's
// style; null when the document does not load or starts with an empty paragraph.
QImage DocumentThumbnail(const std::u16string& path) {
  TDoc document;
  TDocOpeningOptions options;
  options.fileName = path;
  options.format = kDetectFormat;
  options.mode = kOpenCopyWithoutAsking | kOpenComplete | kOpenNoFormatQuestion;
  {
    // Lives only as long as this block: loading is silent, and the normal interface is back before
    // the drawing starts.
    const TThumbnailQuietScope quiet;
    if (!LoadFromFile(document, options) || document.ParCount() == 0) return {};
  }
  const TPar& first = document.Par(0);
  // The length counts the paragraph mark, so 1 means a paragraph without text.
  if (first.length <= 1) return {};
  const TParText text = first.GetText();
  const std::u16string_view chars = text.View().substr(0, static_cast<std::size_t>(first.length - 1));
  // Control characters such as tabs have nothing to draw and are passed over: a text starting with
  // a tab and "Dear" shows the D.
  const auto shown = std::find_if(chars.begin(), chars.end(), [](char16_t c) { return c >= u' '; });
  const char16_t glyph = shown == chars.end() ? u' ' : *shown;
  // The format comes from the character shown. When none was found the index is that of the
  // paragraph mark, which is still inside the paragraph.
  const TFontFormat format = CharFormatAt(first, static_cast<std::int32_t>(shown - chars.begin()));

  QImage image = WhiteThumbnail();
  QFont font;
  // A font that is not registered leaves Qt's default family in place.
  if (const TRegFont* registered = RegFontByRef(format[kCharFont]))
    font.setFamily(QString::fromStdU16String(registered->name));
  font.setPointSize(kDocumentGlyphPoints);
  font.setBold(IsOn(format[kCharBold]));
  font.setItalic(IsOn(format[kCharItalic]));
  font.setUnderline(format[kCharUnderline] != 0);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font);
  const QString character{QChar(glyph)};
  const int x = (image.width() - metrics.horizontalAdvance(character)) / 2;
  // drawText expects the baseline, so the ascent is added to the centred top: with a height of 30
  // and an ascent of 24, y is 5 + 24 = 29.
  const int y = (image.height() - metrics.height()) / 2 + metrics.ascent();
  painter.setClipRect(image.rect());
  painter.drawText(x, y, character);
  return image;
}

void PurgeThumbnailsAfterRescan(const TClipLibrary&) { InlinePreviewCache().Purge(); }

}  // namespace

TInlinePreviewCache::TInlinePreviewCache() : blank_(WhiteThumbnail()) {
  // The hook is set when the cache is first made; before that there are no thumbnails a rescan
  // could outdate.
  SetClipLibraryPurgeHook(PurgeThumbnailsAfterRescan);
}

// The result refers to an element of a vector or to the blank image, so callers must use it before
// the cache changes again. The folder matters only when the thumbnail is made; a cached one is
// found by its path alone.
const QImage& TInlinePreviewCache::GetThumbnail(const std::u16string& path,
                                                const TClipLibFolder* folder) {
  for (const TEntry& entry : entries_) {
    if (entry.path == path) return entry.image;
  }
  TEntry entry;
  entry.path = path;
  // Read before the file itself, so a change during loading leaves an older stamp behind and the
  // next purge drops the thumbnail.
  entry.stamp = ClipFileStamp(path);
  if (IsPictureFileName(path)) {
    const int limit = folder && SymbolsFolder(*folder) ? kSymbolPictureLimit : kPictureLimit;
    entry.image = PictureThumbnail(path, limit, entry.size);
  } else {
    entry.image = DocumentThumbnail(path);
  }
  if (entry.image.isNull()) return blank_;
  entries_.push_back(std::move(entry));
  return entries_.back().image;
}

std::u16string TInlinePreviewCache::GetHint(const std::u16string& path) const {
  for (const TEntry& entry : entries_) {
    // A size of 0 marks a document clip, which has no pixel size to report.
    if (entry.path != path || entry.size == 0) continue;
    const std::size_t slash = path.rfind(u'/');
    // For "Images/logo.png" of 640 x 480 the hint has "logo.png" on its first line and "Size:
    // 640x480 pixels" on the second.
    const std::string size = "\rSize: " + std::to_string(entry.size & 0xFFFF) + "x" +
                             std::to_string(entry.size >> 16) + " pixels";
    return path.substr(slash == std::u16string::npos ? 0 : slash + 1) + Utf8ToUtf16(size);
  }
  return {};
}

bool TInlinePreviewCache::Cached(const std::u16string& path) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const TEntry& entry) { return entry.path == path; });
}

// Drops every thumbnail whatever its stamp; the blank one stays, as it is held apart from the
// entries.
void TInlinePreviewCache::Clear() { entries_.clear(); }

void TInlinePreviewCache::Purge() {
  // The stamp of each cached file is read again and compared, so unchanged clips need not be
  // loaded and drawn anew.
  std::erase_if(entries_, [](const TEntry& entry) { return ClipFileStamp(entry.path) != entry.stamp; });
}

TInlinePreviewCache& InlinePreviewCache() { return ProgramState().Part<TInlinePreviewCache>(); }

}  // namespace qm
