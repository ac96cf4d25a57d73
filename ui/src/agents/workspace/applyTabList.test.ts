import { describe, expect, it } from "vitest";
import { applyTabList } from "./applyTabList";
import { buildCombinedTabs } from "./combinedTabs";
import type { AgentColumnState } from "./columnState";
import { A, B, column, side, stored, tab } from "./columnFixtures.testSupport";

function listOf(state: AgentColumnState) {
  return buildCombinedTabs({ ...state, storedOrder: state.stored.tabOrder, repositoryName: () => null });
}

const base = column({
  selectedPath: A,
  sideStates: {
    [A]: side([tab(1, "claude", { agentSessionId: "c1" }), tab(2, "codex")], 1),
    [B]: side([tab(3, "claude", { agentSessionId: "c3", alias: "Docs" }), tab(4)], 4),
  },
  pins: [{ repositoryPath: B, sessionId: 3, tabId: 3, agent: "claude", agentSessionId: "c3" }],
  stored: stored({
    sessions: { [A]: { claude: { id: "c1", ownedByVellumark: true } }, [B]: { claude: { id: "other", ownedByVellumark: true } } },
  }),
});

describe("applying a changed list back", () => {
  it("closing forgets the remembered conversation only when it is the tab's, and drops its pins and retained entries", () => {
    const state = { ...base, retained: [{ repositoryPath: A, sessionId: 1, selectionPath: B }] };
    const previous = listOf(state);
    const closedA = applyTabList(state, previous, previous.filter((e) => e.tab.id !== 1), 3);
    expect(closedA.stored.sessions[A]).toBeUndefined();
    expect(closedA.retained).toEqual([]);
    expect(closedA.sideStates[A]).toEqual({ sessions: [tab(2, "codex")], activeId: 2 });

    const closedPin = applyTabList(base, previous, previous.filter((e) => e.tab.id !== 3), 1);
    expect(closedPin.stored.sessions[B]?.claude?.id).toBe("other");
    expect(closedPin.pins).toEqual([]);
    expect(closedPin.sideStates[B].sessions.map((t) => t.id)).toEqual([4]);
  });

  it("files a new tab under the path of a removed tab, else under the selection", () => {
    const previous = listOf(base);
    const replacing = previous.map((e) => (e.tab.id === 3 ? { tab: tab(9) } : e));
    expect(applyTabList(base, previous, replacing, 9).sideStates[B].sessions.map((t) => t.id)).toEqual([4, 9]);
    const added = applyTabList(base, previous, [...previous, { tab: tab(10, "codex") }], 10);
    expect(added.sideStates[A]).toEqual({ sessions: [...base.sideStates[A].sessions, tab(10, "codex")], activeId: 10 });
  });

  it("keeps hidden tabs first, then the visible ones in their new order", () => {
    const previous = listOf(base);
    const reordered = [previous[2], previous[1], previous[0]];
    const result = applyTabList(base, previous, reordered, 1);
    expect(result.sideStates[A].sessions.map((t) => t.id)).toEqual([2, 1]);
    expect(result.sideStates[B].sessions.map((t) => t.id)).toEqual([4, 3]);
  });

  it("retains a selected tab of another, unpinned repository, and clears its completed mark", () => {
    const state = { ...base, retained: [{ repositoryPath: B, sessionId: 4, selectionPath: A }], statuses: { 4: "completed" as const } };
    const previous = listOf(state);
    const result = applyTabList({ ...state, retained: [] }, previous, previous, 4);
    expect(result.retained).toEqual([{ repositoryPath: B, sessionId: 4, selectionPath: A }]);
    expect(result.statuses).toEqual({});
    expect(result.sideStates[B].activeId).toBe(4);
    expect(result.remembered).toEqual({ tabId: 4, originPath: B });
    const pinned = applyTabList(base, listOf(base), listOf(base), 3);
    expect(pinned.retained).toEqual([]);
  });

  it("copies aliases into the pins", () => {
    const previous = listOf(base);
    const renamed = previous.map((e) => (e.tab.id === 3 ? { tab: { ...e.tab, alias: "Release notes" } } : e));
    expect(applyTabList(base, previous, renamed, 1).pins[0].alias).toBe("Release notes");
    const cleared = previous.map((e) => (e.tab.id === 3 ? { tab: { ...e.tab, alias: undefined } } : e));
    expect(applyTabList(base, previous, cleared, 1).pins[0]).not.toHaveProperty("alias");
  });

  it("drops a hidden tab of the same conversation as a closed one", () => {
    const state = column({
      selectedPath: A,
      sideStates: { [B]: side([tab(3, "claude", { agentSessionId: "c3" }), tab(5, "claude", { agentSessionId: "c3" })]) },
      pins: [{ repositoryPath: B, sessionId: 3, agent: "claude", agentSessionId: "c3" }],
    });
    const previous = listOf(state);
    expect(previous.map((e) => e.tab.id)).toEqual([3]);
    expect(applyTabList(state, previous, [], null).sideStates[B]).toEqual({ sessions: [], activeId: null });
  });
});
