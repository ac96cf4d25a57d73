// The column header's one list of tabs across repositories: pinned tabs, tabs with a status,
// tabs retained for the selected repository, then the selected repository's own, each once,
// in the user's order.
import type {
  AgentPanelState,
  AgentTab,
  AgentTabStatus,
  CombinedAgentTab,
  PinnedAgentSession,
  RetainedAgentSession,
} from "./agentWorkspaceTypes";
import { pinTabId } from "./pins";
import { agentTabLabel, type RepositoryNameOf } from "./tabLabels";

export interface CombinedListInput {
  sideStates: Readonly<Record<string, AgentPanelState>>;
  pins: readonly PinnedAgentSession[];
  statuses: Readonly<Record<number, AgentTabStatus>>;
  retained: readonly RetainedAgentSession[];
  selectedPath: string | null;
  /** Tab ids in the order the user dragged them to (or froze by pinning). */
  savedOrder: readonly number[];
  /** The keys of the stored tab order. */
  storedOrder: readonly string[];
  repositoryName: RepositoryNameOf;
}

const NUL = "\u0000";

/** The conversation a tab shows: its origin, agent and conversation id; none for a new tab. */
export function nativeIdentity(path: string, tab: AgentTab): string | null {
  return tab.agentSessionId ? [tab.agentSessionOrigin ?? path, tab.agent, tab.agentSessionId].join(NUL) : null;
}

/** The stored order's key of a tab: path, agent and the alias, else the conversation id, else (empty origin) the tab id. */
export function tabOrderKey(path: string, tab: AgentTab): string | null {
  const identity = tab.alias || tab.agentSessionId || (tab.emptyOrigin ? String(tab.id) : "");
  return identity ? [path, tab.agent, identity].join(NUL) : null;
}

export function buildCombinedTabs(input: CombinedListInput): CombinedAgentTab[] {
  const { sideStates, selectedPath } = input;
  const listed: { tab: AgentTab; path: string }[] = [];
  const ids = new Set<number>();
  const identities = new Set<string>();
  const add = (path: string, tab: AgentTab | undefined) => {
    if (!tab || ids.has(tab.id)) return;
    const identity = nativeIdentity(path, tab);
    if (identity !== null && identities.has(identity)) return;
    ids.add(tab.id);
    if (identity !== null) identities.add(identity);
    listed.push({ tab, path });
  };
  const tabIn = (path: string, id: number) => sideStates[path]?.sessions.find((tab) => tab.id === id);

  for (const pin of input.pins) add(pin.repositoryPath, tabIn(pin.repositoryPath, pinTabId(pin)));
  for (const [path, state] of Object.entries(sideStates)) {
    for (const tab of state.sessions) if (input.statuses[tab.id]) add(path, tab);
  }
  for (const entry of input.retained) {
    if (entry.selectionPath === selectedPath) add(entry.repositoryPath, tabIn(entry.repositoryPath, entry.sessionId));
  }
  if (selectedPath !== null) for (const tab of sideStates[selectedPath]?.sessions ?? []) add(selectedPath, tab);

  const rank = (entry: { tab: AgentTab; path: string }, natural: number): [number, number] => {
    const saved = input.savedOrder.indexOf(entry.tab.id);
    if (saved >= 0) return [0, saved];
    const key = tabOrderKey(entry.path, entry.tab);
    const restored = key === null ? -1 : input.storedOrder.indexOf(key);
    return restored >= 0 ? [1, restored] : [2, natural];
  };
  const ordered = listed
    .map((entry, natural) => ({ entry, rank: rank(entry, natural) }))
    .sort((left, right) => left.rank[0] - right.rank[0] || left.rank[1] - right.rank[1])
    .map(({ entry }) => entry);

  const pinnedIds = new Set(input.pins.map(pinTabId));
  return ordered.map(({ tab, path }) => ({
    tab,
    repositoryPath: path,
    originPath: path,
    label: agentTabLabel(tab, path, input.repositoryName),
    pinned: pinnedIds.has(tab.id),
    status: input.statuses[tab.id] ?? null,
  }));
}

/** Every agent tab of every repository, the combined list's first and in its order, then the rest as filed. */
export function everyAgentTab(input: CombinedListInput, combined: readonly CombinedAgentTab[]): CombinedAgentTab[] {
  const listed = new Set(combined.map((entry) => entry.tab.id));
  const pinnedIds = new Set(input.pins.map(pinTabId));
  const rest: CombinedAgentTab[] = [];
  for (const [path, state] of Object.entries(input.sideStates)) {
    for (const tab of state.sessions) {
      if (listed.has(tab.id)) continue;
      listed.add(tab.id);
      rest.push({
        tab,
        repositoryPath: path,
        originPath: path,
        label: agentTabLabel(tab, path, input.repositoryName),
        pinned: pinnedIds.has(tab.id),
        status: input.statuses[tab.id] ?? null,
      });
    }
  }
  return [...combined, ...rest];
}

/** The stored order after a change: the list's keys in its order, then earlier keys of tabs not listed. */
export function nextStoredOrder(list: readonly CombinedAgentTab[], storedOrder: readonly string[]): string[] {
  const keys = list.map((entry) => tabOrderKey(entry.repositoryPath, entry.tab)).filter((key): key is string => key !== null);
  const shown = new Set(keys);
  return [...new Set([...keys, ...storedOrder.filter((key) => !shown.has(key))])];
}
