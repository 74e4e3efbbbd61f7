// Wall and processor time of whole processes: a program run as a child, and
// the children a piece of work starts and waits for (a peer's conversion).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qm::bench {

struct TProcessTimes {
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user and system, all threads
};

inline double Seconds(const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; }

// Runs the program with the arguments, its output discarded: its times,
// none when it could not run or failed.
inline std::optional<TProcessTimes> RunTimed(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return std::nullopt;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return TProcessTimes{wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

// Runs `command` once per iteration of the benchmark, its wall time the
// iteration's (for UseManualTime): the mean wall and processor seconds of
// a run, none when one failed.
inline std::optional<TProcessTimes> TimeRuns(benchmark::State& state,
                                             const std::vector<std::string>& command) {
  TProcessTimes total;
  for (auto _ : state) {
    const auto times = RunTimed(command);
    if (!times) return std::nullopt;
    state.SetIterationTime(times->wallSeconds);
    total.wallSeconds += times->wallSeconds;
    total.cpuSeconds += times->cpuSeconds;
  }
  const auto runs = static_cast<double>(state.iterations());
  return TProcessTimes{total.wallSeconds / runs, total.cpuSeconds / runs};
}

// Processor time of the processes that ended and were waited for since the
// start of this process, its children's and theirs.
inline double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace qm::bench
