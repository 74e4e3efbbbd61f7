/*
 * Offers two ways out of trouble caused by settings: start or find a test copy that runs with
 * "-dls -dss", or ask for a switch to factory settings. The form reaches other instances and the
 * executable through the two functions in its services, which InstallFactorySettingsDialog fills
 * in and hangs on the tool windows. The switch itself is not made here: SwitchClick closes the
 * form with kModalOK, and ExecFactorySettingsDialog turns that into true for its caller.
 */
#include "dialogs/FactorySettingsDialog.h"

#include <QApplication>

#include <algorithm>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "platform/base/Process.h"
#include "platform/gui/QtInstanceChannel.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

// The texts use '\r' as their line break, while Qt labels and buttons break at '\n'.
QString Lines(const std::string& text) { return QString::fromStdString(text).replace(u'\r', u'\n'); }

QPushButton* BoldButton(const char* text, QWidget* parent) {
  auto* button = new QPushButton(Lines(text), parent);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  return button;
}

// Without a peers service the list is empty, so SwitchClick goes straight to its question.
std::vector<std::string> OtherInstances(const TFactorySettingsServices& services) {
  if (!services.peers) return {};
  return services.peers()->Endpoints();
}

}  // namespace

bool LaunchTestCopy(const TFactorySettingsServices& services) {
  if (services.peers) {
    const std::unique_ptr<platform::IInstancePeers> peers = services.peers();
    for (const std::string& endpoint : peers->Endpoints()) {
      // An instance that gives no answer counts as 0, so it is passed over like one that answers
      // it is no test copy.
      if (peers->Ask(endpoint, {platform::TInstanceOp::kProbeTestCopy, {}}).value_or(0) != 1)
        continue;
      peers->Ask(endpoint, {platform::TInstanceOp::kBringToFront, {}});
      return true;
    }
  }
  return services.launch && services.launch({"-dls", "-dss"});
}

TFactSettingsForm::TFactSettingsForm(TFactorySettingsServices services, QWidget* parent)
    : TFormEx(parent),
      services_(std::move(services)),
      launch_(BoldButton("Launch a test copy of Quilmere\rwith factory settings", this)),
      switch_(BoldButton("Switch to factory settings", this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("Factory Settings"));
  SetHelpTopic(233000);
  const auto scaled = [](int x, int y, int w, int h) {
    return QRect(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h));
  };
  auto* malfunction = new QLabel(Lines(UiText(kTxtMalfunctioningSystemMightLinkedCurrent)), this);
  malfunction->setWordWrap(true);
  malfunction->setGeometry(scaled(12, 12, 268, 120));
  launch_->setObjectName(QStringLiteral("LaunchBtn"));
  launch_->setGeometry(scaled(288, 40, 173, 52));
  auto* restore = new QLabel(Lines(UiText(kTxtWorksCorrectlyUnderDefaultFactory)), this);
  restore->setWordWrap(true);
  restore->setGeometry(scaled(12, 146, 268, 72));
  switch_->setObjectName(QStringLiteral("SwitchBtn"));
  switch_->setGeometry(scaled(288, 156, 173, 52));
  close_->setObjectName(QStringLiteral("CloseBtn"));
  // The bold captions decide the buttons' width, the buttons the form's.
  const int buttonWidth = std::max({launch_->width(), launch_->sizeHint().width() + ScaleByUIFont(16),
                                    switch_->sizeHint().width() + ScaleByUIFont(16)});
  launch_->resize(buttonWidth, launch_->height());
  switch_->resize(buttonWidth, switch_->height());
  // With scaling that leaves the numbers as they are and short captions, this is max(473, 288 +
  // 173 + 12) = 473. Close then ends at 473 - 87 + 75 = 461, flush with the two wide buttons.
  const int formWidth = std::max(ScaleByUIFont(473), launch_->x() + buttonWidth + ScaleByUIFont(12));
  close_->setGeometry(formWidth - ScaleByUIFont(87), ScaleByUIFont(246), ScaleByUIFont(75),
                      ScaleByUIFont(24));
  close_->setDefault(true);
  close_->setAutoDefault(true);
  connect(launch_, &QPushButton::clicked, this, [this] {
    if (!LaunchTestCopy(services_))
      UserInterface().MessageBox(UiText(kTxtCannotStartTestCopy), TMsgKind::kError, kBtnOK);
  });
  connect(switch_, &QPushButton::clicked, this, [this] { SwitchClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
  setFixedSize(formWidth, ScaleByUIFont(279));
}

// Other instances must be gone before the question is asked. A running test copy counts too, as it
// is found through the same endpoints.
void TFactSettingsForm::SwitchClick() {
  if (!OtherInstances(services_).empty()) {
    UserInterface().MessageBox(UiText(kTxtCloseOtherRunningInstances), TMsgKind::kInformation,
                               kBtnOK);
    return;
  }
  if (UserInterface().MessageBox(UiText(kTxtSureWantSwitchFactorySettings),
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes)
    done(kModalOK);
}

bool ExecFactorySettingsDialog(const TFactorySettingsServices& services) {
  TFactSettingsForm form(services, QApplication::activeWindow());
  return form.exec() == kModalOK;
}

void InstallFactorySettingsDialog() {
  TFactorySettingsServices services;
  services.peers = []() -> std::unique_ptr<platform::IInstancePeers> {
    const std::string folder = platform::InstanceFolder();
    // Without an instance folder an object is still returned, because the callers use the result
    // with no null check.
    if (folder.empty()) return std::make_unique<platform::TLocalSocketPeers>(std::string());
    // The list is meant to hold other instances only. If this program's own endpoint were in it,
    // SwitchClick would refuse each time.
    return std::make_unique<platform::TLocalSocketPeers>(folder,
                                                         platform::OwnInstanceEndpoint(folder));
  };
  services.launch = [](const std::vector<std::string>& arguments) {
    const std::string program = platform::OwnExecutablePath();
    return !program.empty() && platform::StartProgram(program, arguments) != 0;
  };
  // The services are captured by value, since the local variable is gone when the command runs.
  ToolWindows().factorySettings = [services] { return ExecFactorySettingsDialog(services); };
}

}  // namespace qm
