// Which tab a commit or pull-request message request goes to, and what happens without one.
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";

export const SESSION_REQUIRED_TEXT = "Choose an agent to generate a commit message in a default session.";

/** No tab can take the request and no agent was chosen: the caller offers these agents. */
export class AgentSessionRequiredError extends Error {
  constructor(readonly agents: AgentKind[]) {
    super(SESSION_REQUIRED_TEXT);
    this.name = "AgentSessionRequiredError";
  }
}

export const installedAgents = (available: AvailableAgents | null): AgentKind[] =>
  (["claude", "codex"] as const).filter((agent) => available?.[agent] === true);

/**
 * A writable tab working in the repository (of the requested agent when given): the active one
 * filed under the repository, else the active one filed elsewhere, else the first.
 */
export function messageTargetTab(
  tabs: readonly CombinedAgentTab[],
  activeTabId: number | null,
  repositoryPath: string,
  agent: AgentKind | null,
): CombinedAgentTab | null {
  const writable = tabs.filter(
    (entry) =>
      entry.tab.agentSessionOwned !== false &&
      !entry.tab.emptyOrigin &&
      entry.originPath === repositoryPath &&
      (agent === null || entry.tab.agent === agent),
  );
  const active = writable.filter((entry) => entry.tab.id === activeTabId);
  return active.find((entry) => entry.repositoryPath === repositoryPath) ?? active[0] ?? writable[0] ?? null;
}

export type MessageRoute = { kind: "tab"; entry: CombinedAgentTab } | { kind: "new"; agent: AgentKind };

/**
 * The tab, else a new default session of the requested agent, else of the default agent once the
 * user has accepted that default sessions use tokens; otherwise the user has to choose.
 */
export function messageRoute(
  target: CombinedAgentTab | null,
  requested: AgentKind | null,
  defaultAgent: AgentKind | null,
  available: AvailableAgents | null,
  tokenWarningDismissed: boolean,
): MessageRoute {
  if (target) return { kind: "tab", entry: target };
  if (requested) return { kind: "new", agent: requested };
  if (tokenWarningDismissed && defaultAgent) return { kind: "new", agent: defaultAgent };
  throw new AgentSessionRequiredError(defaultAgent ? [defaultAgent] : installedAgents(available));
}
