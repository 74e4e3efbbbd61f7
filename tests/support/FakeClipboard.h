// A clipboard for tests: holds formats in memory, counts changes like the
// desktop's, and lets a test play another program that puts data there.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include "editing/Clipboard.h"

namespace qm::testing {

class TFakeClipboard final : public IClipboard {
 public:
  std::vector<std::string> Formats() const override {
    std::vector<std::string> names;
    for (const TClipFormat& item : content_) names.push_back(item.format);
    return names;
  }
  std::optional<std::string> Data(std::string_view format) const override {
    const auto found = std::find_if(content_.begin(), content_.end(),
                                    [&](const TClipFormat& item) { return item.format == format; });
    if (found == content_.end()) return std::nullopt;
    return found->bytes;
  }
  void SetData(std::vector<TClipFormat> formats) override {
    content_ = std::move(formats);
    ++changes_;
  }
  std::uint64_t ChangeCount() const override { return changes_; }

 private:
  std::vector<TClipFormat> content_;
  std::uint64_t changes_ = 0;
};

// Installs a fake clipboard for a scope and restores the previous one.
class TFakeClipboardScope {
 public:
  TFakeClipboardScope() {
    auto clipboard = std::make_unique<TFakeClipboard>();
    fake_ = clipboard.get();
    previous_ = SetClipboard(std::move(clipboard));
  }
  ~TFakeClipboardScope() { SetClipboard(std::move(previous_)); }
  TFakeClipboard& operator*() { return *fake_; }
  TFakeClipboard* operator->() { return fake_; }

 private:
  TFakeClipboard* fake_;
  std::unique_ptr<IClipboard> previous_;
};

}  // namespace qm::testing
