// The pieces the toolbar drop-downs are made of: the column rule of the
// owner-drawn ones, the popup grid that shows a menu's items drawn by the
// caller, the underline kinds the Underline drop-down offers, the Quick
// Tables folder with its previews, and the texts the drop-downs add.
#pragma once

#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Colors.h"

namespace qm {

// ---- Texts the drop-downs add to their menus ----
inline constexpr std::string_view kTxtDropNoHistory = "(No history)";
inline constexpr std::string_view kTxtDropClearClipHistory = "Cl&ear Clipboard History";
inline constexpr std::string_view kTxtDropEditQuickTables = "Edit Quick Tables...";
inline constexpr std::string_view kTxtDropMore = "More...";

// ---- The column rule ----

// How the items of an owner-drawn drop-down stand: `rows` items fit in a
// column, `columns` columns, and every item whose index is a multiple of
// `perColumn` starts a new column.
struct TDropDownColumns {
  int rows = 1;
  int columns = 0;
  int perColumn = 0;
  bool operator==(const TDropDownColumns&) const = default;
};
// The most rows a drop-down column holds, whatever the screen.
inline constexpr int kMaxDropDownRows = 12;
// Rows per column: the item heights that fit in the larger of the spaces
// above and below the opening control (each less the margin), 1 to 12.
TDropDownColumns DropDownColumnLayout(int itemCount, int itemHeight, int spaceAbove, int spaceBelow,
                                      int margin);
// The same for a control (global coordinates) on a screen's work area.
TDropDownColumns DropDownColumnLayout(int itemCount, int itemHeight, const QRect& control,
                                      const QRect& workArea);
// The index of the first item of each column.
std::vector<int> DropDownColumnStarts(int itemCount, const TDropDownColumns& layout);

// ---- The popup grid ----

// Shows the actions of a menu as owner-drawn cells in columns and closes on
// a click, Esc or focus loss. The menu keeps the items (captions, data,
// checks, enabled states), so the same menu serves the tests and the grid.
class TDropDownGrid : public QWidget {
 public:
  // The cell of an action: its size, and how it is drawn (`hot` under the
  // mouse or the keyboard).
  struct TCellPainter {
    std::function<QSize(QAction& item)> size;
    std::function<void(QPainter& painter, const QRect& cell, QAction& item, bool hot)> paint;
  };

  TDropDownGrid(QMenu& items, TCellPainter painter, std::vector<int> columnStarts,
                QWidget* owner = nullptr);

  // The cells in the grid's coordinates, one per action of the menu.
  const std::vector<QRect>& Cells() const { return cells_; }
  // The action of the cell under the point; null for none or a disabled one.
  QAction* ItemAt(QPoint point) const;
  int HotIndex() const { return hot_; }

  // Shows the grid with its top-left corner at `at` (kept on the screen)
  // and waits in a local event loop until it hides; the chosen item, null
  // when none. The item is not triggered: the caller does that once the
  // grid is gone.
  QAction* Run(QPoint at);
  // The item chosen by the last click or Enter.
  QAction* Chosen() const { return chosen_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Layout(const std::vector<int>& columnStarts);
  void SetHot(int index);
  void Choose(int index);

  QMenu& items_;
  TCellPainter painter_;
  std::vector<QRect> cells_;
  int hot_ = -1;
  QAction* chosen_ = nullptr;
  std::function<void()> onHidden_;
};

// ---- Underline kinds ----

// The underline kinds the Underline drop-down offers, in its order (Word's
// numbering of underline kinds).
inline constexpr std::array<int, 18> kDropDownUnderlineKinds = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                                                39, 55, 9, 25, 10, 26, 11, 27, 43};

// ---- Quick Tables ----

// A table file and the time of day of its last write in milliseconds.
struct TQuickTableFile {
  std::u16string path;
  std::int32_t msOfDay = 0;
  bool operator==(const TQuickTableFile&) const = default;
};
// The ".rtf", ".doc" and ".docx" files of the folder, sorted by name; none
// for a folder that is missing.
std::vector<TQuickTableFile> ListQuickTableFiles(const std::u16string& folder);
// The "Tables" folder of the user data folder.
std::u16string QuickTablesFolder();

// The preview of a table file: its first page on the background, cropped
// to what it shows, fitted into 250 x 100 pixels, its bottom third fading
// into the background. A null image when the file cannot be opened.
inline constexpr QSize kQuickTablePreviewSize{250, 100};
QImage MakeQuickTablePreview(const std::u16string& path, TColor background);

// The file name without folder and extension.
std::u16string QuickTableCaption(const std::u16string& path);

}  // namespace qm
