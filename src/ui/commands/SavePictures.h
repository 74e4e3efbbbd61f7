// Saving pictures to files: one picture in any of the picture file types,
// the selected pictures one after another with the names numbered on from
// the one chosen, and the command that does it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TDoc;
class TShape;

// The picture file types, in the order of the save dialog's filter.
enum TPictureFileType : std::int32_t {
  kPicFileBmp = 0,
  kPicFileEmf = 1,
  kPicFileWmf = 2,
  kPicFileJpeg = 3,
  kPicFileGif = 4,
  kPicFilePng = 5,
  kPicFileSvg = 6,
  kPicFileTypeCount = 7,
};

// The file extension of the type, with its dot.
std::u16string PictureFileExtension(std::int32_t type);

// The bytes of the picture saved as the type: a stored file of the type as
// it is, else the picture drawn (a metafile at its natural size, at most
// 4000 pixels a side) and encoded. Empty when the picture cannot be drawn,
// and for SVG unless the picture is one.
std::vector<std::uint8_t> PictureFileBytes(const TShape& picture, std::int32_t type);

// Writes the picture as the type; false, and the file error shown, when it
// cannot be written; false without a message when there is nothing to
// write.
bool SaveGraphicToFile(const TShape& picture, const std::u16string& fileName, std::int32_t type);

// How the next saved picture is named: the pattern with the number (the
// counter, zero-padded to the digit count) and the extension, in the folder
// of the name last chosen, in the type last chosen. Process-wide.
struct TPictureNaming {
  std::u16string pattern = u"Img%s%s";
  std::int32_t counter = 0;
  std::int32_t digits = 0;
  std::u16string folder;  // with its trailing "/"; empty: the dialog's own
  std::int32_t type = kPicFilePng;
};
TPictureNaming& PictureNaming();

// The name the counter stands at, without folder.
std::u16string PictureNameAt(const TPictureNaming& naming);
// What a chosen name (its base, without folder and extension) teaches the
// next names.
void LearnPictureName(TPictureNaming& naming, std::u16string_view base, bool asked,
                      bool singleObject);

// Saves the picture: with `ask` the save dialog chooses the name and type;
// without, the next free name in the last folder and type. `allowSvg`
// offers the SVG type. True when it was saved.
bool SavePictureAs(TDoc& document, const TShape& picture, bool ask, bool allowSvg);

// The selected pictures: the first through the dialog, the others named on
// from it.
void SavePictures(TDoc& document);

// Runs "Save picture as..." (3700) on the document; false for another number.
bool RunSavePicturesCommand(TDoc& document, std::int32_t command);

}  // namespace qm
