// Feeds arbitrary clipboard contents through what the program does with
// them: classification and the best format, the snapshot, a clip history
// item, and a paste into a small document. The input is a list of formats,
// each one byte choosing its MIME type, two bytes of length (little-endian)
// and its bytes. Whatever another program put there, nothing crashes or hangs.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "layout/LineBreaking.h"

namespace {

class TFuzzClipboard final : public qm::IClipboard {
 public:
  std::vector<qm::TClipFormat> content;
  std::vector<std::string> Formats() const override {
    std::vector<std::string> names;
    for (const auto& item : content) names.push_back(item.format);
    return names;
  }
  std::optional<std::string> Data(std::string_view format) const override {
    for (const auto& item : content) {
      if (item.format == format) return item.bytes;
    }
    return std::nullopt;
  }
  void SetData(std::vector<qm::TClipFormat> formats) override {
    content = std::move(formats);
    ++changes;
  }
  std::uint64_t ChangeCount() const override { return changes; }
  std::uint64_t changes = 0;
};

constexpr std::array<std::string_view, 10> kFormats = {qm::kClipRtf,     qm::kClipRtfAlternative,
                                                       qm::kClipHtml,    qm::kClipUnicodeText,
                                                       qm::kClipPng,     qm::kClipFileList,
                                                       qm::kClipOwnData, qm::kClipLocale,
                                                       "text/plain",     "image/jpeg"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    qm::InstallEditingWorkers();
    // A block paste walks laid-out lines, as in the program.
    qm::InstallLineBreaker();
    qm::ClipboardManager().Options.historyLength = 2;
    return true;
  }();
  (void)installed;
  auto clipboard = std::make_unique<TFuzzClipboard>();
  std::size_t at = 0;
  while (at + 3 <= size && clipboard->content.size() < 8) {
    const std::string_view format = kFormats[data[at] % kFormats.size()];
    const std::size_t length =
        std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    clipboard->content.push_back(
        {std::string(format), std::string(reinterpret_cast<const char*>(data + at + 3), length)});
    at += 3 + length;
  }
  auto previous = qm::SetClipboard(std::move(clipboard));

  qm::TClipboardManager& manager = qm::ClipboardManager();
  manager.PasteKind();
  manager.BestFormat();
  manager.ClipboardLocale();
  if (manager.SnapshotChanged()) manager.AddToHistory();

  qm::TDoc document(false);
  document.InitNewDocument();
  qm::PerformCommand(document, qm::dcPaste, nullptr);
  if (!manager.History().empty()) {
    manager.PasteFromHistory(0, [&] { qm::PerformCommand(document, qm::dcPaste, nullptr); });
  }
  manager.TrimHistory(0);
  qm::SetClipboard(std::move(previous));
  return 0;
}
