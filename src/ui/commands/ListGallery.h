// The List Gallery as the list commands use it: ready-made list formats of
// three kinds (simple bulleted, simple numbered, outline), one of each kind
// the default. It holds the built-in entries; keeping the user's own gallery
// in the settings and editing it belong to the list format dialog.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/AutoLists.h"

namespace qm {

enum TListKind : int {
  kListKindBulleted = 0,
  kListKindNumbered = 1,
  kListKindOutline = 2,
};
inline constexpr int kListKindCount = 3;

class TListGallery {
 public:
  // The entries in gallery order: all bulleted, then numbered, then outline.
  std::vector<std::unique_ptr<TAutoList>> entries;
  // The entries of each kind, in gallery order.
  std::array<std::vector<const TAutoList*>, kListKindCount> kinds;
  // Per kind the index of the default entry; -1 stands for "no list" while a
  // bar's drop-down chose it.
  std::array<int, kListKindCount> defaults{};
  // Set while a command runs for an entry chosen in a bar's drop-down: the
  // Bullets, Numbering and Outline list commands then apply it even to
  // paragraphs of that sort instead of switching their list off.
  bool chosenFromDropDown = false;

  // The default entry of the kind; none for -1 or an empty kind.
  const TAutoList* Default(int kind) const;
};

// The gallery, loaded on first use with the built-in entries and the
// defaults of the settings ("DefBulList", "DefNumList", "DefOutlList"; an
// index beyond its kind's entries becomes 0).
TListGallery& LoadListGallery();

// While it lives, the gallery entry (-1: "no list") stands in for the
// default of its kind and the gallery counts as chosen from a drop-down;
// the default is put back afterwards.
class TGalleryChoiceScope {
 public:
  TGalleryChoiceScope(int kind, int entry);
  ~TGalleryChoiceScope();
  TGalleryChoiceScope(const TGalleryChoiceScope&) = delete;
  TGalleryChoiceScope& operator=(const TGalleryChoiceScope&) = delete;

 private:
  int kind_;
  int savedDefault_;
};

}  // namespace qm
