/*
 * Checks that the git executable is recent enough and remembers the last one that passed. A check
 * compares the program with the remembered one, and only for another one probes, parses and
 * compares the version. The check, the readers and the reset share one state under one lock.
 */
#include "git_command/version_gate.h"

#include <mutex>

#include "git_command/git_environment.h"
#include "git_command/tool_search_path.h"
#include "git_command/tool_version.h"

namespace vellumark {
namespace {

// One lock serialises whole gate runs and guards what they remember, so at most one version
// probe runs at a time and readers wait for it.
struct GateState {
  std::mutex lock;
  std::optional<GitStartupCheck> passed;
};

GateState& gate() {
  static GateState state;
  return state;
}

}  // namespace

std::expected<void, std::string> check_git_version_of(const std::string& program) {
  GateState& state = gate();
  std::lock_guard guard(state.lock);
  if (state.passed && same_folder(state.passed->executable, program)) return {};
  auto version_text = read_tool_version(program, kGitVersionProbeLimit);
  if (!version_text) return std::unexpected(version_text.error());
  std::optional<ToolVersion> version = parse_tool_version(*version_text);
  if (!version) return std::unexpected("Could not identify the Git version from: " + *version_text);
  // The minor number counts only within the minimum major: 2.16 is refused, 2.17 and 3.0 pass.
  if (version->major < kMinimumGitMajor ||
      (version->major == kMinimumGitMajor && version->minor < kMinimumGitMinor)) {
    return std::unexpected("Vellumark requires Git 2.17 or newer; found " + *version_text + ".");
  }
  // Stored only after every test has passed, so a refused program leaves the earlier entry in
  // place.
  state.passed = GitStartupCheck{program, *version_text};
  return {};
}

std::expected<void, std::string> resolve_checked_git_executable() {
  auto command = git_base_command();
  if (!command) return std::unexpected(command.error());
  return check_git_version_of(command->program().native());
}

std::optional<GitStartupCheck> git_startup_check() {
  GateState& state = gate();
  std::lock_guard guard(state.lock);
  return state.passed;
}

void with_git_startup_check(const std::function<void(const GitStartupCheck*)>& visit) {
  GateState& state = gate();
  std::lock_guard guard(state.lock);
  // The lock is not recursive, so `visit` must not call back into the gate; the pointer is good
  // only during the call, since a later reset destroys what it points to.
  visit(state.passed ? &*state.passed : nullptr);
}

void forget_git_startup_check() {
  GateState& state = gate();
  std::lock_guard guard(state.lock);
  state.passed.reset();
}

}  // namespace vellumark
