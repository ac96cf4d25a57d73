#pragma once

// "git remote" changes and push URLs, and "git check-ref-format" of remote names.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// Recorded "remote" changes. The names and URLs come from the interface and follow "--", so
// none can read as an option.
GitRun remote_add_run(const std::filesystem::path& repository, std::string_view name,
                      std::string_view fetch_url);
GitRun remote_rename_run(const std::filesystem::path& repository, std::string_view from,
                         std::string_view to);
GitRun remote_set_url_run(const std::filesystem::path& repository, std::string_view name,
                          std::string_view fetch_url);
GitRun remote_set_push_url_run(const std::filesystem::path& repository, std::string_view name,
                               std::string_view push_url);
// Removes the push URLs that git's regular expression `pattern` matches.
GitRun remote_delete_push_urls_run(const std::filesystem::path& repository, std::string_view name,
                                   std::string_view pattern);
GitRun remote_remove_run(const std::filesystem::path& repository, std::string_view name);

// Every push URL of the remote, one a line.
GitRun push_urls_run(const std::filesystem::path& repository, const std::string& remote);

// Whether the text makes a valid remote-tracking reference name under refs/remotes.
Result<bool> remote_name_is_well_formed(const std::filesystem::path& repository,
                                        const std::string& name);

}  // namespace vellumark
