// The main window's status bar: a row of panels about the active document
// (position, counts, modes, view buttons, the zoom slider), each with a hint,
// a click and some with a menu; the same bar is the program's progress
// display.
#pragma once

#include <QStatusBar>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionalService.h"
#include "ui/windows/StatusPanels.h"

namespace qm {

// What the bar asks of the program; an empty service leaves its panel
// without a click (the window it opens is not there).
struct TStatusBarServices {
  TOptionalService<void()> writingTarget;  // the Writing Target dialog
  TOptionalService<void()> notifications;  // the notification window
  TOptionalService<void()> runSpellcheck;  // the pending spellcheck at once
};

class TStatusBar : public QStatusBar {
 public:
  explicit TStatusBar(QWidget* parent);

  void SetServices(TStatusBarServices services) { services_ = std::move(services); }
  // The clock of the held zoom buttons (tests give their own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  // ---- Panels ----
  struct TState {
    TStatusFacts facts;
    THintFacts hints;
    std::uint32_t enabled = 0;        // the panels the user chose
    std::uint32_t notApplicable = 0;  // read-only spelling, no notifications
    bool saveEnabled = false;
    std::uint8_t viewMode = 0;  // 0 page layout, 1 draft, 2 draft wrapped
    // The status icons: a safe copy made; the document is encrypted.
    bool safeCopy = false;
    bool encrypted = false;
    // A pending notification has not been seen yet.
    bool notificationsUnseen = false;
  };
  // Takes the panels' texts and widens panels to fit them (never narrows).
  void SetState(const TState& state);
  void ClearTexts();
  const std::array<std::string, kStatusPanelCount>& Texts() const { return texts_; }
  std::uint32_t HiddenPanels() const { return hidden_; }
  // The panel's place in the bar; empty when hidden or disabled.
  QRect PanelRect(int panel) const;
  int PanelAt(QPoint at) const;
  std::string HintAt(QPoint at) const;
  // The zoom slider's track (panel 17, between its buttons).
  QRect ZoomTrack() const;

  // ---- Progress ----
  // Mode 0 the panels, 1 a box of blocks with the caption, 2 the caption.
  void SetProgressState(int mode, const std::string& caption);
  void SetProgressRange(std::int64_t minimum, std::int64_t maximum);
  void SetProgressPosition(std::int64_t position);
  int ProgressMode() const { return progressMode_; }
  const std::string& ProgressCaption() const { return caption_; }
  std::int64_t ProgressPosition() const { return position_; }
  int FilledBlocks() const { return ProgressBlocks(position_, minimum_, maximum_); }
  int RepaintCount() const { return repaints_; }

  void ShowProgress(std::int64_t maximum, const std::string& caption);
  void HideProgress(bool complete);
  void SuspendProgress();
  void ResumeProgress();
  void SaveProgressState();
  void RestoreProgressState();
  bool ProgressShown() const { return progressShown_; }
  void ClearProgressShown() { progressShown_ = false; }

  // One tick of the held zoom buttons (the timer's; tests call it).
  void TickZoomRepeat();

  // The notification indicator blinks for that many steps (0 stops it).
  void BlinkNotifications(int steps);
  int NotificationBlinkSteps() const { return blinkSteps_; }
  // The indicator is hidden for this step of its blinking.
  bool NotificationBlinkOff() const { return blinkOff_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Relayout();
  void Invalidate();
  int DialogUnits(int units) const;
  TZoomPart ZoomPartAt(QPoint at) const;
  void RunPanel(int panel, QPoint at, Qt::KeyboardModifiers modifiers);
  void ShowPanelMenu(int panel, QPoint global);
  void PaintPanels(class QPainter& painter);
  void PaintProgress(class QPainter& painter);
  void PaintIcons(class QPainter& painter, int panel, QRect r);
  // The status icons shown, in their order (0 safe copy, 2 encrypted).
  std::vector<int> ShownIcons() const;
  std::int64_t Now() const;

  TStatusBarServices services_;
  std::function<std::int64_t()> clock_;
  TState state_;
  std::array<std::string, kStatusPanelCount> texts_;
  std::array<int, kStatusPanelCount> widths_{};
  std::array<int, kStatusPanelCount> lefts_{};
  std::uint32_t hidden_ = 0;
  std::uint8_t lastViewMode_ = 255;
  bool mouseInside_ = false;
  int hotPanel_ = kNoPanel;
  int pressedPanel_ = kNoPanel;
  TZoomPart hotZoomPart_ = kZoomNone;
  TZoomRepeat zoomRepeat_;
  std::int64_t lastThumbClickMs_ = -1000000;
  QTimer repeatTimer_;
  QTimer blinkTimer_;
  int blinkSteps_ = 0;
  bool blinkOff_ = false;
  // Progress.
  int progressMode_ = 0;
  std::string caption_;
  std::int64_t minimum_ = 0, maximum_ = 100, position_ = 0;
  bool progressShown_ = false;
  struct TSuspended {
    std::int64_t position = 0, maximum = 0;
    std::string caption;
    bool active = false;
  } suspended_;
  int saveDepth_ = 0;
  int savedMode_ = 0;
  std::string savedCaption_;
  int repaints_ = 0;
};

// A caption in place of the panels (a text drag's status) on the main
// window's bar; empty text gives the panels back. Nothing without the window.
void ShowStatusCaption(const std::string& text);
// A path shortened in its middle to half the bar's width, so that a caption
// naming it keeps its beginning and its file name.
std::u16string ShortenPathForStatus(std::u16string_view path);

}  // namespace qm
