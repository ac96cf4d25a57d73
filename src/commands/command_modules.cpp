/*
 * Joins the handlers of the command modules into one list, of the type the `CommandDispatcher`
 * constructor takes. The dispatcher indexes that list by command name and looks up each call in
 * the command table before it looks for a handler. A module therefore takes part only by being
 * named here, and a handler is reached only if its name also has a row in the table.
 */
#include "commands/command_modules.h"

#include "commands/agent_sessions/agent_session_commands.h"
#include "commands/agent_sessions/agent_session_store_commands.h"
#include "commands/agent_sessions/agent_transcript_commands.h"
#include "commands/application/application_commands.h"
#include "commands/branch_actions/branch_action_commands.h"
#include "commands/claude/claude_session_commands.h"
#include "commands/codex/codex_session_commands.h"
#include "commands/desktop/desktop_commands.h"
#include "commands/git_command/git_operation_log_commands.h"
#include "commands/history/commit_inspection_commands.h"
#include "commands/history/file_patch_commands.h"
#include "commands/history/history_page_commands.h"
#include "commands/history/history_search_commands.h"
#include "commands/history_actions/history_action_commands.h"
#include "commands/history_actions/interactive_rebase_commands.h"
#include "commands/history_actions/merge_action_commands.h"
#include "commands/history_actions/operation_recovery_commands.h"
#include "commands/history_actions/rebase_commands.h"
#include "commands/history_actions/recompose_commands.h"
#include "commands/hosting/hosting_provider_commands.h"
#include "commands/hosting/pull_request_creation_commands.h"
#include "commands/hosting/pull_request_detail_commands.h"
#include "commands/hosting/pull_request_inbox_commands.h"
#include "commands/hosting/workflow_commands.h"
#include "commands/onboarding/onboarding_commands.h"
#include "commands/references/reference_commands.h"
#include "commands/remote_actions/remote_commands.h"
#include "commands/repository/read_backend_commands.h"
#include "commands/repository/repository_access_commands.h"
#include "commands/stashes/stash_commands.h"
#include "commands/terminal/terminal_commands.h"
#include "commands/tool_compatibility/tool_compatibility_commands.h"
#include "commands/working_tree/working_tree_commands.h"
#include "commands/working_tree/worktree_commands.h"
#include "commands/working_tree_actions/working_tree_action_commands.h"
#include "commands/working_tree_commit/working_tree_commit_commands.h"

namespace vellumark {

// Builds a new list on each call and keeps nothing between calls, so the caller owns the handlers
// it receives.
std::vector<CommandHandler> all_command_handlers() {
  std::vector<CommandHandler> handlers;
  // The braced list holds function pointers of a single type, so a module function must take no
  // parameters and return a vector of `CommandHandler`, or the loop does not compile. A module
  // left out causes no build error here: its commands still have their table rows, and the
  // dispatcher answers that they are not available. Order matters only for duplicates, since the
  // dispatcher's `emplace` keeps the first handler of a name: if two modules gave the same
  // command, the one listed earlier would answer it.
  for (auto module : {application_commands,
                      desktop_commands,
                      git_operation_log_commands,
                      read_backend_commands,
                      repository_access_commands,
                      working_tree_commands,
                      worktree_commands,
                      reference_commands,
                      history_page_commands,
                      history_search_commands,
                      commit_inspection_commands,
                      file_patch_commands,
                      remote_commands,
                      remote_push_commands,
                      history_action_commands,
                      merge_action_commands,
                      operation_recovery_commands,
                      rebase_commands,
                      interactive_rebase_commands,
                      recompose_commands,
                      onboarding_commands,
                      working_tree_action_commands,
                      working_tree_commit_commands,
                      stash_commands,
                      branch_action_commands,
                      tool_compatibility_commands,
                      hosting_provider_commands,
                      pull_request_creation_commands,
                      pull_request_inbox_commands,
                      workflow_commands,
                      pull_request_detail_commands,
                      terminal_commands,
                      agent_session_commands,
                      claude_session_commands,
                      codex_session_commands,
                      agent_session_store_commands,
                      agent_transcript_commands}) {
    // The vector returned by `module()` is a temporary that lives until this inner loop ends, so
    // its elements can be bound by reference and moved out. Moving hands over each handler's
    // stored work instead of copying it. A module that returns an empty vector adds nothing.
    for (CommandHandler& handler : module()) handlers.push_back(std::move(handler));
  }
  return handlers;
}

}  // namespace vellumark
