// The List Gallery: the user's ready-made list formats of three kinds
// (simple bulleted, simple numbered, outline), one of each kind the
// default. The entries are the list definitions of a document without a
// window; the gallery is kept in the settings as that document's RTF and
// falls back on the built-in one, which the pictures of the clip library's
// bullets folder join as picture-bullet entries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/AutoLists.h"

namespace qm {

class TClipLibFolder;
class TDoc;

enum TListKind : int {
  kListKindBulleted = 0,
  kListKindNumbered = 1,
  kListKindOutline = 2,
};
inline constexpr int kListKindCount = 3;

// The largest indent a picture entry's hanging indent may grow to, as the
// list format dialog allows.
inline constexpr std::int32_t kMaxListIndent = 31680;

class TListGallery {
 public:
  TListGallery();
  ~TListGallery();
  TListGallery(const TListGallery&) = delete;
  TListGallery& operator=(const TListGallery&) = delete;

  // The document whose list definitions are the entries, in gallery order:
  // all bulleted, then numbered, then outline.
  TDoc& Document() const { return *document_; }
  // The entries of each kind, in gallery order; owned by the document.
  std::array<std::vector<TAutoList*>, kListKindCount> kinds;
  // Per kind the index of the default entry; -1 stands for "no list" while a
  // bar's drop-down chose it.
  std::array<int, kListKindCount> defaults{};
  // Set while a command runs for an entry chosen in a bar's drop-down: the
  // Bullets, Numbering and Outline list commands then apply it even to
  // paragraphs of that sort instead of switching their list off.
  bool chosenFromDropDown = false;

  // The default entry of the kind; none for -1 or an empty kind.
  const TAutoList* Default(int kind) const;
  // The entry's index in its kind, -1 when it is no entry.
  int IndexInKind(const TAutoList& entry) const;
  // A copy of a list's picture bullet that belongs to the gallery document.
  TShape* CopyPictureBullet(const TShape& bullet) const;

 private:
  friend struct TListGalleryAccess;
  std::unique_ptr<TDoc> document_;
};

// The gallery, loaded on first use: the settings' "ListGallery" (unless
// `resourceOnly`), else the built-in gallery with the bullets folder's
// pictures; defaults from "DefBulList", "DefNumList" and "DefOutlList" (an
// index beyond its kind's entries becomes 0). A stored gallery that does not
// read or lacks a kind gives way to the built-in one silently.
TListGallery& LoadListGallery(bool resourceOnly = false);
// The gallery differs from the built-in one (and is kept in the settings).
bool ListGalleryCustomised();

// ---- Changes the list format dialog makes; each keeps the gallery in the
// settings and keeps every kind's default on the same entry. ----

// A copy of the format (its picture bullets re-made in the gallery
// document) closes the group of its kind.
TAutoList& AddListGalleryEntry(const TAutoList& format);
// AddListGalleryEntry, unless an identical entry exists and the user does
// not want the duplicate; the entry added, or none.
TAutoList* AddToListGallery(const TAutoList& format);
void ReplaceListGalleryEntry(TAutoList& entry, const TAutoList& format);
// Refused for a kind's default; asks first. True when it was deleted.
bool DeleteListGalleryEntry(TAutoList& entry);
// Swaps the entry with its neighbour of the same kind (step -1 or 1);
// false at either end of its kind.
bool MoveListGalleryEntry(TAutoList& entry, int step);
void SetListGalleryDefault(const TAutoList& entry);
// Asks, then loads the built-in gallery with the defaults back at 0; only
// while the gallery is customised. True when it was restored.
bool RestoreListGallery();

// A copy of the shape (its look and picture) owned by the document, for a
// picture bullet.
TShape* CopyShapeInto(TDoc& doc, const TShape& shape);

// The clip library's bullets folder (the library scanned first when it was
// not yet), when it holds pictures; else none.
const TClipLibFolder* PictureBulletsFolder();
// Where a picture bullet is chosen from: the folder of the last one chosen
// ("LastBulPic", forgotten when that file is gone), else the bullets
// folder when it holds pictures; empty for neither.
std::u16string BulletPictureStartFolder();

// Makes the gallery's entries, in gallery order, the lists a single-level
// list takes its further levels from when a paragraph is demoted.
void InstallListGalleryLevels();

// The kind's name as messages and hints give it ("simple bulleted", ...).
std::string ListKindName(int kind);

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
