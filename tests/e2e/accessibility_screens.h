#pragma once

#include <array>
#include <string_view>

namespace vellumark::e2e {

// The screens whose accessibility violations fail their journey. Every other screen is checked
// and its report saved, but only these have been brought to the bar (text 4.5:1, every control
// named, in both themes). A name ending in "*" covers every screen that begins with the rest.
// Widen the list as screens are fixed.
inline constexpr std::array accessibility_enforced_screens = {
    std::string_view("ssh-settings-*"),
    std::string_view("shell-*"),
    std::string_view("draft-review-*"),
    std::string_view("branches-*"),
    std::string_view("setup-*"),
    std::string_view("desktop-*"),
    std::string_view("about-*"),
    std::string_view("feedback-*"),
    std::string_view("licences-*"),
    std::string_view("installed-*"),
    std::string_view("background-tab-*"),
    std::string_view("history-columns-*"),
    std::string_view("claude-composer-*"),
    std::string_view("stashes-*"),
    std::string_view("shortcuts-*"),
    std::string_view("remote-tags-*"),
    std::string_view("remote-stack-*"),
    std::string_view("remote-branch-deleted"),
    std::string_view("pull-request-details"),
    std::string_view("pull-request-diff-at-comment"),
    std::string_view("pull-request-worktree-dialog"),
    std::string_view("pull-request-worktree-opened"),
    std::string_view("pull-request-created"),
    std::string_view("pull-request-creation-locked"),
    std::string_view("rebase-branch-*"),
    std::string_view("rebase-running-*"),
    std::string_view("rebase-undo-refused"),
    std::string_view("rebase-undone"),
    std::string_view("rebase-conflict-pane"),
    std::string_view("rebase-conflict-aborted"),
    std::string_view("rebase-selection-*"),
    std::string_view("rebase-head-changed"),
    std::string_view("rebase-other-branch-*"),
    std::string_view("workspace-repository-dark"),
    std::string_view("workspace-initialise-dark"),
    std::string_view("workspace-console-dark"),
    std::string_view("workspace-clone-running-dark"),
    std::string_view("workspace-tabs-*"),
    std::string_view("workspace-refresh-dark"),
    std::string_view("workspace-rail-dark"),
    std::string_view("history-first-page-dark"),
    std::string_view("history-search-dark"),
    std::string_view("history-filtered-*"),
    std::string_view("history-preset-help-dark"),
    std::string_view("hosting-*"),
};

inline bool accessibility_enforced(std::string_view screen) {
  for (std::string_view entry : accessibility_enforced_screens) {
    if (entry.ends_with('*') ? screen.starts_with(entry.substr(0, entry.size() - 1))
                             : screen == entry) {
      return true;
    }
  }
  return false;
}

}  // namespace vellumark::e2e
