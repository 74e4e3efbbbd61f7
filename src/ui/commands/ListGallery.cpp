// The List Gallery: loading, storing, picture entries and the gallery's
// own edits.
#include "ui/commands/ListGallery.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/UserInterface.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Png.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "formats/Dispatch.h"
#include "formats/rtf/RtfReader.h"
#include "resources/ListGalleryResource.h"
#include "resources/UiTexts.h"
#include "core/TextLocalization.h"
#include "ui/commands/ClipLibraryTree.h"
#include "ui/commands/SettingRtf.h"

namespace qm {

namespace {

// Bit of the general "Flags": the gallery differs from the built-in one.
constexpr std::int32_t kGalleryCustomisedFlag = 0x200;
// A picture entry's hanging indent grows by this until it clears 105 % of
// the picture's width.
constexpr std::int32_t kPictureIndentStep = 90;
constexpr std::int32_t kPictureClearancePercent = 105;
// Turns pixels into the twips that shape sizes and indents use: a picture 20 pixels wide counts as
// 300 twips.
constexpr std::int32_t kTwipsPerPicturePixel = 15;
// Bits of a palette of 256 colours, as QuantizeBitmap counts them.
constexpr int kGalleryPictureColorBits = 7;

// Indexed by TListKind, so the order must follow that enum.
constexpr std::string_view kKindNames[kListKindCount] = {"simple bulleted", "simple numbered",
                                                         "outline"};
// DeleteListGalleryEntry looks for the "%s" and puts the kind's name in its place, so the text
// must keep it.
constexpr std::string_view kDefaultNotDeletable =
    "The selected list cannot be deleted because it is the default %s list in the List Gallery.";
constexpr std::string_view kSureRestoreGallery =
    "Are you sure that you want to restore the default List Gallery?";

// Holds the one loaded gallery as a part of the program state; the pointer is null until
// LoadListGallery fills it and again after RestoreListGallery resets it.
struct TLoadedGallery {
  std::unique_ptr<TListGallery> gallery;
};

std::unique_ptr<TListGallery>& LoadedGallery() {
  return ProgramState().Part<TLoadedGallery>().gallery;
}

TGeneralOptions& General() { return GetConfigMan().Options().general; }

// Any answer other than Yes counts as a refusal.
bool Ask(const std::string& text) {
  return UserInterface().MessageBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) ==
         kResultYes;
}

std::size_t KindIndex(int kind) { return static_cast<std::size_t>(kind); }

}  // namespace

// The gallery's private parts, for the loading and editing routines.
struct TListGalleryAccess {
  // Hands out the owning pointer itself, not the document, so that BuildGallery can put a newly
  // read document into the gallery. The struct stands outside the unnamed namespace because the
  // class names it as a friend in qm.
  static std::unique_ptr<TDoc>& Document(TListGallery& gallery) { return gallery.document_; }
};

namespace {

// The document the RTF reads into; none when it does not read.
std::unique_ptr<TDoc> ReadGalleryRtf(std::string_view rtf) {
  // Text without the RTF opening, empty text included, is turned away before the reader runs;
  // BuildGallery then takes the built-in gallery.
  if (!rtf.starts_with("{\\rtf")) return nullptr;
  TReadRtfResult read = ReadRtfDocument(rtf);
  if (!read.ok || !read.document) return nullptr;
  // The explicit move is needed because a member of a local object is not moved by a plain return.
  return std::move(read.document);
}

// The picture as a PNG of at most 256 colours, sized by its pixels.
bool MakeGalleryPicture(TShape& shape) {
  // On false the shape stays in the document, and the caller has to remove it.
  TBitmap bitmap = shape.graphic.AsBitmap(shape.NaturalPixelSize());
  if (bitmap.Empty()) return false;
  TBitmap reduced = QuantizeBitmap(bitmap, kGalleryPictureColorBits);
  const std::vector<std::uint8_t> png = SavePng(reduced);
  if (png.empty() || !shape.graphic.AttachData(kGraphicPng, png)) return false;
  shape.props.naturalWidth = bitmap.Width() * kTwipsPerPicturePixel;
  shape.props.naturalHeight = bitmap.Height() * kTwipsPerPicturePixel;
  // The natural size now matches the pixels, so an earlier scale would distort it.
  shape.props.scaleX = shape.props.scaleY = 100;
  return true;
}

// Widens the level's hanging indent until the number's room clears the
// picture, but never past the largest indent a level may have: a wide
// picture would otherwise push the indents out of their 16-bit range.
void FitIndentsToPicture(TListLevel& level, std::int32_t pictureWidth) {
  // A hanging indent has a negative first-line indent, so -first is the room for the number. For a
  // picture 300 twips wide the room must reach 315: from first -270 and left 270, one step gives
  // -360 and 360, and the loop ends.
  std::int32_t first = GetAttr(level.parFormat, kParFirstIndent);
  std::int32_t left = GetAttr(level.parFormat, kParLeftIndent);
  if (!IsDefined(first) || !IsDefined(left)) return;
  // Computed in 64 bits, since the width times 105 could overflow 32.
  const std::int64_t needed = std::int64_t{pictureWidth} * kPictureClearancePercent;
  // Both limits are tested on the values the next step would give, so a step that would pass
  // kMaxListIndent is not taken, even if the picture is then not cleared.
  while (std::int64_t{-first} * 100 < needed && left + kPictureIndentStep <= kMaxListIndent &&
         kPictureIndentStep - first <= kMaxListIndent) {
    first -= kPictureIndentStep;
    left += kPictureIndentStep;
  }
  SetAttr(level.parFormat, kParFirstIndent, first);
  SetAttr(level.parFormat, kParLeftIndent, left);
}

}  // namespace

const TClipLibFolder* PictureBulletsFolder() {
  TClipLibrary& library = GetClipLibrary();
  // Without a library folder (settings never read) there is nothing to scan.
  if (library.Folder().empty() && GetConfigMan().Options().misc.clipLibraryFolder.empty())
    return nullptr;
  // Scans only while the library has no root, so later calls use the folders already found.
  if (!library.Root()) library.Rescan();
  const TClipLibFolder* folder = library.BulletsFolder();
  return folder && !folder->Clips().empty() ? folder : nullptr;
}

std::u16string BulletPictureStartFolder() {
  // A reference to the setting itself: clearing it below also forgets the vanished picture in the
  // options. A file that cannot be checked counts as gone.
  std::u16string& last = General().lastBulletPicture;
  std::error_code error;
  if (!last.empty() && !std::filesystem::is_regular_file(std::filesystem::path(last), error))
    last.clear();
  if (!last.empty()) return std::filesystem::path(last).parent_path().u16string();
  const TClipLibFolder* folder = PictureBulletsFolder();
  return folder ? folder->Path() : std::u16string();
}

namespace {

// One picture-bullet entry per readable picture of the clip library's
// bullets folder, after the last bulleted entry that follows the first.
void AddPictureEntries(TDoc& doc) {
  const TClipLibFolder* folder = PictureBulletsFolder();
  if (!folder || doc.ListDefs.empty()) return;
  std::size_t at = 0;
  for (std::size_t i = 1; i < doc.ListDefs.size(); ++i) {
    // For kinds bulleted, bulleted, bulleted, numbered, this ends at 3, the place just before the
    // numbered entry.
    if (doc.ListDefs[i]->Kind() == kListKindBulleted) at = i + 1;
  }
  // The reference survives the insertions below, because the vector moves its owning pointers and
  // not the lists they own.
  const TAutoList& first = *doc.ListDefs.front();
  for (const TClipEntry& clip : folder->Clips()) {
    TShape* shape = InsertPictureFile(doc, folder->Path() + clip.name, kPictureDetect,
                                      kPictureNoMessage | kPictureFreeAspect);
    if (!shape) continue;
    if (!MakeGalleryPicture(*shape)) {
      // The shape already belongs to the document, so an unusable picture is taken out again by
      // its address; the pointer is dead after this.
      std::erase_if(doc.Shapes, [&](const auto& own) { return own.get() == shape; });
      continue;
    }
    auto entry = NewAutoListFrom(first);
    TListLevel& level = entry->Level(0);
    level.pictureBullet = shape;
    FitIndentsToPicture(level, shape->props.naturalWidth);
    // Advancing the position with each insertion keeps the pictures in the folder's order.
    doc.ListDefs.insert(doc.ListDefs.begin() + static_cast<std::ptrdiff_t>(at++), std::move(entry));
  }
}

// The kind lists hold bare pointers into the document's definitions, so they must be rebuilt after
// an entry is added, removed or moved.
void FillKinds(TListGallery& gallery) {
  for (auto& kind : gallery.kinds) kind.clear();
  for (const auto& list : gallery.Document().ListDefs)
    gallery.kinds[KindIndex(list->Kind())].push_back(list.get());
}

bool EveryKindPresent(const TListGallery& gallery) {
  return std::none_of(gallery.kinds.begin(), gallery.kinds.end(),
                      [](const auto& kind) { return kind.empty(); });
}

void SetCustomised(bool customised) {
  std::int32_t& flags = General().flags;
  flags = customised ? (flags | kGalleryCustomisedFlag) : (flags & ~kGalleryCustomisedFlag);
}

void SaveDefaults(const TListGallery& gallery) {
  TGeneralOptions& options = General();
  // A default of -1, which stands for "no list", is stored as 0, so the settings keep a usable
  // index.
  options.defaultBulletList = std::max(0, gallery.defaults[kListKindBulleted]);
  options.defaultNumberList = std::max(0, gallery.defaults[kListKindNumbered]);
  options.defaultOutlineList = std::max(0, gallery.defaults[kListKindOutline]);
}

// After every change of the user's: the gallery is the user's own now.
void StoreGallery(TListGallery& gallery) {
  SetCustomised(true);
  General().listGallery = OneLineRtfOf(gallery.Document());
  SaveDefaults(gallery);
}

// Reads the stored RTF unless told not to, and otherwise the built-in RTF with the picture entries
// added. It also sets or clears the customised flag to match the source, so building a gallery
// changes the options.
std::unique_ptr<TListGallery> BuildGallery(bool resourceOnly) {
  auto gallery = std::make_unique<TListGallery>();
  std::unique_ptr<TDoc>& doc = TListGalleryAccess::Document(*gallery);
  if (!resourceOnly) doc = ReadGalleryRtf(General().listGallery);
  // Noted before the fallback fills the pointer; afterwards the two sources could not be told
  // apart.
  const bool stored = doc != nullptr;
  if (!doc) {
    doc = ReadGalleryRtf(BuiltInListGalleryRtf());
    Check(doc != nullptr, "the built-in List Gallery does not read");
    AddPictureEntries(*doc);
  }
  SetCustomised(stored);
  FillKinds(*gallery);
  const TGeneralOptions& options = General();
  gallery->defaults = {options.defaultBulletList, options.defaultNumberList,
                       options.defaultOutlineList};
  for (int kind = 0; kind < kListKindCount; ++kind) {
    int& index = gallery->defaults[KindIndex(kind)];
    // With 5 entries in the kind, a stored index of 12 or -1 becomes 0.
    if (index < 0 || static_cast<std::size_t>(index) >= gallery->kinds[KindIndex(kind)].size())
      index = 0;
  }
  return gallery;
}

// Keeps each kind's default on the entry it named before a change of order.
class TDefaultsKept {
 public:
  // Create it before the change and let it go out of scope after: the constructor notes the
  // default entries by address, and the destructor rebuilds the kind lists, looks those entries up
  // again and stores the gallery. The noted entries must still exist then, because IndexInKind
  // reads their kind; that is why a default entry cannot be deleted.
  explicit TDefaultsKept(TListGallery& gallery) : gallery_(gallery) {
    for (int kind = 0; kind < kListKindCount; ++kind)
      named_[KindIndex(kind)] = gallery.Default(kind);
  }
  ~TDefaultsKept() {
    FillKinds(gallery_);
    for (int kind = 0; kind < kListKindCount; ++kind) {
      const TAutoList* entry = named_[KindIndex(kind)];
      // A kind without a default entry gives -1 here and keeps the index it had.
      const int index = entry ? gallery_.IndexInKind(*entry) : -1;
      if (index >= 0) gallery_.defaults[KindIndex(kind)] = index;
    }
    StoreGallery(gallery_);
  }
  TDefaultsKept(const TDefaultsKept&) = delete;
  TDefaultsKept& operator=(const TDefaultsKept&) = delete;

 private:
  TListGallery& gallery_;
  std::array<const TAutoList*, kListKindCount> named_{};
};

std::size_t PositionInDocument(const TDoc& doc, const TAutoList& entry) {
  const auto at = std::find_if(doc.ListDefs.begin(), doc.ListDefs.end(),
                               [&](const auto& own) { return own.get() == &entry; });
  Check(at != doc.ListDefs.end(), "a List Gallery entry that the gallery does not hold");
  return static_cast<std::size_t>(at - doc.ListDefs.begin());
}

}  // namespace

TListGallery::TListGallery() = default;
TListGallery::~TListGallery() = default;

// A kind outside the array throws through at(), whereas an index outside the kind's entries just
// gives null.
const TAutoList* TListGallery::Default(int kind) const {
  const std::vector<TAutoList*>& ofKind = kinds.at(KindIndex(kind));
  const int index = defaults.at(KindIndex(kind));
  if (index < 0 || static_cast<std::size_t>(index) >= ofKind.size()) return nullptr;
  return ofKind[static_cast<std::size_t>(index)];
}

int TListGallery::IndexInKind(const TAutoList& entry) const {
  const std::vector<TAutoList*>& ofKind = kinds[KindIndex(entry.Kind())];
  // Compares addresses, not formats, so an equal list from another document gives -1.
  const auto at = std::find(ofKind.begin(), ofKind.end(), &entry);
  return at == ofKind.end() ? -1 : static_cast<int>(at - ofKind.begin());
}

TShape* TListGallery::CopyPictureBullet(const TShape& bullet) const {
  return CopyShapeInto(*document_, bullet);
}

TShape* CopyShapeInto(TDoc& doc, const TShape& shape) {
  auto copy = std::make_unique<TShape>();
  copy->props = shape.props;
  copy->graphic = shape.graphic.Clone();
  doc.Shapes.push_back(std::move(copy));
  // The document owns the copy; the pointer stays good while other shapes are added, since the
  // shape itself does not move.
  return doc.Shapes.back().get();
}

TListGallery& LoadListGallery(bool resourceOnly) {
  std::unique_ptr<TListGallery>& loaded = LoadedGallery();
  // Once a gallery is loaded, resourceOnly has no effect; RestoreListGallery therefore drops the
  // loaded one first.
  if (loaded) return *loaded;
  loaded = BuildGallery(resourceOnly);
  // A stored gallery without one of the kinds is no gallery to keep.
  if (!EveryKindPresent(*loaded)) {
    TGeneralOptions& options = General();
    // The stored indexes belonged to the rejected gallery and would pick unrelated entries of the
    // built-in one.
    options.defaultBulletList = options.defaultNumberList = options.defaultOutlineList = 0;
    loaded = BuildGallery(true);
  }
  return *loaded;
}

bool ListGalleryCustomised() { return (General().flags & kGalleryCustomisedFlag) != 0; }

TAutoList& AddListGalleryEntry(const TAutoList& format) {
  TListGallery& gallery = LoadListGallery();
  const TDefaultsKept kept(gallery);
  auto entry = NewAutoList();
  // The callback gives the new entry its own copies of picture bullets, owned by the gallery
  // document, so it does not depend on the document the format came from.
  entry->AssignFor(format, [&](const TShape& bullet) { return gallery.CopyPictureBullet(bullet); });
  auto& lists = gallery.Document().ListDefs;
  std::size_t at = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // Finds the place after the last entry whose kind is not greater. With bulleted, bulleted,
    // numbered, outline, a new numbered list goes to position 3, before the outline one.
    if (lists[i]->Kind() <= entry->Kind()) at = i + 1;
  }
  // Taken before the pointer is moved away; the entry keeps its address inside the vector.
  TAutoList& added = *entry;
  lists.insert(lists.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  return added;
}

TAutoList* AddToListGallery(const TAutoList& format) {
  TListGallery& gallery = LoadListGallery();
  const auto& lists = gallery.Document().ListDefs;
  // The format is compared with the entries of all kinds, and the question is asked only when one
  // matches.
  const bool duplicate = std::any_of(lists.begin(), lists.end(), [&](const auto& entry) {
    return SameAutoList(*entry, format, 0);
  });
  if (duplicate && !Ask(UiText(kTxtListGalleryAlreadyContainsList))) return nullptr;
  return &AddListGalleryEntry(format);
}

void ReplaceListGalleryEntry(TAutoList& entry, const TAutoList& format) {
  TListGallery& gallery = LoadListGallery();
  const TDefaultsKept kept(gallery);
  // Assigns into the existing object, so its address and its place in the document stay the same.
  entry.AssignFor(format, [&](const TShape& bullet) { return gallery.CopyPictureBullet(bullet); });
}

bool DeleteListGalleryEntry(TAutoList& entry) {
  TListGallery& gallery = LoadListGallery();
  const int kind = entry.Kind();
  if (gallery.Default(kind) == &entry) {
    std::string text(kDefaultNotDeletable);
    text.replace(text.find("%s"), 2, ListKindName(kind));
    UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
    return false;
  }
  if (!Ask(UiText(kTxtSureWantDeleteSelectedList))) return false;
  // Made only after the refusals above, so a deletion that does not happen stores nothing and does
  // not mark the gallery as customised.
  const TDefaultsKept kept(gallery);
  auto& lists = gallery.Document().ListDefs;
  // This destroys the entry, so the caller's reference must not be used after a true result.
  lists.erase(lists.begin() + static_cast<std::ptrdiff_t>(PositionInDocument(gallery.Document(), entry)));
  return true;
}

bool MoveListGalleryEntry(TAutoList& entry, int step) {
  TListGallery& gallery = LoadListGallery();
  const std::vector<TAutoList*>& ofKind = gallery.kinds[KindIndex(entry.Kind())];
  const int index = gallery.IndexInKind(entry);
  // Only the sign of the step counts, and 0 moves forward. An entry at index 2 with step -1 trades
  // places with index 1.
  const int other = index + (step < 0 ? -1 : 1);
  if (index < 0 || other < 0 || other >= static_cast<int>(ofKind.size())) return false;
  const TDefaultsKept kept(gallery);
  auto& lists = gallery.Document().ListDefs;
  // Swaps the owning pointers and not the lists, so both entries keep their addresses and the
  // default can be found again at its new index.
  std::swap(lists[PositionInDocument(gallery.Document(), entry)],
            lists[PositionInDocument(gallery.Document(), *ofKind[static_cast<std::size_t>(other)])]);
  return true;
}

void SetListGalleryDefault(const TAutoList& entry) {
  TListGallery& gallery = LoadListGallery();
  const int index = gallery.IndexInKind(entry);
  if (index < 0) return;
  // No TDefaultsKept here: the order does not change, and its destructor would put the old default
  // back.
  gallery.defaults[KindIndex(entry.Kind())] = index;
  StoreGallery(gallery);
}

bool RestoreListGallery() {
  if (!ListGalleryCustomised() || !Ask(std::string(kSureRestoreGallery))) return false;
  TGeneralOptions& options = General();
  options.defaultBulletList = options.defaultNumberList = options.defaultOutlineList = 0;
  options.listGallery.clear();
  // Without this the load below would return the old gallery. All references and entry pointers
  // taken from that gallery are dead from here on.
  LoadedGallery().reset();
  LoadListGallery(true);
  return true;
}

void InstallListGalleryLevels() {
  // Starts from a copy of the services in force, so setting the changed copy replaces the gallery
  // one and keeps the rest.
  TFormattingServices services = FormattingServices();
  services.listGallery = [] {
    // Fetched anew at each call, so the lists follow later edits and a restored gallery.
    const TListGallery& gallery = LoadListGallery();
    std::vector<const TAutoList*> lists;
    for (const std::vector<TAutoList*>& kind : gallery.kinds)
      lists.insert(lists.end(), kind.begin(), kind.end());
    return lists;
  };
  SetFormattingServices(std::move(services));
}

// The kind is not checked, so it must be 0 to kListKindCount - 1.
std::string ListKindName(int kind) { return std::string(kKindNames[KindIndex(kind)]); }

TGalleryChoiceScope::TGalleryChoiceScope(int kind, int entry) : kind_(kind) {
  TListGallery& gallery = LoadListGallery();
  // The old index is kept for the destructor. An entry of -1 makes Default return null for this
  // kind while the scope lives.
  savedDefault_ = std::exchange(gallery.defaults.at(KindIndex(kind)), entry);
  gallery.chosenFromDropDown = true;
}

TGalleryChoiceScope::~TGalleryChoiceScope() {
  // Asks for the gallery again instead of keeping a reference, which would dangle if the gallery
  // were restored in the meantime.
  TListGallery& gallery = LoadListGallery();
  gallery.defaults[KindIndex(kind_)] = savedDefault_;
  gallery.chosenFromDropDown = false;
}

}  // namespace qm
