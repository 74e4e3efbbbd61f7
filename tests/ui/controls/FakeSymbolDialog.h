// A symbol dialog around character maps for tests: it records what the
// maps tell it.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/CharacterMap.h"

namespace qm::testing {

// Answers a TCharMap's calls on its owner from plain public fields: what a map reports is stored
// there, and what it asks for is read back from the same fields. A test sets fields such as all or
// hex first, runs the map, then reads what changed. The map pointers are borrowed, so the test
// keeps the maps alive.
class TFakeSymbolDialog final : public ICharMapOwner {
 public:
  std::uint32_t CurrentCode() const override { return code; }
  TCharMap* ActiveMap() const override { return active; }
  void SetActiveMap(TCharMap* map) override { active = map; }
  TCharMap* AllCharactersMap() const override { return all; }
  TCharMap* FavouritesMap() const override { return favourites; }
  void ShowCode(std::uint32_t shown) override { code = shown; }
  void ClearCode() override { code = 0; }
  bool HexCodes() const override { return hex; }
  void ClearSubsets() override { subsets.clear(); }
  // Keeps name and index in one string: "Latin" with 5 becomes "Latin=5".
  void AddSubset(const std::string& name, std::int32_t index) override {
    subsets.push_back(name + "=" + std::to_string(index));
  }
  void SelectSubset(std::int32_t index) override { subset = index; }
  void UpdateButtons() override { ++buttonUpdates; }
  TCharPreview& Preview() override { return preview; }

  std::uint32_t code = 0;
  TCharMap* active = nullptr;
  TCharMap* all = nullptr;
  TCharMap* favourites = nullptr;
  bool hex = false;
  std::vector<std::string> subsets;
  // Stays -1 until a map selects a subset.
  std::int32_t subset = -1;
  int buttonUpdates = 0;
  TCharPreview preview;
};

}  // namespace qm::testing
