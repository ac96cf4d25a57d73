#include "app/starter/carried_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/running_program.h"
#include "platform/unique_fd.h"

extern "C" {
extern const unsigned char vellumark_carried_window[];
extern const unsigned char vellumark_carried_window_end[];
}

extern char** environ;

namespace vellumark {
namespace {

// Kernels that can refuse to run memory files (vm.memfd_noexec) run them when made with this
// flag; older kernels do not know it and refuse it, so it is tried first and then left out.
constexpr unsigned kMemoryFileMayRun = 0x0010U;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

platform::UniqueFd make_memory_file() {
  constexpr unsigned kFlags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int fd = ::memfd_create("vellumark", kFlags | kMemoryFileMayRun);
  if (fd < 0 && errno == EINVAL) fd = ::memfd_create("vellumark", kFlags);
  return platform::UniqueFd(fd);
}

}  // namespace

std::string run_carried_window(char** argv) {
  std::span<const unsigned char> program(vellumark_carried_window, vellumark_carried_window_end);
  std::optional<std::filesystem::path> installed = platform::running_program_path();
  if (!installed) return "the program's own path could not be read";
  platform::UniqueFd file = make_memory_file();
  if (!file.valid()) return errno_text("could not make a memory file");
  while (!program.empty()) {
    ssize_t written = ::write(file.get(), program.data(), program.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno_text("could not copy the window program");
    if (written == 0) return "could not copy the window program: the memory file took no bytes";
    program = program.subspan(static_cast<std::size_t>(written));
  }
  // Nothing may change the copy between here and its start.
  if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) <
      0) {
    return errno_text("could not seal the window program");
  }
  if (::setenv(platform::kStarterPathVariable, installed->c_str(), 1) != 0) {
    return errno_text("could not pass the program's path");
  }
  ::fexecve(file.get(), argv, environ);
  std::string failure = errno_text("could not start the window program");
  ::unsetenv(platform::kStarterPathVariable);
  return failure;
}

}  // namespace vellumark
