import { beforeEach, describe, expect, it } from "vitest";
import { FailingStorage, installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import {
  AGENT_STORAGE_KEYS as K,
  EMPTY_STORED_STATE,
  forgetSession,
  readAgentStoredState,
  rememberSession,
  setAlias,
  writeAgentStoredState,
  type AgentStoredState,
} from "./agentStoredState";
import { A, B, stored } from "./columnFixtures.testSupport";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

const LONG_KEY = `${A}\u0000claude\u0000${"x".repeat(8200)}`;

describe("reading the stored agent state", () => {
  it.each<[string, string, string, Partial<AgentStoredState>]>([
    ["preferences keep known agents only", K.preferences, JSON.stringify({ [A]: "codex", [B]: "gemini", "/c": 3 }), { preferences: { [A]: "codex" } }],
    ["access keeps only true", K.terminalAccess, JSON.stringify({ [A]: true, [B]: "true" }), { terminalAccess: { [A]: true } }],
    ["visibility keeps booleans", K.panelVisibility, JSON.stringify({ [A]: false, [B]: 1 }), { panelVisibility: { [A]: false } }],
    [
      "sessions need an id; a missing owner flag counts as owned",
      K.sessions,
      JSON.stringify({ [A]: { claude: { id: "c1", ownedByVellumark: false, model: "x" }, codex: { id: "" } }, [B]: { codex: { id: "x1" } }, "/c": [] }),
      { sessions: { [A]: { claude: { id: "c1", ownedByVellumark: false } }, [B]: { codex: { id: "x1", ownedByVellumark: true } } } },
    ],
    [
      "history keeps unique ids, at most 20",
      K.sessionHistory,
      JSON.stringify({ [A]: { claude: ["a", "a", 7, ...Array.from({ length: 25 }, (_, i) => `s${i}`)] }, [B]: { codex: "s" } }),
      { sessionHistory: { [A]: { claude: ["a", ...Array.from({ length: 19 }, (_, i) => `s${i}`)] } } },
    ],
    [
      "aliases drop blanks and over-long keys and are cut at 120",
      K.sessionAliases,
      JSON.stringify({ k1: "Fix login", k2: "  ", k3: "y".repeat(130), [LONG_KEY]: "gone" }),
      { sessionAliases: { k1: "Fix login", k3: "y".repeat(120) } },
    ],
    [
      "origins need agent, id and path",
      K.sessionOrigins,
      JSON.stringify({ "claude\u0000c1": B, "other\u0000c2": B, "codex\u0000x1": "" }),
      { sessionOrigins: { "claude\u0000c1": B } },
    ],
    ["tab order keeps unique strings", K.tabOrder, JSON.stringify(["k1", "k1", 4, "", "k2"]), { tabOrder: ["k1", "k2"] }],
  ])("%s", (_, key, value, expected) => {
    storage.setItem(key, value);
    expect(readAgentStoredState()).toEqual({ ...EMPTY_STORED_STATE, ...expected });
  });

  it.each(["{", "null", "[]", '"text"', "42"])("a corrupt value %s reads as the defaults", (value) => {
    for (const key of Object.values(K)) storage.setItem(key, value);
    expect(readAgentStoredState()).toEqual(EMPTY_STORED_STATE);
  });

  it("reads the defaults from a failing store and writes without throwing", () => {
    (globalThis as { localStorage?: Storage }).localStorage = new FailingStorage();
    expect(readAgentStoredState()).toEqual(EMPTY_STORED_STATE);
    expect(() => writeAgentStoredState(stored({ preferences: { [A]: "claude" } }))).not.toThrow();
  });
});

describe("writing the stored agent state", () => {
  it("writes only the parts that changed, in their stored form", () => {
    const before = stored();
    const after = { ...before, preferences: { [A]: "codex" as const } };
    writeAgentStoredState(after, before);
    expect(storage.getItem(K.preferences)).toBe(JSON.stringify({ [A]: "codex" }));
    expect(storage.getItem(K.sessions)).toBeNull();
    writeAgentStoredState(after);
    expect(readAgentStoredState()).toEqual(after);
  });
});

describe("remembering and forgetting conversations", () => {
  it("puts an owned conversation at the front of the history, once, and keeps 20", () => {
    const history = Array.from({ length: 20 }, (_, i) => `s${i}`);
    const next = rememberSession(stored({ sessionHistory: { [A]: { claude: history } } }), A, "claude", "s5", true);
    expect(next.sessions[A]?.claude).toEqual({ id: "s5", ownedByVellumark: true });
    expect(next.sessionHistory[A]?.claude).toEqual(["s5", ...history.filter((id) => id !== "s5")]);
    const fresh = rememberSession(next, A, "claude", "new", true);
    expect(fresh.sessionHistory[A]?.claude).toHaveLength(20);
    expect(fresh.sessionHistory[A]?.claude?.[0]).toBe("new");
  });

  it("remembers a followed conversation without adding it to the history", () => {
    const next = rememberSession(stored(), A, "codex", "x1", false);
    expect(next.sessions[A]?.codex).toEqual({ id: "x1", ownedByVellumark: false });
    expect(next.sessionHistory).toEqual({});
  });

  it.each([
    ["the same id is forgotten", "c1", {}],
    ["another id leaves it", "c2", { [A]: { claude: { id: "c1", ownedByVellumark: true } } }],
    ["no id leaves it", undefined, { [A]: { claude: { id: "c1", ownedByVellumark: true } } }],
  ])("closing: %s", (_, id, expected) => {
    const before = stored({ sessions: { [A]: { claude: { id: "c1", ownedByVellumark: true } } } });
    expect(forgetSession(before, A, "claude", id).sessions).toEqual(expected);
  });

  it("sets and removes aliases, cut at 120 characters", () => {
    const named = setAlias(stored(), "k", "z".repeat(200));
    expect(named.sessionAliases.k).toHaveLength(120);
    expect(setAlias(named, "k", null).sessionAliases).toEqual({});
  });
});
