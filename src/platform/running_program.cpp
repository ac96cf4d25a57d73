/*
 * Works out which file on disk this process was started from. adopt_starter_path moves the
 * environment variable into a static guarded by a mutex; running_program_path later copies that
 * value, reads the process's own link and lets choose_running_program pick between the two. Until
 * the adoption has run, the link alone decides.
 */
#include "platform/running_program.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vellumark::platform {
namespace {

// Memory files show in "/proc/self/exe" as "/memfd:<name> (deleted)".
constexpr std::string_view kMemoryFilePrefix = "/memfd:";

std::optional<std::string> executable_link() {
  std::array<char, 4096> buffer;
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long target without an error, so a result that fills the buffer is refused:
  // 4095 bytes is the longest accepted.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::mutex& handed_over_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::string>& handed_over() {
  static std::optional<std::string> path;
  return path;
}

}  // namespace

void adopt_starter_path() {
  const char* value = std::getenv(kStarterPathVariable);
  std::optional<std::string> path;
  // Copied before unsetenv, because getenv's pointer refers to the environment that is about to
  // change.
  if (value != nullptr) path = value;
  ::unsetenv(kStarterPathVariable);
  std::lock_guard guard(handed_over_lock());
  handed_over() = std::move(path);
}

std::optional<std::filesystem::path> choose_running_program(
    std::optional<std::string_view> executable_link, std::optional<std::string_view> handed_over) {
  if (!executable_link || executable_link->empty()) return std::nullopt;
  bool from_memory = executable_link->starts_with(kMemoryFilePrefix);
  // For the link "/memfd:app (deleted)", a hand-over of "/opt/app" wins, while "bin/app" is passed
  // over and the link itself is returned.
  if (from_memory && handed_over && handed_over->starts_with('/')) {
    return std::filesystem::path(*handed_over);
  }
  return std::filesystem::path(*executable_link);
}

std::optional<std::filesystem::path> running_program_path() {
  std::optional<std::string> handed;
  {
    std::lock_guard guard(handed_over_lock());
    handed = handed_over();
  }
  std::optional<std::string> link = executable_link();
  return choose_running_program(link ? std::optional<std::string_view>(*link) : std::nullopt,
                                handed ? std::optional<std::string_view>(*handed) : std::nullopt);
}

}  // namespace vellumark::platform
