// Pages of a document rendered as images at a zoom, through the same
// painting the window uses (straight onto a bitmap, with the standard
// palette, as printing and export draw): for tools that convert documents
// to pictures and for comparing renderings.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "document/Document.h"

namespace qm {

// The page (laid out, at the zoom in per cent) as an image; a null image
// for a page that does not exist.
QImage RenderPage(TDoc& document, std::int32_t page, std::int32_t zoom);

// Lays the whole document out and writes every page as "page-NNNN.png"
// into the folder (made when missing); the files written, in page order.
// Stops at the first file that cannot be written.
QStringList RenderPagesToPng(TDoc& document, const QString& folder, std::int32_t zoom);

}  // namespace qm
