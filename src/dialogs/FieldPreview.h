// The previews of the table of contents and index dialogs: a throwaway
// document read from RTF, given a page of the preview's width, built by
// the dialog's command and its first page painted into a picture.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string_view>

class QScrollArea;

namespace qm {

class TDoc;

// The room inside a preview's scroll box beside its vertical scroll bar,
// known before the box is first shown.
QSize PreviewClientSize(const QScrollArea& box);

struct TPreviewPage {
  int widthPx = 0;                   // the picture's width
  int borderPx = 0;                  // kept free on both sides of the page
  std::int32_t heightTwips = 15840;  // the page's height
  std::int32_t left = 0;             // margins, twips
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// The first page (laid out at 100 %), or a null picture when the RTF cannot
// be read; `build` runs on the document once it has its page.
QImage PaintFieldPreview(std::string_view rtf, const TPreviewPage& page,
                         const std::function<void(TDoc&)>& build);

}  // namespace qm
