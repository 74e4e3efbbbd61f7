/*
 * Turns selected pictures into files. The command entry collects the selection and sends the first
 * picture through the save dialog; the folder, type and name pattern chosen there go into one
 * process-wide naming state, from which the remaining pictures get their names without asking.
 * Each picture is encoded in memory first and then written, so a picture that gives no bytes
 * leaves no file behind. The dialog has to come before the unasked saves, because they reuse what
 * it stored.
 */
#include "ui/commands/SavePictures.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/ColorReduction.h"
#include "core/pictures/Gif.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/PictureSaving.h"
#include "core/pictures/Png.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "layout/SelectionQueries.h"
#include "platform/base/FileIO.h"
#include "program/SaveCommands.h"
#include "resources/UiTexts.h"
#include "ui/commands/ClipLibrary.h"

namespace qm {

namespace {

constexpr std::int32_t kCmdSavePictureAs = 3700;
// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 1440 / 96 = 15 twips.
constexpr std::int32_t kTwipsPerScreenPixel = 15;

// Indexed by TPictureFileType, as is the filter table below; a new type needs an entry at the same
// position in both.
constexpr std::u16string_view kPictureExtensions[kPicFileTypeCount] = {
    u".bmp", u".emf", u".wmf", u".jpg", u".gif", u".png", u".svg"};
constexpr const char* kPictureFilters[kPicFileTypeCount] = {
    "Windows bitmap (*.bmp)|*.bmp", "Enhanced metafile (*.emf)|*.emf",
    "Windows metafile (*.wmf)|*.wmf", "JPEG (*.jpg)|*.jpg",
    "GIF (*.gif)|*.gif",            "PNG (*.png)|*.png",
    "SVG (*.svg)|*.svg"};

// An entry's position in the filter is its type number, which is how the dialog's format is read
// back. Stopping at SVG drops nothing else because SVG is the last type.
std::string PictureSaveFilter(bool allowSvg) {
  std::string filter;
  for (std::int32_t type = 0; type < kPicFileTypeCount; ++type) {
    if (type == kPicFileSvg && !allowSvg) break;
    if (!filter.empty()) filter += "|";
    filter += kPictureFilters[type];
  }
  return filter;
}

// The picture drawn at its decoded size, a metafile at its natural size.
TBitmap DrawnPicture(const TShape& picture) {
  return picture.graphic.AsBitmap(picture.NaturalPixelSize());
}

// The size a metafile made of the picture takes: its natural size, or the
// drawing's at 96 pixels per inch when it has none.
std::pair<std::int32_t, std::int32_t> MetafileFrameTwips(const TShape& picture,
                                                         const TBitmap& drawn) {
  // Width and height fall back separately. A bitmap 200 pixels wide without a natural width gives
  // 200 * 15 = 3000 twips.
  const std::int32_t width = picture.props.naturalWidth > 0 ? picture.props.naturalWidth
                                                            : drawn.Width() * kTwipsPerScreenPixel;
  const std::int32_t height = picture.props.naturalHeight > 0
                                  ? picture.props.naturalHeight
                                  : drawn.Height() * kTwipsPerScreenPixel;
  return {width, height};
}

// The result can be put straight in front of a file name. A name without a folder gives an empty
// string, not "/".
std::u16string FolderWithSlash(const std::filesystem::path& file) {
  std::u16string folder = file.parent_path().u16string();
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// The error code overload does not throw; a path that cannot be examined counts as not existing,
// which ends the search for a free name in SavePictureAs.
bool PictureFileExists(const std::u16string& name) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(name), error);
}

}  // namespace

std::u16string PictureFileExtension(std::int32_t type) {
  return std::u16string(kPictureExtensions[std::clamp(type, 0, kPicFileTypeCount - 1)]);
}

std::vector<std::uint8_t> PictureFileBytes(const TShape& picture, std::int32_t type) {
  const TDocGraphic& graphic = picture.graphic;
  const std::uint8_t kind = graphic.Kind();
  const bool metafile = kind == kGraphicMetafile;
  // Bytes that cannot be had become an empty vector, which SaveGraphicToFile takes as nothing to
  // write.
  const auto stored = [&graphic]() { return graphic.Bytes().value_or(std::vector<std::uint8_t>{}); };
  // A stored file of the type goes out as it is.
  if ((type == kPicFileJpeg && kind == kGraphicJpeg) || (type == kPicFilePng && kind == kGraphicPng) ||
      (type == kPicFileSvg && kind == kGraphicSvg) ||
      (type == kPicFileEmf && metafile && !graphic.isWindowsMetafile))
    return stored();
  // Stored SVG pictures have already returned above, and a drawn bitmap is not turned into SVG.
  if (type == kPicFileSvg) return {};
  // A stored Windows metafile is kept as a metafile and gets a header with its natural size. An
  // enhanced metafile asked for as WMF goes on to be drawn and wrapped as a bitmap instead.
  if (type == kPicFileWmf && metafile && graphic.isWindowsMetafile) {
    return WithPlaceableHeader(stored(), picture.props.naturalWidth, picture.props.naturalHeight);
  }
  TBitmap drawn = DrawnPicture(picture);
  graphic.UnloadIfOverBudget();
  if (drawn.Empty()) return {};
  switch (type) {
    case kPicFileEmf:
    case kPicFileWmf: {
      const auto [width, height] = MetafileFrameTwips(picture, drawn);
      return type == kPicFileEmf ? EmfOfBitmap(drawn, width, height)
                                 : WmfOfBitmap(drawn, width, height);
    }
    case kPicFileJpeg:
      return SaveJpeg(drawn);
    case kPicFileGif: {
      // GIF, PNG and BMP are encoded after the palette reduction, which works on the drawn bitmap
      // in place; JPEG and the metafiles take the bitmap as it was drawn.
      ReduceToPalette(drawn);
      TGifImage gif;
      gif.AddFrame(drawn);
      return gif.Save();
    }
    case kPicFilePng:
      ReduceToPalette(drawn);
      return SavePng(drawn);
    // Takes BMP and also a number outside the list.
    default:
      ReduceToPalette(drawn);
      return SaveBmp(drawn);
  }
}

bool SaveGraphicToFile(const TShape& picture, const std::u16string& fileName, std::int32_t type) {
  const std::vector<std::uint8_t> bytes = PictureFileBytes(picture, type);
  if (bytes.empty()) return false;
  const std::string file = Utf16ToUtf8(fileName);
  // The result tests true when the write failed, hence the error message inside the branch.
  if (platform::WriteFileAtomically(
          file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    UserInterface().MessageBox(FormatUiText(kTxtCannotCreateFile, file), TMsgKind::kError, kBtnOK);
    return false;
  }
  const std::u16string& library = GetConfigMan().Options().misc.clipLibraryFolder;
  // The check for an empty folder is needed because every name starts with an empty string.
  if (!library.empty() && fileName.starts_with(library)) ClipLibraryPanel().markForRefresh.Call();
  return true;
}

TPictureNaming& PictureNaming() {
  static TPictureNaming naming;
  return naming;
}

std::u16string PictureNameAt(const TPictureNaming& naming) {
  std::u16string number = Utf8ToUtf16(std::to_string(naming.counter));
  // Pads but never cuts: with 3 digits, 7 becomes "007" and 1000 stays "1000".
  if (static_cast<std::int32_t>(number.size()) < naming.digits)
    number.insert(0, static_cast<std::size_t>(naming.digits) - number.size(), u'0');
  const std::u16string extension = PictureFileExtension(naming.type);
  std::u16string name = naming.pattern;
  // The first "%s" takes the number and the next one the extension, so "Photo%s%s" with counter 7,
  // 3 digits and PNG gives "Photo007.png". The second search starts behind the inserted number.
  std::size_t at = name.find(u"%s");
  if (at != std::u16string::npos) {
    name.replace(at, 2, number);
    at = name.find(u"%s", at + number.size());
    if (at != std::u16string::npos) name.replace(at, 2, extension);
  }
  return name;
}

void LearnPictureName(TPictureNaming& naming, std::u16string_view base, bool asked,
                      bool singleObject) {
  // Nine digits reach at most 999,999,999, which fits a 32-bit integer; ten might not. A longer
  // run of digits is treated as part of the name.
  constexpr std::size_t kMostDigits = 9;
  std::size_t start = base.size();
  while (start > 0 && base[start - 1] >= u'0' && base[start - 1] <= u'9') --start;
  const std::size_t digits = base.size() - start;
  // "Photo007" splits into the pattern "Photo%s%s", counter 7 and 3 digits, so the next picture is
  // "Photo008".
  if (digits > 0 && digits <= kMostDigits) {
    std::int32_t number = 0;
    for (std::size_t i = start; i < base.size(); ++i) number = number * 10 + (base[i] - u'0');
    naming.pattern = std::u16string(base.substr(0, start)) + u"%s%s";
    naming.counter = number;
    naming.digits = static_cast<std::int32_t>(digits);
    return;
  }
  // A name without a number given to a lone picture is taken as a one-off: the pattern goes back
  // to "Img", while counter and digits stay as they were.
  if (digits == 0 && asked && singleObject) {
    naming.pattern = u"Img%s%s";
    return;
  }
  // The chosen name itself counts as number 1. After "Photo" the next save raises the counter to 2
  // and gives "Photo2".
  if (asked) naming.counter = 1;
  naming.digits = 0;
  naming.pattern = base.empty() ? u"Img%s%s" : std::u16string(base) + u"%s%s";
}

bool SavePictureAs(TDoc& document, const TShape& picture, bool ask, bool allowSvg) {
  TPictureNaming& naming = PictureNaming();
  // The type remembered from an earlier save may be SVG, which this picture may not be able to
  // provide.
  if (!allowSvg && naming.type == kPicFileSvg) naming.type = kPicFilePng;
  // The counter holds the last number used, so it moves on before the name is built; from its
  // initial 0 the first name is "Img1.png".
  ++naming.counter;
  std::u16string name = naming.folder + PictureNameAt(naming);
  if (ask) {
    const auto& choose = SaveServices().chooseSaveName;
    TSaveDialogRequest request;
    request.title = "Save Picture As";
    request.fileName = name;
    request.format = naming.type;
    request.pictureFilter = PictureSaveFilter(allowSvg);
    if (!choose || !choose(document, request)) return false;
    std::int32_t type = std::clamp(request.format, 0, kPicFileTypeCount - 1);
    if (type == kPicFileSvg && !allowSvg) type = kPicFilePng;
    naming.type = type;
    name = request.fileName;
    const std::filesystem::path chosen(name);
    naming.folder = FolderWithSlash(chosen);
    // Passing no lists asks just for the number of selected pictures, which tells LearnPictureName
    // whether further names will follow.
    const bool single = CollectSelectedPictures(document, nullptr, nullptr, kCollectPictures) <= 1;
    LearnPictureName(naming, chosen.stem().u16string(), true, single);
  } else {
    // Without a dialog nobody can confirm overwriting, so numbers whose file exists are skipped.
    while (PictureFileExists(name)) {
      ++naming.counter;
      name = naming.folder + PictureNameAt(naming);
    }
  }
  return SaveGraphicToFile(picture, name, naming.type);
}

void SavePictures(TDoc& document) {
  std::vector<TShape*> pictures;
  CollectSelectedPictures(document, &pictures, nullptr, kCollectPictures);
  if (pictures.empty()) return;
  // One type serves the whole selection, so SVG is offered only when each picture is an SVG;
  // another kind would yield no bytes for it.
  const bool allowSvg = std::all_of(pictures.begin(), pictures.end(), [](const TShape* picture) {
    return picture->graphic.Kind() == kGraphicSvg;
  });
  IUserInterface& ui = UserInterface();
  const bool counted = pictures.size() > 1;
  if (counted) ui.ProgressStart(UiText(kTxtSavingPictures), static_cast<std::int64_t>(pictures.size()));
  // A cancelled dialog or a failed first save ends the run, since the others are named on from it.
  // A later picture that fails does not stop those after it.
  const bool chosen = SavePictureAs(document, *pictures.front(), true, allowSvg);
  for (std::size_t i = 1; chosen && i < pictures.size(); ++i) {
    ui.ProgressStep(static_cast<std::int64_t>(i));
    SavePictureAs(document, *pictures[i], false, allowSvg);
  }
  if (counted) ui.ProgressEnd(chosen);
}

// True means the command was recognized, not that a file was written.
bool RunSavePicturesCommand(TDoc& document, std::int32_t command) {
  if (command != kCmdSavePictureAs) return false;
  SavePictures(document);
  return true;
}

}  // namespace qm
