/*
 * Describes the JSON form of the repository records as constexpr data: for each type, the record
 * name, the keys and the members behind them. A description is chosen by overload on records::Tag,
 * and nested types such as the head or the snapshot rely on their own descriptions. The two inline
 * functions at the end pass a value to records::encode, which produces the text or an error.
 * Renaming a key here changes the JSON contract, while renaming a C++ member does not.
 */
#pragma once

// The JSON forms of the repository records: each described once, written by the one writer and
// typed for the interface from the same description.

#include <expected>
#include <string>

#include "libgit2/read_backend.h"
#include "records/record_fields.h"
#include "repository/repository_creation.h"
#include "repository/repository_session.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// Pairs the enumerators with the function that gives their text. The list is written by hand, so a
// new RepositoryState value has to be added here as well as in repository_state_text.
constexpr auto enum_description(records::Tag<RepositoryState>) {
  using enum RepositoryState;
  return records::describe_enum("RepositoryState", repository_state_text, Clean, Conflict, Merge,
                                Rebase, CherryPick, Revert, Bisect);
}

// The head is one object whose "kind" names the variant.
constexpr auto record_description(records::Tag<BranchHead>) {
  // "kind" is a constant of the description and not a member of BranchHead; it is what lets a
  // reader tell the three head shapes apart.
  return records::describe<BranchHead>("BranchHead", records::constant("kind", "branch"),
                                       records::field("name", &BranchHead::name),
                                       records::field("commit", &BranchHead::commit));
}
constexpr auto record_description(records::Tag<DetachedHead>) {
  // Has no name key, because a detached head points to a commit and not to a branch.
  return records::describe<DetachedHead>("DetachedHead", records::constant("kind", "detached"),
                                         records::field("commit", &DetachedHead::commit));
}
constexpr auto record_description(records::Tag<UnbornHead>) {
  // Has no commit key, because the branch does not have a first commit yet.
  return records::describe<UnbornHead>("UnbornHead", records::constant("kind", "unborn"),
                                       records::field("name", &UnbornHead::name));
}

constexpr auto record_description(records::Tag<RepositoryRemote>) {
  using R = RepositoryRemote;
  // The string literals are the JSON spelling, so fetch_url in C++ appears as "fetchUrl".
  return records::describe<R>("RepositoryRemote", records::field("name", &R::name),
                              records::field("fetchUrl", &R::fetch_url),
                              records::field("pushUrl", &R::push_url));
}

constexpr auto record_description(records::Tag<RepositorySnapshot>) {
  using S = RepositorySnapshot;
  // Filesystem members use path_field, the others field. Keep that split when adding a member,
  // since a path may contain bytes that are not UTF-8 and needs the path handling.
  return records::describe<S>(
      "RepositorySnapshot", records::field("name", &S::name), records::path_field("path", &S::path),
      records::path_field("worktreePath", &S::worktree_path),
      records::path_field("gitDirectory", &S::git_directory),
      records::path_field("gitCommonDirectory", &S::git_common_directory),
      records::field("head", &S::head), records::field("branches", &S::branches),
      records::field("tags", &S::tags), records::field("isBare", &S::is_bare),
      records::field("repositoryState", &S::repository_state),
      records::field("remotes", &S::remotes));
}

constexpr auto record_description(records::Tag<RecentRepository>) {
  using R = RecentRepository;
  // A recent entry can embed a whole snapshot under "repository", which is described by the
  // RepositorySnapshot overload above.
  return records::describe<R>(
      "RecentRepository", records::path_field("path", &R::path), records::field("name", &R::name),
      records::field("available", &R::available), records::field("repository", &R::repository));
}

constexpr auto record_description(records::Tag<OpenedRepositoryState>) {
  using S = OpenedRepositoryState;
  // The version is fixed in the description, so the C++ struct does not carry it and callers
  // cannot set it. Raise it here when the shape changes in a way readers must notice.
  return records::describe<S>("OpenedRepositoryState", records::constant("contractVersion", 1),
                              records::field("currentRepository", &S::current_repository),
                              records::field("recentRepositories", &S::recent_repositories));
}

constexpr auto record_description(records::Tag<LaunchFailure>) {
  using F = LaunchFailure;
  // Pairs the path with a message; the bootstrap state below refers to this record under
  // "launchFailure".
  return records::describe<F>("LaunchFailure", records::path_field("path", &F::path),
                              records::field("message", &F::message));
}

constexpr auto record_description(records::Tag<RepositoryBootstrapState>) {
  using S = RepositoryBootstrapState;
  // Combines the current repository, the open and recent lists and the launch failure in one
  // versioned record, reusing the snapshot and recent-entry descriptions.
  return records::describe<S>("RepositoryBootstrapState", records::constant("contractVersion", 1),
                              records::field("currentRepository", &S::current_repository),
                              records::field("openRepositories", &S::open_repositories),
                              records::field("recentRepositories", &S::recent_repositories),
                              records::field("launchFailure", &S::launch_failure));
}

constexpr auto record_description(records::Tag<RepositoryActionResult>) {
  using R = RepositoryActionResult;
  // Shares the version constant pattern with the two state records, but each record has its own
  // literal, so changing one leaves the others at 1.
  return records::describe<R>("RepositoryActionResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("output", &R::output));
}

constexpr auto enum_description(records::Tag<ReadBackend>) {
  // The first string names the enum type and read_backend_name supplies the text of its values;
  // both listed values have to be known to that function.
  return records::describe_enum("ReadBackend", read_backend_name, ReadBackend::libgit2,
                                ReadBackend::cli);
}

constexpr auto record_description(records::Tag<ReadBackendStatus>) {
  using S = ReadBackendStatus;
  // "backend" is a plain field here although it is an enum, because its text comes from the
  // ReadBackend description above.
  return records::describe<S>(
      "ReadBackendStatus", records::field("libraryAvailable", &S::library_available),
      records::field("forceGitCli", &S::force_git_cli), records::field("backend", &S::backend),
      records::field("environmentOverride", &S::environment_override),
      records::field("customGitOverride", &S::custom_git_override));
}

// A snapshot as a whole reply; fails for a path that is not UTF-8.
inline std::expected<std::string, std::string> encode_repository_snapshot(
    const RepositorySnapshot& snapshot) {
  // The description of RepositorySnapshot is found from the argument's type, so the keys are not
  // repeated here.
  return records::encode(snapshot);
}
// Marked inline because the body sits in a header; without it, two source files including this
// header would define the function twice and fail to link.
inline std::expected<std::string, std::string> encode_read_backend_status(
    const ReadBackendStatus& status) {
  return records::encode(status);
}

}  // namespace vellumark
