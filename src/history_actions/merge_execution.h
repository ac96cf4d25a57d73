#pragma once

// The merge of a confirmed plan into what HEAD stands on, in one of five modes, against the
// state the plan saw: HEAD, the target and a clean working tree.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "records/command_arguments.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

inline constexpr std::string_view kAlreadyMergedRefusal =
    "the selected branch is already merged into HEAD";

// What the checks hand to a mode.
struct MergeContext {
  RepositorySnapshot before;         // read first, before anything ran
  std::filesystem::path repository;  // where every git command of the merge runs
  MergePlan plan;                    // recomputed by the execution
  std::string source_name;           // as it came: for messages and labels, never for git
  std::string head_ref;              // the reference HEAD moves
};

Result<MergeResult> execute_merge_work(const std::filesystem::path& path, const std::string& target,
                                       const std::string& source_name,
                                       const std::string& expected_head,
                                       const std::string& expected_target,
                                       contract::MergeMode mode);

}  // namespace vellumark
