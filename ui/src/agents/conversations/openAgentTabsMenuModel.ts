// The rules of the "All open agent tabs" menu apart from its rendering: the order of its rows,
// the last-activity times it looks up, the texts of a row, the new-session choice and the
// movement of the focus between its buttons.
import type { AgentKind, AgentPresentation, AgentSessionSummary, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";
import { agentAge, type AgeSettings } from "./agentAges";
import { PARALLEL_QUERY_LIMIT, runLimited } from "./earlierConversations";
import { folderName } from "./earlierConversationsList";

export const OPEN_AGENT_TABS_BUTTON_LABEL = "All open agent tabs";
export const NO_OPEN_AGENT_TABS = "No open agent tabs";
export const NO_INSTALLED_AGENT = "No installed agent is available";
export const PIN_LABEL = "Pin session across repository switches";
export const UNPIN_LABEL = "Unpin session";

const AGENT_NAMES: Record<AgentKind, string> = { claude: "Claude", codex: "Codex" };

export const openAgentTabsTitle = (count: number) => `Open agent tabs · ${count}`;
export const newSessionLabel = (agent: AgentKind) => `New ${AGENT_NAMES[agent]} session`;

/** The shape of the state holder's backend list query. */
export type RecentSessionsLookup = (query: {
  agent: AgentKind;
  cwd: string;
  searchQuery: string;
  repoOnly: boolean;
  limit: number;
}) => Promise<AgentSessionSummary[]>;

const conversationKey = (agent: AgentKind, sessionId: string) => `${agent}\u0000${sessionId}`;

/** Last-activity times found by asking the backend, by agent and conversation id. */
export type LookedUpTimes = ReadonlyMap<string, number>;

function activityTime(entry: CombinedAgentTab, activity: readonly AgentSessionActivityRecord[]): number | undefined {
  const id = entry.tab.agentSessionId;
  if (!id) return undefined;
  return activity.find((record) => record.agent === entry.tab.agent && record.sessionId === id)?.updatedAt;
}

/** The tab's last activity: its activity record, else the looked-up time, else 0 (unknown). */
export function tabActivityTime(entry: CombinedAgentTab, activity: readonly AgentSessionActivityRecord[], lookedUp: LookedUpTimes): number {
  const recorded = activityTime(entry, activity);
  if (recorded !== undefined) return recorded;
  const id = entry.tab.agentSessionId;
  return (id && lookedUp.get(conversationKey(entry.tab.agent, id))) || 0;
}

/** Pinned tabs first, then the most recently active; equal ones keep their order. */
export function orderOpenTabs(
  tabs: readonly CombinedAgentTab[],
  activity: readonly AgentSessionActivityRecord[],
  lookedUp: LookedUpTimes,
): { entry: CombinedAgentTab; time: number }[] {
  return tabs
    .map((entry) => ({ entry, time: tabActivityTime(entry, activity, lookedUp) }))
    .sort((a, b) => Number(b.entry.pinned) - Number(a.entry.pinned) || b.time - a.time);
}

/**
 * Asks the backend for the time of every tab's conversation that has no activity record (one
 * query per conversation id, at most four at a time); failures and misses are left out.
 */
export async function lookUpTabTimes(
  tabs: readonly CombinedAgentTab[],
  activity: readonly AgentSessionActivityRecord[],
  lookup: RecentSessionsLookup,
): Promise<Map<string, number>> {
  const wanted = new Map<string, { agent: AgentKind; id: string; cwd: string }>();
  for (const entry of tabs) {
    const id = entry.tab.agentSessionId;
    if (!id || activityTime(entry, activity) !== undefined) continue;
    const key = conversationKey(entry.tab.agent, id);
    if (!wanted.has(key)) wanted.set(key, { agent: entry.tab.agent, id, cwd: entry.tab.agentSessionOrigin ?? entry.originPath });
  }
  const asked = [...wanted];
  const results = await runLimited(
    asked.map(([, { agent, id, cwd }]) => () => lookup({ agent, cwd, searchQuery: id, repoOnly: false, limit: 20 })),
    PARALLEL_QUERY_LIMIT,
  );
  const times = new Map<string, number>();
  results.forEach((result, index) => {
    if (result.status !== "fulfilled") return;
    const [key, { id }] = asked[index];
    const found = result.value.find((summary) => summary.id === id);
    if (found && found.updatedAt > 0) times.set(key, found.updatedAt);
  });
  return times;
}

const samePath = (a: string, b: string) => a.replace(/(?<=.)[/\\]+$/, "") === b.replace(/(?<=.)[/\\]+$/, "");

export interface OpenTabRowTexts {
  label: string;
  origin: string;
  /** The full origin path, for the tooltip; empty for an empty origin. */
  originPath: string;
  modified: string;
  agent: string;
  canClose: boolean;
}

export function openTabRowTexts(
  entry: CombinedAgentTab,
  time: number,
  now: number,
  emptyOriginPath: string | null,
  originName: (path: string) => string = folderName,
  settings: AgeSettings = {},
): OpenTabRowTexts {
  const path = entry.tab.agentSessionOrigin ?? entry.originPath;
  const emptyOrigin = entry.tab.emptyOrigin === true || (emptyOriginPath !== null && samePath(path, emptyOriginPath));
  return {
    label: entry.label,
    origin: `Conversation origin: ${emptyOrigin ? "Empty origin" : originName(path)}`,
    originPath: emptyOrigin ? "" : path,
    modified: `Modified ${agentAge(time, now, settings)}`,
    agent: AGENT_NAMES[entry.tab.agent],
    // A pinned tab stays until unpinned; one without origin belongs nowhere else and may close.
    canClose: !entry.pinned || emptyOrigin,
  };
}

/** The new-session button's agent (the default, else the first installed) and the chooser's others. */
export function newSessionChoice(presentation: AgentPresentation): { primary: AgentKind | null; others: AgentKind[] } {
  const installed = presentation.options.map((option) => option.kind);
  const primary = presentation.defaultAgentKind && installed.includes(presentation.defaultAgentKind) ? presentation.defaultAgentKind : (installed[0] ?? null);
  return { primary, others: installed.filter((kind) => kind !== primary) };
}

/** The button an arrow key moves the focus to, wrapping at both ends; null for other keys. */
export function focusTarget(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  const step = key === "ArrowDown" || key === "ArrowRight" ? 1 : key === "ArrowUp" || key === "ArrowLeft" ? -1 : 0;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  if (step === 0) return null;
  if (current < 0) return step > 0 ? 0 : count - 1;
  return (current + step + count) % count;
}
