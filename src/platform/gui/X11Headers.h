// The Xlib headers of this folder's X sources, included last of a source's
// includes and ended by X11Undef.h. They come as one set because a unity
// build puts those sources into one batch: the first to include them must
// bring every declaration while the macros it takes back at its end (Bool,
// Status) are still defined.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
