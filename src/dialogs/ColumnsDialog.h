// The Columns dialog: number of columns, equal or individual widths, the
// spacing after each column and a line between them, directly or from five
// patterns, with a preview of the page.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "dialogs/ColumnsRecord.h"
#include "dialogs/PageSettingsDialog.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace qm {

class TDoc;
class TUpDownEdit;

// One pattern drawn as columns of grey text lines; highlighted while the
// layout equals it.
class TColumnPatternBox final : public QWidget {
 public:
  TColumnPatternBox(int pattern, QWidget* parent);
  bool chosen = false;
  std::function<void()> onClick;
  std::function<void()> onDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  int pattern_;
};

class TColumnEditForm final : public TStdDlgForm {
 public:
  TColumnEditForm(TDoc* document, const TSectFormat& format, const TPageParams& page,
                  TPageScopeLimit limit, QWidget* parent = nullptr);

  const TColumnsRecord& Record() const { return record_; }
  int Scope() const;
  TColumnPatternBox& Pattern(int k) const { return *patterns_[static_cast<std::size_t>(k)]; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  static constexpr int kRows = 3;
  void Changed(QObject* cause);
  void Refresh(QObject* cause);

  TColumnsRecord record_;
  bool filling_ = false;
  int firstShown_ = 0;
  std::array<TColumnPatternBox*, kColumnPatternCount> patterns_{};
  TUpDownEdit* count_;
  QCheckBox* lineBetween_;
  QCheckBox* equal_;
  QScrollBar* scroll_;
  std::array<QLabel*, 3> headers_{};
  std::array<QLabel*, kRows> rowLabels_{};
  std::array<TUpDownEdit*, kRows> widths_{};
  std::array<TUpDownEdit*, kRows> spacings_{};
  QComboBox* applyBx_;
  TPagePreviewBox* preview_;
};

// Runs the dialog on the document's selection; on OK the layout goes to
// the chosen scope as one step, in the page layout view. True on OK.
bool ExecColumnsDialog(TDoc& document);

void InstallColumnsDialog();

}  // namespace qm
