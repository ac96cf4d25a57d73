#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vellumark {

// The SSH program the wrapper mode starts for git, and its arguments.
struct SshWrapperPlan {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

// Chooses the SSH program for git's arguments from the context git's environment carries
// (VELLUMARK_SSH_*, VELLUMARK_ORIGINAL_SSH*): the selected key's fixed command for the GitHub
// host; otherwise the user's own SSH command or program, its arguments translated for its
// variant, with the options that keep an automatic run from prompting. A message when it
// cannot be done safely.
std::expected<SshWrapperPlan, std::string> plan_git_ssh_wrapper(
    std::span<const std::string> arguments);

// Runs the plan with the wrapper's own standard streams, which git reads and writes, and gives
// the SSH program's exit code (128 + the signal for one ended by a signal).
std::expected<int, std::string> run_git_ssh_wrapper(std::span<const std::string> arguments);

}  // namespace vellumark
