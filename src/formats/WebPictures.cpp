/*
 * Downloads linked pictures within a time budget shared by one opening or paste, and sums up the
 * failures in one warning. The program state holds the nesting depth, the deadline and the
 * failures; the outermost pass object resets them when it starts and shows the message when it
 * ends. FetchWebPicture opens a pass itself, which counts as an inner one when another runs, so a
 * deadline is set even for a lone call. It then gives the download the smaller of the picture's
 * limit and the time left.
 */
#include "formats/WebPictures.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/AsciiText.h"
#include "formats/FormatServices.h"

namespace qm {
namespace {

using TClock = std::chrono::steady_clock;

struct TPassState {
  int depth = 0;
  TClock::time_point deadline;
  int failed = 0;
  std::string firstFailed;
};

TPassState& PassState() { return ProgramState().Part<TPassState>(); }

bool IsWebAddress(const std::string& address) {
  return SameNoCase(address.substr(0, 7), "http://") ||
         SameNoCase(address.substr(0, 8), "https://");
}

// Keeps the first failed address, which the message names beside the count of failures.
void CountFailure(TPassState& pass, const std::string& address) {
  if (pass.failed++ == 0) pass.firstFailed = address;
}

// The status bar tells what is being fetched, unless an outer action owns
// its progress display or the program runs silently.
class TRetrievingProgress {
 public:
  TRetrievingProgress(const std::string& address, bool silent) {
    if (silent || UserInterface().ProgressRunning()) return;
    const std::size_t start = address.find("://");
    UserInterface().ProgressStart(
        FormatUiText(kTxtRetrievingUrl, address.substr(start == std::string::npos ? 0 : start + 3)),
        1);
    active_ = true;
  }
  ~TRetrievingProgress() {
    if (active_) UserInterface().ProgressEnd(succeeded);
  }
  TRetrievingProgress(const TRetrievingProgress&) = delete;
  TRetrievingProgress& operator=(const TRetrievingProgress&) = delete;
  // Stays false when the download throws, so the display then ends as failed.
  bool succeeded = false;

 private:
  bool active_ = false;
};

}  // namespace

TWebPicturePass::TWebPicturePass() {
  TPassState& pass = PassState();
  // An inner pass that set the deadline again would give its pictures a fresh budget.
  if (pass.depth++ > 0) return;
  pass.deadline =
      TClock::now() + std::chrono::seconds(FormatServices().webPictureCaps.passSeconds);
  pass.failed = 0;
  pass.firstFailed.clear();
}

TWebPicturePass::~TWebPicturePass() {
  TPassState& pass = PassState();
  // The depth goes down before any return; otherwise the next pass would take itself for an inner
  // one and keep the old deadline.
  if (--pass.depth > 0 || pass.failed == 0) return;
  const int failed = pass.failed;
  pass.failed = 0;
  if (CurrentFormatSettings().silent) return;
  try {
    UserInterface().MessageBox(
        FormatUiText(kTxtWebPicturesNotDownloaded, failed, pass.firstFailed), TMsgKind::kWarning,
        kBtnOK);
  } catch (const std::exception&) {
    // The pictures keep their stand-ins; a message that cannot be shown
    // must not end the opening that already succeeded.
  }
}

bool FetchWebPicture(const std::string& address, const std::u16string& file) {
  const TFormatSettings settings = CurrentFormatSettings();
  if ((settings.loadSaveFlags & kLoadSaveDownloadImages) == 0 || !IsWebAddress(address))
    return false;
  const TWebPicturePass own;
  const TFormatServices& services = FormatServices();
  Check(static_cast<bool>(services.downloadFile), "web pictures without a download service");
  TPassState& pass = PassState();
  // A picture may use what is left of the pass, begun seconds counting whole.
  const auto left = std::chrono::ceil<std::chrono::seconds>(pass.deadline - TClock::now());
  // With 2.3 seconds left and a picture limit of 10, the download gets 3 seconds.
  const long seconds = std::min<long>(services.webPictureCaps.pictureSeconds,
                                      static_cast<long>(left.count()));
  if (seconds < 1) {
    CountFailure(pass, address);
    return false;
  }
  TRetrievingProgress progress(address, settings.silent);
  progress.succeeded = services.downloadFile(address, file, seconds,
                                             services.webPictureCaps.maxBytes);
  if (!progress.succeeded) CountFailure(pass, address);
  return progress.succeeded;
}

}  // namespace qm
