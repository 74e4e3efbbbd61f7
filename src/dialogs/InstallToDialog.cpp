/*
 * Makes a copy of the program of the other kind, portable from installed or installed from
 * portable, in a folder the user chooses. The OK button leads from the introduction to the
 * destination and then to StartInstall, which checks the folder, builds the file list and starts a
 * worker thread. From then on a timer polls the worker, moves the progress bar and closes the
 * dialog when the copy ends. Questions the worker has are asked on the dialog's thread while the
 * worker waits. Cancel during a copy pauses the worker until the user has decided.
 */
#include "dialogs/InstallToDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

#include <cerrno>
#include <cstdio>

#include "core/Environment.h"
#include "core/FileErrorReport.h"
#include "core/Files.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/settings/SettingsFile.h"
#include "core/text/Unicode.h"
#include "platform/base/InstanceProtocol.h"
#include "platform/gui/QtInstanceChannel.h"
#include "resources/UiTexts.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {
namespace {

// Sizes are in unscaled units and go through ScaleByUIFont before use. The text column starts at
// 130 and is 365 wide, so it ends at 495 and leaves a margin of 10 in the width of 505.
constexpr int kClientWidth = 505;
constexpr int kClientHeight = 341;
constexpr int kPictureWidth = 116;
constexpr int kTextLeft = 130;
constexpr int kTextWidth = 365;
constexpr std::uint32_t kHelpTopic = 232000;
constexpr int kTimerMilliseconds = 50;

// The length is passed along because a view need not end in a zero character.
QString FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The texts keep CR as their line break; a label wants LF.
QString LabelText(TUiText slot) {
  return QString::fromStdString(UiText(slot)).replace(u'\r', u'\n');
}

// Instances of the program that answer on the instance channel, this one
// included.
bool OtherInstancesRun() {
  // This instance has an endpoint too, so another one runs only from two upwards. Without an
  // instance folder the answer is no.
  const std::string folder = platform::InstanceFolder();
  return !folder.empty() && platform::TLocalSocketPeers(folder).Endpoints().size() > 1;
}

// The left panel: the running kind of copy at the top, the kind being made
// at the bottom, and an arrow between them.
class TCopyKindsPicture final : public QWidget {
 public:
  TCopyKindsPicture(bool runningPortable, QWidget* parent)
      : QWidget(parent), runningPortable_(runningPortable) {}

 protected:
  // Each drawing is centred in a third of the height: at a height of 337 a third is 112 and the
  // centres lie at 56, 168 and 280.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const int third = height() / 3;
    const QPoint top(width() / 2, third / 2);
    const QPoint middle(width() / 2, third + third / 2);
    const QPoint bottom(width() / 2, 2 * third + third / 2);
    DrawKind(painter, top, runningPortable_);
    DrawArrow(painter, middle);
    DrawKind(painter, bottom, !runningPortable_);
  }

 private:
  static void DrawKind(QPainter& painter, QPoint centre, bool portable) {
    return portable ? DrawStick(painter, centre) : DrawComputer(painter, centre);
  }

  // The screen sits 6 above the centre to make room for neck and foot. Unscaled, the drawing
  // reaches from 28 above the centre to about 27 below it.
  static void DrawComputer(QPainter& painter, QPoint c) {
    const int w = ScaleByUIFont(64);
    const int h = ScaleByUIFont(44);
    const QRect screen(c.x() - w / 2, c.y() - h / 2 - ScaleByUIFont(6), w, h);
    painter.setPen(QPen(QColor(60, 60, 60), ScaleByUIFont(2)));
    painter.setBrush(QColor(70, 110, 170));
    painter.drawRoundedRect(screen, ScaleByUIFont(3), ScaleByUIFont(3));
    painter.setBrush(QColor(120, 120, 120));
    const int neck = ScaleByUIFont(8);
    painter.drawRect(c.x() - neck / 2, screen.bottom(), neck, ScaleByUIFont(8));
    painter.drawRect(c.x() - ScaleByUIFont(18), screen.bottom() + ScaleByUIFont(8),
                     ScaleByUIFont(36), ScaleByUIFont(4));
  }

  // The body is moved down by 8 to make room for the plug. The plug is drawn first, so the outline
  // of the body covers the edge where they meet.
  static void DrawStick(QPainter& painter, QPoint c) {
    const int w = ScaleByUIFont(26);
    const int h = ScaleByUIFont(46);
    const QRect body(c.x() - w / 2, c.y() - h / 2 + ScaleByUIFont(8), w, h);
    painter.setPen(QPen(QColor(60, 60, 60), ScaleByUIFont(2)));
    painter.setBrush(QColor(200, 200, 205));
    const int plug = ScaleByUIFont(16);
    painter.drawRect(c.x() - plug / 2, body.top() - ScaleByUIFont(14), plug, ScaleByUIFont(14));
    painter.setBrush(QColor(40, 120, 70));
    painter.drawRoundedRect(body, ScaleByUIFont(4), ScaleByUIFont(4));
  }

  // Points down: a shaft 12 wide above the centre, then a head 28 wide whose tip lies 14 below it,
  // in unscaled units.
  static void DrawArrow(QPainter& painter, QPoint c) {
    const int half = ScaleByUIFont(14);
    const int shaft = ScaleByUIFont(6);
    QPainterPath arrow;
    arrow.moveTo(c.x() - shaft, c.y() - half);
    arrow.lineTo(c.x() + shaft, c.y() - half);
    arrow.lineTo(c.x() + shaft, c.y());
    arrow.lineTo(c.x() + half, c.y());
    arrow.lineTo(c.x(), c.y() + half);
    arrow.lineTo(c.x() - half, c.y());
    arrow.lineTo(c.x() - shaft, c.y());
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 70, 40));
    painter.drawPath(arrow);
  }

  bool runningPortable_;
};

}  // namespace

// The controls of all stages are made at once and share the same area; showing and hiding them is
// what moves the wizard on.
TInstallToForm2::TInstallToForm2(TInstallMode mode, QWidget* parent)
    : TStdDlgForm(parent),
      mode_(mode),
      introLbl_(new QLabel(this)),
      destLbl_(new QLabel(LabelText(kTxtChooseInstallLocation), this)),
      destDirEdt_(new QLineEdit(this)),
      browseBtn_(new QPushButton(QStringLiteral("&Browse..."), this)),
      psLbl_(new QLabel(this)),
      progressLbl_(new QLabel(LabelText(kTxtInstalling), this)),
      progressBar_(new QProgressBar(this)) {
  const bool makePortable = mode_ == TInstallMode::kMakePortable;
  setWindowTitle(LabelText(makePortable ? kTxtInstallPortable : kTxtInstallNonPortable));
  SetHelpTopic(kHelpTopic);
  // The picture takes the kind of the running copy, which is the opposite of the kind being made.
  auto* picture = new TCopyKindsPicture(!makePortable, this);
  picture->setGeometry(ScaleByUIFont(2), ScaleByUIFont(2), ScaleByUIFont(kPictureWidth),
                       ScaleByUIFont(kClientHeight - 4));
  const int left = ScaleByUIFont(kTextLeft);
  const int width = ScaleByUIFont(kTextWidth);
  introLbl_->setText(
      LabelText(makePortable ? kTxtPortableCopyStoresFilesIncluding : kTxtNonPortableCopyGetsNormally));
  introLbl_->setWordWrap(true);
  introLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  introLbl_->setGeometry(left, ScaleByUIFont(12), width, ScaleByUIFont(280));
  destLbl_->setBuddy(destDirEdt_);
  destLbl_->setWordWrap(true);
  destLbl_->setGeometry(left, ScaleByUIFont(12), width, ScaleByUIFont(34));
  // The edit gives up 88 of the width: 80 for the button and 8 for the gap before it.
  destDirEdt_->setGeometry(left, ScaleByUIFont(48), width - ScaleByUIFont(88), ScaleByUIFont(22));
  browseBtn_->setGeometry(left + width - ScaleByUIFont(80), ScaleByUIFont(47), ScaleByUIFont(80),
                          ScaleByUIFont(24));
  psLbl_->setText(LabelText(makePortable ? kTxtPortableCloneNote : kTxtNonPortableCloneNote));
  psLbl_->setWordWrap(true);
  psLbl_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  psLbl_->setGeometry(left, ScaleByUIFont(86), width, ScaleByUIFont(200));
  progressLbl_->setGeometry(left, ScaleByUIFont(12), width, ScaleByUIFont(20));
  progressBar_->setGeometry(left, ScaleByUIFont(36), width, ScaleByUIFont(20));
  picture->setObjectName(QStringLiteral("Img"));
  introLbl_->setObjectName(QStringLiteral("IntroLbl"));
  destLbl_->setObjectName(QStringLiteral("DestLbl"));
  destDirEdt_->setObjectName(QStringLiteral("DestDirEdt"));
  browseBtn_->setObjectName(QStringLiteral("BrowseBtn"));
  psLbl_->setObjectName(QStringLiteral("PSLbl"));
  progressLbl_->setObjectName(QStringLiteral("ProgressLbl"));
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  // Hidden explicitly, since Qt shows child widgets together with their parent unless they were
  // hidden.
  for (QWidget* later : std::initializer_list<QWidget*>{destLbl_, destDirEdt_, browseBtn_, psLbl_,
                                                         progressLbl_, progressBar_})
    later->hide();
  setFixedSize(ScaleByUIFont(kClientWidth), ScaleByUIFont(kClientHeight));
  Buttons().Button(TDlgButtonKind::kOK)->setText(QStringLiteral("&Next >"));
  connect(browseBtn_, &QPushButton::clicked, this, [this] { Browse(); });
  timer_.setInterval(kTimerMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

// The order matters: the worker's file list was built with the temporary settings file and its
// callback uses this form, so the thread has to end before the file is removed and the members go.
TInstallToForm2::~TInstallToForm2() {
  timer_.stop();
  thread_.reset();  // aborts a copy still running and waits for it
  if (!settingsFile_.empty()) std::remove(Utf16ToUtf8(settingsFile_).c_str());
}

// Sets step_ to 2, so the next OK makes CheckInput start the installation instead of coming here
// again.
void TInstallToForm2::ShowDestinationStep() {
  step_ = 2;
  introLbl_->hide();
  destDirEdt_->setText(FromUtf16(ProposedDestination(mode_)));
  for (QWidget* shown : std::initializer_list<QWidget*>{destLbl_, destDirEdt_, browseBtn_, psLbl_})
    shown->show();
  Buttons().Button(TDlgButtonKind::kOK)->setText(QStringLiteral("Install"));
  destDirEdt_->setFocus();
}

void TInstallToForm2::Browse() {
  std::u16string folder = destDirEdt_->text().toStdU16String();
  // The folder goes in as the starting point and comes back as the choice; without a choice the
  // edit keeps its text.
  if (!BrowseForFolder(destLbl_->text().toStdU16String(), folder)) return;
  destDirEdt_->setText(FromUtf16(NormalizeDestination(folder)));
}

// Decides whether a button may close the dialog. Cancel does so at once before a copy has started,
// later only if ConfirmAbort agrees. OK never closes it here: its result is taken back and the
// wizard moves on a step.
void TInstallToForm2::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() == kModalCancel) {
    if (thread_ && !ConfirmAbort()) SetModalResult(kModalNone);
    return;
  }
  if (ModalResult() != kModalOK) return;
  // The wizard closes itself once the copy has ended.
  SetModalResult(kModalNone);
  if (step_ == 1) return ShowDestinationStep();
  // Once a thread exists, a further OK does not start a second copy.
  if (!thread_) StartInstall();
}

// Each return before the thread is made leaves thread_ null and the destination step on screen, so
// the user can change the folder and press Install again.
void TInstallToForm2::StartInstall() {
  IUserInterface& ui = UserInterface();
  if (OtherInstancesRun()) {
    ui.MessageBox(UiText(kTxtCloseOtherRunningInstances), TMsgKind::kInformation, kBtnOK);
    return;
  }
  const std::u16string destination = NormalizeDestination(destDirEdt_->text().toStdU16String());
  // A typed path has not been through Browse, so it is normalized here and written back; the user
  // sees the very path that is checked and confirmed.
  destDirEdt_->setText(FromUtf16(destination));
  if (RefuseDestination(mode_, destination) != TDestinationRefusal::kAccepted) {
    ui.MessageBox(UiText(mode_ == TInstallMode::kMakePortable
                             ? kTxtPortableCopyCannotInstalledFolder
                             : kTxtNonPortableCopyCannotInstalledFolder),
                  TMsgKind::kWarning, kBtnOK);
    return;
  }
  if (ui.MessageBox(FormatUiText(kTxtWillBeInstalledTo, Utf16ToUtf8(destination)),
                    TMsgKind::kConfirmation, kBtnOK | kBtnCancel) != kResultOK)
    return;
  // Asked before ForceFolders, as afterwards the folder exists either way. Finish passes on
  // whether it was made here.
  const bool existed = FolderExists(destination);
  if (!ForceFolders(destination)) {
    // errno has to be read straight after the failure, before another call can change it.
    ReportFileError(destination, TFileErrorKind::kCreateFolder, errno);
    return;
  }
  destination_ = destination;
  destinationMade_ = !existed;

  // An installed copy needs the folders it will use; a portable one gets the settings from a
  // temporary file. That path is kept in the member so that the destructor removes the file.
  if (mode_ == TInstallMode::kMakeInstalled) {
    installed_ = GetInstallFolder();
  } else {
    settingsFile_ = TempName(u".ini");
    if (settingsFile_.empty() || !WriteSettingsFile(settingsFile_)) {
      ui.MessageBox(FormatUiText(kTxtErrorWritingFile, Utf16ToUtf8(settingsFile_)),
                    TMsgKind::kError, kBtnOK);
      return;
    }
  }
  TInstallFileList files = BuildInstallFileList(mode_, destination_, installed_, settingsFile_);
  // The range is a tenth longer than the list: 200 files give 220, and TimerTick fills the rest
  // once the copy has ended. The size is read before the list is moved into the thread.
  progressBar_->setRange(0, static_cast<int>(files.size() * 110 / 100));
  progressBar_->setValue(0);
  thread_ = std::make_unique<TInstallThread>(
      std::move(files), [this](const std::u16string& target) {
        // The worker waits for the answer, which only this thread may ask.
        TMsgResult answer = kResultAbort;
        // Runs the question in this thread's event loop and blocks the worker until it is
        // answered, which keeps the captured references valid. If the call cannot be made, the
        // answer stays at abort.
        QMetaObject::invokeMethod(
            this,
            [&] {
              answer = UserInterface().MessageBox(
                  FormatUiText(kTxtErrorWritingFile, Utf16ToUtf8(target)), TMsgKind::kError,
                  kBtnAbort | kBtnRetry | kBtnIgnore);
            },
            Qt::BlockingQueuedConnection);
        return answer;
      });
  for (QWidget* hidden : std::initializer_list<QWidget*>{destLbl_, destDirEdt_, browseBtn_, psLbl_})
    hidden->hide();
  progressLbl_->show();
  progressBar_->show();
  Buttons().Button(TDlgButtonKind::kOK)->setEnabled(false);
  // Ticks arrive through the event loop, so none can come before this method has returned and the
  // thread has been started.
  timer_.start();
  thread_->Start();
}

// Returns true if the dialog may close as cancelled. That holds at once for a worker that has
// already aborted; a running one is paused while the user is asked.
bool TInstallToForm2::ConfirmAbort() {
  // Copied already: the timer finishes the installation and closes.
  if (thread_->State() == TCopyState::kDone) return false;
  if (thread_->State() != TCopyState::kCopying) return true;
  // The worker's own question comes first; it is answered before this one.
  if (!thread_->Pause()) return false;
  // Only an explicit Abort ends the copy; any other answer lets it go on.
  const bool abort = UserInterface().MessageBox(UiText(kTxtSureWantAbortInstallation),
                                                TMsgKind::kConfirmation,
                                                kBtnNo | kBtnAbort) == kResultAbort;
  if (!abort) {
    thread_->Resume();
    return false;
  }
  // The timer stops first, so that TimerTick does not also react to the aborted state and close
  // the dialog a second time.
  timer_.stop();
  thread_->Abort();
  thread_->Wait();
  return true;
}

// Runs in the dialog's thread, so the worker need not touch a widget. The state is read once, and
// the whole tick acts on that one value.
void TInstallToForm2::TimerTick() {
  if (!thread_) return;
  const TCopyState state = thread_->State();
  if (state == TCopyState::kCopying) {
    progressBar_->setValue(static_cast<int>(thread_->Copied()));
    return;
  }
  timer_.stop();
  // The worker has left the copying state but may still be running its last lines; Wait lets it
  // end before the outcome is handled.
  thread_->Wait();
  if (state == TCopyState::kAborted) {
    SetModalResult(kModalCancel);
    done(kModalCancel);
    return;
  }
  progressBar_->setValue(progressBar_->maximum());
  Finish();
  SetModalResult(kModalOK);
  done(kModalOK);
}

// Called once the files are copied. A portable copy needs no more than a message and its folder
// shown, while an installed one still has to be set up by FinishInstalledCopy, whose failure is
// reported with the path of the settings file.
void TInstallToForm2::Finish() {
  IUserInterface& ui = UserInterface();
  const std::u16string executable = destination_ + u"/" + std::u16string(kExecutableName);
  if (mode_ == TInstallMode::kMakePortable) {
    ui.MessageBox(FormatUiText(kTxtPortableCopySuccessfullyInstalled,
                               Utf16ToUtf8(DrivePart(destination_)), Utf16ToUtf8(executable)),
                  TMsgKind::kInformation, kBtnOK);
    ShowInFolder(executable);
    return;
  }
  if (!FinishInstalledCopy(destination_, installed_, destinationMade_)) {
    ui.MessageBox(FormatUiText(kTxtErrorWritingFile,
                               Utf16ToUtf8(installed_.userFiles) + Utf16ToUtf8(kSettingsFileName)),
                  TMsgKind::kError, kBtnOK);
    return;
  }
  ui.MessageBox(UiText(kTxtNonPortableCopySuccessfullyInstalled), TMsgKind::kInformation, kBtnOK);
}

// Registers how the dialog is opened; the mode is asked for at each opening. The form lives on the
// stack, so its destructor ends the thread and removes the temporary file as soon as exec returns.
void InstallInstallToDialog() {
  ToolWindows().installation = [] {
    TInstallToForm2 form(CurrentInstallMode());
    form.exec();
  };
}

}  // namespace qm
