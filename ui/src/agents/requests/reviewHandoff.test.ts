import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installMemoryStorage } from "../../preferences/memoryStorage";
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { combinedTab } from "./agentTabs.testSupport";
import { FakeAgentView } from "./fakeAgentView.testSupport";
import { questionHistoryKey, readQuestionHistory } from "./questionHistory";
import { reviewAgent, reviewMessage, reviewTargetTab, sendSelectedDiffToTerminal, type ReviewHandoffHost, type ReviewSelection } from "./reviewHandoff";

const selection = (over: Partial<ReviewSelection> = {}): ReviewSelection => ({
  repositoryPath: "/repo",
  file: "src/a.ts",
  selection: "+const a = 1;",
  note: "Why?",
  changeKind: "added",
  ...over,
});

const both: AvailableAgents = { claude: true, claudePath: "/c", codex: true, codexPath: "/x" };
const claudeOnly: AvailableAgents = { ...both, codex: false, codexPath: null };

describe("review message", () => {
  it.each<[string, Partial<ReviewSelection>, string]>([
    [
      "a plain added line",
      {},
      "Repository: /repo\nFile: src/a.ts\n\nReview note: Why?\nDiff line status: added line\n\nSelected diff:\n```diff\n+const a = 1;\n```",
    ],
    [
      "an empty note asks the standing question",
      { note: "  ", changeKind: "removed" },
      "Repository: /repo\nFile: src/a.ts\n\nReview note: Please explain this selection and identify any risks.\nDiff line status: removed line\n\nSelected diff:\n```diff\n+const a = 1;\n```",
    ],
    [
      "a known line number with an unknown full line",
      { changeKind: "mixed", lineNumber: 12 },
      'Repository: /repo\nFile: src/a.ts\n\nReview note: Why?\nDiff line status: context or mixed selection\nLine context: {"lineNumber":12,"fullLine":null}\n\nSelected diff:\n```diff\n+const a = 1;\n```',
    ],
    [
      "a full line without a number, and images",
      { fullLine: 'say("hi")', imagePaths: ["/tmp/a.png", "/tmp/b.png"] },
      'Repository: /repo\nFile: src/a.ts\n\nReview note: Why?\nDiff line status: added line\nLine context: {"lineNumber":null,"fullLine":"say(\\"hi\\")"}\n\nImage attachments (inspect these local files):\n- /tmp/a.png\n- /tmp/b.png\n\nSelected diff:\n```diff\n+const a = 1;\n```',
    ],
  ])("%s", (_name, over, expected) => {
    expect(reviewMessage(selection(over))).toBe(expected);
  });
});

describe("review agent and tab", () => {
  it.each<[string, AvailableAgents | null, AgentKind | undefined, AgentKind | null, ReturnType<typeof reviewAgent>]>([
    ["the requested agent when installed", both, "codex", "claude", { kind: "agent", agent: "codex" }],
    ["the default when the requested one is missing", claudeOnly, "codex", "claude", { kind: "agent", agent: "claude" }],
    ["the choice with both installed and no default", both, undefined, null, { kind: "choose" }],
    ["nothing without agents", { ...both, claude: false, codex: false }, undefined, null, { kind: "none" }],
    ["nothing before the agents are known", null, "claude", null, { kind: "none" }],
  ])("%s", (_name, available, requested, defaultAgent, expected) => {
    expect(reviewAgent(available, requested, defaultAgent)).toEqual(expected);
  });

  const tabs: CombinedAgentTab[] = [
    combinedTab(1, "claude", "/other"),
    combinedTab(2, "codex", "/repo"),
    combinedTab(3, "claude", "/repo"),
    combinedTab(4, "claude", "/repo"),
  ];
  it.each<[string, AgentKind, number | null, number | undefined, number | null]>([
    ["the requested tab of the agent", "claude", 2, 4, 4],
    ["a requested tab of another agent is passed over for the active one", "claude", 1, 2, 1],
    ["the active tab of the agent", "claude", 1, undefined, 1],
    ["else the first tab of the agent in the path", "claude", 2, undefined, 3],
    ["else a new tab", "codex", 1, undefined, 2],
  ])("%s", (_name, agent, active, requested, expected) => {
    expect(reviewTargetTab(tabs, active, agent, "/repo", requested)).toBe(expected);
  });

  it("a new tab when the agent has none in the path", () => {
    expect(reviewTargetTab([combinedTab(1, "codex", "/other")], null, "codex", "/repo")).toBeNull();
  });
});

describe("sending a selection", () => {
  beforeEach(() => {
    installMemoryStorage();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  function setup(available: AvailableAgents, tabs: CombinedAgentTab[], defaultAgent: AgentKind | null = null) {
    const view = new FakeAgentView();
    const calls: string[] = [];
    let current = tabs;
    let active: number | null = null;
    const host: ReviewHandoffHost = {
      availableAgents: () => available,
      defaultAgent: () => defaultAgent,
      tabs: () => current,
      activeTabId: () => active,
      requestChoice: (path) => calls.push(`choose ${path}`),
      showTab: (path, agent, tabId) => {
        calls.push(`show ${path} ${agent} ${tabId}`);
        if (tabId === null) {
          current = [...current, combinedTab(9, agent, path)];
          active = 9;
        } else active = tabId;
      },
    };
    const deps = { bus: view, setTimeout: (run: () => void, ms: number) => setTimeout(run, ms), now: () => 5_000, randomId: () => "q1" };
    return { view, calls, send: (over: Partial<ReviewSelection> = {}) => sendSelectedDiffToTerminal(host, deps, selection(over)) };
  }

  it("sends to the tab 400 ms later without scrolling and records the question", () => {
    const { view, calls, send } = setup(claudeOnly, [combinedTab(3, "claude", "/repo")], "claude");
    expect(send()).toBe("sent");
    expect(calls).toEqual(["show /repo claude 3"]);
    vi.advanceTimersByTime(399);
    expect(view.sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(view.sent).toEqual([
      {
        name: "vellumark:send-to-terminal",
        detail: { repositoryPath: "/repo", target: "side", text: reviewMessage(selection()), agent: "claude", agentTabId: 3, preserveScroll: true },
      },
    ]);
    expect(readQuestionHistory(5_000)[questionHistoryKey("/repo", "src/a.ts")]).toEqual([{ id: "q1", question: "Why?", answer: "", createdAt: 5_000 }]);
  });

  it("a tab added for the selection gets it once it is there", () => {
    const { view, calls, send } = setup(claudeOnly, [], "claude");
    send();
    expect(calls).toEqual(["show /repo claude null"]);
    vi.advanceTimersByTime(400);
    expect(view.sentNamed("vellumark:send-to-terminal")[0]?.agentTabId).toBe(9);
  });

  it("both agents and no default ask for the choice and send nothing", () => {
    const { view, calls, send } = setup(both, []);
    expect(send()).toBe("choose");
    vi.advanceTimersByTime(1_000);
    expect(calls).toEqual(["choose /repo"]);
    expect(view.sent).toEqual([]);
  });
});
