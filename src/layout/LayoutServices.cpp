/*
 * Keeps the layout options and two replaceable functions in the program state. While a function is
 * empty, the shape's own properties are read or written in its place, so setting an empty function
 * brings that behaviour back.
 */
#include "layout/LayoutServices.h"

#include <utility>

#include "core/ProgramState.h"
#include "document/Shapes.h"

namespace qm {
namespace {

struct TInstalledInlinePictureLookup {
  TInlinePictureLookup lookup;
};

TInlinePictureLookup& PictureLookup() {
  return ProgramState().Part<TInstalledInlinePictureLookup>().lookup;
}

struct TInstalledFittedScaleRecorder {
  TFittedScaleRecorder recorder;
};

TFittedScaleRecorder& ScaleRecorder() {
  return ProgramState().Part<TInstalledFittedScaleRecorder>().recorder;
}

}  // namespace

TLayoutOptions& LayoutOptions() { return ProgramState().Part<TLayoutOptions>(); }

void SetInlinePictureLookup(TInlinePictureLookup lookup) { PictureLookup() = std::move(lookup); }

TInlinePicture InlinePictureOf(const TShape& shape) {
  // An installed lookup answers alone; the shape's properties are then not read.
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
  // Both directions take the same percentage, so the fitted picture keeps its proportions.
  shape.props.scaleX = shape.props.scaleY = percent;
}

}  // namespace qm
