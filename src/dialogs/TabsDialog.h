// The "Tabs" dialog (a list of tab stops and, when asked for, the default
// tab width) and the small "Tab position" dialog that asks for one stop's
// position; and the visit of the "Tabs" command.
#pragma once

#include <QButtonGroup>
#include <QListWidget>

#include <cstdint>

#include "dialogs/TabList.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;
class TValEdit;
class TUpDownEdit;

class TEditTabsForm final : public TStdDlgForm {
 public:
  // A default width of 0 hides its box; `select`: the index of the stop to
  // select, kUndefined for the first.
  TEditTabsForm(std::int32_t defaultWidth, TTabTable stops, std::int32_t select,
                QWidget* parent = nullptr);

  const TTabList& List() const { return list_; }
  std::int32_t DefaultWidth() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Fill();
  void ShowSelected();
  void AddStop();
  void ModifyStop();
  void DeleteStop();

  TTabList list_;
  bool filling_ = false;
  QListWidget* stopList_;
  TUpDownEdit* defaultEdit_ = nullptr;
  QButtonGroup* alignments_;
  QButtonGroup* leaders_;
  QPushButton* modifyBtn_ = nullptr;
  QPushButton* deleteBtn_ = nullptr;
};

class TEditTabStopForm final : public TStdDlgForm {
 public:
  // kUndefined: a new stop, the box starts empty.
  explicit TEditTabStopForm(std::int32_t position, QWidget* parent = nullptr);
  std::int32_t Position() const;

 protected:
  void CheckInput(QObject* sender) override;

 private:
  TValEdit* edit_;
};

// The Tabs dialog on the shared table of the index (0: none). On OK the
// index is that of the shared copy of the edited list (0 when empty) and a
// shown default width is written back.
bool ExecTabsDialog(std::int32_t& defaultWidth, std::int32_t& tableIndex, std::int32_t select);
// On OK the stop becomes a left stop without leader at the typed position;
// kUndefined asks for a new one.
bool ExecEditTabStopDialog(std::int32_t& stop);

// The visit of the "Tabs" command: the caret paragraph's stops and the
// document's default width, set together as one step.
void TabsVisit(TDoc& document, std::int32_t select);

}  // namespace qm
