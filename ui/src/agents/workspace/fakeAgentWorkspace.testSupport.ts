// A stand-in for the column's state holder in the views' tests: fixed values the test chooses,
// and every action recorded by name with its arguments.
import type { AgentWorkspace } from "./agentWorkspaceTypes";
import { agentPresentation } from "./defaultAgent";

export interface RecordedAction {
  action: string;
  args: unknown[];
}

export interface FakeAgentWorkspace extends AgentWorkspace {
  calls: RecordedAction[];
}

type Values = Partial<Pick<AgentWorkspace, Exclude<keyof AgentWorkspace, ActionName>>>;
type ActionName = {
  [K in keyof AgentWorkspace]-?: NonNullable<AgentWorkspace[K]> extends (...args: never[]) => unknown ? K : never;
}[keyof AgentWorkspace];

const ACTIONS: readonly ActionName[] = [
  "open",
  "toggle",
  "close",
  "show",
  "dismissChoice",
  "requestChoice",
  "chooseAgent",
  "selectDefaultAgent",
  "addTab",
  "selectTab",
  "closeTab",
  "reorderTabs",
  "renameTab",
  "setPinned",
  "reportConversationId",
  "reportConversationMissing",
  "resumeConversation",
  "setTabStatus",
  "queryRecentAgentSessions",
  "rotateTab",
  "closeActiveTab",
];

/** A workspace with the given values; `queryRecentAgentSessions` answers an empty list, the shortcuts report nothing done. */
export function fakeAgentWorkspace(values: Values = {}): FakeAgentWorkspace {
  const calls: RecordedAction[] = [];
  const availableAgents = values.availableAgents ?? null;
  const record = (action: string) => (...args: unknown[]) => {
    calls.push({ action, args });
    if (action === "queryRecentAgentSessions") return Promise.resolve([]);
    if (action === "rotateTab" || action === "closeActiveTab") return false;
    return undefined;
  };
  const actions = Object.fromEntries(ACTIONS.map((name) => [name, record(name)])) as unknown as Pick<AgentWorkspace, ActionName>;
  return {
    availableAgents,
    presentation: agentPresentation(availableAgents, null),
    selectedRepositoryPath: null,
    columnOpen: false,
    choicePath: null,
    tabs: [],
    allTabs: values.tabs ?? [],
    activeTabId: null,
    emptyOriginPath: null,
    emptyOriginError: null,
    repositoryAttention: {},
    ...values,
    ...actions,
    calls,
  };
}
