#pragma once

// "git fetch" of every remote.

#include <cstdint>
#include <string>
#include <vector>

namespace vellumark {

// How a fetch treats tags: git's own tag following, every tag ("--tags"), or none
// ("--no-tags"). The order is that of the interface's strings "normal", "all", "none".
enum class FetchTagMode { Normal, All, None };

// The arguments of a fetch of every remote with progress. An automatic fetch runs git's own
// upload-pack on the far side, never one a repository's configuration names.
std::vector<std::string> fetch_all_arguments(bool prune, FetchTagMode tags, bool automatic);

// An automatic fetch of one remote by name, with progress, git's own upload-pack on the far side,
// then "--prune" and the tag option. A fetch of all remotes that is automatic runs one for each
// remote once a remote names an upload-pack of its own: "--all" fetches each remote in a git of
// its own and hands it no "--upload-pack", and git takes the repository's value before any
// given on its command line.
std::vector<std::string> fetch_remote_arguments(const std::string& remote, bool prune,
                                                FetchTagMode tags);

// Exactly one branch of the remote brought up to date (forced) in its remote-tracking ref.
std::vector<std::string> fetch_branch_arguments(const std::string& remote,
                                                const std::string& branch);
// The same with progress.
std::vector<std::string> fetch_branch_progress_arguments(const std::string& remote,
                                                         const std::string& branch);

// The objects of the named objects or refs, with no ref moved: no tags, no pruning, no
// submodules and an empty refmap.
std::vector<std::string> fetch_objects_arguments(const std::string& remote,
                                                 const std::vector<std::string>& objects);
// A pull request's head from the remote into FETCH_HEAD alone: no tags, no destination ref, the
// far side's own upload-pack (the fetch is automatic).
std::vector<std::string> fetch_pull_request_head_arguments(const std::string& remote,
                                                           std::uint64_t number);

}  // namespace vellumark
