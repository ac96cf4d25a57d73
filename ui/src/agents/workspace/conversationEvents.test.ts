import { describe, expect, it } from "vitest";
import type { AgentSessionSummary } from "./agentWorkspaceTypes";
import { conversationDetected, conversationNotFound, conversationResumed } from "./conversationEvents";
import { A, B, EMPTY, column, side, stored, tab } from "./columnFixtures.testSupport";

const summary = (patch: Partial<AgentSessionSummary> = {}): AgentSessionSummary => ({
  id: "c9",
  title: "Earlier",
  lastMessage: "",
  origin: A,
  updatedAt: 1,
  owned: true,
  ...patch,
});

describe("a conversation id reported for a tab", () => {
  const state = column({
    selectedPath: A,
    sideStates: { [A]: side([tab(1, "claude", { alias: "Login" })]) },
    pins: [{ repositoryPath: A, sessionId: 1, tabId: 1, agent: "claude", alias: "Login" }],
  });

  it("is remembered as owned, given to the tab and its pins, and keeps the alias under the id", () => {
    const { state: next, activity } = conversationDetected(state, 1, "c1");
    expect(next.stored.sessions[A]?.claude).toEqual({ id: "c1", ownedByVellumark: true });
    expect(next.stored.sessionHistory[A]?.claude).toEqual(["c1"]);
    expect(next.stored.sessionAliases[`${A}\u0000claude\u0000c1`]).toBe("Login");
    expect(next.sideStates[A].sessions[0]).toMatchObject({ agentSessionId: "c1", agentSessionOwned: true });
    expect(next.pins[0].agentSessionId).toBe("c1");
    expect(activity).toEqual({ agent: "claude", sessionId: "c1", repositoryPath: A, title: "Login", emptyOrigin: false });
  });

  it("is ignored when it repeats the last report for that tab, or names no tab", () => {
    const once = conversationDetected(state, 1, "c1").state;
    expect(conversationDetected(once, 1, "c1")).toEqual({ state: once, activity: null });
    expect(conversationDetected(state, 99, "c1")).toEqual({ state, activity: null });
  });

  it("is remembered under the tab's origin", () => {
    const moved = column({ sideStates: { [A]: side([tab(1, "codex", { agentSessionOrigin: B })]) } });
    expect(Object.keys(conversationDetected(moved, 1, "x1").state.stored.sessions)).toEqual([B]);
  });
});

describe("a conversation not found on resume", () => {
  it("forgets the remembered id and replaces the tab by a fresh one; pins and marks follow", () => {
    const state = column({
      selectedPath: A,
      sideStates: { [A]: side([tab(1, "claude", { agentSessionId: "c1", agentSessionOwned: true })]) },
      pins: [{ repositoryPath: A, sessionId: 1, tabId: 1, agent: "claude", agentSessionId: "c1" }],
      statuses: { 1: "attention" },
      stored: stored({ sessions: { [A]: { claude: { id: "c1", ownedByVellumark: true } } } }),
    });
    const next = conversationNotFound(state, 1, 50);
    expect(next.stored.sessions).toEqual({});
    expect(next.sideStates[A]).toEqual({ sessions: [{ id: 50, label: "Claude 1", agent: "claude" }], activeId: 50 });
    expect(next.pins).toEqual([{ repositoryPath: A, sessionId: 50, tabId: 50, agent: "claude" }]);
    expect(next.statuses).toEqual({ 50: "attention" });
  });
});

describe("resuming an earlier conversation", () => {
  it("activates another tab of the agent already showing it and drops the asking tab when it was new", () => {
    const state = column({ sideStates: { [A]: side([tab(1), tab(2, "claude", { agentSessionId: "c9" })], 1) } });
    const result = conversationResumed(state, 1, summary(), false, 50, null);
    expect(result.activeTabId).toBe(2);
    expect(result.state.sideStates[A]).toEqual({ sessions: [tab(2, "claude", { agentSessionId: "c9" })], activeId: 2 });
    const keeps = column({ sideStates: { [A]: side([tab(1, "claude", { agentSessionId: "c1" }), tab(2, "claude", { agentSessionId: "c9" })]) } });
    expect(conversationResumed(keeps, 1, summary(), false, 50, null).state).toBe(keeps);
  });

  it("gives the tab a new id, the conversation, its alias and origin, and counts an owned one as detected", () => {
    const state = column({
      sideStates: { [A]: side([tab(1, "claude", { alias: "Old" })]) },
      pins: [{ repositoryPath: A, sessionId: 1, tabId: 1, agent: "claude" }],
      stored: stored({ sessionAliases: { [`${B}\u0000claude\u0000c9`]: "Release" } }),
    });
    const result = conversationResumed(state, 1, summary({ origin: B }), false, 50, null);
    expect(result.activeTabId).toBe(50);
    expect(result.state.sideStates[A].sessions).toEqual([
      { id: 50, label: "Claude 1", agent: "claude", agentSessionId: "c9", agentSessionOwned: true, agentLaunchVersion: 0, alias: "Release", agentSessionOrigin: B },
    ]);
    expect(result.state.pins).toEqual([
      { repositoryPath: A, sessionId: 50, tabId: 50, agent: "claude", agentSessionId: "c9", agentSessionOrigin: B, alias: "Release" },
    ]);
    expect(result.state.stored.sessions[B]?.claude).toEqual({ id: "c9", ownedByVellumark: true });
    expect(result.activity).toMatchObject({ sessionId: "c9", repositoryPath: B });
  });

  it("remembers a conversation it does not own as followed", () => {
    const state = column({ sideStates: { [A]: side([tab(1, "codex")]) } });
    const result = conversationResumed(state, 1, summary({ id: "x9", owned: false }), false, 50, null);
    expect(result.state.stored.sessions[A]?.codex).toEqual({ id: "x9", ownedByVellumark: false });
    expect(result.state.stored.sessionHistory).toEqual({});
    expect(result.activity).toBeNull();
  });

  it.each([
    ["the entry's flag", {}, summary({ origin: B }), true, true],
    ["an origin in the empty origin folder", {}, summary({ origin: EMPTY }), false, true],
    ["an empty-origin tab with no origin given", { emptyOrigin: true }, summary({ origin: null }), false, true],
    ["an empty-origin tab resuming elsewhere", { emptyOrigin: true }, summary({ origin: B }), false, false],
    ["a repository conversation", {}, summary({ origin: A }), false, false],
  ])("the empty-origin flag from %s", (_, patch, entry, flag, expected) => {
    const state = column({ sideStates: { [A]: side([tab(1, "claude", patch)]) } });
    const resumed = conversationResumed(state, 1, entry, flag, 50, null).state.sideStates[A].sessions[0];
    expect(resumed.emptyOrigin ?? false).toBe(expected);
  });
});
