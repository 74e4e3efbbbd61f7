// The shared interface colours of the program's own windows (panels, trees,
// hyper boxes, menus and command bars), following the colour mode: a dark
// mode colour selects the dark column, any other the light one. The menu
// colours derive from the bar colour of the command bars.
#pragma once

#include "core/Colors.h"

namespace qm {

struct TInterfaceColors {
  TColor panelText = 0x000000;
  TColor greyText = 0x808080;
  TColor selectionText = 0xFFFFFF;
  TColor selectionBackground = 0xFF902A;
  TColor link = 0xFF0000;
  TColor hotLink = 0x0000FF;
  TColor lines = 0x808080;
  // Backgrounds of tree views, the document bar and command bars: the grey
  // stock brush in the light column, the light grey one in the dark column.
  TColor backgroundBrush = 0x808080;
  TColor alert = 0x0000FF;
  TColor warningText = 0x0000E0;
  TColor barAccent = 0xFF8080;
  bool dark = false;
  // Derived from the bar colour.
  TColor menuBackground = 0xE5E5E5;
  TColor menuText = 0x000000;
  TColor menuGreyText = 0xB8B8B8;
};

const TInterfaceColors& InterfaceColors();

// True when red, green and blue are all 80 or less.
bool IsDarkColor(TColor color);

// What the colour mode derivation makes of an interface colour: with
// L = (r + g + b) x 100 / 765 each channel c becomes (c x (100 - L) + 255 x L) / 100.
TColor LightenedByOwnLightness(TColor color);
// The darkness percentage 100 - L of a colour.
int DarknessOf(TColor color);

// A colour that is not dark unchanged; a dark one lightened as the bar
// colour is (for colour samples in dialogs).
TColor AdjustColorForDarkMode(TColor color);

// Moves a colour away from a background so that it stays readable: the more
// alike the two (by the sum of channel differences), the further, up to 25
// steps per channel, towards the side of the background it is on.
TColor MoveColorAwayFrom(TColor color, TColor background);

// Fills the table from the active colour mode and the current bar colour.
void ApplyGuiColorMode();

}  // namespace qm
