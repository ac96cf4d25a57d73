import { describe, expect, it } from "vitest";
import type { AgentPresentation, AgentSessionSummary, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";
import {
  focusTarget,
  lookUpTabTimes,
  newSessionChoice,
  newSessionLabel,
  openAgentTabsTitle,
  openTabRowTexts,
  orderOpenTabs,
  type RecentSessionsLookup,
} from "./openAgentTabsMenuModel";

const NOW = Date.UTC(2026, 11, 16, 12);
const EMPTY = "/home/u/.local/share/com.vellumark.desktop/empty-agent-origin";

const entry = (id: number, extra: { agentSessionId?: string; pinned?: boolean; agent?: "claude" | "codex"; originPath?: string; emptyOrigin?: boolean; agentSessionOrigin?: string } = {}): CombinedAgentTab => ({
  tab: {
    id,
    label: `tab ${id}`,
    agent: extra.agent ?? "claude",
    agentSessionId: extra.agentSessionId,
    emptyOrigin: extra.emptyOrigin,
    agentSessionOrigin: extra.agentSessionOrigin,
  },
  repositoryPath: "/repo",
  originPath: extra.originPath ?? "/repo",
  label: `Tab ${id}`,
  pinned: extra.pinned ?? false,
  status: null,
});
const record = (sessionId: string, updatedAt: number, agent: "claude" | "codex" = "claude"): AgentSessionActivityRecord => ({
  agent,
  sessionId,
  repositoryPath: "/repo",
  emptyOrigin: false,
  updatedAt,
  title: "",
  lastMessage: "",
});
const summary = (id: string, updatedAt: number): AgentSessionSummary => ({ id, title: "", lastMessage: "", origin: "/repo", updatedAt, owned: true });

describe("ordering the open tabs", () => {
  it("puts pinned tabs first, then by activity record, else looked-up time, else unknown last", () => {
    const tabs = [
      entry(1),
      entry(2, { agentSessionId: "looked" }),
      entry(3, { agentSessionId: "recorded" }),
      entry(4, { agentSessionId: "pinned-old", pinned: true }),
      entry(5, { agentSessionId: "recorded", agent: "codex" }),
    ];
    const activity = [record("recorded", 3_000), record("pinned-old", 10)];
    const lookedUp = new Map([
      ["claude\u0000looked", 2_000],
      ["codex\u0000recorded", 2_500],
      // An activity record wins over a looked-up time.
      ["claude\u0000recorded", 9_000],
    ]);
    expect(orderOpenTabs(tabs, activity, lookedUp).map(({ entry: row, time }) => [row.tab.id, time])).toEqual([
      [4, 10],
      [3, 3_000],
      [5, 2_500],
      [2, 2_000],
      [1, 0],
    ]);
  });
});

describe("looking up the tabs' times", () => {
  it("asks once per conversation without an activity record, at most four at a time", async () => {
    const tabs = [
      ...Array.from({ length: 7 }, (_, index) => entry(index + 1, { agentSessionId: `s${index}`, originPath: `/r${index}` })),
      entry(20, { agentSessionId: "s0", originPath: "/r0" }),
      entry(21, { agentSessionId: "recorded" }),
      entry(22),
      entry(23, { agentSessionId: "moved", agentSessionOrigin: "/elsewhere" }),
    ];
    const asked: Parameters<RecentSessionsLookup>[0][] = [];
    let running = 0;
    let most = 0;
    const lookup: RecentSessionsLookup = async (query) => {
      asked.push(query);
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, 1));
      running -= 1;
      if (query.searchQuery === "s3") throw "unreadable";
      if (query.searchQuery === "s4") return [summary("other", 5)];
      return [summary(query.searchQuery, 100)];
    };
    const times = await lookUpTabTimes(tabs, [record("recorded", 1)], lookup);
    expect(most).toBe(4);
    expect(asked.map((query) => query.searchQuery)).toEqual(["s0", "s1", "s2", "s3", "s4", "s5", "s6", "moved"]);
    expect(asked[0]).toEqual({ agent: "claude", cwd: "/r0", searchQuery: "s0", repoOnly: false, limit: 20 });
    expect(asked[7].cwd).toBe("/elsewhere");
    expect([...times.keys()].map((key) => key.split("\u0000")[1])).toEqual(["s0", "s1", "s2", "s5", "s6", "moved"]);
  });
});

describe("a row's texts", () => {
  it.each([
    [
      "a repository tab",
      entry(1, { originPath: "/home/u/src/app" }),
      NOW - 2 * 3_600_000,
      { label: "Tab 1", origin: "Conversation origin: app", originPath: "/home/u/src/app", modified: "Modified 2h ago", agent: "Claude", canClose: true },
    ],
    ["a pinned tab", entry(1, { pinned: true, agent: "codex" }), 0, { modified: "Modified Unknown", agent: "Codex", canClose: false }],
    ["a pinned tab without origin", entry(1, { pinned: true, emptyOrigin: true }), NOW, { origin: "Conversation origin: Empty origin", originPath: "", canClose: true }],
    ["a tab filed under the empty origin", entry(1, { originPath: `${EMPTY}/` }), NOW, { origin: "Conversation origin: Empty origin" }],
    ["a conversation moved to another origin", entry(1, { agentSessionOrigin: "/src/other" }), NOW, { origin: "Conversation origin: other" }],
  ])("%s", (_name, row, time, expected) => {
    expect(openTabRowTexts(row, time, NOW, EMPTY)).toMatchObject(expected);
  });

  it("uses the given origin names", () => {
    expect(openTabRowTexts(entry(1), NOW, NOW, null, (path) => `named ${path}`).origin).toBe("Conversation origin: named /repo");
  });

  it("heads the menu with the number of tabs", () => {
    expect(openAgentTabsTitle(3)).toBe("Open agent tabs · 3");
  });
});

describe("the new-session button", () => {
  const presentation = (defaultAgentKind: "claude" | "codex" | null, kinds: ("claude" | "codex")[]): AgentPresentation => ({
    available: kinds.length > 0,
    defaultAgentKind,
    defaultAgentLabel: null,
    options: kinds.map((kind) => ({ kind, label: kind === "claude" ? "Claude" : "Codex" })),
  });

  it.each([
    ["the default agent, the other in the chooser", presentation("codex", ["claude", "codex"]), "codex", ["claude"]],
    ["the first installed without a default", presentation(null, ["claude", "codex"]), "claude", ["codex"]],
    ["a default that is not installed", presentation("claude", ["codex"]), "codex", []],
    ["no agent installed", presentation(null, []), null, []],
  ])("%s", (_name, given, primary, others) => {
    expect(newSessionChoice(given)).toEqual({ primary, others });
  });

  it("names the agent", () => {
    expect(newSessionLabel("codex")).toBe("New Codex session");
  });
});

describe("arrow keys between the buttons", () => {
  it.each([
    ["down moves on", "ArrowDown", 1, 4, 2],
    ["right moves on", "ArrowRight", 1, 4, 2],
    ["down wraps to the first", "ArrowDown", 3, 4, 0],
    ["up wraps to the last", "ArrowUp", 0, 4, 3],
    ["left moves back", "ArrowLeft", 2, 4, 1],
    ["down from outside the buttons goes to the first", "ArrowDown", -1, 4, 0],
    ["up from outside the buttons goes to the last", "ArrowUp", -1, 4, 3],
    ["home", "Home", 2, 4, 0],
    ["end", "End", 0, 4, 3],
    ["another key", "a", 1, 4, null],
    ["no buttons", "ArrowDown", -1, 0, null],
  ])("%s", (_name, key, current, count, expected) => {
    expect(focusTarget(key, current, count)).toBe(expected);
  });
});
