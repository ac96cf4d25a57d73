// Every event the interface sends to itself through the window (or one of its elements), by its
// name, with what it carries as its detail (undefined: nothing). Senders and listeners take the
// names from here so that each is spelt once; the backend's own events are in ipc/events.ts.
import type {
  AgentRequestAcceptedDetail,
  AgentRequestCompletedDetail,
  CancelAgentRequestDetail,
  SendToTerminalDetail,
} from "../agents/requests/agentEvents";
import type { MenuEvent } from "../ipc/events";
import type { WorktreeRecord } from "../repository/types";

// The shortcut handler's requests. The close and rotate ones are cancelable: the view that
// handled one cancels it, so the handler knows to stop there.
export const CLOSE_AGENT_TAB_EVENT = "vellumark:close-visible-agent-tab";
export const ROTATE_AGENT_TAB_EVENT = "vellumark:rotate-visible-agent-tab";
export const CLOSE_TERMINAL_TAB_EVENT = "vellumark:close-visible-terminal-tab";
export const ROTATE_TERMINAL_TAB_EVENT = "vellumark:rotate-visible-terminal-tab";
export const ADD_TERMINAL_TAB_EVENT = "vellumark:add-visible-terminal-tab";
export const OPEN_TERMINAL_EVENT = "vellumark:open-terminal";
export const FOCUS_CONSOLE_EVENT = "vellumark:focus-repository-console";
export const TOGGLE_SIDEBAR_EVENT = "vellumark:toggle-sidebar";
export const FOCUS_DIFF_FIND_EVENT = "vellumark:focus-diff-find";
// Opens the find bar of the agent conversation in the given panel (detail `panel`).
export const FOCUS_AGENT_FIND_EVENT = "vellumark:focus-agent-find";
// The agent column: toggled (focusing its composer when it opens), or opened and focused.
export const TOGGLE_AGENT_COLUMN_EVENT = "vellumark:toggle-agent-column";
export const OPEN_AGENT_COLUMN_EVENT = "vellumark:open-agent-column";
export const FOCUS_HISTORY_FILTER_EVENT = "vellumark:focus-history-filter";
export const FOCUS_HISTORY_EVENT = "vellumark:focus-history";

// The agent column and the conversation views (sent through agents/requests/agentEvents.ts).
export const SEND_TO_TERMINAL_EVENT = "vellumark:send-to-terminal";
export const AGENT_REQUEST_ACCEPTED_EVENT = "vellumark:agent-request-accepted";
export const AGENT_REQUEST_COMPLETED_EVENT = "vellumark:agent-request-completed";
export const CANCEL_AGENT_REQUEST_EVENT = "vellumark:cancel-agent-request";
export const AGENT_SESSION_ACTIVITY_EVENT = "vellumark:agent-session-activity-changed";

// The file browser's menu requests, and revealing a path in its repository tree.
export const BEGIN_CREATE_FILE_EVENT = "vellumark:begin-create-file";
export const BEGIN_CREATE_FOLDER_EVENT = "vellumark:begin-create-folder";
export const BEGIN_RENAME_ENTRY_EVENT = "vellumark:begin-rename-entry";
export const DELETE_ENTRY_EVENT = "vellumark:delete-entry";
export const SHOW_IN_REPOSITORY_TREE_EVENT = "vellumark:show-in-repository-tree";

// The draft review: the commit subject takes the focus (detail: what had it), a row is shown.
export const FOCUS_COMPOSER_EVENT = "vellumark:focus-commit-subject";
export const REVEAL_DRAFT_ROW_EVENT = "vellumark:reveal-draft-row";
export const FOCUS_REVIEW_PANEL_EVENT = "vellumark:focus-draft-review";

// The worktree menus ask for a creation or a removal.
export const CREATE_WORKTREE_EVENT = "vellumark:create-worktree";
export const REMOVE_WORKTREE_EVENT = "vellumark:remove-worktree";

// The shell's settings (detail: the section) and setup screens.
export const OPEN_SETTINGS_EVENT = "vellumark:open-settings";
export const OPEN_SETUP_EVENT = "vellumark:open-setup";

// The native menu's repository choices, sent on in the page under the menu's own names.
export const OPEN_REPOSITORY_FOLDER_EVENT = "open-repository-folder" satisfies MenuEvent;
export const OPEN_REPOSITORY_IN_IDE_EVENT = "open-repository-in-ide" satisfies MenuEvent;
export const OPEN_WORKTREES_EVENT = "open-worktrees" satisfies MenuEvent;

export const EDIT_REBASE_PLAN_EVENT = "vellumark:edit-rebase-plan";
export const TAB_NAMES_CHANGED_EVENT = "vellumark:repository-tab-names-changed";
export const PINNED_HOSTING_WORKFLOWS_EVENT = "pinned-hosting-workflows-changed";

// -1 for the previous tab, 1 for the next.
export type TabRotation = -1 | 1;

/** What each event carries as its detail. */
export interface WindowEventDetails {
  [CLOSE_AGENT_TAB_EVENT]: undefined;
  [ROTATE_AGENT_TAB_EVENT]: { direction: TabRotation };
  [CLOSE_TERMINAL_TAB_EVENT]: undefined;
  [ROTATE_TERMINAL_TAB_EVENT]: { direction: TabRotation };
  [ADD_TERMINAL_TAB_EVENT]: { terminalFocused: boolean };
  [OPEN_TERMINAL_EVENT]: undefined;
  [FOCUS_CONSOLE_EVENT]: undefined;
  [TOGGLE_SIDEBAR_EVENT]: undefined;
  [FOCUS_DIFF_FIND_EVENT]: undefined;
  [FOCUS_AGENT_FIND_EVENT]: { panel: unknown };
  [TOGGLE_AGENT_COLUMN_EVENT]: undefined;
  [OPEN_AGENT_COLUMN_EVENT]: undefined;
  [FOCUS_HISTORY_FILTER_EVENT]: undefined;
  [FOCUS_HISTORY_EVENT]: undefined;
  [SEND_TO_TERMINAL_EVENT]: SendToTerminalDetail;
  [AGENT_REQUEST_ACCEPTED_EVENT]: AgentRequestAcceptedDetail;
  [AGENT_REQUEST_COMPLETED_EVENT]: AgentRequestCompletedDetail;
  [CANCEL_AGENT_REQUEST_EVENT]: CancelAgentRequestDetail;
  [AGENT_SESSION_ACTIVITY_EVENT]: undefined;
  [BEGIN_CREATE_FILE_EVENT]: { directory?: string } | undefined;
  [BEGIN_CREATE_FOLDER_EVENT]: { directory?: string } | undefined;
  [BEGIN_RENAME_ENTRY_EVENT]: { path: string; isDirectory?: boolean };
  [DELETE_ENTRY_EVENT]: { path: string; isDirectory?: boolean };
  [SHOW_IN_REPOSITORY_TREE_EVENT]: { path: string; isDirectory: boolean };
  [FOCUS_COMPOSER_EVENT]: Element | null;
  [REVEAL_DRAFT_ROW_EVENT]: { path: string };
  [FOCUS_REVIEW_PANEL_EVENT]: undefined;
  [CREATE_WORKTREE_EVENT]: { repositoryPath: string };
  [REMOVE_WORKTREE_EVENT]: { repositoryPath: string; worktree: WorktreeRecord };
  [OPEN_SETTINGS_EVENT]: { section: string };
  [OPEN_SETUP_EVENT]: undefined;
  [OPEN_REPOSITORY_FOLDER_EVENT]: undefined;
  [OPEN_REPOSITORY_IN_IDE_EVENT]: undefined;
  [OPEN_WORKTREES_EVENT]: undefined;
  [EDIT_REBASE_PLAN_EVENT]: { branch: string; tip: string };
  [TAB_NAMES_CHANGED_EVENT]: undefined;
  [PINNED_HOSTING_WORKFLOWS_EVENT]: undefined;
}

export type WindowEventName = keyof WindowEventDetails;

