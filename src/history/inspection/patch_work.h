#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "history/inspection/patch_records.h"
#include "repository/call_context.h"

namespace vellumark {

// One file of a commit against one of its parents (the first when none is asked for), or
// against nothing for a root commit.
struct CommitFilePatchRequest {
  std::string commit;
  std::optional<std::string> parent;
  std::string file_path;
  std::optional<std::string> old_path;
  PatchWhitespace whitespace = PatchWhitespace::Show;
  std::optional<std::uint32_t> context_lines;
  std::uint64_t generation = 0;
};

// One file between two revisions.
struct CompareFilePatchRequest {
  std::string base;
  std::string target;
  std::string file_path;
  std::optional<std::string> old_path;
  PatchWhitespace whitespace = PatchWhitespace::Show;
  std::optional<std::uint32_t> context_lines;
  std::uint64_t generation = 0;
};

// The patches of the call's repository.
Result<FilePatchResult> query_commit_file_patch_work(const CallContext& call,
                                                     const CommitFilePatchRequest& request);
// The stash patch command calls this once it has chosen the stash commit and its parent.
Result<FilePatchResult> build_stash_file_patch(const CallContext& call,
                                               const CommitFilePatchRequest& request);
Result<FilePatchResult> query_compare_file_patch_work(const CallContext& call,
                                                      const CompareFilePatchRequest& request);

}  // namespace vellumark
