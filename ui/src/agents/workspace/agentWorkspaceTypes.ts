// The agent column's shapes, shared by its state holder, its model functions and its views.
import type { AgentKind } from "../../ipc/generated/commandArguments";
import type { AgentSessionSummary, AvailableAgents } from "../../ipc/generated/commandResults";

export type { AgentKind, AgentSessionSummary, AvailableAgents };

/** A terminal tab of the console's tab model that holds a conversation with an agent. */
export interface AgentTab {
  id: number;
  label: string;
  agent: AgentKind;
  alias?: string;
  agentSessionId?: string;
  /** False when the conversation was started outside this application and is only followed. */
  agentSessionOwned?: boolean;
  /** The conversation's folder when it differs from the repository the tab is filed under. */
  agentSessionOrigin?: string;
  emptyOrigin?: boolean;
  agentLaunchVersion?: number;
}

export interface AgentPanelState {
  sessions: AgentTab[];
  activeId: number | null;
}

export interface PinnedAgentSession {
  repositoryPath: string;
  sessionId: number;
  agent: AgentKind;
  agentSessionId?: string;
  agentSessionOrigin?: string;
  alias?: string;
  emptyOrigin?: boolean;
  tabId?: number;
}

export interface RetainedAgentSession {
  repositoryPath: string;
  sessionId: number;
  selectionPath: string;
}

export type AgentTabStatus = "running" | "scheduled" | "attention" | "completed";

/** One entry of the column header's combined tab list. */
export interface CombinedAgentTab {
  tab: AgentTab;
  /** The repository whose side state holds the tab. */
  repositoryPath: string;
  /** The conversation's origin: pin, status or retained entry path, else the selection. */
  originPath: string;
  label: string;
  pinned: boolean;
  status: AgentTabStatus | null;
}

export interface AgentPresentation {
  available: boolean;
  defaultAgentKind: AgentKind | null;
  defaultAgentLabel: string | null;
  options: { kind: AgentKind; label: "Claude" | "Codex" }[];
}

/** An activity record of "vellumark:agent-session-activity". */
export interface AgentSessionActivity {
  agent: AgentKind;
  sessionId: string;
  repositoryPath: string;
  title: string;
  updatedAt: number;
  emptyOrigin?: boolean;
}

/** What the column's views read from the state holder and the actions they call. */
export interface AgentWorkspace {
  availableAgents: AvailableAgents | null;
  presentation: AgentPresentation;
  selectedRepositoryPath: string | null;
  columnOpen: boolean;
  /** The repository path the agent choice panel is shown for, or null. */
  choicePath: string | null;
  tabs: CombinedAgentTab[];
  /** Every agent tab of every repository (the "All open agent tabs" menu): `tabs` first, then the others. */
  allTabs?: CombinedAgentTab[];
  activeTabId: number | null;
  emptyOriginPath: string | null;
  /** Per origin path, the mark its repository tab shows for its unpinned agent tabs. */
  repositoryAttention?: Record<string, "needs-attention" | "turn-complete">;
  /** Why the empty origin folder could not be prepared, for the tab that asks for it. */
  emptyOriginError?: string | null;
  open: (path: string, agent?: AgentKind) => void;
  toggle: () => void;
  close: () => void;
  show: () => void;
  dismissChoice: () => void;
  requestChoice: () => void;
  /** A choice in the agent choice panel: remembers the agent and the acknowledged access, then opens it. */
  chooseAgent?: (agent: AgentKind) => void;
  selectDefaultAgent: (agent: AgentKind) => void;
  addTab: (agent: AgentKind) => void;
  selectTab: (tabId: number) => void;
  closeTab: (tabId: number) => void;
  reorderTabs: (tabIds: number[]) => void;
  renameTab: (tabId: number, text: string) => void;
  setPinned: (tabId: number, pinned: boolean) => void;
  reportConversationId: (tabId: number, agentSessionId: string) => void;
  reportConversationMissing: (tabId: number) => void;
  resumeConversation: (tabId: number, summary: AgentSessionSummary, emptyOrigin?: boolean) => void;
  setTabStatus: (tabId: number, status: AgentTabStatus | null) => void;
  /** Remembers the repository's default agent without opening or adding a tab. */
  rememberDefaultAgent?: (repositoryPath: string, agent: AgentKind) => void;
  /** Records that the user accepted agent access for the repository. */
  acknowledgeAgentAccess?: (repositoryPath: string) => void;
  queryRecentAgentSessions: (query: {
    agent: AgentKind;
    cwd: string;
    searchQuery: string;
    repoOnly: boolean;
    limit: number;
  }) => Promise<AgentSessionSummary[]>;
  /**
   * The origin picker of a new tab: moves it to the empty origin (prepared first when needed) or
   * to another open repository, pinned there and active. A failure lands in `emptyOriginError`.
   */
  convertTabOrigin?: (tabId: number, destination: { emptyOrigin: true } | { path: string }) => Promise<void>;
  /** The change-origin menu of a conversation with an id: the path becomes its origin. */
  moveConversationOrigin?: (tabId: number, path: string) => void;
  /** The rotation shortcut: activates the next (1) or previous (−1) tab; false when there was nothing to rotate. */
  rotateTab?: (direction: -1 | 1) => boolean;
  /** The close shortcut: closes the active tab unless it is pinned; false when nothing was closed. */
  closeActiveTab?: () => boolean;
}
