// The peak resident size of work run in a child process, for the benchmarks
// that report what opening or converting a file costs at its worst.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace qm::bench {

// Waits for the child: its peak resident size in bytes (with its own
// children's), -1 when it failed.
inline double WaitPeakBytes(pid_t child) {
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// The peak resident size in bytes of a child that runs `work` and ends;
// -1 when the child could not run or failed. The child starts with the
// pages the benchmark process holds, so compare with a small case run the
// same way.
inline double ChildPeakBytes(const std::function<bool()>& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(work() ? 0 : 1);
  return WaitPeakBytes(child);
}

}  // namespace qm::bench
