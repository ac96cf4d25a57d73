import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { combinedTab } from "./agentTabs.testSupport";
import { FakeAgentView } from "./fakeAgentView.testSupport";
import { MessageRequests, REQUEST_TIMEOUT_MS, isCancelled, type MessageRequestDeps, type MessageRequestHost } from "./messageRequests";
import { AgentSessionRequiredError, messageTargetTab } from "./messageTarget";

const both: AvailableAgents = { claude: true, claudePath: "/c", codex: true, codexPath: "/x" };
const none: AvailableAgents = { claude: false, claudePath: null, codex: false, codexPath: null };
const COMMIT_ANSWER = '<vellumark-commit-message>{"subject":"Add x","description":"- x","conventions":" Imperative "}</vellumark-commit-message>';

interface Setup {
  available?: AvailableAgents;
  tabs?: CombinedAgentTab[];
  active?: number | null;
  defaultAgent?: AgentKind | null;
  dismissed?: boolean;
  selected?: string;
}

function setup(options: Setup = {}) {
  const view = new FakeAgentView();
  const shown: string[] = [];
  const stored: Record<string, string> = {};
  let ids = 0;
  let tabs = options.tabs ?? [combinedTab(1, "claude", "/repo")];
  let active = options.active ?? null;
  const host: MessageRequestHost = {
    availableAgents: () => options.available ?? both,
    defaultAgent: () => options.defaultAgent ?? null,
    selectedRepositoryPath: () => options.selected ?? "/repo",
    tabs: () => tabs,
    activeTabId: () => active,
    showTab: (path, agent, tabId) => {
      shown.push(`${path} ${agent} ${tabId}`);
      active = tabId;
    },
  };
  const deps: MessageRequestDeps = {
    bus: view,
    timers: { setTimeout, clearTimeout, setInterval, clearInterval },
    randomId: () => `request-${(ids += 1)}`,
    tokenWarningDismissed: () => options.dismissed ?? false,
    readConventions: (path) => stored[path] ?? null,
    storeConventions: (path, text) => {
      stored[path] = text;
    },
  };
  const requests = new MessageRequests(host, deps);
  const sends = () => view.sentNamed("vellumark:send-to-terminal");
  const addTab = (entry: CombinedAgentTab) => {
    tabs = [...tabs, entry];
    active = entry.tab.id;
  };
  return { view, shown, stored, requests, sends, addTab };
}

const failureOf = async (promise: Promise<unknown>): Promise<Error> => {
  try {
    await promise;
  } catch (failure) {
    return failure as Error;
  }
  throw new Error("the request did not fail");
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("refused requests", () => {
  it.each<[string, Setup, (requests: MessageRequests) => Promise<unknown>, string]>([
    ["no staged file", {}, (r) => r.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 0 }), "Stage at least one file before generating a commit message."],
    ["no agent installed", { available: none }, (r) => r.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 2 }), "No AI agent is available."],
    [
      "a pull request form of another repository",
      { selected: "/other" },
      (r) =>
        r.generatePullRequestMessage({ repositoryPath: "/repo", repository: "a/b", sourceBranch: "f", targetBranch: "main", defaultSessionAgent: null }),
      "The selected repository changed. Reopen the pull request form.",
    ],
    [
      "a default session of an agent that is not installed",
      { available: { ...both, codex: false }, tabs: [] },
      (r) => r.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1, defaultSessionAgent: "codex" }),
      "No AI agent is available.",
    ],
  ])("%s", async (_name, options, run, text) => {
    const { requests, sends } = setup(options);
    expect((await failureOf(run(requests))).message).toBe(text);
    expect(sends()).toEqual([]);
  });

  it("a second request for the same repository while one runs; another repository may run", async () => {
    const { requests, sends } = setup({ tabs: [combinedTab(1, "claude", "/repo"), combinedTab(2, "codex", "/b")] });
    void requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 });
    const second = requests.generatePullRequestMessage({ repositoryPath: "/repo", repository: "a/b", sourceBranch: "f", targetBranch: "main", defaultSessionAgent: null });
    expect((await failureOf(second)).message).toBe("An AI message is already being generated for this repository.");
    void requests.generateCommitMessage({ repositoryPath: "/b", stagedCount: 1 });
    expect(sends().map((detail) => detail.repositoryPath)).toEqual(["/repo", "/b"]);
  });
});

describe("the target of a request", () => {
  const tabs = [
    combinedTab(1, "claude", "/other", { originPath: "/repo" }),
    combinedTab(2, "claude", "/repo", { agentSessionOwned: false }),
    combinedTab(3, "codex", "/repo"),
    combinedTab(4, "claude", "/repo"),
    combinedTab(5, "claude", "/repo", { emptyOrigin: true }),
  ];
  it.each<[string, number | null, AgentKind | null, number | null]>([
    ["the active tab filed under the repository", 4, null, 4],
    ["an active tab filed elsewhere that works in the repository", 1, null, 1],
    ["the first writable tab when the active one is followed only", 2, null, 1],
    ["the requested agent's tab", 4, "codex", 3],
    ["an active empty-origin tab is passed over", 5, null, 1],
  ])("%s", (_name, active, agent, expected) => {
    expect(messageTargetTab(tabs, active, "/repo", agent)?.tab.id ?? null).toBe(expected);
  });

  it("none when only a followed tab works in the repository", () => {
    expect(messageTargetTab([tabs[1]], 2, "/repo", null)).toBeNull();
  });

  it.each<[string, Setup, AgentKind[]]>([
    ["both agents and no default", {}, ["claude", "codex"]],
    ["the default agent", { defaultAgent: "codex" }, ["codex"]],
    ["the installed agent after a dismissal without a default", { available: { ...both, codex: false }, dismissed: true }, ["claude"]],
  ])("without a tab or a chosen agent the user chooses among %s", async (_name, options, agents) => {
    const { requests, sends } = setup({ ...options, tabs: [] });
    const failure = await failureOf(requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 }));
    expect(failure).toBeInstanceOf(AgentSessionRequiredError);
    expect(failure.message).toBe("Choose an agent to generate a commit message in a default session.");
    expect((failure as AgentSessionRequiredError).agents).toEqual(agents);
    expect(sends()).toEqual([]);
  });

  it("a dismissed warning with a default agent opens a default session of it", () => {
    const { requests, shown, sends, addTab } = setup({ tabs: [], defaultAgent: "codex", dismissed: true });
    void requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 });
    expect(shown).toEqual(["/repo codex null"]);
    expect(requests.statusOf("/repo")).toBe("Generating commit message with Codex in a default session…");
    expect(sends()[0]?.agentTabId).toBeNull();
    addTab(combinedTab(7, "codex", "/repo"));
    vi.advanceTimersByTime(250);
    expect(sends()[1]?.agentTabId).toBe(7);
  });
});

describe("dispatch and answer", () => {
  const start = (s: ReturnType<typeof setup>) => s.requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 2 });

  it("resends every 250 ms until the view takes the request, then waits for the answer", async () => {
    const s = setup({ active: 1 });
    const result = start(s);
    expect(s.shown).toEqual(["/repo claude 1"]);
    expect(s.requests.statusOf("/repo")).toBe("Generating commit message with Claude in tab 1…");
    const [first] = s.sends();
    expect(first).toMatchObject({
      repositoryPath: "/repo",
      target: "side",
      agent: "claude",
      agentTabId: 1,
      requestId: "request-1",
      requestOptions: { effort: "low", modelPreference: "economy" },
    });
    expect(String(first?.text)).toMatch(/^Vellumark task: generate commit message\nStaged files: 2\n/);
    vi.advanceTimersByTime(750);
    expect(s.sends()).toHaveLength(4);
    s.view.accept("request-1");
    s.view.accept("request-1");
    vi.advanceTimersByTime(10_000);
    expect(s.sends()).toHaveLength(4);
    s.view.complete("request-1", COMMIT_ANSWER);
    await expect(result).resolves.toEqual({ repositoryPath: "/repo", subject: "Add x", description: "- x", conventions: " Imperative " });
    expect(s.stored).toEqual({ "/repo": " Imperative " });
    expect(s.requests.isRunning("/repo")).toBe(false);
  });

  it("answers of other requests are not taken", () => {
    const s = setup();
    void start(s);
    s.view.accept("someone-else");
    s.view.complete("someone-else", COMMIT_ANSWER);
    vi.advanceTimersByTime(250);
    expect(s.sends()).toHaveLength(2);
    expect(s.requests.isRunning("/repo")).toBe(true);
  });

  it.each([
    ["commit", "I looked at it.", "The agent did not return a commit message."],
    ["pull request", '{"title":"x","description":"y"}', "The agent did not return a pull request title and description."],
  ])("a %s answer without the message fails", async (kind, text, message) => {
    const s = setup();
    const result =
      kind === "commit"
        ? start(s)
        : s.requests.generatePullRequestMessage({ repositoryPath: "/repo", repository: "a/b", sourceBranch: "f", targetBranch: "main", defaultSessionAgent: null });
    s.view.complete("request-1", text);
    expect((await failureOf(result)).message).toBe(message);
  });

  it("gives up after 300,000 ms", async () => {
    const s = setup();
    const result = start(s);
    s.view.accept("request-1");
    vi.advanceTimersByTime(299_999);
    expect(s.requests.isRunning("/repo")).toBe(true);
    vi.advanceTimersByTime(1);
    expect((await failureOf(result)).message).toBe("Timed out waiting for the agent's commit message.");
    expect(s.requests.statusOf("/repo")).toBeNull();
  });

  it("a pull request message comes back with title and description", async () => {
    const s = setup({ tabs: [combinedTab(3, "codex", "/repo")] });
    const result = s.requests.generatePullRequestMessage({ repositoryPath: "/repo", repository: "a/b", sourceBranch: "f", targetBranch: "main", defaultSessionAgent: "codex" });
    expect(s.requests.statusOf("/repo")).toBe("Generating pull request message with Codex in tab 3…");
    s.view.complete("request-1", '<vellumark-pull-request>{"title":"Add x","description":"Adds x."}</vellumark-pull-request>');
    await expect(result).resolves.toEqual({ repositoryPath: "/repo", title: "Add x", description: "Adds x." });
  });
});

describe("cancelling", () => {
  it("stops the request, tells its tab and rejects as cancelled", async () => {
    const s = setup({ active: 1 });
    const result = s.requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 });
    s.requests.cancel("/repo");
    const failure = await failureOf(result);
    expect(isCancelled(failure)).toBe(true);
    expect(failure.message).toBe("Commit message generation was cancelled.");
    expect(s.view.sentNamed("vellumark:cancel-agent-request")).toEqual([{ repositoryPath: "/repo", agent: "claude", agentTabId: 1, requestId: "request-1" }]);
    vi.advanceTimersByTime(REQUEST_TIMEOUT_MS);
    expect(s.sends()).toHaveLength(1);
    s.view.complete("request-1", '{"subject":"late"}');
    expect(s.requests.isRunning("/repo")).toBe(false);
  });

  it("closing rejects every request and stops listening", async () => {
    const s = setup({ tabs: [combinedTab(1, "claude", "/repo"), combinedTab(2, "codex", "/b")] });
    const results = [
      s.requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 }),
      s.requests.generateCommitMessage({ repositoryPath: "/b", stagedCount: 1 }),
    ];
    s.requests.close();
    for (const result of results) expect(isCancelled(await failureOf(result))).toBe(true);
    expect(s.view.listenerCount()).toBe(0);
  });
});
