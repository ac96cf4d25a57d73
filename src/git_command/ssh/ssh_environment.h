#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_command.h"

namespace vellumark {

// The flag with which git starts this executable as its SSH program.
inline constexpr std::string_view kGitSshFlag = "--vellumark-git-ssh";

// Makes git use this executable as its SSH program (the SSH wrapper mode), handing the
// selected key, the git program, the real ssh and the user's own SSH settings over in
// VELLUMARK_* variables. The interactive form does nothing while no key is selected, so the
// user's own SSH setup applies; the automatic form always acts, so that the wrapper can keep
// every SSH program of an automatic run from prompting. Fails only when the tool settings
// cannot be read.
std::expected<void, std::string> configure_git_ssh_env(platform::ChildCommand& command,
                                                       bool automatic);

// The program git starts as its SSH command: this executable, unless a test program that
// cannot serve as the wrapper names the built application instead.
std::optional<std::string> git_ssh_wrapper_program();
void set_git_ssh_wrapper_program(std::optional<std::string> program);

// The first OpenSSH program of that name on the tool search path.
std::optional<std::string> find_openssh_program(std::string_view name);

// True when a key is selected, its file exists and ssh can be found.
bool selected_ssh_key_usable();

// The text in single quotes for POSIX sh, each "'" written as "'\''".
std::string quote_for_posix_shell(std::string_view text);

// The path of the running executable, when the system can tell it.
std::optional<std::string> running_executable_path();

}  // namespace vellumark
