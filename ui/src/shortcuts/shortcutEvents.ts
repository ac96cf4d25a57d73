// The in-page window events the shortcut handler sends. The close and rotate requests are
// cancelable: the view that handled one cancels it, so the handler knows to stop there.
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
