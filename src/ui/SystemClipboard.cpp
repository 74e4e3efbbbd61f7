// Hands the editing engine's clipboard calls to the Qt clipboard adapter.
#include "ui/SystemClipboard.h"

#include "platform/gui/QtClipboard.h"

namespace qm {

namespace {

class TSystemClipboard final : public IClipboard {
 public:
  std::vector<std::string> Formats() const override { return clipboard_.Formats(); }
  std::optional<std::string> Data(std::string_view format) const override {
    return clipboard_.Data(format);
  }
  // Takes the list by value, so the strings can be moved out of it into the name and bytes pairs
  // that the adapter expects. The pairs keep the order of the formats.
  void SetData(std::vector<TClipFormat> formats) override {
    std::vector<std::pair<std::string, std::string>> items;
    items.reserve(formats.size());
    for (TClipFormat& format : formats) {
      items.emplace_back(std::move(format.format), std::move(format.bytes));
    }
    // One call passes the whole set; calling once per format would also make each format a
    // separate clipboard change.
    clipboard_.SetData(items);
  }
  std::uint64_t ChangeCount() const override { return clipboard_.ChangeCount(); }

 private:
  platform::TQtClipboard clipboard_;
};

}  // namespace

std::unique_ptr<IClipboard> MakeSystemClipboard() { return std::make_unique<TSystemClipboard>(); }

}  // namespace qm
