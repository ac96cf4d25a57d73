#pragma once

// "git ls-remote": what a remote advertises. The remote (a name or a URL) and the refs asked
// for come after "--", so none is ever read as an option. A run the user did not start asks
// git's own upload-pack (`pinned_upload_pack`), whatever the remote names.

#include <filesystem>
#include <span>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// The tags named (full names, "refs/tags/v1"), or every tag when none is named, without the
// peeled "^{}" lines.
GitRun remote_tag_refs_run(const std::filesystem::path& repository, const std::string& remote,
                           std::span<const std::string> references, bool pinned_upload_pack);
// Every tag, with the peeled "^{}" lines.
GitRun remote_tags_run(const std::filesystem::path& repository, const std::string& remote,
                       bool pinned_upload_pack);
// The remote's head of the branch (a short name), for a run of the caller's own.
GitArguments remote_branch_head_arguments(const std::string& remote, const std::string& branch);
// The same as a run.
GitRun remote_branch_head_run(const std::filesystem::path& repository, const std::string& remote,
                              const std::string& branch);

}  // namespace vellumark
