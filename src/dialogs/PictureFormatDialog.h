// The picture format dialog: text wrapping, position, size and scale, and
// alternative text of one or more pictures at once, with what their files
// are; it changes copies of their properties, which the command applies.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/PictureFormatRecord.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace qm {

class TDoc;
class TValEdit;

// One wrap style's glyph in a square; clicking chooses the style.
class TWrapStyleButton final : public QWidget {
 public:
  TWrapStyleButton(int style, QWidget* parent);
  int Style() const { return style_; }
  bool chosen = false;
  std::function<void()> onClick;
  std::function<void()> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The caption's mnemonic and the space bar choose the style as a click.
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int style_;
};

class TShpFormatForm2 final : public TStdDlgForm {
 public:
  TShpFormatForm2(std::vector<const TShape*> pictures, std::vector<TShapeProps>& copies,
                  TPictureFormatRecord::TLocate locate = {}, QWidget* parent = nullptr);

  TPictureFormatRecord& Record() { return record_; }
  QTabWidget& Pages() const { return *pages_; }
  TWrapStyleButton& WrapButton(int style) const {
    return *wrapButtons_[static_cast<std::size_t>(style)];
  }
  // Chooses a wrap style as its button or caption does.
  void ChooseWrapStyle(int style);

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void BuildWrappingPage(QWidget& page);
  void BuildPositionPage(QWidget& page);
  void BuildSizePage(QWidget& page);
  void BuildAltTextPage(QWidget& page);
  // After a change: shows the record again, the box being edited kept.
  void Changed(QObject* editing);
  void Fill(QObject* editing = nullptr);

  TPictureFormatRecord record_;
  bool filling_ = false;
  QTabWidget* pages_;
  std::array<TWrapStyleButton*, kWrapStyleCount> wrapButtons_{};
  std::array<QRadioButton*, 4> sideButtons_{};
  std::array<TValEdit*, 4> distances_{};  // left, top, right, bottom
  // The position controls of each axis: horizontal, vertical.
  struct TPositionControls {
    QRadioButton* alignBtn = nullptr;
    QComboBox* alignBox = nullptr;
    QComboBox* alignRelBox = nullptr;
    QRadioButton* absBtn = nullptr;
    TValEdit* absEdit = nullptr;
    QComboBox* absRelBox = nullptr;
  };
  std::array<TPositionControls, 2> position_{};
  TValEdit* widthEdit_ = nullptr;
  TValEdit* heightEdit_ = nullptr;
  TValEdit* scaleXEdit_ = nullptr;
  TValEdit* scaleYEdit_ = nullptr;
  QCheckBox* lockAspectBox_ = nullptr;
  QCheckBox* zoomPageBox_ = nullptr;
  QLabel* infoLbl2_ = nullptr;
  QPlainTextEdit* altMemo_ = nullptr;
};

// The dialog on the pictures and copies of their properties; true on OK
// with the copies changed, and the page then shown opens the next time.
bool ExecShapeFormatDialog(TDoc& document, const std::vector<TShape*>& pictures,
                           std::vector<TShapeProps>& copies);

void InstallPictureFormatDialog();

}  // namespace qm
