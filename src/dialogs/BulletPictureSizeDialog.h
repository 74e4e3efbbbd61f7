// How large a picture bullet is drawn: following the font size of its
// paragraph mark (the level's size left undefined) or a fixed size in
// points (kept as the level's font size in half-points).
#pragma once

#include <cstdint>

#include "ui/dialogs/Forms.h"

class QRadioButton;

namespace qm {

class TAutoList;
class TDoc;
class TListPreviewBox;
class TShape;
class TUpDownEdit;
struct TGenerateListPreviewOptions;

// The smallest size in points (2..2000) at which the picture bullet shows
// at its natural height on a screen of that resolution: the picture's pixel
// height reached by 85 % of the font's. Beyond 2000, the picture's height in
// points.
std::int32_t NaturalBulletPointSize(const TShape& picture, std::int32_t dpi);

class TBulPicSizeForm final : public TStdDlgForm {
 public:
  TBulPicSizeForm(TAutoList& list, int level, TDoc& document,
                  const TGenerateListPreviewOptions* options, int previewFlags,
                  QWidget* parent = nullptr);

  QRadioButton& VarBtn() const { return *variable_; }
  QRadioButton& FixedBtn() const { return *fixed_; }
  TUpDownEdit& SizeEdt() const { return *size_; }
  TListPreviewBox& PaintBox() const { return *preview_; }
  // The size attribute the choice stands for: half-points, or undefined.
  std::int32_t ChosenSize() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Changed();
  void PaintPreview(QPainter& painter, const QRect& inside);

  TAutoList& list_;
  int level_;
  TDoc& document_;
  const TGenerateListPreviewOptions* options_;
  int previewFlags_;
  QRadioButton* variable_;
  QRadioButton* fixed_;
  TUpDownEdit* size_;
  TListPreviewBox* preview_;
};

// True on OK, after writing the level's size attribute.
bool ExecBulletPictureSizeDialog(TAutoList& list, int level, TDoc& document,
                                 const TGenerateListPreviewOptions* options, int previewFlags,
                                 QWidget* parent = nullptr);

}  // namespace qm
