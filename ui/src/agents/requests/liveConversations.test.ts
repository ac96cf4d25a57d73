// Message requests in this build: only agents whose conversation views are live take them, and a
// request for Claude reaches a live Claude tab and comes back with its answer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ClaudeSessionController } from "../claude/claudeSession";
import { result, turnStarted } from "../claude/claudeFixtures.testSupport";
import { FakeClaudeWorld, settle, TAB } from "../claude/fakeClaudeRuntime.testSupport";
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { AgentEventBus } from "./agentEvents";
import { combinedTab } from "./agentTabs.testSupport";
import { FakeAgentView } from "./fakeAgentView.testSupport";
import { CONVERSATIONS_TAKE_REQUESTS, liveMessageHost, requestsPossible } from "./liveConversations";
import { MessageRequests, type MessageRequestDeps, type MessageRequestHost, type MessageRequestTimers } from "./messageRequests";
import { AgentSessionRequiredError } from "./messageTarget";
import { AGENT_REQUEST_ACCEPTED_EVENT } from "../../shell/windowEvents";

const both: AvailableAgents = { claude: true, claudePath: "/c", codex: true, codexPath: "/x" };

interface Column {
  available?: AvailableAgents;
  tabs?: CombinedAgentTab[];
  active?: number | null;
  defaultAgent?: AgentKind | null;
}

function host(column: Column, shown: string[] = []): MessageRequestHost {
  return {
    availableAgents: () => column.available ?? both,
    defaultAgent: () => column.defaultAgent ?? null,
    selectedRepositoryPath: () => "/repo",
    tabs: () => column.tabs ?? [],
    activeTabId: () => column.active ?? null,
    showTab: (path, agent, tabId) => void shown.push(`${path} ${agent} ${tabId}`),
  };
}

function deps(bus: AgentEventBus, timers: MessageRequestTimers, dismissed = false): MessageRequestDeps {
  return { bus, timers, randomId: () => "request-1", tokenWarningDismissed: () => dismissed, readConventions: () => null, storeConventions: () => undefined };
}

const realTimers: MessageRequestTimers = { setTimeout, clearTimeout, setInterval, clearInterval };

describe("the agents that take requests", () => {
  it("are Claude's live view and not yet Codex's", () => {
    expect(CONVERSATIONS_TAKE_REQUESTS).toEqual({ claude: true, codex: false });
  });

  it.each<[string, AvailableAgents | null, boolean]>([
    ["both installed", both, true],
    ["Claude alone", { ...both, codex: false }, true],
    ["Codex alone", { ...both, claude: false }, false],
    ["not known yet", null, false],
  ])("a request is possible with %s: %s", (_name, available, possible) => {
    expect(requestsPossible(available)).toBe(possible);
  });
});

describe("requests against the live agents only", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  const start = (column: Column, dismissed = false) => {
    const view = new FakeAgentView();
    const shown: string[] = [];
    const requests = new MessageRequests(liveMessageHost(host(column, shown)), deps(view, realTimers, dismissed));
    const sent = () => view.sentNamed("vellumark:send-to-terminal").map((detail) => `${String(detail.agent)} ${String(detail.agentTabId)}`);
    return { requests, shown, sent };
  };
  const failureOf = (promise: Promise<unknown>): Promise<unknown> => promise.then(() => null, (failure: unknown) => failure);

  it("passes over an active Codex tab for a Claude tab of the repository", () => {
    const { requests, sent } = start({ tabs: [combinedTab(1, "claude", "/repo"), combinedTab(2, "codex", "/repo")], active: 2 });
    void requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 }).catch(() => undefined);
    expect(sent()).toEqual(["claude 1"]);
    requests.close();
  });

  it("asks for a choice of Claude rather than sending to Codex, the default with only a Codex tab", async () => {
    const { requests, sent } = start({ tabs: [combinedTab(2, "codex", "/repo")], active: 2, defaultAgent: "codex" }, true);
    const failure = await failureOf(requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1 }));
    expect(failure).toBeInstanceOf(AgentSessionRequiredError);
    expect((failure as AgentSessionRequiredError).agents).toEqual(["claude"]);
    expect(sent()).toEqual([]);
  });

  it("refuses when only Codex is installed", async () => {
    const { requests, sent, shown } = start({ available: { ...both, claude: false }, tabs: [combinedTab(2, "codex", "/repo")], active: 2 });
    expect(await failureOf(requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 1, defaultSessionAgent: "codex" }))).toMatchObject({
      message: "No AI agent is available.",
    });
    expect([sent(), shown]).toEqual([[], []]);
  });
});

/** A window bus on which what is sent reaches the listeners. */
class LoopbackBus implements AgentEventBus {
  readonly sent: string[] = [];
  private readonly handlers = new Map<string, Set<(detail: unknown) => void>>();
  send(name: string, detail: unknown): void {
    this.sent.push(name);
    for (const handler of [...(this.handlers.get(name) ?? [])]) handler(detail);
  }
  listen(name: string, handler: (detail: unknown) => void): () => void {
    const set = this.handlers.get(name) ?? new Set();
    set.add(handler);
    this.handlers.set(name, set);
    return () => set.delete(handler);
  }
}

describe("a commit message from a live Claude tab", () => {
  it("is taken by the tab once, asked of the economy model, and answered when the turn completes", async () => {
    const world = new FakeClaudeWorld();
    const bus = new LoopbackBus();
    const ports = { ...world.ports(), bus };
    const runtime = new ClaudeSessionController({ ...TAB }, ports);
    runtime.start();
    await settle();
    const shown: string[] = [];
    const column = { tabs: [combinedTab(TAB.tabId, "claude", "/repo"), combinedTab(3, "codex", "/repo")], active: 3 };
    const requests = new MessageRequests(liveMessageHost(host(column, shown)), deps(bus, ports.clock));

    const answer = requests.generateCommitMessage({ repositoryPath: "/repo", stagedCount: 2 });
    await settle();
    await world.advance(1_000);
    expect(shown).toEqual([`/repo claude ${TAB.tabId}`]);
    expect(bus.sent.filter((name) => name === AGENT_REQUEST_ACCEPTED_EVENT)).toHaveLength(1);
    const turns = world.named("sendClaudeTurn") as { text: string; options: { model: string | null; effort: string } }[];
    expect(turns).toHaveLength(1);
    expect(turns[0].text.startsWith("Vellumark task: generate commit message\nStaged files: 2\n")).toBe(true);
    expect(turns[0].options).toMatchObject({ model: "claude-haiku-4-5", effort: "low" });

    world.emit(turnStarted());
    world.emit(result('<vellumark-commit-message>{"subject":"Fix login","description":"- Retry once"}</vellumark-commit-message>'));
    await expect(answer).resolves.toMatchObject({ repositoryPath: "/repo", subject: "Fix login", description: "- Retry once" });
    expect(requests.isRunning("/repo")).toBe(false);
    runtime.dispose(true);
  });
});
