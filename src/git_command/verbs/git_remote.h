#pragma once

// "git remote" changes and push URLs, and "git check-ref-format" of remote names.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// A recorded "remote" change: the subcommand and its options, then "--" and the names and
// URLs, which come from the interface and must never read as options.
GitRun remote_change_run(const std::filesystem::path& repository,
                         std::initializer_list<std::string_view> subcommand_and_options,
                         std::initializer_list<std::string_view> operands);

// Every push URL of the remote, one a line.
GitRun push_urls_run(const std::filesystem::path& repository, const std::string& remote);

// Whether the text makes a valid remote-tracking reference name under refs/remotes.
Result<bool> remote_name_is_well_formed(const std::filesystem::path& repository,
                                        const std::string& name);

}  // namespace vellumark
