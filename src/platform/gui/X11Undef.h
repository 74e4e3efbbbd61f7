// Included at the very end of a source that uses Xlib: takes back the Xlib
// macros that clash with names in Qt's headers and ours, so that the sources
// a unity build compiles after it never see them. A source includes it once
// at its end, hence no include guard.
#undef Bool
#undef CursorShape
#undef Expose
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef KeyPress
#undef KeyRelease
#undef None
#undef Status
