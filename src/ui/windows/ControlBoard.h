// The Rorizuz Oziva's boards: the side columns of the main window that host
// the panels. A board draws a header (caption, settings, help and close
// buttons), one tab button per panel it offers, the active panel's host and,
// under it, that panel's tool bar. One board stands at the left or the right
// of the document area, or two stand at both sides, each with its own share
// of the panels. The boards' state lives in the view options
// (TControlBoardState); the boards read it and are told of its changes
// through the control board hooks.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "core/Colors.h"
#include "ui/commands/ControlBoardState.h"

class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QPainter;

namespace qm {

class TCommandBar;
class TCommandBarButton;

// The tool bar commands of each panel, in their order; a row ends at its
// first 0, and a row beginning with 0 leaves the panel without a tool bar.
inline constexpr int kPanelToolbarLength = 7;
extern const std::array<std::array<std::uint16_t, kPanelToolbarLength>, kBoardPanelCount>
    kPanelToolbarCommands;
// The tab buttons' commands: this number plus the panel index.
inline constexpr std::int32_t kCmdBoardTabBase = 150230;

class TControlBoard final : public QWidget {
 public:
  // Board 0 is the first board, 1 the second (shown only with two boards).
  TControlBoard(QWidget* parent, int board);
  ~TControlBoard() override;

  int Board() const { return board_; }
  // Places the header, tabs, hosts and tool bar for the current width and
  // options, then shows the active panel.
  void Layout();
  // The active panel's tool bar row; hidden with its separator when the
  // row is empty.
  void BuildPanelToolbar();
  // Makes the panel the active one. A panel switched off, or already shown,
  // is left as it is (and not refreshed).
  void ShowPanel(int panel);
  // Makes the active panel (or moves it here) and has it read the active
  // document again.
  void RefreshActivePanel();
  int ActivePanel() const;
  // False only while the active panel refreshes: sizes that change then do
  // not lay the board out again.
  bool LayoutEnabled() const { return layoutEnabled_; }

  QWidget& Host(int panel) const;
  // The host that shows, or -1.
  int ShownHost() const;
  QLabel& Caption() const { return *caption_; }
  TCommandBar& HeaderBar() const { return *header_; }
  TCommandBar& TabBar() const { return *tabs_; }
  TCommandBar& PanelToolbar() const { return *toolbar_; }
  // 0 the top line, 1 the line under the tabs, 2 the line over the tool bar.
  QFrame& Separator(int index) const;
  // The board's own menu ("Position", "Panels", hover previews), which is
  // also its context menu; made on first use.
  QMenu& Menu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool ButtonClick(TCommandBarButton& button);
  void BuildHeader();
  void BuildTabs(int width);
  bool DockedRight() const;

  int board_;
  bool layoutEnabled_ = true;
  QLabel* caption_;
  TCommandBar* header_;
  TCommandBar* tabs_;
  TCommandBar* toolbar_;
  std::array<QFrame*, 3> separators_{};
  std::array<QWidget*, kBoardPanelCount> hosts_{};
  QPointer<QMenu> menu_;
};

// The width of a row of seven tool bar buttons: the narrowest a board gets.
int ControlBoardMetric();
// A shade of the board colour for the headers inside panels' lists.
TColor ControlBoardHeaderColor();
// Sets the painter up for text of the control: the heading font and colour,
// or the panel's font in the panel text colour (grey while disabled).
void SetBoardCanvasFont(const QWidget& control, QPainter& painter, bool heading);

// The first board, or null before it was made.
TControlBoard* GetControlBoard();
// The second board while two boards are asked for and it exists; else null.
TControlBoard* GetSecondControlBoard();
// The board whose share holds the panel (null before it was made).
TControlBoard* ControlBoardOfPanel(int panel);
// The theme changed: the active panels take the colours again.
void RepaintBoardPanels();
// The keyboard goes back to the active document window, when there is one.
void FocusActiveDocumentWindow();

// The boards inside the main window: each in a dock without title at its
// side of the document area, made the first time it is to show, then shown
// or hidden by the options with its active panel refreshed (the user-interface
// update's "boards" step).
void UpdateControlBoards(QMainWindow& window);
// The board hooks act on the boards of this window; ReleaseControlBoards
// takes them back when it goes.
void InstallControlBoards(QMainWindow& window);
void ReleaseControlBoards();
// The board menu's commands for a board: the second board's panel items
// (6420-6449) become 6450-6479, the others stay.
std::int32_t BoardMenuCommand(int board, std::int32_t command);

}  // namespace qm
