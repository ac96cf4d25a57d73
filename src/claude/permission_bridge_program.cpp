/*
 * Chooses the executable that serves as the permission server: the path set for tests if there is
 * one, otherwise the running program.
 */
#include "claude/permission_bridge_program.h"

#include <mutex>

#include "claude/permission_bridge.h"
#include "platform/running_program.h"

namespace vellumark::claude {
namespace {

std::mutex program_lock;
std::filesystem::path& program_for_tests() {
  static std::filesystem::path program;
  return program;
}

}  // namespace

std::expected<std::filesystem::path, std::string> locate_permission_server_program() {
  {
    // The returned path is copied while the lock is held, so a setter on another thread cannot
    // change it midway.
    std::lock_guard guard(program_lock);
    if (!program_for_tests().empty()) return program_for_tests();
  }
  std::optional<std::filesystem::path> program = platform::running_program_path();
  if (!program) return std::unexpected("the program's own path could not be read");
  return *program;
}

// Drops the reason for a failure and gives an empty path instead.
std::filesystem::path permission_server_program() {
  auto program = locate_permission_server_program();
  return program ? *program : std::filesystem::path();
}

// Setting an empty path brings back the running executable.
void set_permission_server_program_for_tests(std::filesystem::path program) {
  std::lock_guard guard(program_lock);
  program_for_tests() = std::move(program);
}

}  // namespace vellumark::claude
