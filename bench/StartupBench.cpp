// The program's start under Xvfb, from the launch to the first paint of its
// main window, then ended with SIGTERM; beside it, measured in the same run,
// LibreOffice's own start without a window (--headless
// --terminate_after_init, a profile of its own made once beforehand). The
// goal: a window painted well before LibreOffice has even initialised.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LibreOfficePdfPeer.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

extern char** environ;

namespace qm {
namespace {

// One Xvfb for the whole run; empty when it cannot be started.
class TVirtualDisplay {
 public:
  TVirtualDisplay() {
    if (!testing::HaveCommand("Xvfb")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd",  fd,          "-screen",
                                      "0",    "1280x800x24", "-nolisten", "tcp"};
    pid_ = Spawn(words, {}, -1);
    ::close(fds[1]);
    char buffer[16] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    if (got > 0) display_ = ":" + std::string(buffer, static_cast<std::size_t>(got - 1));
  }
  ~TVirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return display_; }

  // Starts a program with extra environment entries; its standard error goes
  // to `errorFd` when not negative.
  static pid_t Spawn(const std::vector<std::string>& words,
                     const std::vector<std::string>& extraEnv, int errorFd) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TVirtualDisplay& Display() {
  static TVirtualDisplay display;
  return display;
}

// Seconds from the launch to the line "first paint" in the program's log.
double StartToFirstPaint(const testing::TTempFolder& home) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const std::string h = home.Path().string();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t pid = TVirtualDisplay::Spawn(
      {QUILMERE_PROGRAM, "-uilp", "en"},
      {"DISPLAY=" + Display().Name(), "QT_QPA_PLATFORM=xcb",
       "QT_LOGGING_RULES=quilmere.shell.debug=true", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/c",
       "XDG_DATA_HOME=" + h + "/d", "XDG_STATE_HOME=" + h + "/s", "XDG_CACHE_HOME=" + h + "/k",
       "XDG_RUNTIME_DIR=" + h},
      fds[1]);
  ::close(fds[1]);
  double seconds = -1;
  std::string log;
  char buffer[4096];
  // A start that never paints ends the measurement after a minute instead
  // of holding the whole run.
  const auto readable = [fd = fds[0]] {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 60000) > 0;
  };
  for (ssize_t got; pid > 0 && readable() && (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    log.append(buffer, static_cast<std::size_t>(got));
    if (log.find("first paint") != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
  }
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(fds[0]);
  return seconds;
}

// LibreOffice's start and end without a window, its profile made once.
std::string PeerFigure() {
  if (!bench::HaveLibreOfficePeer()) return "soffice missing or left out: no peer figure";
  const testing::TTempFolder temp;
  const std::string command = "soffice --headless --norestore -env:UserInstallation=file://" +
                              (temp / "profile").string() +
                              " --terminate_after_init >/dev/null 2>&1";
  testing::CommandOutput(command);  // the first start makes the profile
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  testing::CommandOutput(command);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  char label[160];
  std::snprintf(label, sizeof label,
                "peer: soffice --headless --terminate_after_init %.3f s (same run)", seconds);
  return label;
}

void BM_StartToFirstPaintedWindow(benchmark::State& state) {
  if (Display().Name().empty()) {
    state.SkipWithError("Xvfb is missing");
    return;
  }
  static const std::string peer = PeerFigure();
  const testing::TTempFolder home;
  double total = 0;
  for (auto _ : state) {
    const double seconds = StartToFirstPaint(home);
    if (seconds < 0) {
      state.SkipWithError("the program did not paint its window");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["seconds"] = total / static_cast<double>(state.iterations());
  state.SetLabel(peer);
}
BENCHMARK(BM_StartToFirstPaintedWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace qm
