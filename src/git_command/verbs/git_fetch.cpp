/*
 * Builds the argument lists of the different fetches, from all remotes down to a single pull
 * request's head. Options come first, then a marker that ends them, then the remote and its
 * refspecs, so a name beginning with a dash is not read as an option. The form for all remotes
 * names none and needs no marker.
 */
#include "git_command/verbs/git_fetch.h"

namespace vellumark {

namespace {

void add_prune_and_tags(std::vector<std::string>& arguments, bool prune, FetchTagMode tags) {
  // Normal adds no tag option, which leaves git's own tag following and the user's settings in
  // force.
  if (prune) arguments.emplace_back("--prune");
  if (tags == FetchTagMode::All) arguments.emplace_back("--tags");
  if (tags == FetchTagMode::None) arguments.emplace_back("--no-tags");
}

}  // namespace

std::vector<std::string> fetch_all_arguments(bool prune, FetchTagMode tags, bool automatic) {
  std::vector<std::string> arguments = {"fetch", "--progress", "--all"};
  if (automatic) arguments.emplace_back("--upload-pack=git-upload-pack");
  add_prune_and_tags(arguments, prune, tags);
  return arguments;
}

std::vector<std::string> fetch_remote_arguments(const std::string& remote, bool prune,
                                                FetchTagMode tags) {
  std::vector<std::string> arguments = {"fetch", "--progress", "--upload-pack=git-upload-pack"};
  add_prune_and_tags(arguments, prune, tags);
  arguments.emplace_back("--");
  arguments.push_back(remote);
  return arguments;
}

std::vector<std::string> fetch_branch_arguments(const std::string& remote,
                                                const std::string& branch) {
  // The leading "+" lets the ref move even when it isn't a fast-forward. Remote "origin" and
  // branch "main" give "+refs/heads/main:refs/remotes/origin/main".
  return {"fetch", "--end-of-options", remote,
          "+refs/heads/" + branch + ":refs/remotes/" + remote + "/" + branch};
}

std::vector<std::string> fetch_branch_progress_arguments(const std::string& remote,
                                                         const std::string& branch) {
  std::vector<std::string> arguments = fetch_branch_arguments(remote, branch);
  // Goes in right after "fetch": behind "--end-of-options" git would take it for a refspec.
  arguments.insert(arguments.begin() + 1, "--progress");
  return arguments;
}

std::vector<std::string> fetch_objects_arguments(const std::string& remote,
                                                 const std::vector<std::string>& objects) {
  // The empty refmap makes git ignore the configured refspecs, which would otherwise update
  // remote-tracking refs along the way.
  std::vector<std::string> arguments = {
      "fetch",     "--no-tags", "--no-prune", "--no-prune-tags", "--no-recurse-submodules",
      "--refmap=", "--",        remote};
  arguments.insert(arguments.end(), objects.begin(), objects.end());
  return arguments;
}

std::vector<std::string> fetch_pull_request_head_arguments(const std::string& remote,
                                                           std::uint64_t number) {
  return {"fetch",
          "--progress",
          "--no-tags",
          "--upload-pack=git-upload-pack",
          "--",
          remote,
          "refs/pull/" + std::to_string(number) + "/head"};
}

}  // namespace vellumark
