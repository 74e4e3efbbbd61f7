#include "layout/LayoutServices.h"

#include <utility>

#include "document/Shapes.h"

namespace qm {
namespace {

TInlinePictureLookup& PictureLookup() {
  static TInlinePictureLookup lookup;
  return lookup;
}

TFittedScaleRecorder& ScaleRecorder() {
  static TFittedScaleRecorder recorder;
  return recorder;
}

}  // namespace

TLayoutOptions& LayoutOptions() {
  static TLayoutOptions options;
  return options;
}

void SetInlinePictureLookup(TInlinePictureLookup lookup) { PictureLookup() = std::move(lookup); }

TInlinePicture InlinePictureOf(const TShape& shape) {
  if (const TInlinePictureLookup& lookup = PictureLookup()) return lookup(shape);
  const TShapeProps& props = shape.props;
  return {props.naturalWidth, props.naturalHeight, props.scaleX, props.scaleY, props.fitToBox != 0};
}

void SetFittedScaleRecorder(TFittedScaleRecorder recorder) {
  ScaleRecorder() = std::move(recorder);
}

void RecordFittedScale(TShape& shape, std::int32_t percent) {
  if (const TFittedScaleRecorder& recorder = ScaleRecorder()) {
    recorder(shape, percent);
    return;
  }
  shape.props.scaleX = shape.props.scaleY = percent;
}

}  // namespace qm
