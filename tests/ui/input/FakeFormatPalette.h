// A Format Palette for the tests: named entries with keys, and a
// record of the entries applied or loaded into the Format Brush.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/commands/ObjectCommands.h"

namespace qm::testing {

class TFakeFormatPalette final : public IFormatPalette {
 public:
  struct TEntry {
    std::u16string name;
    THotKey key = 0;
  };
  explicit TFakeFormatPalette(std::vector<TEntry> entries) : entries_(std::move(entries)) {}

  std::vector<std::string> calls;

  int HighlightedIndex() const override { return entries_.empty() ? -1 : 1; }
  void AddPaletteFormat() override {}
  void EditPaletteFormat(std::int32_t) override {}
  void DeletePaletteFormat() override {}
  void RestoreDefaultPalette() override {}
  void ApplyPaletteFormat(int index) override { calls.push_back("apply " + std::to_string(index)); }
  void PickPaletteFormatForBrush(int index) override {
    calls.push_back("pick " + std::to_string(index));
  }
  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  std::u16string EntryName(int index) const override { return Entry(index).name; }
  THotKey EntryHotKey(int index) const override { return Entry(index).key; }
  void SetEntryHotKey(int index, THotKey key) override {
    entries_.at(static_cast<std::size_t>(index - 1)).key = key;
  }

 private:
  // Entries are numbered from 1, as the palette's are.
  const TEntry& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index - 1)); }
  std::vector<TEntry> entries_;
};

// Installs a palette of the entries for a scope; the palette stays
// reachable for checks.
class TFakeFormatPaletteScope {
 public:
  explicit TFakeFormatPaletteScope(std::vector<TFakeFormatPalette::TEntry> entries) {
    auto palette = std::make_unique<TFakeFormatPalette>(std::move(entries));
    palette_ = palette.get();
    previous_ = SetFormatPalette(std::move(palette));
  }
  ~TFakeFormatPaletteScope() { SetFormatPalette(std::move(previous_)); }
  TFakeFormatPalette& operator*() { return *palette_; }
  TFakeFormatPalette* operator->() { return palette_; }

 private:
  TFakeFormatPalette* palette_;
  std::unique_ptr<IFormatPalette> previous_;
};

}  // namespace qm::testing
