// The requests against the column's real state holder: the tabs they pick and add are the ones
// the column shows.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installMemoryStorage } from "../../preferences/memoryStorage";
import { AgentWorkspaceStore } from "../workspace/agentWorkspaceStore";
import type { AgentWorkspace, AvailableAgents } from "../workspace/agentWorkspaceTypes";
import { A, BOTH, CLAUDE_ONLY, counter } from "../workspace/columnFixtures.testSupport";
import { FakeAgentView } from "./fakeAgentView.testSupport";
import { MessageRequests, type MessageRequestDeps } from "./messageRequests";
import { AgentSessionRequiredError } from "./messageTarget";
import { sendSelectedDiffToTerminal } from "./reviewHandoff";
import { workspaceRequestHost } from "./workspaceHost";

beforeEach(() => {
  installMemoryStorage();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

function column(available: AvailableAgents) {
  const store = new AgentWorkspaceStore({ newId: counter() });
  store.setRepositories(A, [{ path: A, name: "alpha" }]);
  store.setAvailableAgents(available);
  const workspace = (): AgentWorkspace => ({ ...store.getView(), ...store.actions });
  const view = new FakeAgentView();
  const host = workspaceRequestHost(workspace);
  const deps: MessageRequestDeps = {
    bus: view,
    timers: { setTimeout, clearTimeout, setInterval, clearInterval },
    randomId: () => "request",
    tokenWarningDismissed: () => false,
    readConventions: () => null,
    storeConventions: () => undefined,
  };
  return { store, view, host, requests: new MessageRequests(host, deps) };
}

const sentTabs = (view: FakeAgentView) => view.sentNamed("vellumark:send-to-terminal").map((detail) => detail.agentTabId);

describe("requests in the agent column", () => {
  it("a commit message goes to the tab the user added for the only agent", () => {
    const { store, view, requests } = column(CLAUDE_ONLY);
    store.actions.addTab("claude");
    const [entry] = store.getView().tabs;
    expect(entry?.tab.agent).toBe("claude");
    void requests.generateCommitMessage({ repositoryPath: A, stagedCount: 1 }).catch(() => undefined);
    expect(sentTabs(view)).toEqual([entry?.tab.id]);
    expect(requests.statusOf(A)).toBe(`Generating commit message with Claude in ${entry?.label}…`);
    requests.close();
  });

  it("without a tab the user chooses; the chosen agent's new tab gets the request", async () => {
    const { store, view, requests } = column(BOTH);
    expect(store.getView().tabs).toEqual([]);
    const failure = await requests.generateCommitMessage({ repositoryPath: A, stagedCount: 1 }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AgentSessionRequiredError);
    void requests.generateCommitMessage({ repositoryPath: A, stagedCount: 1, defaultSessionAgent: "codex" }).catch(() => undefined);
    const added = store.getView().tabs;
    expect(added.map((entry) => entry.tab.agent)).toEqual(["codex"]);
    expect(store.getView().columnOpen).toBe(true);
    expect(sentTabs(view)).toEqual([added[0]?.tab.id]);
    requests.close();
  });

  it("a review selection with a new tab reaches that tab", () => {
    const { store, view, host } = column(BOTH);
    const deps = { bus: view, setTimeout: (run: () => void, ms: number) => setTimeout(run, ms), now: () => 0, randomId: () => "q" };
    sendSelectedDiffToTerminal(host, deps, { repositoryPath: A, file: "a.ts", selection: "+x", note: "", changeKind: "added", agent: "claude" });
    const added = store.getView().tabs;
    expect(added.map((entry) => entry.tab.agent)).toEqual(["claude"]);
    vi.advanceTimersByTime(400);
    expect(sentTabs(view)).toEqual([added[0]?.tab.id]);
  });
});
