// What the status bar shows and does, apart from painting: the panels'
// texts from the facts of the active document, which panels give way when
// the bar is narrow, the zoom slider's scale, the hints, what a released
// panel runs, and the held zoom buttons' repeat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qm {

inline constexpr int kStatusPanelCount = 21;

enum TStatusPanel : int {
  kPanelPage = 0,
  kPanelLine = 1,
  kPanelModified = 2,
  kPanelOverwrite = 3,
  kPanelIcons = 4,
  kPanelLanguage = 5,
  kPanelSpelling = 6,
  kPanelCharsNoSpaces = 7,
  kPanelCharsWithSpaces = 8,
  kPanelWords = 9,
  kPanelFileSize = 10,
  kPanelWritingTime = 11,
  kPanelWritingSpeed = 12,
  kPanelWritingTarget = 13,
  kPanelDraft = 14,
  kPanelDraftWrap = 15,
  kPanelPrintLayout = 16,
  kPanelZoomSlider = 17,
  kPanelZoom = 18,
  kPanelColorMode = 19,
  kPanelNotifications = 20,
};
inline constexpr int kNoPanel = 255;

// The panel's name (as the bar's customising lists it) and its default
// width in dialog units.
std::string StatusPanelName(int panel);
int StatusPanelDefaultWidth(int panel);

// ---- Texts ----

// The page count of the caret panel: over 1000 pages, or while pagination
// has stopped at its limit, "1000+".
std::string StatusPageCountText(std::int32_t pageCount, bool beyondLimit);

// Characters a minute once the editing time reaches 15 s and something was
// typed; none before. Long sessions type far more than 2^31 / 60000
// characters, so the product is taken in 64 bits.
std::optional<std::int64_t> WritingSpeed(std::int64_t typedChars, double editingTimeMs);

struct TStatusFacts {
  bool hasDocument = false;
  bool pageView = true;  // false in the draft views
  std::int32_t page = 1;
  std::string pageCount = "1";
  std::int32_t section = 1;
  std::int32_t sectionCount = 1;
  std::string atText;  // the caret's distance from the page top, with its unit
  std::int32_t line = 1;
  std::int32_t column = 1;
  bool modified = false;
  bool overwrite = false;
  std::string language;
  std::int64_t charsNoSpaces = 0;
  std::int64_t charsWithSpaces = 0;
  std::int64_t words = 0;
  std::int64_t fileSize = 0;
  double editingTimeMs = 0;
  std::int64_t typedChars = 0;
  std::int32_t targetAmount = 0;  // 0: no writing target
  std::int32_t targetProgress = 0;
  bool targetInWords = false;
  std::int32_t zoom = 100;
};

// The text of each panel (empty for panels that draw pictures).
std::array<std::string, kStatusPanelCount> StatusPanelTexts(const TStatusFacts& facts);

// ---- Layout ----

// The panels hidden for lack of room: from the widths (gaps included) of
// the enabled panels, those that do not apply (`notApplicable`) left out,
// panels 13 down to 0 give way until the rest fits the bar; 14 to 20 stay.
std::uint32_t HiddenStatusPanels(const std::array<int, kStatusPanelCount>& widths,
                                 std::uint32_t enabled, std::uint32_t notApplicable, int barWidth);

// ---- The zoom slider ----

// The zoom at x pixels from the track's left end: 10 % at the left end,
// 100 % in the middle (within the tolerance), 500 % at the right end; in
// steps of 5 on the left half and 10 on the right.
std::int32_t ZoomAtSliderX(int x, int trackWidth, int tolerance);
// Where the thumb of that zoom stands.
int SliderXOfZoom(std::int32_t zoom, int trackWidth);

// The slider's parts under the mouse.
enum TZoomPart : int { kZoomNone = 255, kZoomOutButton = 0, kZoomTrack = 1, kZoomThumb = 2,
                       kZoomInButton = 3 };

// Held zoom buttons step by 10 % after 350 ms, then every 50 ms, within
// 10 % and 500 %.
class TZoomRepeat {
 public:
  void Press(TZoomPart part, std::int64_t nowMs);
  void Release();
  // The zoom after the steps due by now, or none when no step is due.
  std::optional<std::int32_t> Tick(std::int64_t nowMs, std::int32_t zoom);
  bool Repeated() const { return repeats_ > 0; }
  TZoomPart Pressed() const { return part_; }

 private:
  TZoomPart part_ = kZoomNone;
  std::int64_t lastStepMs_ = 0;
  int repeats_ = 0;
};
std::int32_t ZoomStep(TZoomPart button, std::int32_t zoom);

// ---- Hints ----

struct THintFacts {
  bool hasDocument = false;
  bool headerFooterEdited = false;
  bool hasBookmarks = false;
  bool modified = false;
  bool hasSelection = false;
  int selectedDocuments = 0;  // on the document bar
  bool spellcheckAsYouType = true;
  bool printPreview = false;
  std::uint8_t spellingState = 1;
  bool speedShown = false;
  bool targetNegative = false;
  std::string draftCaption, draftWrapCaption, printLayoutCaption;
  TZoomPart zoomPart = kZoomNone;
  std::int32_t zoomAtMouse = 100;
  int iconUnderMouse = -1;  // panel 4: 0 safe copy, 1 restored, 2 encrypted
};
std::string StatusPanelHint(int panel, const THintFacts& facts);

// ---- Clicks ----

inline constexpr std::int32_t kCmdStatusSave = 180;
inline constexpr std::int32_t kCmdStatusWordCount = 600;
inline constexpr std::int32_t kCmdStatusDocumentsStatistics = 1426;
inline constexpr std::int32_t kCmdStatusToggleOverwrite = 3720;
inline constexpr std::int32_t kCmdStatusDraftView = 8100;
inline constexpr std::int32_t kCmdStatusPrintLayoutView = 8101;
inline constexpr std::int32_t kCmdStatusDraftWrapView = 8102;
inline constexpr std::int32_t kCmdStatusZoomDialog = 6200;
inline constexpr std::int32_t kCmdStatusLanguage = 12440;
inline constexpr std::int32_t kCmdStatusGoTo = 203600;
inline constexpr std::int32_t kCmdStatusZoomValue = 206100;

// Panels that take a click (panel 2 only while saving is possible).
bool StatusPanelClickable(int panel, bool saveEnabled);

struct TPanelClickFacts {
  bool pageView = true;
  bool rightHalf = false;
  std::int32_t sectionCount = 1;
  int selectedDocuments = 0;
  bool hasSelection = false;
  bool shift = false;
};
// The command a released panel runs: `value` for the valued Go To (its
// kind: 0 page, 1 section, 3 line), `everyDocument` for a view button
// clicked with Shift. Command 0: the panel acts itself (menus, windows).
struct TPanelAction {
  std::int32_t command = 0;
  std::optional<std::int32_t> goToMode;
  bool everyDocument = false;
};
TPanelAction StatusPanelAction(int panel, const TPanelClickFacts& facts);

// ---- Progress ----

// The filled blocks of the 20 of the progress box.
int ProgressBlocks(std::int64_t position, std::int64_t minimum, std::int64_t maximum);

}  // namespace qm
