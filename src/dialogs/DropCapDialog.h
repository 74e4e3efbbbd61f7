// The drop cap dialog: where the capital goes (none, dropped into the
// text, in the margin), how many lines it drops, its distance from the
// text and its font.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;

namespace qm {

class TUpDownEdit;

// One of the three position pictures; clicking it chooses the position.
class TDropCapPositionBox final : public QWidget {
 public:
  TDropCapPositionBox(std::int8_t position, QWidget* parent);
  std::int8_t Position() const { return position_; }
  bool chosen = false;
  std::function<void()> onClick;
  std::function<void()> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::int8_t position_;
};

class TDropCapForm final : public TStdDlgForm {
 public:
  TDropCapForm(const TDropCapChoice& choice, QWidget* parent = nullptr);

  TDropCapPositionBox& PositionBox(int position) const {
    return *positions_[static_cast<std::size_t>(position)];
  }
  TUpDownEdit& LinesBox() const { return *lines_; }
  TUpDownEdit& DistanceBox() const { return *distance_; }
  QComboBox& FontBox() const { return *font_; }
  void ChoosePosition(std::int8_t position);
  // What the boxes hold; call after OK.
  TDropCapChoice Choice() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Fill();

  TDropCapChoice choice_;
  std::array<TDropCapPositionBox*, 3> positions_{};
  TUpDownEdit* lines_;
  TUpDownEdit* distance_;
  QComboBox* font_;
};

// The dialog on a choice; true on OK with the choice changed.
bool ExecDropCapDialog(TDropCapChoice& choice);

void InstallDropCapDialog();

}  // namespace qm
