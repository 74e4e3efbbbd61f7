// The status bar's texts, layout, slider scale, hints and clicks.
#include "ui/windows/StatusPanels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/TextLocalization.h"
#include "core/Units.h"
#include "core/text/NumberText.h"

namespace qm {
namespace {

constexpr std::array<int, kStatusPanelCount> kStatusPanelWidths = {
    40, 40, 40, 20, 53, 50, 33, 30, 30, 30, 30, 50, 50, 100, 24, 24, 24, 150, 40, 22, 22};

constexpr std::int32_t kPageLimit = 1000;
constexpr double kSpeedAfterMs = 15000;
constexpr std::int32_t kSliderMinZoom = 10;
constexpr std::int32_t kSliderMaxZoom = 500;
constexpr std::int32_t kZoomButtonStep = 10;
constexpr std::int64_t kZoomFirstRepeatMs = 350;
constexpr std::int64_t kZoomRepeatMs = 50;
constexpr int kProgressBlockCount = 20;

std::string Counted(std::int64_t value) {
  return FormatThousands(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 0x7FFFFFFF)));
}

// Rounds to the nearest multiple of `step`, halves up.
std::int32_t RoundToStep(std::int32_t value, std::int32_t step) {
  return (value + step / 2) / step * step;
}

// Builds a hint of parts: each after the first follows a period.
class THintText {
 public:
  THintText& Add(const std::string& part) {
    if (part.empty()) return *this;
    if (!text_.empty()) {
      if (text_.back() != '.') text_ += '.';
      text_ += ' ';
    }
    text_ += part;
    return *this;
  }
  THintText& Add(TUiText part) { return Add(UiText(part)); }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string SpellingHint(const THintFacts& facts) {
  if (facts.printPreview) return {};
  if (!facts.spellcheckAsYouType) return UiText(kTxtHintSpellcheckDisabled);
  THintText hint;
  switch (facts.spellingState) {
    case 1: hint.Add(kTxtClickStartAutomaticSpellchecking); break;
    case 2: hint.Add(kTxtAutomaticSpellcheckingCompleteNoMisspelling); break;
    case 3: hint.Add(kTxtHintSpellcheckNoLanguage); break;
    case 4: hint.Add(kTxtHintSpellcheckMisspellings); break;
    case 5: hint.Add(kTxtAutomaticSpellcheckingProgress); break;
    default: break;
  }
  return hint.Add(kTxtRightClickOptions).Take();
}

std::string CountHint(int panel, const THintFacts& facts) {
  const bool documents = (panel == kPanelFileSize || !facts.hasSelection) &&
                         facts.selectedDocuments >= 2;
  const int row = panel - kPanelCharsNoSpaces;
  static constexpr std::array<TUiText, 4> kDocument = {
      kTxtNumberCharactersWithoutSpacesDocument, kTxtNumberCharactersSpacesDocument,
      kTxtNumberWordsDocument, kTxtDocumentFileSize};
  static constexpr std::array<TUiText, 3> kDocuments = {kTxtHintCharsNoSpacesSelectedDocs,
                                                        kTxtHintCharsWithSpacesSelectedDocs,
                                                        kTxtHintWordsSelectedDocs};
  static constexpr std::array<TUiText, 3> kSelection = {kTxtHintCharsNoSpacesSelection,
                                                        kTxtHintCharsWithSpacesSelection,
                                                        kTxtHintWordsSelection};
  THintText hint;
  if (documents) {
    hint.Add(panel == kPanelFileSize ? kTxtCombinedFileSizeSelectedDocuments : kDocuments[row]);
  } else if (facts.hasSelection && panel != kPanelFileSize) {
    hint.Add(kSelection[row]);
  } else {
    hint.Add(kDocument[row]);
  }
  return hint.Add(kTxtClickOpenDialogDetailedStatistics).Take();
}

}  // namespace

std::string StatusPanelName(int panel) {
  // The names stand in the UI texts in the panels' order.
  if (panel < 0 || panel >= kStatusPanelCount) return {};
  return UiText(static_cast<TUiText>(kTxtPanelCaretPositionPageAndSection + panel));
}

int StatusPanelDefaultWidth(int panel) {
  return panel >= 0 && panel < kStatusPanelCount ? kStatusPanelWidths[panel] : 0;
}

std::string StatusPageCountText(std::int32_t pageCount, bool beyondLimit) {
  if (beyondLimit || pageCount > kPageLimit) return std::to_string(kPageLimit) + "+";
  return std::to_string(pageCount);
}

std::optional<std::int64_t> WritingSpeed(std::int64_t typedChars, double editingTimeMs) {
  if (typedChars <= 0 || editingTimeMs < kSpeedAfterMs) return std::nullopt;
  return typedChars * std::int64_t{60000} / static_cast<std::int64_t>(editingTimeMs);
}

std::array<std::string, kStatusPanelCount> StatusPanelTexts(const TStatusFacts& facts) {
  std::array<std::string, kStatusPanelCount> texts;
  if (!facts.hasDocument) return texts;
  texts[kPanelPage] =
      facts.pageView ? FormatUiText(kTxtStatusPageSection, facts.page, facts.pageCount,
                                    facts.section, facts.sectionCount)
                     : FormatUiText(kTxtStatusSection, facts.section, facts.sectionCount);
  texts[kPanelLine] = facts.pageView
                          ? FormatUiText(kTxtStatusAtLineCol, facts.atText, facts.line, facts.column)
                          : FormatUiText(kTxtStatusLineCol, facts.line, facts.column);
  if (facts.modified) texts[kPanelModified] = UiText(kTxtPanelModified);
  texts[kPanelOverwrite] = UiText(facts.overwrite ? kTxtStatusOverwrite : kTxtStatusInsert);
  texts[kPanelLanguage] = facts.language;
  texts[kPanelCharsNoSpaces] = FormatUiText(kTxtStatusChars, Counted(facts.charsNoSpaces));
  texts[kPanelCharsWithSpaces] = FormatUiText(kTxtStatusChars, Counted(facts.charsWithSpaces));
  texts[kPanelWords] = FormatUiText(kTxtStatusWords, Counted(facts.words));
  texts[kPanelFileSize] = FormatUiText(kTxtSizeBytes, Counted(facts.fileSize));
  const auto seconds = static_cast<std::int64_t>(facts.editingTimeMs / 1000);
  char time[32];
  std::snprintf(time, sizeof time, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  texts[kPanelWritingTime] = time;
  if (const auto speed = WritingSpeed(facts.typedChars, facts.editingTimeMs))
    texts[kPanelWritingSpeed] =
        FormatUiText(kTxtWritingSpeed, static_cast<std::int32_t>(std::min<std::int64_t>(*speed, 0x7FFFFFFF)));
  if (facts.targetAmount > 0)
    texts[kPanelWritingTarget] = FormatUiText(facts.targetInWords ? kTxtTargetWords : kTxtTargetChars,
                                              facts.targetProgress, facts.targetAmount);
  texts[kPanelZoom] = std::to_string(facts.zoom) + "%";
  return texts;
}

std::uint32_t HiddenStatusPanels(const std::array<int, kStatusPanelCount>& widths,
                                 std::uint32_t enabled, std::uint32_t notApplicable, int barWidth) {
  std::uint32_t hidden = notApplicable;
  const auto shown = [&](int panel) {
    return (enabled >> panel & 1) != 0 && (hidden >> panel & 1) == 0;
  };
  int total = 0;
  for (int panel = 0; panel < kStatusPanelCount; ++panel)
    if (shown(panel)) total += widths[panel];
  for (int panel = kPanelWritingTarget; panel >= 0 && total > barWidth; --panel) {
    if (!shown(panel)) continue;
    hidden |= 1u << panel;
    total -= widths[panel];
  }
  return hidden;
}

std::int32_t ZoomAtSliderX(int x, int trackWidth, int tolerance) {
  const int half = trackWidth / 2;
  if (half <= 0) return 100;
  const int d = x - half;
  if (std::abs(d) <= tolerance) return 100;
  if (x < half)
    return RoundToStep(std::max(kSliderMinZoom, MulDiv(90, std::max(x, 0), half) + 10), 5);
  return std::min(kSliderMaxZoom, RoundToStep(MulDiv(400, d + 1, half) + 100, 10));
}

int SliderXOfZoom(std::int32_t zoom, int trackWidth) {
  const int half = trackWidth / 2;
  zoom = std::clamp(zoom, kSliderMinZoom, kSliderMaxZoom);
  if (zoom <= 100) return MulDiv(zoom - kSliderMinZoom, half, 90);
  return half + MulDiv(zoom - 100, half, 400);
}

std::int32_t ZoomStep(TZoomPart button, std::int32_t zoom) {
  if (button == kZoomInButton) return std::min(kSliderMaxZoom, zoom + kZoomButtonStep);
  if (button == kZoomOutButton) return std::max(kSliderMinZoom, zoom - kZoomButtonStep);
  return zoom;
}

void TZoomRepeat::Press(TZoomPart part, std::int64_t nowMs) {
  part_ = part;
  lastStepMs_ = nowMs;
  repeats_ = 0;
}

void TZoomRepeat::Release() {
  part_ = kZoomNone;
  repeats_ = 0;
}

std::optional<std::int32_t> TZoomRepeat::Tick(std::int64_t nowMs, std::int32_t zoom) {
  if (part_ != kZoomInButton && part_ != kZoomOutButton) return std::nullopt;
  const std::int64_t wait = repeats_ == 0 ? kZoomFirstRepeatMs : kZoomRepeatMs;
  if (nowMs - lastStepMs_ < wait) return std::nullopt;
  lastStepMs_ = nowMs;
  ++repeats_;
  const std::int32_t next = ZoomStep(part_, zoom);
  if (next == zoom) return std::nullopt;
  return next;
}

std::string StatusPanelHint(int panel, const THintFacts& facts) {
  if (!facts.hasDocument && panel != kPanelColorMode && panel != kPanelNotifications) return {};
  THintText hint;
  switch (panel) {
    case kPanelPage:
    case kPanelLine:
      hint.Add(kTxtHintCaretPosition).Add(kTxtClickGoAnotherDocumentLocation);
      if (!facts.headerFooterEdited && facts.hasBookmarks) hint.Add(kTxtHintRightClickBookmark);
      return hint.Take();
    case kPanelModified:
      hint.Add(kTxtModifiedUnmodified);
      if (facts.modified) hint.Add(kTxtClickSaveChanges);
      return hint.Take();
    case kPanelOverwrite:
      return hint.Add(kTxtInsertOverwriteMode).Add(kTxtClickToggle).Take();
    case kPanelIcons: {
      static constexpr std::array<TUiText, 3> kIcons = {kTxtSafeCopyCreated, kTxtRestoredSafeCopy,
                                                        kTxtEncrypted};
      if (facts.iconUnderMouse < 0 || facts.iconUnderMouse > 2) return {};
      return UiText(kIcons[facts.iconUnderMouse]);
    }
    case kPanelLanguage:
      return hint.Add(kTxtCurrentLanguage).Add(kTxtClickChange).Add(kTxtRightClickOptions).Take();
    case kPanelSpelling:
      return SpellingHint(facts);
    case kPanelCharsNoSpaces:
    case kPanelCharsWithSpaces:
    case kPanelWords:
    case kPanelFileSize:
      return CountHint(panel, facts);
    case kPanelWritingTime:
      return hint.Add(kTxtWritingTimeHoursMinutesSeconds).Add(kTxtRightClickOptions).Take();
    case kPanelWritingSpeed:
      hint.Add(kTxtPanelWritingSpeed);
      if (!facts.speedShown) hint.Add(kTxtTypeMoreTextMakeInformation);
      return hint.Add(kTxtRightClickOptions).Take();
    case kPanelWritingTarget:
      hint.Add(kTxtHintWritingTarget);
      if (facts.targetNegative) hint.Add(kTxtHintWritingTargetNegative);
      return hint.Take();
    case kPanelDraft:
      return facts.draftCaption;
    case kPanelDraftWrap:
      return facts.draftWrapCaption;
    case kPanelPrintLayout:
      return facts.printLayoutCaption;
    case kPanelZoomSlider:
      switch (facts.zoomPart) {
        case kZoomOutButton: return UiText(kTxtZoomOut);
        case kZoomTrack: return FormatUiText(kTxtZoomPercent, facts.zoomAtMouse);
        case kZoomThumb: return UiText(kTxtPanelZoom);
        case kZoomInButton: return UiText(kTxtZoomIn);
        default: return {};
      }
    case kPanelZoom:
      return hint.Add(kTxtZoomLevel).Add(kTxtClickOpenZoomDialog).Take();
    case kPanelColorMode:
    case kPanelNotifications:
      return StatusPanelName(panel);
    default:
      return {};
  }
}

bool StatusPanelClickable(int panel, bool saveEnabled) {
  switch (panel) {
    case kPanelIcons:
    case kPanelWritingTime:
    case kPanelWritingSpeed:
    case kPanelZoomSlider:
      return false;
    case kPanelModified:
      return saveEnabled;
    default:
      return panel >= 0 && panel < kStatusPanelCount;
  }
}

TPanelAction StatusPanelAction(int panel, const TPanelClickFacts& facts) {
  TPanelAction action;
  switch (panel) {
    case kPanelPage: {
      const bool section =
          facts.sectionCount > 1 && (!facts.pageView || facts.rightHalf);
      action.command = kCmdStatusGoTo;
      action.goToMode = !facts.pageView || section ? 1 : 0;
      break;
    }
    case kPanelLine:
      action.command = kCmdStatusGoTo;
      action.goToMode = 3;
      break;
    case kPanelModified: action.command = kCmdStatusSave; break;
    case kPanelOverwrite: action.command = kCmdStatusToggleOverwrite; break;
    case kPanelLanguage: action.command = kCmdStatusLanguage; break;
    case kPanelCharsNoSpaces:
    case kPanelCharsWithSpaces:
    case kPanelWords:
    case kPanelFileSize:
      action.command = facts.selectedDocuments > 1 && (panel == kPanelFileSize || !facts.hasSelection)
                           ? kCmdStatusDocumentsStatistics
                           : kCmdStatusWordCount;
      break;
    case kPanelDraft:
    case kPanelDraftWrap:
    case kPanelPrintLayout: {
      static constexpr std::array<std::int32_t, 3> kViews = {
          kCmdStatusDraftView, kCmdStatusDraftWrapView, kCmdStatusPrintLayoutView};
      action.command = kViews[panel - kPanelDraft];
      action.everyDocument = facts.shift;
      break;
    }
    case kPanelZoom: action.command = kCmdStatusZoomDialog; break;
    default: break;
  }
  return action;
}

int ProgressBlocks(std::int64_t position, std::int64_t minimum, std::int64_t maximum) {
  if (maximum == minimum) return 0;
  const std::int64_t span = maximum - minimum;
  const std::int64_t blocks = (position * kProgressBlockCount * 2 + span) / (span * 2);
  return static_cast<int>(std::clamp<std::int64_t>(blocks, 0, kProgressBlockCount));
}

}  // namespace qm
