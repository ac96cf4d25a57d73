// A changed combined list (a tab closed, added, selected or moved) applied back to the
// repositories' side states, the remembered conversations, the pins and the retained entries.
import type { AgentPanelState, AgentTab, CombinedAgentTab } from "./agentWorkspaceTypes";
import { forgetSession } from "./agentStoredState";
import { conversationPath, type AgentColumnState } from "./columnState";
import { pinTabId } from "./pins";

export interface NextListEntry {
  tab: AgentTab;
  /** Where the tab is filed; new tabs without one go under a removed tab's path or the selection. */
  repositoryPath?: string;
}

const sameConversation = (left: AgentTab, right: AgentTab) =>
  left.agentSessionId !== undefined && left.agent === right.agent && left.agentSessionId === right.agentSessionId;

export function applyTabList(
  state: AgentColumnState,
  previous: readonly CombinedAgentTab[],
  next: readonly NextListEntry[],
  activeId: number | null,
): AgentColumnState {
  const nextIds = new Set(next.map((entry) => entry.tab.id));
  const previousIds = new Set(previous.map((entry) => entry.tab.id));
  const removed = previous.filter((entry) => !nextIds.has(entry.tab.id));
  const removedIds = new Set(removed.map((entry) => entry.tab.id));
  const holderOf = new Map(previous.map((entry) => [entry.tab.id, entry.repositoryPath]));
  const fallbackPath = removed[0]?.repositoryPath ?? state.selectedPath;

  let stored = state.stored;
  for (const entry of removed) {
    stored = forgetSession(stored, conversationPath(entry.repositoryPath, entry.tab), entry.tab.agent, entry.tab.agentSessionId);
  }

  const placed = next.map((entry) => {
    const path = holderOf.get(entry.tab.id) ?? entry.repositoryPath ?? fallbackPath;
    return { tab: entry.tab, path };
  });
  const affected = new Set<string>();
  for (const entry of previous) affected.add(entry.repositoryPath);
  for (const entry of placed) if (entry.path !== null) affected.add(entry.path);

  const sideStates: Record<string, AgentPanelState> = { ...state.sideStates };
  for (const path of affected) {
    const current = sideStates[path] ?? { sessions: [], activeId: null };
    const hidden = current.sessions.filter(
      (tab) => !previousIds.has(tab.id) && !nextIds.has(tab.id) && !removed.some((gone) => sameConversation(gone.tab, tab)),
    );
    const visible = placed.filter((entry) => entry.path === path).map((entry) => entry.tab);
    const sessions = [...hidden, ...visible];
    const holdsActive = activeId !== null && sessions.some((tab) => tab.id === activeId);
    const keepsActive = sessions.some((tab) => tab.id === current.activeId);
    const active = holdsActive ? activeId : keepsActive ? current.activeId : (sessions[sessions.length - 1]?.id ?? null);
    sideStates[path] = { sessions, activeId: active };
  }

  const tabsById = new Map(placed.map((entry) => [entry.tab.id, entry.tab]));
  const pins = state.pins
    .filter((pin) => !removedIds.has(pinTabId(pin)))
    .map((pin) => {
      const tab = tabsById.get(pinTabId(pin));
      if (!tab || (pin.alias ?? undefined) === (tab.alias ?? undefined)) return pin;
      const copy = { ...pin, alias: tab.alias };
      if (!tab.alias) delete copy.alias;
      return copy;
    });

  let retained = state.retained.filter((entry) => !removedIds.has(entry.sessionId));
  const active = placed.find((entry) => entry.tab.id === activeId);
  const pinnedActive = active !== undefined && pins.some((pin) => pinTabId(pin) === active.tab.id);
  if (active && active.path !== null && state.selectedPath !== null && active.path !== state.selectedPath && !pinnedActive) {
    const known = retained.some((entry) => entry.sessionId === active.tab.id && entry.selectionPath === state.selectedPath);
    if (!known) retained = [...retained, { repositoryPath: active.path, sessionId: active.tab.id, selectionPath: state.selectedPath }];
  }

  const statuses = { ...state.statuses };
  for (const id of removedIds) delete statuses[id];
  if (activeId !== null && statuses[activeId] === "completed") delete statuses[activeId];

  const remembered = active && active.path !== null ? { tabId: active.tab.id, originPath: active.path } : null;
  return {
    ...state,
    stored,
    sideStates,
    pins,
    retained,
    statuses,
    savedOrder: state.savedOrder.filter((id) => !removedIds.has(id)),
    remembered,
  };
}
