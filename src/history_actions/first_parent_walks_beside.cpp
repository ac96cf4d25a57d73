#include "history_actions/first_parent_walks_beside.h"

#include <algorithm>
#include <cctype>

#include "branch_actions/branch_helpers.h"
#include "lib/run_beside.h"

namespace vellumark {
namespace {

// A revision git reads as one commit and nothing else: a full id, or a name with "~N" and "^N"
// steps. The walk down to it can then start with its resolution instead of after it; any other
// text (":/message", "@{...}") waits for its id.
bool names_commit_plainly(const std::string& revision) {
  if (revision.empty() || revision.front() == '-' || revision.front() == '~' ||
      revision.front() == '^') {
    return false;
  }
  return std::ranges::all_of(revision, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' ||
           c == '.' || c == '~' || c == '^';
  });
}

using LineRead = std::future<Result<std::vector<LineCommit>>>;

FirstParentWalksBeside::Found resolve_and_walk(const std::filesystem::path& path,
                                               std::vector<std::string> revisions) {
  FirstParentWalksBeside::Found found{std::vector<std::string>{}, {}};
  // A revision named plainly is walked down to at once, beside its resolution; any other waits
  // for its id.
  std::vector<LineRead> early(revisions.size());
  for (std::size_t at = 0; at < revisions.size(); ++at) {
    if (names_commit_plainly(revisions[at])) {
      early[at] = start_beside(read_first_parent_line, path, std::string("HEAD"), revisions[at]);
    }
  }
  for (std::string& revision : revisions) {
    Result<std::string> id = branch_actions::resolve_commit_oid(path, revision);
    if (!id) {
      found.ids = std::unexpected(id.error());
      return found;
    }
    revision = std::move(*id);
  }
  for (std::size_t at = 0; at < revisions.size(); ++at) {
    Result<std::vector<LineCommit>> line =
        early[at].valid() ? early[at].get() : read_first_parent_line(path, "HEAD", revisions[at]);
    // A walk that failed is walked again from HEAD's commit, which gives its answer then.
    if (line)
      found.walks.push_back(
          {revisions[at], cut_first_parent_line(std::move(*line), revisions[at])});
  }
  found.ids = std::move(revisions);
  return found;
}

}  // namespace

FirstParentWalksBeside::FirstParentWalksBeside(std::filesystem::path path,
                                               std::vector<std::string> revisions)
    : future_(start_beside(resolve_and_walk, std::move(path), std::move(revisions))) {}

FirstParentWalksBeside::~FirstParentWalksBeside() {
  if (future_.valid()) future_.wait();
}

const FirstParentWalksBeside::Found& FirstParentWalksBeside::found() {
  if (!found_) found_ = future_.get();
  return *found_;
}

Result<std::vector<std::string>> FirstParentWalksBeside::ids() { return found().ids; }

Result<std::optional<std::vector<LineCommit>>> FirstParentWalksBeside::line_down_to(
    const std::filesystem::path& repository, const std::string& head, const std::string& commit) {
  for (const Walk& walk : found().walks) {
    if (walk.commit == commit && walk.walked.top == head) return walk.walked.line;
  }
  return first_parent_line_down_to(repository, head, commit);
}

}  // namespace vellumark
