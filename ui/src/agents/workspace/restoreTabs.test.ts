import { describe, expect, it } from "vitest";
import { emptyOriginSnapshot, restoreTabs } from "./restoreTabs";
import { A, B, EMPTY, counter, side, stored, tab } from "./columnFixtures.testSupport";

const brief = (states: ReturnType<typeof restoreTabs>["sideStates"]) =>
  Object.fromEntries(
    Object.entries(states).map(([path, state]) => [
      path,
      { active: state.activeId, tabs: state.sessions.map((t) => [t.id, t.agent, t.agentSessionId ?? null, t.alias ?? null, t.agentSessionOrigin ?? null, t.emptyOrigin ?? false, t.agentSessionOwned ?? null]) },
    ]),
  );

describe("restoring tabs at start", () => {
  it("brings back pins first, keeping stored tab ids and taking origin overrides", () => {
    const result = restoreTabs(
      [
        { repositoryPath: A, agent: "claude", agentSessionId: "c1", tabId: 7 },
        { repositoryPath: A, agent: "codex", alias: "Plan" },
      ],
      null,
      stored({ sessionOrigins: { "claude\u0000c1": B } }),
      counter(),
    );
    expect(brief(result.sideStates)).toEqual({
      [A]: { active: 7, tabs: [[7, "claude", "c1", null, B, false, true], [101, "codex", null, "Plan", null, false, null]] },
    });
    expect(result.pins.map((pin) => [pin.sessionId, pin.tabId, pin.agentSessionOrigin ?? null])).toEqual([[7, 7, B], [101, 101, null]]);
  });

  it("keeps a pinned conversation remembered as followed read-only", () => {
    const result = restoreTabs(
      [{ repositoryPath: A, agent: "codex", agentSessionId: "x1", tabId: 7 }],
      null,
      stored({ sessions: { [A]: { codex: { id: "x1", ownedByVellumark: false } } } }),
      counter(),
    );
    expect(brief(result.sideStates)[A].tabs).toEqual([[7, "codex", "x1", null, null, false, false]]);
  });

  it("adds the empty-origin snapshot, skipping tabs already there by id or conversation", () => {
    const result = restoreTabs(
      [{ repositoryPath: A, agent: "claude", agentSessionId: "c1", tabId: 7 }],
      [
        { repositoryPath: A, agent: "claude", agentSessionId: "c1", emptyOrigin: true, tabId: 9 },
        { repositoryPath: B, agent: "codex", emptyOrigin: true, tabId: 7 },
        { repositoryPath: B, agent: "codex", agentSessionId: "x1", emptyOrigin: true, tabId: 12 },
      ],
      stored(),
      counter(),
    );
    expect(brief(result.sideStates)[B]).toEqual({ active: 12, tabs: [[12, "codex", "x1", null, null, true, true]] });
    expect(result.sideStates[A].sessions).toHaveLength(1);
  });

  it("gives every remembered conversation a tab unless one shows it, with its owner flag, alias and origin", () => {
    const result = restoreTabs(
      [{ repositoryPath: A, agent: "claude", agentSessionId: "c1", tabId: 7 }],
      null,
      stored({
        sessions: {
          [A]: { claude: { id: "c1", ownedByVellumark: true }, codex: { id: "x1", ownedByVellumark: false } },
          [B]: { codex: { id: "x2", ownedByVellumark: true } },
        },
        sessionAliases: { [`${A}\u0000codex\u0000x1`]: "Followed" },
        sessionOrigins: { "codex\u0000x2": A },
        preferences: { [B]: "claude" },
      }),
      counter(),
    );
    expect(brief(result.sideStates)).toEqual({
      [A]: { active: 7, tabs: [[7, "claude", "c1", null, null, false, true], [101, "codex", "x1", "Followed", null, false, false]] },
      [B]: { active: 102, tabs: [[102, "codex", "x2", null, A, false, true]] },
    });
  });

  it("makes the preferred agent's tab active in repositories without pins", () => {
    const result = restoreTabs(
      [],
      null,
      stored({ sessions: { [A]: { claude: { id: "c1", ownedByVellumark: true }, codex: { id: "x1", ownedByVellumark: true } } }, preferences: { [A]: "codex" } }),
      counter(),
    );
    expect(result.sideStates[A].activeId).toBe(102);
  });

  it.each([
    ["with a snapshot the remembered empty-origin conversation is skipped", [], 0],
    ["without one it comes back, marked empty origin", null, 1],
  ] as const)("%s", (_, snapshot, count) => {
    const result = restoreTabs([], snapshot, stored({ sessions: { [EMPTY]: { claude: { id: "e1", ownedByVellumark: true } } } }), counter());
    expect(result.sideStates[EMPTY]?.sessions ?? []).toHaveLength(count);
    if (count) expect(result.sideStates[EMPTY].sessions[0].emptyOrigin).toBe(true);
  });
});

describe("the empty-origin snapshot", () => {
  it("holds the tabs with an empty origin and the tabs filed under an empty-origin path", () => {
    const states = {
      [A]: side([tab(1), tab(2, "codex", { emptyOrigin: true, agentSessionId: "x1", alias: "Scratch" })]),
      [EMPTY]: side([tab(3)]),
    };
    expect(emptyOriginSnapshot(states)).toEqual([
      { repositoryPath: A, agent: "codex", emptyOrigin: true, tabId: 2, agentSessionId: "x1", alias: "Scratch" },
      { repositoryPath: EMPTY, agent: "claude", emptyOrigin: true, tabId: 3 },
    ]);
  });
});
