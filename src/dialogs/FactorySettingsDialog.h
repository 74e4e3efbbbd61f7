// "Factory Settings": for a program that misbehaves, a test copy started on
// factory settings (reading and writing no settings file), or a switch of
// this program to factory settings.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/InstanceProtocol.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// What the dialog reaches outside itself.
struct TFactorySettingsServices {
  // The other running instances of the program; empty: none.
  std::function<std::unique_ptr<platform::IInstancePeers>()> peers;
  // Starts the program's own executable with the arguments; false when it
  // could not start.
  std::function<bool(const std::vector<std::string>& arguments)> launch;
};

// A test copy is brought to the front when one runs; else one is started
// with "-dls -dss". False only when it could not be started.
bool LaunchTestCopy(const TFactorySettingsServices& services);

class TFactSettingsForm final : public TFormEx {
 public:
  explicit TFactSettingsForm(TFactorySettingsServices services, QWidget* parent = nullptr);

  QPushButton& LaunchButton() { return *launch_; }
  QPushButton& SwitchButton() { return *switch_; }
  QPushButton& CloseButton() { return *close_; }

 private:
  void SwitchClick();

  TFactorySettingsServices services_;
  QPushButton* launch_;
  QPushButton* switch_;
  QPushButton* close_;
};

// True when the user chose to switch to factory settings.
bool ExecFactorySettingsDialog(const TFactorySettingsServices& services);

void InstallFactorySettingsDialog();

}  // namespace qm
