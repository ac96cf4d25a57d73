import { describe, expect, it } from "vitest";
import type { AgentTabStatus, PinnedAgentSession, RetainedAgentSession } from "./agentWorkspaceTypes";
import { buildCombinedTabs, nextStoredOrder, tabOrderKey, type CombinedListInput } from "./combinedTabs";
import { A, B, C, side, tab } from "./columnFixtures.testSupport";

const NUL = "\u0000";

function input(patch: Partial<CombinedListInput>): CombinedListInput {
  return {
    sideStates: {},
    pins: [],
    statuses: {},
    retained: [],
    selectedPath: A,
    savedOrder: [],
    storedOrder: [],
    repositoryName: (path) => ({ [A]: "alpha", [B]: "beta" })[path] ?? null,
    ...patch,
  };
}

const pin = (repositoryPath: string, sessionId: number, patch: Partial<PinnedAgentSession> = {}): PinnedAgentSession => ({
  repositoryPath,
  sessionId,
  agent: "claude",
  ...patch,
});

const ids = (patch: Partial<CombinedListInput>) => buildCombinedTabs(input(patch)).map((entry) => entry.tab.id);

describe("the combined tab list", () => {
  const sideStates = {
    [A]: side([tab(1), tab(2, "codex")]),
    [B]: side([tab(3), tab(4), tab(5)]),
    [C]: side([tab(6)]),
  };

  it("lists pins, then tabs with a status, then retained tabs, then the selection's own", () => {
    const statuses: Record<number, AgentTabStatus> = { 4: "running", 1: "attention" };
    const retained: RetainedAgentSession[] = [
      { repositoryPath: C, sessionId: 6, selectionPath: A },
      { repositoryPath: B, sessionId: 3, selectionPath: C },
    ];
    expect(ids({ sideStates, pins: [pin(B, 5), pin(B, 99)], statuses, retained })).toEqual([5, 1, 4, 6, 2]);
  });

  it("shows each conversation once, by tab id and by path, agent and conversation id", () => {
    const states = {
      [A]: side([tab(1, "claude", { agentSessionId: "c1" }), tab(2, "claude", { agentSessionId: "c1" }), tab(3, "codex", { agentSessionId: "c1" })]),
    };
    expect(ids({ sideStates: states, pins: [pin(A, 1), pin(A, 1)] })).toEqual([1, 3]);
  });

  it("marks pinned tabs and statuses, and gives each the path it is filed under", () => {
    const list = buildCombinedTabs(input({ sideStates, pins: [pin(B, 3)], statuses: { 3: "completed" } }));
    expect(list.map((entry) => [entry.tab.id, entry.repositoryPath, entry.originPath, entry.pinned, entry.status])).toEqual([
      [3, B, B, true, "completed"],
      [1, A, A, false, null],
      [2, A, A, false, null],
    ]);
  });

  it("orders by the saved order, then the stored order, then the natural order", () => {
    const states = {
      [A]: side([tab(1), tab(2, "claude", { alias: "Docs" }), tab(3, "codex", { agentSessionId: "x1" }), tab(4)]),
    };
    const storedOrder = [`${A}${NUL}codex${NUL}x1`, `${A}${NUL}claude${NUL}Docs`];
    expect(ids({ sideStates: states, storedOrder })).toEqual([3, 2, 1, 4]);
    expect(ids({ sideStates: states, storedOrder, savedOrder: [4, 99, 1] })).toEqual([4, 1, 3, 2]);
  });

  it("lists nothing without a selection but pins and statuses", () => {
    expect(ids({ sideStates, selectedPath: null, pins: [pin(C, 6)], statuses: { 2: "scheduled" } })).toEqual([6, 2]);
  });
});

describe("the stored tab order", () => {
  it.each([
    ["alias first", tab(1, "claude", { alias: "Docs", agentSessionId: "c1" }), `${A}${NUL}claude${NUL}Docs`],
    ["then the conversation id", tab(1, "codex", { agentSessionId: "x1" }), `${A}${NUL}codex${NUL}x1`],
    ["the tab id only for an empty origin", tab(7, "claude", { emptyOrigin: true }), `${A}${NUL}claude${NUL}7`],
    ["a new tab has none", tab(7), null],
  ])("key: %s", (_, t, expected) => {
    expect(tabOrderKey(A, t)).toBe(expected);
  });

  it("writes the list's keys in order and keeps earlier keys of tabs not shown", () => {
    const list = buildCombinedTabs(input({ sideStates: { [A]: side([tab(1, "codex", { agentSessionId: "x1" }), tab(2), tab(3, "claude", { alias: "Docs" })]) } }));
    expect(nextStoredOrder(list, ["other", `${A}${NUL}claude${NUL}Docs`])).toEqual([`${A}${NUL}codex${NUL}x1`, `${A}${NUL}claude${NUL}Docs`, "other"]);
  });
});
