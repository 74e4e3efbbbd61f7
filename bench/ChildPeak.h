// The peak resident size of work run in a child process, for the benchmarks
// that report what opening or converting a file costs at its worst.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// The peak resident size in bytes of a converter run with these arguments
// (not the program's path; --time is added), as the converter reports it;
// -1 when it failed. A forked child's own figures count the pages it shares
// with the benchmark process, even after exec, so the converter reads its
// peak itself.
inline double ConverterPeakBytes(const std::vector<std::string>& arguments) {
  std::string command = std::string("'") + QUILMERE_XQVCONV + "' --time";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  double peak = -1;
  char line[256];
  long kilobytes = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::sscanf(line, "peak memory: %ld kB", &kilobytes) == 1) peak = kilobytes * 1024.0;
  }
  return ::pclose(pipe) == 0 ? peak : -1;
}

// The same for the converter turning `input` into `output` (its format from
// the extension).
inline double ConverterPeakBytes(const std::filesystem::path& input,
                                 const std::filesystem::path& output) {
  return ConverterPeakBytes({input.string(), output.string()});
}

}  // namespace qm::bench
