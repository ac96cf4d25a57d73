#pragma once

// The working-tree repository of the action tests, with the hunk and line actions called as the
// interface calls them: on a side's patch read through the file patch query.

#include <memory>
#include <string>
#include <vector>

#include "lib/repository_caches.h"
#include "repository/call_context.h"

#include "working_tree/actions/working_tree_actions_fixture.h"
#include "working_tree/patch/hunk_action.h"
#include "working_tree/patch/hunk_patch.h"
#include "working_tree/patch/working_tree_file_patch.h"

namespace vellumark::testing {

class PatchActionTest : public WorkingTreeActionsTest {
 public:
  // A call on the repository, sharing what it keeps with the test's other calls, as the
  // window's calls share the application's caches.
  CallContext call() const { return CallContext(repo(), caches_); }
  // The side's patch as the view reads it, with `context` lines around each change.
  std::vector<PatchLine> shown(const std::string& file, bool staged,
                               std::optional<std::uint32_t> context = std::nullopt) {
    auto result = build_working_tree_file_patch(
        {repo().string(), file, staged, PatchWhitespace::Show, context, 1});
    EXPECT_TRUE(result) << (result ? "" : result.error().payload());
    return result ? result->patch.lines : std::vector<PatchLine>();
  }
  std::string fingerprint_of(const std::string& file, bool staged, std::size_t position,
                             std::optional<std::uint32_t> context = std::nullopt) {
    auto fingerprint = hunk_fingerprint(shown(file, staged, context), position);
    return fingerprint ? *fingerprint : fingerprint.error().payload();
  }
  std::string hunk(const std::string& file, bool staged, std::size_t position,
                   contract::WorkingTreeHunkAction action,
                   std::optional<std::string> expected = std::nullopt) {
    return outcome(apply_working_tree_hunk_work(
        call(), {repo().string(), file, staged, position, action, std::move(expected)}));
  }
  std::string cached_diff() { return git_in(repo(), {"diff", "--cached", "--no-color"}).out; }
  std::string worktree_diff() { return git_in(repo(), {"diff", "--no-color"}).out; }
  // The index and the working-tree file as bytes: what a refusal must leave alone.
  std::string state() { return fingerprint(); }

 private:
  std::shared_ptr<RepositoryCaches> caches_ = std::make_shared<RepositoryCaches>();
};

// The hunk and line actions by their short names.
inline constexpr auto kStage = contract::WorkingTreeHunkAction::Stage;
inline constexpr auto kUnstage = contract::WorkingTreeHunkAction::Unstage;
inline constexpr auto kDiscard = contract::WorkingTreeHunkAction::Discard;

// Lines "1" to "n", each with "\n".
inline std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + "\n";
  return text;
}

}  // namespace vellumark::testing
