#pragma once

// The plans of reverting and of cherry-picking one commit: the commit's changes against its
// compared parent (the chosen mainline of a merge, else the first), the state of the working
// tree, and whether HEAD already holds the commit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history/inspection/commit_details.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

// The word the messages and git's verb use.
constexpr std::string_view pick_action_word(PickAction action) {
  return action == PickAction::Revert ? "revert" : "cherry-pick";
}

// The plan computation, shared by the plan commands and the executes' recomputation.
template <PickAction Action>
Result<PickPlan<Action>> plan_pick_preview(const std::filesystem::path& path,
                                           const std::string& commit,
                                           std::optional<std::uint64_t> mainline);

inline Result<RevertPlan> plan_revert_preview(const std::filesystem::path& path,
                                              const std::string& commit,
                                              std::optional<std::uint64_t> mainline) {
  return plan_pick_preview<PickAction::Revert>(path, commit, mainline);
}
inline Result<CherryPickPlan> plan_cherry_pick_preview(const std::filesystem::path& path,
                                                       const std::string& commit,
                                                       std::optional<std::uint64_t> mainline) {
  return plan_pick_preview<PickAction::CherryPick>(path, commit, mainline);
}

// The mainline rules: a merge takes one between 1 and its parent count, any other commit none.
Result<void> check_mainline(PickAction action, std::size_t parent_count,
                            std::optional<std::uint64_t> mainline);

// The commit's changes against the parent at the mainline's position, read afresh, when the
// mainline lies within the parents; otherwise the details as given.
Result<CommitDetails> preview_pick_changes(const std::filesystem::path& repository,
                                           const std::string& commit, CommitDetails details,
                                           std::optional<std::uint64_t> mainline);

// The fields of a plan that come from the commit's details.
template <PickAction Action>
void fill_pick_changes(PickPlan<Action>& plan, CommitDetails details) {
  plan.subject = std::move(details.subject);
  plan.files = std::move(details.files);
  plan.additions = details.additions;
  plan.deletions = details.deletions;
}

}  // namespace vellumark
