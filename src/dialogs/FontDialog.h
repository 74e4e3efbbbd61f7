// The Font Format dialog: edits one character format in place on two pages
// (font and character spacing) with a preview of the sample drawn by
// layout; it never changes a document itself, the caller applies the
// record it hands back. Undefined slots stay undefined unless touched.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/FormatTypes.h"
#include "dialogs/FontRecord.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TColorPalComboBox;
class TDoc;
class TValEdit;
class TUpDownEdit;

// A check box whose grayed state, where allowed, comes after checked:
// unchecked, checked, grayed, unchecked.
class TFontCheckBox final : public QCheckBox {
 public:
  TFontCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

 protected:
  void nextCheckState() override;
};

// The sample line drawn by layout onto an image of the preview's size.
class TFontPreview final : public QWidget {
 public:
  explicit TFontPreview(QWidget* parent);
  ~TFontPreview() override;
  void Draw(const TFontFormat& format, const std::u16string& sample);
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<TDoc> document_;
  QImage image_;
};

class TFontFormatForm final : public TStdDlgForm {
 public:
  TFontFormatForm(const TFontFormat& format, std::uint32_t flags, QWidget* parent = nullptr);
  ~TFontFormatForm() override;

  TFontRecord& Record() { return record_; }
  int ActivePage() const { return pages_->currentIndex(); }

  QTabWidget& Pages() { return *pages_; }
  QLineEdit& FontEdit() { return *fontEdit_; }
  QListWidget& FontList() { return *fontList_; }
  TValEdit& SizeEdit() { return *sizeEdit_; }
  QListWidget& SizeList() { return *sizeList_; }
  TColorPalComboBox& ColorBox() { return *colorBox_; }
  TColorPalComboBox& HighlightBox() { return *hiliteBox_; }
  QComboBox& UnderlineBox() { return *ustyleBox_; }
  TColorPalComboBox& UnderlineColorBox() { return *ucolorBox_; }
  // The effect box of a slot (superscript: kCharVerticalPosition; subscript:
  // -kCharVerticalPosition).
  TFontCheckBox& Effect(int slot);
  QComboBox& SpacingKindBox() { return *spacingKind_; }
  TUpDownEdit& SpacingEdit() { return *spacingEdit_; }
  QComboBox& OffsetKindBox() { return *offsetKind_; }
  TUpDownEdit& OffsetEdit() { return *offsetEdit_; }
  TUpDownEdit& ScaleEdit() { return *scaleEdit_; }
  QCheckBox& KerningBox() { return *kerning_; }
  TUpDownEdit& KerningEdit() { return *kernEdit_; }
  QPushButton& CopyButton() { return *copy_; }
  QPushButton& PasteButton() { return *paste_; }
  QPushButton& DefaultButton() { return *default_; }
  TFontPreview& Preview() { return *preview_; }

  // "&Clear" of a control's pop-up menu (undefined values allowed only).
  void ClearControl(QWidget* control);
  // The checks OK, "Copy" and "&Default..." run first.
  bool CheckRecord();
  void MakeDefault();
  bool ValidateEdits() override;

 protected:
  void CheckInput(QObject* sender) override;
  // The arrow and page keys in the font and size boxes move their lists.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFontPage(QWidget* page);
  void BuildSpacingPage(QWidget* page);
  void Change(QWidget* control, const std::function<void()>& action);
  void FillControls();
  void DrawPreview();
  void AttachClearMenu(QWidget* control);

  TFontRecord record_;
  bool filling_ = false;
  QWidget* editing_ = nullptr;
  std::map<QWidget*, int> slotOf_;

  QTabWidget* pages_;
  QLineEdit* fontEdit_ = nullptr;
  QListWidget* fontList_ = nullptr;
  TValEdit* sizeEdit_ = nullptr;
  QListWidget* sizeList_ = nullptr;
  TColorPalComboBox* colorBox_ = nullptr;
  TColorPalComboBox* hiliteBox_ = nullptr;
  QComboBox* ustyleBox_ = nullptr;
  TColorPalComboBox* ucolorBox_ = nullptr;
  std::map<int, TFontCheckBox*> effects_;
  TUpDownEdit* scaleEdit_ = nullptr;
  QComboBox* spacingKind_ = nullptr;
  TUpDownEdit* spacingEdit_ = nullptr;
  QComboBox* offsetKind_ = nullptr;
  TUpDownEdit* offsetEdit_ = nullptr;
  QCheckBox* kerning_ = nullptr;
  TUpDownEdit* kernEdit_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* paste_ = nullptr;
  QPushButton* default_ = nullptr;
  TFontPreview* preview_ = nullptr;
};

// The text a caller may set for the next dialog's preview (list numbers,
// note marks); emptied when the dialog closes, whatever its result.
void SetFontPreviewText(std::u16string text);

// Shows the dialog on the format; on OK copies the record back (language
// undefined) and returns true, on Cancel leaves the format untouched.
bool ExecFontFormatDialog(TFontFormat& format, std::uint32_t flags, std::int32_t helpTopic);

// Installs the dialog as the character commands' font dialog.
void InstallFontDialogs();

}  // namespace qm
