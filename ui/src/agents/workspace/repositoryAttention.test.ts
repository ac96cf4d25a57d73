import { describe, expect, it } from "vitest";
import { repositoryAttention } from "./repositoryAttention";
import { A, B, C, EMPTY, side, tab } from "./columnFixtures.testSupport";

describe("the repository tab strip's agent marks", () => {
  it("marks origins of unpinned repository tabs, a waiting request over a finished turn", () => {
    const sideStates = {
      [A]: side([tab(1), tab(2), tab(3, "codex", { agentSessionId: "x3", agentSessionOrigin: C })]),
      [B]: side([tab(4), tab(5, "claude", { emptyOrigin: true })]),
      [EMPTY]: side([tab(6)]),
    };
    const statuses = { 1: "completed", 2: "attention", 3: "completed", 4: "attention", 5: "attention", 6: "completed" } as const;
    expect(repositoryAttention(sideStates, [{ repositoryPath: B, sessionId: 4, agent: "claude" }], statuses)).toEqual({
      [A]: "needs-attention",
      [C]: "turn-complete",
    });
  });
});
