// Process-level system services over POSIX: own path, login name, program
// start, random bytes.
#include "platform/base/Process.h"

#include <malloc.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

// Wraps a few POSIX and glibc calls as plain functions that report failure by an empty string, 0,
// -1 or false. The functions share no state of their own; a process id from StartProgram can go to
// WaitForProgram, which reaps the child. A started program inherits this process's environment
// through the variable declared here.
extern char** environ;

namespace qm::platform {

std::string OwnExecutablePath() {
  std::array<char, PATH_MAX> buffer{};
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string LoginName() {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a result of 0 with `found` null, so both are tested. The name
  // points into `buffer` and is copied on return.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr)
    return {};
  return found->pw_name;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
  if (program.empty()) return 0;
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which must stay unchanged until posix_spawn
  // returns; the list ends with a null pointer.
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return 0;
  // Descriptors this program opened without close-on-exec (by a library, say)
  // must not reach the started program; only the standard three do.
  if (::posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0 ||
      (!workingFolder.empty() &&
       ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0)) {
    ::posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // Its own session, so that it outlives this process and its terminal.
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error =
      ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly and does not report it through errno.
  return error == 0 ? child : 0;
}

int WaitForProgram(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1, as a failed wait does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FillRandomBytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = ::getrandom(bytes, size, 0);
    // An interrupted call is repeated; a short read moves the pointer on and asks for the rest.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint64_t AllocatedHeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  // glibc counts blocks mapped on their own in hblkhd, outside uordblks, so the sum covers both.
  return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

}  // namespace qm::platform
