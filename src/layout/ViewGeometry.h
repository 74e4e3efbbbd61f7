// The geometry of a document's view: the laid-out pages arranged in rows on
// a canvas of device pixels at the zoom (pages not laid out yet estimated
// from the last one), the canvas size and scroll pages, the view origin and
// its clamping, the zoom and its fit modes, the text width of the views
// without pages, the visible pages, the idle deadline, and the repaint
// requests handed to the window.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Colors.h"
#include "core/FormatTypes.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/SplitPanes.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/PaintState.h"

namespace qm {

class IPdfExport;
class TShape;

// The Spotlight: the text around the caret lit, the rest dimmed or blurred.
struct TSpotlightSettings {
  std::int32_t dimming = 2;  // 0 none, 1 light, 2 moderate, 3 strong, 4 heavy
  bool blur = false;
  bool paragraphMode = false;  // "current paragraph" rather than the line
  bool centre = false;
  std::int32_t minimumHeight = 0;  // pixels
};

// Field shading choices.
enum TFieldShading : int {
  kFieldShadingNever = 0,
  kFieldShadingWithSymbols = 1,  // only in "Special Symbols" mode
  kFieldShadingAlways = 2,
};

// Process-wide view options; the settings install the user's values.
struct TDisplayOptions {
  // The scrolling option: 0 the caret line stays a tenth of the window below
  // the top, 1 in the middle, 2 a tenth above the bottom, 3 the view scrolls
  // only as far as needed.
  int scrolling = 3;
  // Pixels between pages, above the first row and left of the first page, at
  // the screen's resolution.
  std::int32_t pageGap = 10;
  // The ruler's marker size, pixels (the side gap of views without pages).
  std::int32_t rulerMarkerSize = 9;
  // "One column of pages under the &Print Layout view"
  bool oneColumnOfPages = false;
  // "&Show title page on its own under the "Two pages" zoom"
  bool titlePageAlone = false;
  // "H&ide space between pages under the Print Layout view"
  bool hideSpaceBetweenPages = false;
  // "Centered Draft &view" and "Cen&tered Print Layout view", both on
  // until the user switches them off.
  bool centeredDraft = true;
  bool centeredPrintLayout = true;

  // The "Special Symbols" mode and what it shows.
  bool specialSymbols = false;
  bool spaceDots = false;       // spaces as dots
  bool paragraphMarks = false;  // "Show para&graph formatting marks"
  int fieldShading = kFieldShadingWithSymbols;
  // "Ad&just onscreen text colors to make text visible on current
  // background" and "Replace text colors with only &black or white".
  bool adjustTextColors = false;
  bool blackOrWhite = false;
  bool textBoundaries = false;
  bool gridlines = true;
  // "&Underline misspellings", "Underline &boldness:" (0..4) and "Underline colo&r:".
  bool underlineMisspellings = true;
  int misspellingBoldness = 2;
  TColor misspellingColor = 0x0000FF;
  TSpotlightSettings spotlight;
  // Pictures show as frames with their descriptions (bit 0 of the "View"
  // flags).
  bool picturePlaceholders = false;

  // "Di&m inactive headers/footers"
  bool dimInactiveHeadersFooters = true;
  // The zoom and fit mode print preview starts with; a zoom change of the
  // active document in print preview is written back to them.
  std::int32_t printPreviewZoom = 100;
  std::uint8_t printPreviewZoomFit = 3;
  // "Default view m&ode for" formatted (0) and plain-text (1) documents, and
  // whether it is "The view mode of the last active document" (then the
  // mode a document switches to becomes the default of its kind).
  std::array<std::uint8_t, 2> defaultViewMode{0, 2};
  std::array<bool, 2> viewModeFollowsLastDocument{true, true};
};
TDisplayOptions& ViewOptions();

// What view changes need of the main window and of later parts. Every hook
// may be left empty; the comment says what happens then.
struct TViewServices {
  // The other document shown side by side with this one while "Synchronized
  // scrolling" is on; none otherwise. Empty: none.
  std::function<TDoc*(const TDoc&)> syncScrollPartner;
  // The document the main window brings to the front at its next idle
  // time, or none. Empty: none.
  std::function<TDoc*()> documentToFront;
  // Marks that a view moved; the main window's idle handler consumes the
  // mark. Empty: nothing.
  std::function<void()> viewMoved;
  // Leaves header and footer editing (the editing engine installs it).
  // Empty: the edited object is dropped without moving the caret.
  std::function<void(TDoc&)> leaveHeaderFooter;
  // Brings the fields up to date as printing shows them (the editing engine
  // installs it); print preview calls it on entering.
  std::function<void(TDoc&)> updateFieldsForPrint;
};
const TViewServices& ViewServices();
void SetViewServices(TViewServices services);

// The caret's size and the offsets of its shape from the caret point, pixels.
struct TCaretMetrics {
  std::int32_t width = 0, height = 0, xOffset = 0, yOffset = 0;
};

// The animation of a character just typed, growing out of its place: the
// insertion records the place, the line painter the rest, and the main
// window's timer steps the frames.
inline constexpr std::uint8_t kAnimationWaitsForPlace = 1;
inline constexpr std::uint8_t kAnimationPlaceKnown = 2;
inline constexpr std::uint8_t kAnimationFirstFrame = 3;
struct TTypingAnimation {
  // 0 none; 1 a typed character waits for its place; 2 the place is known;
  // 3 to 13 the frames; 14 the last.
  std::uint8_t State = 0;
  TDocPos Position;
  char16_t Code = 0;
  std::int32_t Format = 0;  // the character's entry in the interned format table
  std::uint32_t Color = 0;
  TPixelRect Rect;  // window pixels
  // Where the character is drawn in the rectangle.
  std::int32_t OriginX = 0, OriginY = 0;
  std::int64_t LastTick = 0;  // milliseconds, of the last frame
};

// A point on the view's canvas, in device pixels at the zoom.
struct TViewPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const TViewPoint&, const TViewPoint&) = default;
};

// A fragment a panel shows for a moment: state 0 none, 1 requested, 2 to 6
// the steps of the highlight; what it saved of the view to put back after.
struct TFragmentShow {
  int state = 0;
  bool highlighted = false;
  TCompoundFragment shown;
  TDocPos savedCaret;
  TCompoundFragment savedSelection;
  TViewPoint savedOrigin;
  bool savedSpecialSymbols = false;
  bool specialSymbolsWanted = false;
  std::chrono::steady_clock::time_point lastStep{};
};

// The view's state of one document, and the window that shows it (none for
// a document only read). It watches its document while it lives, and after
// every operation on a document made for editing it lays out, places caret
// and selection, scrolls and repaints.
class TDocView final : public TViewState, public IDocWatcher {
 public:
  explicit TDocView(TDoc& document);
  ~TDocView() override;
  TDocView(const TDocView&) = delete;
  TDocView& operator=(const TDocView&) = delete;

  TDoc& Doc() const { return doc_; }
  IDocWindow* Window() const { return window_.get(); }
  void SetWindow(std::unique_ptr<IDocWindow> window) { window_ = std::move(window); }

  // The zoom in percent and its fit mode; the view starts from what the
  // document's file carries, and takes it again when a file is read into it.
  std::int32_t Zoom = 100;
  std::uint8_t ZoomFit = 0;
  void AdoptSavedView() {
    Zoom = doc_.SavedView.zoom;
    ZoomFit = doc_.SavedView.zoomFit;
  }
  // The canvas pixel shown at the top left of the window's text area.
  TViewPoint ViewOrigin;
  // The input method's composition shown in the text (empty: none), where
  // it was first inserted, the id of the undo step that typed it (0: none
  // typed), and the typing format from before it.
  std::u16string ImeComposition;
  TDocPos ImeCompositionPos;
  std::uint32_t ImeCompositionStep = 0;
  std::optional<TFontFormat> ImeSavedTypingFormat;
  TTypingAnimation TypingAnimation;
  // The temporary highlight of a fragment that a panel shows.
  TFragmentShow FragmentShow;
  // Whether the window shows the document in two panes, and what the pane
  // that is not live shows.
  TDocSplit Split;

  // The canvas size in pixels: the scroll range.
  std::int32_t DocWidth = 0;
  std::int32_t DocHeight = 0;
  std::int32_t PagesAcross = 1;
  // Canvas y of the top of each row of page slots, ascending.
  std::vector<std::int32_t> RowTops;
  // Canvas rectangles of the slots beyond the laid-out pages, by slot index
  // less the number of laid-out pages.
  std::vector<TBoxRect> EstimatedPageRects;

  // The caret point (its top) in canvas pixels, and the caret's shape.
  TViewPoint CaretPoint;
  TCaretMetrics CaretMetrics;
  // TickCountMs of the last placement asked to stamp it (a 31-bit tick
  // count would wrap after 24 days).
  std::int64_t CaretJumpTime = 0;
  TFontFormat CaretFormat{};  // the character format the caret is drawn for
  // The formats at the caret or the selection: what the next typed
  // character gets, and the paragraph format shown for the caret.
  TFontFormat TypingFormat{};
  TParFormat CurrentParFormat{};
  // The ascent and descent (pixels at the zoom) of the font the caret was
  // last drawn for.
  std::int32_t CaretFontAscent = 0;
  std::int32_t CaretFontDescent = 0;
  // The caret is drawn big while the view flashes a navigation target.
  bool NavigationFlash = false;
  // What the next typed or inserted text gets, the formats on the two sides
  // of the caret (or of the selection's ends), and the formats just after a
  // range's start and its end before it is replaced.
  TFontFormat InsertFormat{};
  TFontFormat LeftFormat{};
  TFontFormat RightFormat{};
  std::array<TFontFormat, 2> RangeEndFormats{};
  // The selection widened over text hidden under collapsed headings (what
  // copying and deleting act on), and the fragments collected while the
  // user adds fragments to the selection.
  TCompoundFragment SelectionWithCollapsed;
  TCompoundFragment AddSelectionBuffer;
  // Floating shapes anchored in paragraphs wholly inside the selection, and
  // the shape whose wrap outline is being edited.
  std::vector<TShape*> AnchoredShapes;
  TShape* EditedShape = nullptr;

  // Over the sections that begin a page: widest page width, widest text
  // width and tallest page height (twips); the page's width and height in
  // pixels at 100 %; the widest page and tallest page at the zoom; the
  // widest text width again (twips).
  std::array<std::int32_t, 8> MaxPageExtents{};
  // The text width of views without pages (twips): the widest content, and
  // the width lines are broken to. Cached while kFlagLayoutWidthValid holds.
  std::array<std::int32_t, 2> LayoutWidths{};
  bool LayoutWidthChanged = false;
  // The scroll bars' page sizes.
  std::int32_t HorizontalScrollPage = 0;
  std::int32_t VerticalScrollPage = 0;
  // The first row starts with an empty slot: the first page stands on the right.
  bool BookStart = false;
  // When the deferred idle update is due (milliseconds of TickCount).
  std::int64_t IdleDeadline = 0;
  bool IdlePending = false;
  // The hidden top of each page of the views without pages and of hidden
  // space between pages (twips), by page.
  std::unordered_map<const TPage*, std::int32_t> HiddenTopOffsets;

  bool PrintPreview = false;
  // What print preview returns to: the view mode, origin, zoom and fit mode.
  std::uint8_t PreviewSavedViewMode = 0;
  TViewPoint PreviewSavedOrigin;
  std::int32_t PreviewSavedZoom = 100;
  std::uint8_t PreviewSavedZoomFit = 0;
  // What a temporary view mode returns to.
  std::uint8_t TempViewMode = 0;
  TViewPoint TempViewOrigin;
  // The vertical distance in pixels from this view's origin to its
  // side-by-side partner's, fixed when synchronized scrolling starts.
  std::int32_t SyncScrollOffset = 0;
  bool SpotlightOn = false;
  std::int64_t SpotlightInputTime = 0;  // TickCountMs of the last input while centring
  // Set by the PDF writer while it paints the document's pages.
  IPdfExport* PdfExport = nullptr;
  TDocPaintState Paint;

  void OnOperationDone(TDoc& document, TPostActions& actions) override;
  void OnTextReplaced(TDoc& document, const TDocRange& removed, const TDocRange& inserted) override;
  void OnClosing(TDoc& document) override;

 private:
  TDoc& doc_;
  bool watching_ = true;
  std::unique_ptr<IDocWindow> window_;
};

// The document's view, made on first use; a document made for editing gets
// its window then.
TDocView& ViewOf(TDoc& document);
TDocView& ViewOf(const TDoc& document);
// The split state of the document's view; FindSplit gives none for a
// document that has no view yet.
TDocSplit& SplitOf(const TDoc& document);
TDocSplit* FindSplit(const TDoc& document);
// The window of the document's view; none for a document only read.
IDocWindow* WindowOf(const TDoc& document);
// Shows and activates the document's window, if it has one.
void BringToFront(const TDoc& document);

// Milliseconds of a steady clock.
std::int64_t TickCountMs();

// Arranges the pages into rows on the canvas, sets the canvas size, clamps
// the origin and updates the scroll bars; nothing without a window.
void UpdateViewLayout(TDoc& document);
// Refills MaxPageExtents from the sections that begin a page.
void UpdatePageExtents(TDoc& document);
// MaxPageExtents, refilled first when the section bounds are out of date.
std::array<std::int32_t, 8> GetMaxPageMetrics(TDoc& document);
// Fills the pixel values each section's page setup carries (page, margins
// and text-area height at 100 % and at the zoom, the text width in twips)
// and the pixel values of MaxPageExtents.
void UpdateSectionMetrics(TDoc& document);
// The zoom of a document's view, in percent.
inline constexpr std::int32_t kMinZoom = 10;
inline constexpr std::int32_t kMaxZoom = 500;

// The zoom (kMinZoom..kMaxZoom %) that the fit mode asks for in the window (1 page
// width, 2 text width, 3 whole page, 4 two pages; in the draft view only
// text width); the current zoom without a window or for other modes. Fit
// modes 3 and 4 ask the next zoom to scroll to the page's top.
std::int32_t ComputeFitZoom(TDoc& document);
// A point to keep in place while zooming (the mouse wheel's or the
// magnifier's): where it is in the window, and where it is in view pixels at
// the old zoom, relative to a page's top-left corner when a page is given.
struct TZoomTarget {
  std::int32_t windowX = 0, windowY = 0;
  std::int32_t page = kNone;
  std::int32_t x = 0, y = 0;
};
// Sets the zoom, or the fit mode's zoom in a window, keeping the target (or
// the visible area of the most visible page, or the caret) in view; the
// target receives the point at the new zoom. A document whose window is not
// ready only stores the zoom.
void SetZoomKeepingView(TDoc& document, std::int32_t percent, TZoomTarget* target);
void SetZoom(TDoc& document, std::int32_t percent);
// Stores the fit mode and applies its zoom.
void SetZoomFitMode(TDoc& document, std::uint8_t mode);
// Recomputes the page extents and discards every page.
void ResetLayout(TDoc& document);
// The text width of views without pages: {widest content, break width} in
// twips; LayoutWidthChanged is set when they took new values.
std::array<std::int32_t, 2> ComputeLayoutWidth(TDoc& document);
// Pixels left and right of the text in views without pages.
std::int32_t ViewSideGap(const TDoc& document);
// Releases the lines of every paragraph.
void ClearAllParLines(TDoc& document);
// Writes each paragraph's index into it, from `from` (but not in the main
// text) to the end.
void RefreshParIndices(TDoc& document, std::int32_t from);
// The idle update is due after the delay (at once for 0 or less).
void SetIdleDelay(TDoc& document, std::int32_t milliseconds);
// Lays everything out again and repaints, keeping the caret.
void ResetView(TDoc& document);
// The view mode shows pages (page layout).
bool ShowsPages(const TDoc& document);
// The view origin with the window's text-area size (canvas pixels).
TBoxRect ViewRect(TDoc& document);
// The canvas rectangle of a laid-out page, else of its estimated slot (the
// last slot for an index beyond them).
TBoxRect PageGeometry(TDoc& document, std::int32_t page);
std::int32_t FirstVisiblePage(TDoc& document);
std::int32_t LastVisiblePage(TDoc& document);
// The page lying wholly in the window, else the one nearest to it.
std::int32_t MostVisiblePage(TDoc& document);

// Keeps the origin within the canvas (unless kFlagNoOriginClamp is set); in
// page layout fitted to the text width the origin stands 20 pixels left of
// the text of the caret's page.
void ClampViewOrigin(TDoc& document, TViewPoint& point);
// Makes the point the view origin, clamped. A small straight move shifts
// the window's contents and paints the uncovered strip; a diagonal one, or
// one beyond 17/20 of the window, repaints. While kFlagPaintingSuspended
// holds view updates back only the origin moves. The scroll bars follow in
// every case, and a side-by-side partner follows under synchronized
// scrolling.
void ScrollTo(TDoc& document, TViewPoint point);
void ScrollToY(TDoc& document, std::int32_t y);

// The Spotlight is on and not hidden by print preview.
bool IsSpotlightOn(TDoc& document);
// It is on and keeps the current line vertically centred.
bool IsSpotlightCentering(TDoc& document);
// While centring: asks the painter to centre the spotlight again. Returns
// whether it is centring.
bool RequestSpotlightRecentre(TDoc& document);
// While centring: notes the time of the user's last input.
bool StampSpotlightInput(TDoc& document);

// Asks the window to repaint the whole view (nothing while
// kFlagRepaintSuspended is set) and, unless kFlagPaintingSuspended holds
// view updates back, the rulers.
void Repaint(TDoc& document);
// Asks the window to repaint the part of the view that shows the range's
// lines; nothing for an empty range.
void RepaintRange(TDoc& document, const TDocRange& range);

// The canvas rectangle of a placed line across its box's content width.
TBoxRect LineViewRect(const TLine& line);
// The canvas point of a line's box content origin (its left and top
// margins in), from which a line's x positions and top are measured.
TBoxPoint LineBoxContentOrigin(const TLine& line);

}  // namespace qm
