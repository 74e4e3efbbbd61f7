// The desktop clipboard over QClipboard and QMimeData: formats named by MIME
// type with their bytes, several put there at once, and a count that the
// clipboard's change signal advances. Needs a running GUI application.
#pragma once

#include <QMetaObject>

class QMimeData;

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::platform {

// The formats of mime data (a picture Qt can decode is offered as PNG too)
// and the bytes of one; nothing of a null object.
std::vector<std::string> MimeFormats(const QMimeData* data);
std::optional<std::string> MimeFormatData(const QMimeData* data, std::string_view format);
// New mime data holding the formats (MIME type and bytes each); UTF-8 text
// also goes in as Qt's text, which the desktop offers under every name other
// programs ask for (UTF8_STRING, text/plain, ...).
QMimeData* NewMimeData(const std::vector<std::pair<std::string, std::string>>& formats);

class TQtClipboard {
 public:
  TQtClipboard();
  ~TQtClipboard();
  TQtClipboard(const TQtClipboard&) = delete;
  TQtClipboard& operator=(const TQtClipboard&) = delete;

  std::vector<std::string> Formats() const;
  std::optional<std::string> Data(std::string_view format) const;
  // Each pair is a MIME type and its bytes; an empty list empties the clipboard.
  void SetData(const std::vector<std::pair<std::string, std::string>>& formats);
  // Advanced by every change the desktop reports, ours included. On X11 what
  // we put there stays after we exit only when a clipboard manager runs.
  std::uint64_t ChangeCount() const { return changes_; }

 private:
  std::uint64_t changes_ = 0;
  QMetaObject::Connection connection_;
};

}  // namespace qm::platform
