// The tint of a button face as arithmetic on single pixels: the icon
// brightness, the checked and mixed hatches, the disabled grey, the hot look
// of unframed buttons, the interface colour's blend and the dark mode's lift.
#include "ui/toolbars/GlyphTint.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// One row of the table: the stored pixel, its position on the face, which matters to hatches, and
// the colour expected back. The text in what names the row when it fails.
struct TTintCase {
  const char* what;
  TGlyphTint tint;
  TColor pixel;
  int x, y;
  TColor shown;
};

// State 1 is the checked look and 2 the mixed one. Fields not set here keep the defaults of
// TGlyphTint, so each case changes only what it tests.
TGlyphTint Tint(int brightness, bool enabled = true, std::uint8_t state = 0) {
  TGlyphTint tint;
  tint.iconBrightness = brightness;
  tint.enabledLook = enabled;
  tint.state = state;
  return tint;
}

TEST(GlyphTint, PixelsByBrightnessStateAndColours) {
  // Darkness keeps its default here, and the expected pixel is unchanged: the interface colour
  // alone must not tint.
  TGlyphTint redInterfaceNoDarkness = Tint(4);
  redInterfaceNoDarkness.interfaceColor = MakeRgb(255, 0, 0);
  TGlyphTint hotUnframed = Tint(4);
  hotUnframed.hot = true;
  hotUnframed.drawsFrame = false;
  TGlyphTint heldUnframed = hotUnframed;
  heldUnframed.held = true;
  TGlyphTint hotFramed = Tint(4);
  hotFramed.hot = true;
  // Copied with hot still set. Black must give the same 135 grey as the plain disabled case, so
  // the disabled look wins over hot.
  TGlyphTint hotDisabledUnframed = hotUnframed;
  hotDisabledUnframed.enabledLook = false;
  // At darkness 50 white keeps half of the channels that blue lacks: 255 * 50 / 100 = 127, while
  // blue stays 255.
  TGlyphTint blended = Tint(4);
  blended.darkness = 50;
  blended.interfaceColor = MakeRgb(0, 0, 255);
  TGlyphTint darkDisabled = Tint(4, false);
  darkDisabled.darkMode = true;
  // The hatch base 247, 223, 200 plus 48 is 295, 271, 248, and the first two are limited to 255.
  TGlyphTint darkChecked = Tint(4, true, 1);
  darkChecked.darkMode = true;
  // Hatch positions count in units: (2, 1) falls on a stripe as (1, 0) does at unit 1, and (4, 0)
  // between stripes as (2, 0) does.
  TGlyphTint mixedAtScale2 = Tint(4, true, 2);
  mixedAtScale2.pixelUnit = 2;

  // Brightness 0 moves each channel 4 tenths of the way to 255: 10 + 245 * 4 / 10 = 108. On the
  // checked base, black ends 170 below white in each channel.
  const TTintCase cases[] = {
      {"brightest: as stored, whatever the interface colour when T = 0",
       redInterfaceNoDarkness, MakeRgb(10, 100, 200), 3, 5, MakeRgb(10, 100, 200)},
      {"brightness 0 lightens by 4 tenths", Tint(0), MakeRgb(10, 100, 200), 0, 0,
       MakeRgb(108, 162, 222)},
      {"checked: white becomes the hatch base", Tint(4, true, 1), MakeRgb(255, 255, 255), 7, 9,
       MakeRgb(247, 223, 200)},
      {"checked: black darkens the base", Tint(4, true, 1), MakeRgb(0, 0, 0), 7, 9,
       MakeRgb(77, 53, 30)},
      {"checked and disabled: the grey base", Tint(4, false, 1), MakeRgb(255, 255, 255), 0, 0,
       MakeRgb(218, 218, 218)},
      {"mixed: on a stripe", Tint(4, true, 2), MakeRgb(255, 255, 255), 1, 0,
       MakeRgb(247, 223, 200)},
      {"mixed: between stripes", Tint(4, true, 2), MakeRgb(255, 255, 255), 2, 0,
       MakeRgb(255, 255, 255)},
      {"mixed: stripes twice as wide at scale 2", mixedAtScale2, MakeRgb(255, 255, 255), 2, 1,
       MakeRgb(247, 223, 200)},
      {"mixed at scale 2: between stripes", mixedAtScale2, MakeRgb(255, 255, 255), 4, 0,
       MakeRgb(255, 255, 255)},
      {"disabled: grey, 3 tenths lighter", Tint(4, false), MakeRgb(0, 0, 0), 0, 0,
       MakeRgb(135, 135, 135)},
      {"disabled white stays white", Tint(4, false), MakeRgb(255, 255, 255), 0, 0,
       MakeRgb(255, 255, 255)},
      {"hot unframed brightens", hotUnframed, MakeRgb(90, 240, 0), 0, 0, MakeRgb(100, 255, 0)},
      {"held unframed darkens", heldUnframed, MakeRgb(90, 240, 0), 0, 0, MakeRgb(8, 233, 0)},
      {"hot framed keeps its colours", hotFramed, MakeRgb(90, 240, 0), 0, 0, MakeRgb(90, 240, 0)},
      {"hot disabled never brightens", hotDisabledUnframed, MakeRgb(0, 0, 0), 0, 0,
       MakeRgb(135, 135, 135)},
      {"a dark interface colour blends in", blended, MakeRgb(255, 255, 255), 0, 0,
       MakeRgb(127, 127, 255)},
      {"dark mode lifts a disabled grey", darkDisabled, MakeRgb(200, 200, 200), 0, 0,
       MakeRgb(243, 243, 243)},
      {"dark mode lifts the hatch by 48 more", darkChecked, MakeRgb(255, 255, 255), 0, 0,
       MakeRgb(255, 255, 248)},
  };
  for (const TTintCase& c : cases) {
    EXPECT_EQ(TintPixel(c.pixel, c.x, c.y, c.tint), c.shown) << c.what;
  }
}

// A selected document-bar button: a ring one pixel inside its edge and
// wide stripes in a margin of 6, the ordinary rule in the middle.
TEST(GlyphTint, SelectedDocumentRingAndStripes) {
  // The size places the far sides of the ring: column 40 - 2 = 38 and row 30 - 2 = 28.
  TGlyphTint tint = Tint(4);
  tint.selectedDocument = true;
  tint.width = 40;
  tint.height = 30;
  // (1 + 15) mod 6 = 4 is no stripe, so only the ring can hatch this pixel.
  EXPECT_TRUE(TintHatchAt(tint, 1, 15));   // the ring
  EXPECT_TRUE(TintHatchAt(tint, 38, 15));
  EXPECT_TRUE(TintHatchAt(tint, 20, 28));
  EXPECT_TRUE(TintHatchAt(tint, 2, 0));    // a stripe: (2 + 0) mod 6 < 3
  EXPECT_FALSE(TintHatchAt(tint, 3, 0));   // between stripes
  // Still in the margin, but (5 + 16) mod 6 = 3 is just past the stripe.
  EXPECT_FALSE(TintHatchAt(tint, 5, 16));
  EXPECT_FALSE(TintHatchAt(tint, 20, 15)) << "the middle follows the state";
  // Only the state changes, so the same middle pixel now hatches because the button is checked.
  tint.state = 1;
  EXPECT_TRUE(TintHatchAt(tint, 20, 15));
}

}  // namespace
}  // namespace qm
