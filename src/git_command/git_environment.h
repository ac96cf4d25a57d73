#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "git_command/bundled_git.h"
#include "platform/child_command.h"

namespace vellumark {

// The command every git run starts from: the located executable, PATH set to the tool search
// path, the bundle's variables when the bundle's git is the one in use, and the interactive
// SSH environment. A failure is the text of the step that failed.
std::expected<platform::ChildCommand, std::string> git_base_command();

// PATH = the bundle's bin folders, then the base PATH; GIT_EXEC_PATH and GIT_TEMPLATE_DIR
// into the bundle unless the application itself has them.
std::expected<void, std::string> apply_bundled_git_env(const BundledGit& bundle,
                                                       platform::ChildCommand& command,
                                                       std::string_view base_path);

// Closes every way git, a credential helper or ssh could ask the user anything: no standard
// input, prompts off, empty askpass programs, and the automatic SSH environment.
std::expected<void, std::string> apply_noninteractive_git_env(platform::ChildCommand& command);

}  // namespace vellumark
