// The clipboard over Qt's: reading lists and copies the current mime data,
// writing hands Qt one new mime data object with every format.
#include "platform/gui/QtClipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace qm::platform {

// The connection has no receiver object to end it, and its lambda writes through this object's
// pointer, so the handle is kept for the destructor.
TQtClipboard::TQtClipboard() {
  connection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                 [this] { ++changes_; });
}

// The clipboard belongs to the application and can outlive this object; without the disconnect, a
// later change would count into freed memory.
TQtClipboard::~TQtClipboard() { QObject::disconnect(connection_); }

std::vector<std::string> MimeFormats(const QMimeData* data) {
  std::vector<std::string> formats;
  if (!data) return formats;
  const QStringList names = data->formats();
  for (const QString& format : names) formats.push_back(format.toStdString());
  // Any picture Qt can decode is offered as PNG, the one picture type we read.
  if (data->hasImage() && !names.contains(QStringLiteral("image/png"))) {
    formats.emplace_back("image/png");
  }
  return formats;
}

std::optional<std::string> MimeFormatData(const QMimeData* data, std::string_view format) {
  const QString name = QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
  // Null covers absent data, a format that is not there and a picture that cannot be encoded; a
  // format present with no bytes gives an empty string instead.
  if (!data) return std::nullopt;
  if (!data->hasFormat(name)) {
    // Only a missing PNG can be made up for, by encoding the decoded picture here; real PNG bytes
    // are passed on unchanged further down.
    if (name != QStringLiteral("image/png") || !data->hasImage()) return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
      return std::nullopt;
    }
    // The explicit size keeps zero bytes inside binary formats.
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
  }
  const QByteArray bytes = data->data(name);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QMimeData* NewMimeData(const std::vector<std::pair<std::string, std::string>>& formats) {
  auto* data = new QMimeData;
  for (const auto& [format, bytes] : formats) {
    const QByteArray block(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Only this exact spelling sets Qt's text; the bytes are stored under their own name as well.
    if (format == "text/plain;charset=utf-8") data->setText(QString::fromUtf8(block));
    data->setData(QString::fromStdString(format), block);
  }
  return data;
}

// The mime data is fetched anew on each call, so the contents may change between this list and a
// later Data, which then can return nothing for a listed format.
std::vector<std::string> TQtClipboard::Formats() const {
  return MimeFormats(QGuiApplication::clipboard()->mimeData());
}

std::optional<std::string> TQtClipboard::Data(std::string_view format) const {
  return MimeFormatData(QGuiApplication::clipboard()->mimeData(), format);
}

void TQtClipboard::SetData(const std::vector<std::pair<std::string, std::string>>& formats) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (formats.empty()) {
    clipboard->clear();
    return;
  }
  QMimeData* data = NewMimeData(formats);  // the clipboard takes it over
  // Each call replaces the whole contents, so the formats have to go in together.
  clipboard->setMimeData(data);
}

}  // namespace qm::platform
