import { createElement, type ReactElement } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { AgentWorkspace, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { combinedTab } from "./agentTabs.testSupport";
import { AgentRequestsContext, type AgentRequests } from "./AgentRequestsProvider";
import { CommitGeneration, GENERATE_LABEL } from "./commitGeneration";
import { ComposerAgentNotice } from "./ComposerAgentNotice";
import { FakeAgentView } from "./fakeAgentView.testSupport";
import { GenerateCommitMessageButton } from "./GenerateCommitMessageButton";
import { liveMessageHost, type LiveAgents } from "./liveConversations";
import { MessageRequests, type MessageRequestDeps } from "./messageRequests";
import { PromptNotifications } from "./PromptNotifications";
import { shortcutDigit } from "./promptNotifications";
import { SessionPrompts } from "./promptRequests";
import { workspaceRequestHost } from "./workspaceHost";

const both: AvailableAgents = { claude: true, claudePath: "/c", codex: true, codexPath: "/x" };

// Messages go to every agent unless `live` names the agents whose views take them.
function fakeRequests(available: AvailableAgents | null, tabs: CombinedAgentTab[], live?: LiveAgents): AgentRequests {
  const workspace = {
    availableAgents: available,
    presentation: { available: true, defaultAgentKind: null, defaultAgentLabel: null, options: [] },
    selectedRepositoryPath: "/r",
    columnOpen: true,
    tabs,
    activeTabId: 1,
    show: () => undefined,
    addTab: () => undefined,
    selectTab: () => undefined,
    requestChoice: () => undefined,
  } as unknown as AgentWorkspace;
  const host = workspaceRequestHost(() => workspace);
  const deps: MessageRequestDeps = {
    bus: new FakeAgentView(),
    timers: { setTimeout: () => 0, clearTimeout: () => undefined, setInterval: () => 0, clearInterval: () => undefined },
    randomId: () => "id",
    tokenWarningDismissed: () => false,
    readConventions: () => null,
    storeConventions: () => undefined,
  };
  const messages = new MessageRequests(live ? liveMessageHost(host, live) : host, deps);
  const commitGeneration = new CommitGeneration({
    generate: (request) => messages.generateCommitMessage(request),
    cancel: (path) => messages.cancel(path),
    isRunning: (path) => messages.isRunning(path),
    statusOf: (path) => messages.statusOf(path),
    setMessage: () => undefined,
    rememberPreference: () => undefined,
    tokenWarningDismissed: () => false,
    storeTokenWarningDismissed: () => undefined,
  });
  return { workspace, host, messages, commitGeneration, prompts: new SessionPrompts(), sendSelectedDiff: () => "sent" };
}

const render = (requests: AgentRequests | null, element: ReactElement) => renderToString(createElement(AgentRequestsContext.Provider, { value: requests }, element));
const button = (stash = false, liveAgents?: LiveAgents) =>
  createElement(GenerateCommitMessageButton, { repositoryPath: "/r", stagedCount: 1, unstagedCount: 0, stash, liveAgents });

describe("the request views before an agent workspace is mounted", () => {
  it.each([
    ["the composer's button", button()],
    ["the composer's notes", createElement(ComposerAgentNotice, { repositoryPath: "/r" })],
    ["the prompt stack", createElement(PromptNotifications)],
  ])("%s renders nothing", (_name, element) => {
    expect(render(null, element)).toBe("");
  });
});

describe("the composer's agent button", () => {
  it.each([
    ["without installed agents", { ...both, claude: false, codex: false }, false],
    ["before the agents are known", null, false],
    ["for a stash", both, true],
  ])("is not there %s", (_name, available, stash) => {
    expect(render(fakeRequests(available, []), button(stash))).toBe("");
  });

  it("is not there while no conversation view can take a request", () => {
    expect(render(fakeRequests(both, [combinedTab(1, "claude", "/r")]), button(false, { claude: false, codex: false }))).toBe("");
  });

  // Claude's view is live in this build, Codex's is not yet.
  it.each([
    ["Claude alone", { ...both, codex: false }, true],
    ["both agents", both, true],
    ["Codex alone", { ...both, claude: false }, false],
  ])("with %s installed it is there: %s", (_name, available, shown) => {
    expect(render(fakeRequests(available, []), button()).includes(GENERATE_LABEL)).toBe(shown);
  });

  it("starts a generation, and cancels one that runs with a spinner", () => {
    const requests = fakeRequests(both, [combinedTab(1, "claude", "/r")]);
    expect(render(requests, button())).toContain('aria-label="Generate commit message with AI" title="Generate commit subject and description with a repository agent"');
    void requests.messages.generateCommitMessage({ repositoryPath: "/r", stagedCount: 1 }).catch(() => undefined);
    const running = render(requests, button());
    expect(running).toContain('aria-label="Cancel commit message generation" title="Cancel commit message generation"');
    expect(running).toContain('class="spinner"');
    expect(render(requests, createElement(ComposerAgentNotice, { repositoryPath: "/r" }))).toContain("Generating commit message with Claude in tab 1…");
    requests.messages.close();
  });

  it("shows the confirmation when no tab can take the request", async () => {
    const requests = fakeRequests(both, []);
    await requests.commitGeneration.start("/r", 1, 0);
    const html = render(requests, createElement(ComposerAgentNotice, { repositoryPath: "/r" }));
    for (const text of [
      "No writable agent tab is attached. Generating a commit message in a default session will use tokens from Claude or Codex.",
      "Don’t show this warning again",
      "Generate with Claude",
      "Generate with Codex",
      "Cancel",
    ])
      expect(html).toContain(text);
    expect(render(requests, createElement(ComposerAgentNotice, { repositoryPath: "/other" }))).toBe("");
  });

  it("offers only the agents whose views take the request", async () => {
    const requests = fakeRequests(both, [combinedTab(1, "codex", "/r")], { claude: true, codex: false });
    await requests.commitGeneration.start("/r", 1, 0);
    const html = render(requests, createElement(ComposerAgentNotice, { repositoryPath: "/r" }));
    expect(html).toContain("will use tokens from Claude.");
    expect(html).toContain("Generate with Claude");
    expect(html).not.toContain("Generate with Codex");
  });
});

describe("the prompt stack", () => {
  it("shows a hidden tab's question with its ways out", () => {
    const requests = fakeRequests(both, [combinedTab(1, "claude", "/r"), combinedTab(2, "codex", "/r", { alias: "Docs" })]);
    requests.prompts.set(2, { id: "q", inlineVisible: true, title: "", description: "", asyncQuestions: [{ title: "Which branch?", options: [] }], answer: () => true });
    const html = render(requests, createElement(PromptNotifications));
    for (const text of [
      'aria-label="Agent requests awaiting your response"',
      "Docs",
      "Codex · Waiting for your answer",
      "Which branch?",
      "Open conversation",
      "Ctrl+1",
      "I’ll get to it",
      "Remind me in 5 minutes",
      'aria-label="Dismiss notification; keep the request pending"',
    ])
      expect(html).toContain(text);
  });
});

describe("an approval in the prompt stack", () => {
  it("offers the agent's answers with their keys on the first notification", () => {
    const requests = fakeRequests(both, [combinedTab(1, "claude", "/r", { alias: "Fix login" })]);
    requests.prompts.set(1, {
      id: "a",
      inlineVisible: false,
      title: "Run a command",
      description: "Claude wants to run the tests.",
      interaction: { id: "claude:1", provider: "claude", kind: "approval", requestId: "1", title: "Run a command", command: "npm test" },
      onResolve: () => undefined,
    });
    const html = render(requests, createElement(PromptNotifications));
    for (const text of ["Fix login", "Claude · Permission requested", "Claude wants to run the tests.", "npm test", "Approve once", "Approve this action for session", "Reject", 'aria-keyshortcuts="Control+3 Meta+3"'])
      expect(html).toContain(text);
  });
});

describe("prompt shortcuts", () => {
  const key = (over: Partial<Parameters<typeof shortcutDigit>[0]>) => ({ key: "1", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...over });
  it.each([
    ["Ctrl+1", key({ ctrlKey: true }), 1],
    ["Cmd+9", key({ key: "9", metaKey: true }), 9],
    ["a plain digit", key({}), null],
    ["Ctrl+Shift+1", key({ ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+1", key({ ctrlKey: true, altKey: true }), null],
    ["Ctrl+0", key({ key: "0", ctrlKey: true }), null],
  ])("%s", (_name, event, digit) => {
    expect(shortcutDigit(event)).toBe(digit);
  });
});
