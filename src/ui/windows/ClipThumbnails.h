// The small pictures of the clips that the Clip Library panel and the
// clip-name popup show: a picture clip scaled into a square, a document clip
// as its first character. Made on first use and kept until the clip file
// changes, the interface colours change or the program ends.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TClipLibFolder;
class TClipLibrary;

class TInlinePreviewCache {
 public:
  static constexpr int kThumbnailSize = 40;
  // The largest side a picture keeps unscaled: "Symbols" gets smaller cells.
  static constexpr int kPictureLimit = 40;
  static constexpr int kSymbolPictureLimit = 30;

  TInlinePreviewCache();

  // The thumbnail of the clip; `folder` is the clip's folder in the tree
  // (null: not under "Symbols"). A clip that cannot be shown gives a blank
  // thumbnail that is not kept, so the next paint tries again.
  const QImage& GetThumbnail(const std::u16string& path, const TClipLibFolder* folder);
  // "name.ext\rSize: WxH pixels" for a cached picture clip; empty otherwise.
  std::u16string GetHint(const std::u16string& path) const;
  bool Cached(const std::u16string& path) const;
  void Clear();
  // Drops the thumbnails of files whose time-of-day stamp changed.
  void Purge();

 private:
  struct TEntry {
    std::u16string path;
    std::uint32_t size = 0;  // width | height << 16; 0 for a document clip
    std::uint32_t stamp = 0;
    QImage image;
  };
  std::vector<TEntry> entries_;
  QImage blank_;
};

// The program's cache; it purges itself after every rescan that changed something.
TInlinePreviewCache& InlinePreviewCache();

}  // namespace qm
