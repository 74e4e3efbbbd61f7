// What the picture format dialog edits, without widgets: copies of the
// selected pictures' properties, what the dialog shows of them together
// (undefined where they differ), and every change it makes, applied to each
// copy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/Shapes.h"

namespace qm {

// The seven wrap styles in the order of the dialog's buttons.
enum TWrapStyle : std::int32_t {
  kStyleInLine = 0,
  kStyleSquare = 1,
  kStyleTight = 2,
  kStyleThrough = 3,
  kStyleTopAndBottom = 4,
  kStyleBehindText = 5,
  kStyleInFrontOfText = 6,
  kWrapStyleCount = 7,
};

// A value that differs between the pictures, of the properties that show
// it as a grayed or empty box.
inline constexpr std::int32_t kMixed = -1;

// What the dialog shows of all the pictures together. kUndefined: they
// differ (an empty box, no button chosen).
struct TPictureView {
  std::int32_t wrapStyle = kUndefined;  // a TWrapStyle
  std::int32_t wrapSide = kUndefined;
  // Left, top, right, bottom distances from the text, twips.
  std::int32_t distances[4] = {kUndefined, kUndefined, kUndefined, kUndefined};
  // Drawing properties; kMixed where the floating pictures differ.
  std::int32_t posH = 0, posRelH = 0, posV = 0, posRelV = 0;
  std::int32_t left = kUndefined, top = kUndefined;  // of the floating pictures
  std::int32_t width = kUndefined, height = kUndefined;  // twips
  std::int32_t scaleX = kUndefined, scaleY = kUndefined;  // percent
  std::int32_t lockAspect = 0;  // 0, 1 or kMixed
  std::int32_t zoomToPage = 0;  // 0, 1 or kMixed, of the in-line pictures
  bool anyInline = false;
  bool anyFloating = false;
  // CR shown as CR LF; empty when the pictures' texts differ.
  std::u16string altText;
};

class TPictureFormatRecord {
 public:
  // Where a floating picture is laid out now, as the offsets its copy would
  // store measured from the references `references` holds (which it may
  // resolve, a margin reference into the one it stands for); none while
  // the picture is not laid out.
  using TLocate =
      std::function<std::optional<TShapeRect>(std::size_t index, TShapeProps& references)>;

  // `pictures` and `copies` in the same order; the copies are changed.
  TPictureFormatRecord(std::vector<const TShape*> pictures, std::vector<TShapeProps>& copies,
                       TLocate locate = {});

  std::size_t Count() const { return pictures_.size(); }
  std::size_t InlineCount() const;
  const TShapeProps& Copy(std::size_t index) const { return copies_[index]; }
  double AspectRatio(std::size_t index) const { return aspect_[index]; }
  TPictureView View() const;
  // The Info text: formats and their counts, total file size, pixel size.
  std::string InfoText() const;
  // The largest natural side among the pictures, twips.
  std::int32_t LargestNaturalSize() const;

  void ChooseWrapStyle(std::int32_t style);
  void SetWrapSide(std::int32_t side);
  // 0 left, 1 top, 2 right, 3 bottom; twips.
  void SetDistance(int which, std::int32_t twips);

  // Position, on an axis: 0 horizontal, 1 vertical.
  // Alignment: pictures not aligned to the left (top) become so, to the
  // margin. The index: 0 left (top), 1 centred, 2 right (bottom).
  void ChooseAlignment(int axis);
  void SetAlignment(int axis, std::int32_t index);
  void SetAlignReference(int axis, std::int32_t reference);
  // Absolute: each picture keeps its place, measured from the column
  // (horizontally) or its paragraph (vertically).
  void ChooseAbsolute(int axis);
  // Moves the pictures' left (top) edge there, keeping their size.
  void SetOffset(int axis, std::int32_t twips);
  // Measures the absolute position from the reference, keeping the place.
  void SetAbsReference(int axis, std::int32_t reference);

  void SetWidth(std::int32_t twips);
  void SetHeight(std::int32_t twips);
  void SetScaleX(std::int32_t percent);
  void SetScaleY(std::int32_t percent);
  void SetLockAspect(bool on);
  void SetZoomToPage(bool on);
  // The memo's text (lines ending in CR LF): stored without line feeds.
  void SetAltText(std::u16string text);

 private:
  void ConvertInlineFloating(std::size_t index, bool floating);
  // A side's length in twips, or its scale when `percent` is given.
  void SetSide(int axis, std::int32_t twips, std::int32_t percent);
  void ComputeAspect(std::size_t index);
  // The copy measured from `reference` on the axis (0 horizontal, 1
  // vertical), keeping its place on the page.
  void Reexpress(std::size_t index, int axis, std::int32_t reference);

  std::vector<const TShape*> pictures_;
  std::vector<TShapeProps>& copies_;
  std::vector<double> aspect_;
  TLocate locate_;
};

// The smallest and largest scale the boxes take, percent.
inline constexpr std::int32_t kMinScaleBox = 5;
inline constexpr std::int32_t kMaxScaleBox = 1000;

}  // namespace qm
