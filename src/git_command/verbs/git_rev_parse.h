#pragma once

// "git rev-parse": names to object ids, and the paths of a repository.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// The object the revision names, checked; quiet: a missing one fails without a message. The
// revision comes after "--end-of-options", so "--all" is a revision git cannot resolve.
GitRun verify_revision_run(const std::filesystem::path& repository, const std::string& revision,
                           bool quiet);
// The same for a revision this program names itself ("refs/stash"), without
// "--end-of-options", as arguments.
GitArguments verify_own_revision_arguments(std::string_view revision, bool quiet);
// The id the revision names, trimmed; none when git cannot resolve it.
Result<std::optional<std::string>> resolve_revision(const std::filesystem::path& repository,
                                                    const std::string& revision);

// A full object id as git prints it: 40 or 64 lower-case hexadecimal digits.
bool is_full_object_id(std::string_view text);

// The abbreviated id of an object.
GitRun short_id_run(const std::filesystem::path& repository, const std::string& object);

// "--is-bare-repository", "--absolute-git-dir", "--git-common-dir" and, with `top_level`,
// "--show-toplevel", one per line; untranslated, since a failure's text is matched.
GitRun repository_paths_run(const std::filesystem::path& repository, bool top_level);
// The full name of the current branch's upstream ("--symbolic-full-name @{upstream}"); git
// fails when there is none.
GitRun upstream_name_run(const std::filesystem::path& repository);
// "--git-common-dir" alone: relative to the repository unless git prints it absolute.
GitRun common_dir_run(const std::filesystem::path& repository);
// "--show-toplevel" alone.
GitRun top_level_run(const std::filesystem::path& repository);
// "--is-inside-work-tree": "false" in a git directory itself, even of a repository that has a
// work tree (git then answers as in a bare one).
GitRun inside_work_tree_run(const std::filesystem::path& repository);
// "--git-path" of a path inside the git folder ("hooks/pre-commit"), as git would use it.
GitRun git_path_run(const std::filesystem::path& repository, const std::string& path);

}  // namespace vellumark
