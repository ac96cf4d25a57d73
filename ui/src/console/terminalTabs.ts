// The console's terminal tabs across repositories: which tabs exist per repository, which are
// seen (the active repository's, then pinned and retained ones of others), the split into a
// left and a right pane, closing, pinning, keyboard rotation and what a restart brings back.
// Pure functions over plain state; the store applies them and the view renders the result.

export type Pane = "left" | "right";
export type BottomTab = "logs" | "terminal";

export interface TerminalTab {
  id: number;
  label: string;
  pane?: "right";
}

export interface RepositoryTerminals {
  sessions: TerminalTab[];
  activeId: number;
}

export interface TabRef {
  path: string;
  id: number;
}

export interface TerminalsState {
  repositories: Record<string, RepositoryTerminals>;
  /** Repository path, NUL, label. */
  pinnedKeys: string[];
  tabOrder: number[];
  /** Tabs of another repository unpinned there, kept in view until the repository changes. */
  retainedIds: number[];
  selected: { left: TabRef | null; right: TabRef | null };
  activeTerminal: TabRef | null;
  rotationCursor: TabRef | null;
  bottomTab: Record<string, BottomTab>;
  focusRequest: number;
}

export const EMPTY_TERMINALS: TerminalsState = {
  repositories: {},
  pinnedKeys: [],
  tabOrder: [],
  retainedIds: [],
  selected: { left: null, right: null },
  activeTerminal: null,
  rotationCursor: null,
  bottomTab: {},
  focusRequest: 0,
};

const TERMINAL_LABEL = /^Terminal (\d+)$/;

let lastTabId = 0;

// One counter for the whole run, started at the time so ids of an earlier run rarely recur.
export function nextTabId(now: () => number = Date.now): number {
  if (lastTabId === 0) lastTabId = now() * 1000;
  lastTabId += 1;
  return lastTabId;
}

export const backendSessionId = (tabId: number) => `terminal-${tabId}`;
export const pinKey = (path: string, label: string) => `${path}\u0000${label}`;

/** One more than the largest N among the labels "Terminal N" (1 when none). */
export function nextTerminalNumber(labels: readonly string[]): number {
  let largest = 0;
  for (const label of labels) {
    const match = TERMINAL_LABEL.exec(label);
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return largest + 1;
}

export function terminalTabTitle(label: string, repositoryName: string | null): string {
  if (!repositoryName) return label;
  const match = TERMINAL_LABEL.exec(label);
  return match ? `${repositoryName} - ${match[1]}` : label;
}

export function ownerOf(state: TerminalsState, id: number): string | null {
  for (const [path, terminals] of Object.entries(state.repositories)) {
    if (terminals.sessions.some((tab) => tab.id === id)) return path;
  }
  return null;
}

export function findTab(state: TerminalsState, id: number): TerminalTab | null {
  for (const terminals of Object.values(state.repositories)) {
    const tab = terminals.sessions.find((candidate) => candidate.id === id);
    if (tab) return tab;
  }
  return null;
}

export const paneOf = (tab: TerminalTab): Pane => (tab.pane === "right" ? "right" : "left");

export interface VisibleTab extends TerminalTab {
  path: string;
}

// The active repository's tabs, then pinned and retained tabs of the others, ordered by the
// user's order (ids in it first, in its order; the rest as they come).
export function visibleTabs(state: TerminalsState, activePath: string): VisibleTab[] {
  const pinned = new Set(state.pinnedKeys);
  const retained = new Set(state.retainedIds);
  const natural: VisibleTab[] = [];
  const own = state.repositories[activePath]?.sessions ?? [];
  for (const tab of own) natural.push({ ...tab, path: activePath });
  for (const [path, terminals] of Object.entries(state.repositories)) {
    if (path === activePath) continue;
    for (const tab of terminals.sessions) {
      if (pinned.has(pinKey(path, tab.label)) || retained.has(tab.id)) natural.push({ ...tab, path });
    }
  }
  const rank = new Map(state.tabOrder.map((id, index) => [id, index]));
  const ordered = natural.filter((tab) => rank.has(tab.id)).sort((a, b) => rank.get(a.id)! - rank.get(b.id)!);
  return [...ordered, ...natural.filter((tab) => !rank.has(tab.id))];
}

export const isPinned = (state: TerminalsState, tab: VisibleTab) => state.pinnedKeys.includes(pinKey(tab.path, tab.label));

export function isSplit(state: TerminalsState, activePath: string): boolean {
  return visibleTabs(state, activePath).some((tab) => tab.pane === "right");
}

function withRepository(state: TerminalsState, path: string, terminals: RepositoryTerminals | null): TerminalsState {
  const repositories = { ...state.repositories };
  if (terminals === null || terminals.sessions.length === 0) delete repositories[path];
  else repositories[path] = terminals;
  return { ...state, repositories };
}

function selectIn(state: TerminalsState, pane: Pane, ref: TabRef | null): TerminalsState {
  return { ...state, selected: { ...state.selected, [pane]: ref } };
}

// Brings a tab forward: the focus request, the rotation cursor, its pane's selection, the
// repository's active tab and, unless it sits in a visible right pane, the terminals' bottom tab.
export function activateTab(state: TerminalsState, activePath: string, ref: TabRef): TerminalsState {
  const tab = findTab(state, ref.id);
  const terminals = state.repositories[ref.path];
  if (!tab || !terminals) return state;
  const pane = paneOf(tab);
  let next = selectIn(state, pane, ref);
  next = withRepository(next, ref.path, { ...terminals, activeId: ref.id });
  next = { ...next, focusRequest: state.focusRequest + 1, rotationCursor: ref, activeTerminal: ref };
  const rightShown = pane === "right" && isSplit(next, activePath);
  if (!rightShown) next = { ...next, bottomTab: { ...next.bottomTab, [activePath]: "terminal" } };
  return next;
}

export function addTab(state: TerminalsState, activePath: string, pane: Pane, id: number): TerminalsState {
  const terminals = state.repositories[activePath] ?? { sessions: [], activeId: 0 };
  const label = `Terminal ${nextTerminalNumber(terminals.sessions.map((tab) => tab.label))}`;
  const tab: TerminalTab = pane === "right" ? { id, label, pane: "right" } : { id, label };
  const next = withRepository(state, activePath, { sessions: [...terminals.sessions, tab], activeId: id });
  return activateTab(next, activePath, { path: activePath, id });
}

function setPane(state: TerminalsState, ref: TabRef, pane: Pane): TerminalsState {
  const terminals = state.repositories[ref.path];
  if (!terminals) return state;
  const sessions = terminals.sessions.map((tab) => {
    if (tab.id !== ref.id) return tab;
    return pane === "right" ? { ...tab, pane: "right" as const } : { id: tab.id, label: tab.label };
  });
  return withRepository(state, ref.path, { ...terminals, sessions });
}

// Keeps each pane's selection on a tab that is visible there.
function repairSelection(state: TerminalsState, activePath: string): TerminalsState {
  const shown = visibleTabs(state, activePath);
  const pick = (pane: Pane): TabRef | null => {
    const current = state.selected[pane];
    const inPane = shown.filter((tab) => paneOf(tab) === pane);
    if (current && inPane.some((tab) => tab.id === current.id)) return current;
    const first = inPane.find((tab) => tab.path === activePath) ?? inPane[0];
    return first ? { path: first.path, id: first.id } : null;
  };
  return { ...state, selected: { left: pick("left"), right: pick("right") } };
}

// "Split right" on a left tab while no split exists: the tab moves right; the left pane keeps
// another tab of the repository, or a new shell tab (id `newId`) is made for it.
export function splitRight(state: TerminalsState, activePath: string, ref: TabRef, newId: number): TerminalsState {
  let next = setPane(state, ref, "right");
  const left = visibleTabs(next, activePath).filter((tab) => paneOf(tab) === "left" && tab.path === activePath);
  if (left.length === 0) {
    next = addTab(next, activePath, "left", newId);
  } else if (state.selected.left?.id === ref.id || !state.selected.left) {
    next = selectIn(next, "left", { path: left[0].path, id: left[0].id });
  }
  return activateTab(repairSelection(next, activePath), activePath, ref);
}

// "Move to right" / "Move to left"; emptying a pane ends the split by itself.
export function moveToPane(state: TerminalsState, activePath: string, ref: TabRef, pane: Pane): TerminalsState {
  const next = repairSelection(setPane(state, ref, pane), activePath);
  return activateTab(next, activePath, ref);
}

// Closes a tab (pinned tabs are not closed this way). The next active tab is the first remaining
// one of the same pane, else the one before it; when the closed tab was the current repository's
// active terminal and none remain, the bottom tab returns to "Logs".
export function closeTab(state: TerminalsState, activePath: string, ref: TabRef): TerminalsState {
  const terminals = state.repositories[ref.path];
  const index = terminals?.sessions.findIndex((tab) => tab.id === ref.id) ?? -1;
  if (!terminals || index < 0) return state;
  const closed = terminals.sessions[index];
  if (state.pinnedKeys.includes(pinKey(ref.path, closed.label))) return state;
  const sessions = terminals.sessions.filter((tab) => tab.id !== ref.id);
  const samePane = sessions.filter((tab) => paneOf(tab) === paneOf(closed));
  const successor = samePane[0] ?? sessions[Math.max(0, index - 1)] ?? null;
  const activeId = terminals.activeId === ref.id ? (successor?.id ?? 0) : terminals.activeId;
  let next = withRepository(state, ref.path, { sessions, activeId });
  next = {
    ...next,
    tabOrder: next.tabOrder.filter((id) => id !== ref.id),
    retainedIds: next.retainedIds.filter((id) => id !== ref.id),
    rotationCursor: next.rotationCursor?.id === ref.id ? null : next.rotationCursor,
  };
  const wasActive = state.activeTerminal?.id === ref.id;
  if (wasActive) next = { ...next, activeTerminal: successor ? { path: ref.path, id: successor.id } : null };
  if (successor && state.selected[paneOf(closed)]?.id === ref.id) {
    next = selectIn(next, paneOf(closed), { path: ref.path, id: successor.id });
  }
  next = repairSelection(next, activePath);
  const leftRemaining = visibleTabs(next, activePath).some((tab) => paneOf(tab) === "left");
  if (wasActive && ref.path === activePath && !leftRemaining) {
    next = { ...next, bottomTab: { ...next.bottomTab, [activePath]: "logs" } };
  }
  return next;
}

// Pinning records the key, freezes the visible order and brings the tab forward; unpinning a
// tab of another repository keeps it in view until the repository changes.
export function togglePin(state: TerminalsState, activePath: string, ref: TabRef): TerminalsState {
  const tab = findTab(state, ref.id);
  if (!tab) return state;
  const key = pinKey(ref.path, tab.label);
  if (state.pinnedKeys.includes(key)) {
    const retainedIds = ref.path === activePath ? state.retainedIds : [...new Set([...state.retainedIds, ref.id])];
    return { ...state, pinnedKeys: state.pinnedKeys.filter((candidate) => candidate !== key), retainedIds };
  }
  const tabOrder = visibleTabs(state, activePath).map((visible) => visible.id);
  return activateTab({ ...state, pinnedKeys: [...state.pinnedKeys, key], tabOrder }, activePath, ref);
}

// Positions are "Logs" (0) and then the visible tabs; null means "Logs".
export function rotate(state: TerminalsState, activePath: string, direction: -1 | 1): TabRef | null {
  const shown = visibleTabs(state, activePath);
  const cursor = state.rotationCursor;
  const at = cursor ? shown.findIndex((tab) => tab.id === cursor.id) + 1 : 0;
  const count = shown.length + 1;
  const position = (((at + direction) % count) + count) % count;
  if (position === 0) return null;
  const tab = shown[position - 1];
  return { path: tab.path, id: tab.id };
}

// The repository changes: retained tabs drop out of view; a pinned terminal that was in front
// stays there, otherwise the new repository's active tab is its active terminal when its bottom
// tab shows terminals.
export function switchRepository(state: TerminalsState, previousPath: string | null, nextPath: string): TerminalsState {
  let next: TerminalsState = { ...state, retainedIds: [] };
  const front = state.activeTerminal;
  const frontTab = front ? findTab(state, front.id) : null;
  const frontPinned =
    front !== null &&
    frontTab !== null &&
    previousPath !== null &&
    state.bottomTab[previousPath] === "terminal" &&
    state.pinnedKeys.includes(pinKey(front.path, frontTab.label));
  if (frontPinned && frontTab) {
    if (paneOf(frontTab) === "left") next = { ...next, bottomTab: { ...next.bottomTab, [nextPath]: "terminal" } };
    next = selectIn(next, paneOf(frontTab), front);
  } else if (next.bottomTab[nextPath] === "terminal") {
    const terminals = next.repositories[nextPath];
    const activeId = terminals?.sessions.some((tab) => tab.id === terminals.activeId) ? terminals.activeId : terminals?.sessions[0]?.id;
    if (activeId !== undefined) {
      next = { ...next, activeTerminal: { path: nextPath, id: activeId } };
      const tab = findTab(next, activeId)!;
      next = selectIn(next, paneOf(tab), { path: nextPath, id: activeId });
    }
  }
  return repairSelection(next, nextPath);
}

// ---- what survives a restart: labels, pins, panes, the active label and the order ----

export interface StoredRepositoryTerminals {
  sessions: { label: string; pinned: boolean; pane?: "right" }[];
  activeLabel: string;
}

export type StoredTerminalSessions = Record<string, StoredRepositoryTerminals>;

export function storedForm(state: TerminalsState): { sessions: StoredTerminalSessions; order: string[] } {
  const sessions: StoredTerminalSessions = {};
  const pinned = new Set(state.pinnedKeys);
  for (const [path, terminals] of Object.entries(state.repositories)) {
    if (terminals.sessions.length === 0) continue;
    sessions[path] = {
      sessions: terminals.sessions.map((tab) => ({
        label: tab.label,
        pinned: pinned.has(pinKey(path, tab.label)),
        ...(tab.pane === "right" ? { pane: "right" as const } : {}),
      })),
      activeLabel: terminals.sessions.find((tab) => tab.id === terminals.activeId)?.label ?? terminals.sessions[0].label,
    };
  }
  const order: string[] = [];
  for (const id of state.tabOrder) {
    const path = ownerOf(state, id);
    const tab = findTab(state, id);
    if (path !== null && tab) order.push(pinKey(path, tab.label));
  }
  return { sessions, order };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

// Rebuilds the tabs with fresh ids in saved order: labels trimmed, blank or repeated ones
// dropped; the active tab by label (else the first); pins and order mapped back by key; a
// split wherever a repository has both a left and a right tab.
export function restoreTerminals(storedSessions: unknown, storedOrder: unknown, newId: () => number): TerminalsState {
  const repositories: Record<string, RepositoryTerminals> = {};
  const pinnedKeys: string[] = [];
  const selected: TerminalsState["selected"] = { left: null, right: null };
  const keyToId = new Map<string, number>();
  if (isObject(storedSessions)) {
    for (const [path, stored] of Object.entries(storedSessions)) {
      if (!isObject(stored) || !Array.isArray(stored.sessions)) continue;
      const seen = new Set<string>();
      const sessions: TerminalTab[] = [];
      for (const entry of stored.sessions) {
        if (!isObject(entry) || typeof entry.label !== "string") continue;
        const label = entry.label.trim();
        if (!label || seen.has(label)) continue;
        seen.add(label);
        const id = newId();
        sessions.push(entry.pane === "right" ? { id, label, pane: "right" } : { id, label });
        keyToId.set(pinKey(path, label), id);
        if (entry.pinned === true) pinnedKeys.push(pinKey(path, label));
      }
      if (sessions.length === 0) continue;
      const activeLabel = typeof stored.activeLabel === "string" ? stored.activeLabel.trim() : "";
      const active = sessions.find((tab) => tab.label === activeLabel) ?? sessions[0];
      repositories[path] = { sessions, activeId: active.id };
    }
  }
  const tabOrder = Array.isArray(storedOrder)
    ? [...new Set(storedOrder.filter((key): key is string => typeof key === "string" && keyToId.has(key)).map((key) => keyToId.get(key)!))]
    : [];
  return { ...EMPTY_TERMINALS, repositories, pinnedKeys, tabOrder, selected };
}

/** The split of a repository: restored whenever it has both a left and a right tab. */
export function splitOf(state: TerminalsState, path: string): { left: number; right: number; rightIds: number[] } | null {
  const sessions = state.repositories[path]?.sessions ?? [];
  const right = sessions.filter((tab) => tab.pane === "right");
  const left = sessions.filter((tab) => tab.pane !== "right");
  if (right.length === 0 || left.length === 0) return null;
  return { left: left[0].id, right: right[0].id, rightIds: right.map((tab) => tab.id) };
}

// A tab dropped on another: the order of the visible tabs is rewritten in place with the
// source before or after the target, and the source joins the target's pane.
export function dropOnTab(state: TerminalsState, activePath: string, source: TabRef, target: TabRef, place: "before" | "after"): TerminalsState {
  if (source.id === target.id) return state;
  const targetTab = findTab(state, target.id);
  const sourceTab = findTab(state, source.id);
  if (!targetTab || !sourceTab) return state;
  let next = paneOf(sourceTab) === paneOf(targetTab) ? state : setPane(state, source, paneOf(targetTab));
  const order = visibleTabs(next, activePath)
    .map((tab) => tab.id)
    .filter((id) => id !== source.id);
  order.splice(order.indexOf(target.id) + (place === "after" ? 1 : 0), 0, source.id);
  const rest = next.tabOrder.filter((id) => !order.includes(id));
  next = { ...next, tabOrder: [...order, ...rest] };
  return activateTab(repairSelection(next, activePath), activePath, source);
}

// A tab dropped into the other pane's area moves there; emptying a pane ends the split.
export function dropOnPane(state: TerminalsState, activePath: string, source: TabRef, pane: Pane): TerminalsState {
  const tab = findTab(state, source.id);
  if (!tab || paneOf(tab) === pane) return state;
  return moveToPane(state, activePath, source, pane);
}
