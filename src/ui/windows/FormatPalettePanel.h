// The Format Palette's panel: the caption, the list of entries drawn as
// samples, the "Popup descriptions" switch and the buttons that move the
// highlighted entry. It is one of the boards' panels, brought forward when
// an entry is added.
#pragma once

#include <QListWidget>
#include <QWidget>

#include "ui/windows/BoardPanels.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace qm {

class TFormatPalette;

// One empty item per entry, each drawn by DrawPaletteItem.
class TFormatPalListBox final : public QListWidget {
 public:
  explicit TFormatPalListBox(QWidget* parent = nullptr);
  // The hint of the entry under the point: its description and hot key,
  // while "Popup descriptions" is on; empty otherwise.
  QString HintAt(const QPoint& point) const;

 protected:
  bool viewportEvent(QEvent* event) override;
};

class TFormatPalManager final : public TSidePanel {
 public:
  explicit TFormatPalManager(TFormatPalette& palette, QWidget* parent = nullptr);

  // Rebuilds the list when the number of entries changed, highlights the
  // palette's entry and enables the move buttons for it.
  void Refresh() override;
  // The caption and the switch take the panel text colour.
  void ApplyColors() override;

  TFormatPalListBox& List() { return *list_; }
  QCheckBox& PopupDescriptions() { return *popupDescriptions_; }
  QToolButton& MoveUpButton() { return *moveUp_; }
  QToolButton& MoveDownButton() { return *moveDown_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ListClicked();
  void ListDoubleClicked();
  void RowChanged(int row);
  void Move(int step);

  TFormatPalette& palette_;
  QLabel* caption_;
  TFormatPalListBox* list_;
  QCheckBox* popupDescriptions_;
  QToolButton* moveUp_;
  QToolButton* moveDown_;
  bool refreshing_ = false;
};

// "Popup descriptions": one bit of the program's option flags.
bool PaletteHintsOn();
void SetPaletteHintsOn(bool on);

// Makes the program's palette the host of the panel: the panel is made by
// the boards, refreshes with the palette, comes forward when an entry is
// added (showing the boards when they are hidden), and hands the focus to
// the list or the active document as the palette asks.
void InstallFormatPalettePanel();
// The panel once it was made; null before.
TFormatPalManager* FormatPalettePanel();

}  // namespace qm
