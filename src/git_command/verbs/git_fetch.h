#pragma once

// "git fetch" of every remote.

#include <string>
#include <vector>

namespace vellumark {

// How a fetch treats tags: git's own tag following, every tag ("--tags"), or none
// ("--no-tags"). The order is that of the interface's strings "normal", "all", "none".
enum class FetchTagMode { Normal, All, None };

// The arguments of a fetch of every remote with progress. An automatic fetch runs git's own
// upload-pack on the far side, never one a repository's configuration names.
std::vector<std::string> fetch_all_arguments(bool prune, FetchTagMode tags, bool automatic);

// Exactly one branch of the remote brought up to date (forced) in its remote-tracking ref.
std::vector<std::string> fetch_branch_arguments(const std::string& remote,
                                                const std::string& branch);

}  // namespace vellumark
