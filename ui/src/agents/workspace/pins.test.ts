import { describe, expect, it } from "vitest";
import type { PinnedAgentSession } from "./agentWorkspaceTypes";
import { A, B, counter, side, tab } from "./columnFixtures.testSupport";
import { normaliseStoredEntries, repairPins, samePin, storedPins } from "./pins";

const pin = (patch: Partial<PinnedAgentSession>): PinnedAgentSession => ({ repositoryPath: A, sessionId: 1, agent: "claude", ...patch });

describe("the stored form of pins", () => {
  it("keeps entries with a path, an agent and something to recognise them by", () => {
    const stored = [
      { repositoryPath: A, agent: "claude", agentSessionId: "c1", alias: "", extra: 1 },
      { repositoryPath: A, agent: "codex", alias: "Review" },
      { repositoryPath: A, agent: "codex", emptyOrigin: true },
      { repositoryPath: A, agent: "claude", tabId: 12 },
      { repositoryPath: A, agent: "claude", tabId: -3 },
      { repositoryPath: "", agent: "claude", agentSessionId: "c9" },
      { repositoryPath: A, agent: "gemini", agentSessionId: "g1" },
      "text",
    ];
    expect(normaliseStoredEntries(stored)).toEqual([
      { repositoryPath: A, agent: "claude", agentSessionId: "c1" },
      { repositoryPath: A, agent: "codex", alias: "Review" },
      { repositoryPath: A, agent: "codex", emptyOrigin: true },
      { repositoryPath: A, agent: "claude", tabId: 12 },
    ]);
    expect(normaliseStoredEntries({ not: "a list" })).toEqual([]);
  });

  it("stores each pin once with its tab id", () => {
    const pins = [pin({ sessionId: 5, agentSessionId: "c1" }), pin({ sessionId: 6, agentSessionId: "c1" }), pin({ sessionId: 7 })];
    expect(storedPins(pins)).toEqual([
      { repositoryPath: A, agent: "claude", agentSessionId: "c1", tabId: 5 },
      { repositoryPath: A, agent: "claude", tabId: 7 },
    ]);
  });
});

describe("when two pins are the same", () => {
  it.each([
    ["same path, agent and conversation, other tabs", pin({ agentSessionId: "c1", sessionId: 1 }), pin({ agentSessionId: "c1", sessionId: 2 }), true],
    ["same conversation id of another agent", pin({ agentSessionId: "c1" }), pin({ agentSessionId: "c1", agent: "codex" }), false],
    ["same conversation in another repository", pin({ agentSessionId: "c1" }), pin({ agentSessionId: "c1", repositoryPath: B }), false],
    ["no conversation, same tab", pin({ sessionId: 4 }), pin({ sessionId: 9, tabId: 4 }), true],
    ["no conversation, other tabs", pin({ sessionId: 4 }), pin({ sessionId: 5 }), false],
    ["one with a conversation, one without", pin({ sessionId: 4, agentSessionId: "c1" }), pin({ sessionId: 4 }), false],
  ])("%s", (_, left, right, expected) => {
    expect(samePin(left, right)).toBe(expected);
  });
});

describe("repairing pins", () => {
  it("restores a missing tab in the pin's repository and rewrites the pin's tab id", () => {
    const pins = [pin({ sessionId: 1, tabId: 1, agentSessionId: "c1", alias: "Login" })];
    const result = repairPins(pins, { [A]: side([tab(2, "codex")]) }, counter(40));
    expect(result.pins).toEqual([{ ...pins[0], sessionId: 41, tabId: 41 }]);
    expect(result.sideStates[A].sessions.map((t) => [t.id, t.agentSessionId, t.alias])).toEqual([
      [2, undefined, undefined],
      [41, "c1", "Login"],
    ]);
  });

  it("takes the id of a tab already showing the pinned conversation", () => {
    const result = repairPins([pin({ sessionId: 1, agentSessionId: "c1" })], { [A]: side([tab(8, "claude", { agentSessionId: "c1" })]) }, counter());
    expect(result.pins[0]).toMatchObject({ sessionId: 8, tabId: 8 });
    expect(result.sideStates[A].sessions).toHaveLength(1);
  });

  it("leaves pins whose tab exists alone", () => {
    const pins = [pin({ sessionId: 3, repositoryPath: B })];
    const states = { [B]: side([tab(3)]) };
    expect(repairPins(pins, states, counter())).toEqual({ pins, sideStates: states });
  });
});
