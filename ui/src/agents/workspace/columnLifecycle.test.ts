import { describe, expect, it } from "vitest";
import {
  chooseAgent,
  dismissChoice,
  hideWhenNothingToShow,
  openAgent,
  repositoryTabOpened,
  requestChoice,
  selectDefaultAgent,
  selectionChanged,
  toggleColumn,
} from "./columnLifecycle";
import type { AgentColumnState } from "./columnState";
import { A, B, BOTH, CLAUDE_ONLY, NONE, column, counter, side, stored, tab } from "./columnFixtures.testSupport";

const open = (patch: Partial<AgentColumnState> = {}) => column({ selectedPath: A, columnOpen: true, ...patch });
const pinned = { repositoryPath: A, sessionId: 5, tabId: 5, agent: "codex" as const, agentSessionId: "x5" };

describe("hiding the column", () => {
  it.each<[string, Partial<AgentColumnState>, boolean]>([
    ["no agent, no pin, no tab: hidden", { availableAgents: NONE }, false],
    ["agents not known yet: left alone", { availableAgents: null }, true],
    ["an agent available: left alone", { availableAgents: CLAUDE_ONLY }, true],
    ["a pin keeps it", { availableAgents: NONE, pins: [pinned] }, true],
    ["a tab somewhere keeps it", { availableAgents: NONE, sideStates: { [B]: side([tab(1)]) } }, true],
  ])("%s", (_, patch, stays) => {
    const result = hideWhenNothingToShow(open({ choicePath: A, ...patch }));
    expect([result.columnOpen, result.choicePath !== null]).toEqual([stays, stays]);
  });
});

describe("opening an agent for a path", () => {
  it("shows the choice when there is no pin of that agent and no acknowledged access", () => {
    const result = openAgent(column({ selectedPath: A }), A, "claude", counter());
    expect([result.columnOpen, result.choicePath, result.stored.panelVisibility[A]]).toEqual([true, A, true]);
  });

  it("creates the first tab with the remembered conversation and its alias", () => {
    const state = column({
      selectedPath: A,
      stored: stored({
        terminalAccess: { [A]: true },
        sessions: { [A]: { codex: { id: "x1", ownedByVellumark: false } } },
        sessionAliases: { [`${A}\u0000codex\u0000x1`]: "Followed" },
      }),
    });
    const result = openAgent(state, A, "codex", counter());
    expect(result.sideStates[A]).toEqual({
      sessions: [{ id: 101, label: "Codex 1", agent: "codex", agentSessionId: "x1", agentSessionOwned: false, alias: "Followed" }],
      activeId: 101,
    });
  });

  it("keeps existing tabs", () => {
    const state = column({ selectedPath: A, stored: stored({ terminalAccess: { [A]: true } }), sideStates: { [A]: side([tab(1)]) } });
    expect(openAgent(state, A, "codex", counter()).sideStates[A]).toEqual(side([tab(1)]));
  });

  it("restores a pin of that agent without asking, and focuses it", () => {
    const result = openAgent(column({ selectedPath: A, pins: [pinned] }), A, "codex", counter(40));
    expect(result.choicePath).toBeNull();
    expect(result.pins[0]).toMatchObject({ sessionId: 41, tabId: 41 });
    expect(result.focusRequest).toEqual({ path: A, tabId: 41 });
    expect(result.sideStates[A].sessions[0]).toMatchObject({ id: 41, agent: "codex", agentSessionId: "x5" });
  });
});

describe("the agent choice", () => {
  it("both agents and no preference: the choice, then Codex remembered, then straight to Codex", () => {
    let state = selectionChanged(column({ availableAgents: BOTH }), A, false, null, counter());
    expect([state.columnOpen, state.choicePath]).toEqual([true, A]);
    state = chooseAgent(state, "codex", counter());
    expect(state.stored.preferences[A]).toBe("codex");
    expect(state.stored.terminalAccess[A]).toBe(true);
    expect(state.choicePath).toBeNull();
    expect(state.sideStates[A].sessions.map((t) => t.agent)).toEqual(["codex"]);

    state = toggleColumn(state, true, counter());
    expect(state.columnOpen).toBe(false);
    state = toggleColumn({ ...state, sideStates: {} }, false, counter(200));
    expect([state.columnOpen, state.choicePath]).toEqual([true, null]);
    expect(state.sideStates[A].sessions.map((t) => [t.id, t.agent])).toEqual([[201, "codex"]]);
  });

  it.each<[string, Partial<AgentColumnState>, boolean]>([
    ["both available and no default", {}, true],
    ["a default exists", { stored: stored({ preferences: { [A]: "claude" } }) }, false],
    ["one agent only", { availableAgents: CLAUDE_ONLY }, false],
  ])("requesting the choice: %s", (_, patch, shown) => {
    expect(requestChoice(column({ selectedPath: A, ...patch })).choicePath).toBe(shown ? A : null);
  });

  it.each([
    ["closes the column without pins", [], false],
    ["leaves it open with pins", [pinned], true],
  ])("\"Not now\" %s", (_, pins, stays) => {
    const result = dismissChoice(open({ choicePath: A, pins }));
    expect([result.choicePath, result.columnOpen]).toEqual([null, stays]);
  });
});

describe("toggling", () => {
  it("closing remembers closed for the repository; opening without a default asks for the choice", () => {
    const closed = toggleColumn(open({ choicePath: A }), true, counter());
    expect([closed.columnOpen, closed.choicePath, closed.stored.panelVisibility[A]]).toEqual([false, null, false]);
    const reopened = toggleColumn(closed, false, counter());
    expect([reopened.columnOpen, reopened.choicePath, reopened.stored.panelVisibility[A]]).toEqual([true, A, true]);
  });
});

describe("selecting a default agent", () => {
  it("only remembers it without a pin or acknowledged access", () => {
    const result = selectDefaultAgent(column({ selectedPath: A }), "codex", counter());
    expect(result.stored.preferences[A]).toBe("codex");
    expect(result.sideStates).toEqual({});
  });

  it("activates the existing tab of that agent, or adds one", () => {
    const state = column({ selectedPath: A, stored: stored({ terminalAccess: { [A]: true } }), sideStates: { [A]: side([tab(1), tab(2, "codex")], 1) } });
    expect(selectDefaultAgent(state, "codex", counter()).sideStates[A].activeId).toBe(2);
    const added = selectDefaultAgent({ ...state, sideStates: { [A]: side([tab(1)]) } }, "codex", counter());
    expect(added.sideStates[A].sessions.map((t) => [t.id, t.label])).toEqual([[1, "Claude 1"], [101, "Codex 2"]]);
    expect(added.sideStates[A].activeId).toBe(101);
  });
});

describe("a change of the selected repository", () => {
  const seen = { seenPaths: [A, B] };
  it.each<[string, Partial<AgentColumnState>, boolean, boolean]>([
    ["pins open the column", { ...seen, columnOpen: false, pins: [pinned] }, false, true],
    ["after a switch while tabs showed it stays open", { ...seen, columnOpen: true, stored: stored({ panelVisibility: { [B]: false } }) }, true, true],
    ["a stored closed keeps it closed", { ...seen, columnOpen: true, stored: stored({ panelVisibility: { [B]: false } }) }, false, false],
    ["otherwise it opens", { ...seen, columnOpen: false }, false, true],
  ])("%s", (_, patch, shownTabs, expected) => {
    const result = selectionChanged(column({ selectedPath: A, ...patch }), B, shownTabs, null, counter());
    expect(result.columnOpen).toBe(expected);
    expect(result.selectedPath).toBe(B);
  });

  it("the first selection of a repository remembers its only agent and opens it", () => {
    const state = column({ availableAgents: CLAUDE_ONLY, stored: stored({ terminalAccess: { [A]: true } }) });
    const result = selectionChanged(state, A, false, null, counter());
    expect(result.stored.preferences[A]).toBe("claude");
    expect(result.sideStates[A].sessions.map((t) => t.agent)).toEqual(["claude"]);
    expect(result.seenPaths).toEqual([A]);
    expect(selectionChanged({ ...result, selectedPath: B }, A, false, null, counter()).sideStates).toEqual(result.sideStates);
  });

  it("waits for the agents before treating a repository as seen", () => {
    const result = selectionChanged(column({ availableAgents: null }), A, false, null, counter());
    expect([result.seenPaths, result.choicePath]).toEqual([[], null]);
  });
});

describe("a newly opened repository tab", () => {
  it("restores its pin of the preferred agent, the remembered conversation's first, and focuses it", () => {
    const pins = [
      { repositoryPath: A, sessionId: 1, tabId: 1, agent: "claude" as const, agentSessionId: "c1" },
      { repositoryPath: A, sessionId: 2, tabId: 2, agent: "codex" as const, agentSessionId: "x1" },
      { repositoryPath: A, sessionId: 3, tabId: 3, agent: "codex" as const, agentSessionId: "x2" },
    ];
    const state = column({
      pins,
      sideStates: { [A]: side([tab(1), tab(2, "codex", { agentSessionId: "x1" }), tab(3, "codex", { agentSessionId: "x2" })]) },
      stored: stored({ preferences: { [A]: "codex" }, sessions: { [A]: { codex: { id: "x2", ownedByVellumark: true } } } }),
    });
    const result = repositoryTabOpened(state, A, counter());
    expect([result.columnOpen, result.focusRequest, result.sideStates[A].activeId]).toEqual([true, { path: A, tabId: 3 }, 3]);
    expect(repositoryTabOpened(column(), B, counter())).toEqual(column());
  });
});
