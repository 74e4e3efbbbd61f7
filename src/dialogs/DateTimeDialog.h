// The Date & Time dialog, which chooses the language, format and case of
// an inserted date or time and keeps the formats of each language, and the
// editor of one format with its preview and legend.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/DateTimeFormats.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QPushButton;

namespace qm {

class TDoc;

class TDateTimeForm final : public TStdDlgForm {
 public:
  TDateTimeForm(std::int32_t language, QWidget* parent = nullptr);

  std::int32_t Language() const;
  // The moment the samples show (the opening time until set).
  void SetMoment(double moment);
  // The format index of the selected item; -1 when none.
  int FormatIndex() const;
  bool SelectedIsTime() const;
  QListWidget& Formats() const { return *formats_; }
  QPushButton& DefaultDateButton() const { return *defaultDate_; }
  QPushButton& DefaultTimeButton() const { return *defaultTime_; }
  QPushButton& EditButton() const { return *edit_; }
  QPushButton& RestoreButton() const { return *restore_; }
  QComboBox& Languages() const { return *languages_; }
  QListWidget& Cases() const { return *cases_; }
  const TDateTimeFormatInfo& WorkingFormats() const { return working_; }
  // The list's tip at a point of an item: the default and system format hints.
  std::string HintAt(int row, int x) const;

 protected:
  void CheckInput(QObject* sender) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLangDateTimeFormatInfo& Entry();
  void Fill();
  void UpdateButtons();
  void EditFormat();
  void Restore();

  TDateTimeFormatInfo working_;
  double moment_;
  QListWidget* formats_;
  QPushButton* defaultDate_;
  QPushButton* defaultTime_;
  QPushButton* edit_;
  QPushButton* restore_;
  QComboBox* languages_;
  QListWidget* cases_;
  QCheckBox* update_;
};

class TEditDateFmtForm final : public TStdDlgForm {
 public:
  TEditDateFmtForm(const std::u16string& format, bool timeFormat, platform::Lcid locale,
                   QWidget* parent = nullptr);
  std::u16string Format() const;
  QLineEdit& FormatEdit() const { return *format_; }
  QLineEdit& Preview() const { return *preview_; }
  QTextEdit& Legend() const { return *legend_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  QLineEdit* format_;
  QLineEdit* preview_;
  QTextEdit* legend_;
};

// True on OK with the chosen language; the chosen format becomes the
// language's last chosen one and the working formats the program's.
bool ExecDateTimeDialog(TDoc& document, std::int32_t& language);
bool ExecEditDateFormatDialog(std::u16string& format, bool timeFormat, platform::Lcid locale);

void InstallDateTimeDialog();

}  // namespace qm
