// The zoom of the command target: a zoom value (a percentage or a fit
// kind) and a zoom step that keeps a point of the window in place.
#pragma once

#include <cstdint>

namespace qm {

struct TCommandValue;

inline constexpr std::int32_t kCmdZoomValue = 206100;
inline constexpr std::int32_t kCmdZoomStep = 206200;
// The Increase / Decrease Zoom Factor commands step by this many percent.
inline constexpr std::int32_t kZoomCommandStep = 10;

// The value of 206100: number = percent, kind = fit mode (0 fixed, 1 page
// width, 2 text width, 3 whole page, 4 two pages).
// The value of 206200: kind non-zero zooms in, number = step in percent,
// x and y the window point to keep in place.
void ExecuteZoomCommand(std::int32_t command, const TCommandValue& value);

// Runs the zoom step of the target's window around the middle of its text
// area (in or out by kZoomCommandStep).
void StepZoomAroundCentre(bool in);

}  // namespace qm
