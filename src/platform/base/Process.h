// Process-level system services: the program's own path, the login name,
// starting another program, random bytes from the kernel, and the heap's size.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::platform {

// The full path of the running executable (/proc/self/exe); empty when the
// system does not tell.
std::string OwnExecutablePath();

// The login name of the effective user from the account database; empty when
// there is no entry.
std::string LoginName();

// Starts `program` (an absolute path, no search along PATH, no shell) with the
// arguments (argv[1] onwards) in `workingFolder`, or in the current folder when
// that is empty. Only the standard input, output and error descriptors are
// passed on. The child is not waited for. Returns its process id, or 0 when it
// could not be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder = {});

// Waits for a child started by StartProgram; its exit status, or -1.
int WaitForProgram(pid_t child);

// Fills the buffer from the kernel's random source; false when it cannot.
bool FillRandomBytes(void* buffer, std::size_t size);

// The bytes the program's heap has handed out and not yet taken back (small
// blocks and mapped large ones alike), for the work that waits while memory
// runs high.
std::uint64_t AllocatedHeapBytes();

}  // namespace qm::platform
