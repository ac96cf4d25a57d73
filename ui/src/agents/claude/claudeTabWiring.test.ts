// @vitest-environment jsdom
// A Claude tab in the window: the keeper ends the sessions of closed tabs (and only those), and
// the view's file cards open files through the column and read the turn's changes again after a
// hunk action.
import { act, createElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { openConversationFile, type ConversationFileHost } from "../column/conversationFiles";
import { ConversationBackendContext } from "../conversation/conversationBackend";
import { recordingBackend } from "../conversation/conversationView.testSupport";
import { HUNK_UNAVAILABLE } from "../conversation/HunkRow";
import { statusEntry } from "../conversation/turnChanges.testSupport";
import { combinedTab } from "../requests/agentTabs.testSupport";
import { render, unmountView } from "../session/agentView.testSupport";
import { AgentRequestsContext, type AgentRequests } from "../requests/AgentRequestsProvider";
import type { AgentWorkspace, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { result, turnStarted } from "./claudeFixtures.testSupport";
import { ClaudeRuntimes } from "./claudeRuntimes";
import { ClaudeRuntimeKeeper } from "./ClaudeTab";
import type { ClaudeSessionController } from "./claudeSession";
import { ClaudeView } from "./ClaudeView";
import { FakeClaudeWorld, settle, startedRuntime, TAB } from "./fakeClaudeRuntime.testSupport";

afterEach(unmountView);

const settleInAct = () => act(async () => settle());

describe("the keeper of the Claude runtimes", () => {
  const withWorkspace = (runtimes: ClaudeRuntimes, tabs: CombinedAgentTab[], allTabs: CombinedAgentTab[]) => {
    const requests = { workspace: { tabs, allTabs } as unknown as AgentWorkspace } as unknown as AgentRequests;
    return createElement(AgentRequestsContext.Provider, { value: requests }, createElement(ClaudeRuntimeKeeper, { runtimes }));
  };

  it("keeps hidden tabs running and stops the session of a closed tab while no Claude tab is shown", async () => {
    const world = new FakeClaudeWorld();
    const runtimes = new ClaudeRuntimes(() => world.ports());
    for (const tabId of [7, 8]) runtimes.obtain({ ...TAB, tabId }, world.ports().workspace).start();
    await settle();
    const here = combinedTab(7, "claude", "/repo");
    const elsewhere = combinedTab(8, "claude", "/other");
    const codex = combinedTab(9, "codex", "/repo");
    // Tab 8 belongs to a repository not in front: the column does not list it, but it exists.
    render(withWorkspace(runtimes, [here, codex], [here, codex, elsewhere]));
    expect([runtimes.has(7), runtimes.has(8), world.named("stopClaudeSession")]).toEqual([true, true, []]);
    render(withWorkspace(runtimes, [codex], [codex, elsewhere]));
    expect([runtimes.has(7), runtimes.has(8)]).toEqual([false, true]);
    expect(world.named("stopClaudeSession")).toEqual([{ sessionId: "claude-7" }]);
  });
});

describe("the file cards of a Claude tab", () => {
  const line = (kind: PatchLine["kind"], content: string): PatchLine => ({ kind, content, oldLine: null, newLine: null, lineEnding: "lf" });
  const patch = [line("hunk", "@@ -1 +1 @@"), line("deletion", "old"), line("addition", "new")];

  /** A completed turn that changed a.ts; the runtime's tree is the test's. */
  async function turnThatChangedAFile(world: FakeClaudeWorld): Promise<ClaudeSessionController> {
    world.tree = { entries: [], patches: {} };
    const runtime = await startedRuntime(world);
    runtime.submit("edit a.ts");
    await settle();
    world.tree.entries = [statusEntry("a.ts")];
    world.tree.patches["a.ts"] = patch;
    world.emit(turnStarted());
    world.emit(result("done"));
    await settle();
    return runtime;
  }

  function fileHost(hunks: number, opened: string[]): ConversationFileHost {
    return {
      hunkCount: async (_repository, _path, staged) => (staged ? 0 : hunks),
      showRepository: async () => true,
      refreshWorkingTree: async () => [],
      openInReview: (target) => void opened.push(target.path),
    };
  }

  function mount(runtime: ClaudeSessionController, files: ConversationFileHost, backend = recordingBackend()) {
    const onOpenFile = (request: Parameters<typeof openConversationFile>[0]) => openConversationFile(request, { repositoryPath: "/repo", emptyOrigin: false }, files);
    const view = createElement(ClaudeView, { controller: runtime, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null, onOpenFile });
    return render(createElement(ConversationBackendContext.Provider, { value: backend }, view));
  }

  const button = (within: HTMLElement, name: string) => [...within.querySelectorAll("button")].find((candidate) => candidate.textContent === name || candidate.getAttribute("aria-label") === name);
  const click = async (element: Element | undefined | null) => {
    if (!element) throw new Error("nothing to click");
    await act(async () => void element.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await settleInAct();
  };

  it("opens the file in the review, and says so when the hunk is no longer in the working tree", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await turnThatChangedAFile(world);
    const opened: string[] = [];
    const view = mount(runtime, fileHost(1, opened));
    await click(button(view, "Open a.ts in the review"));
    await click(view.querySelector(".conversation-hunk-header"));
    expect(opened).toEqual(["a.ts", "a.ts"]);
    expect(view.querySelector(".conversation-hunk-notice")).toBeNull();

    const gone = mount(runtime, fileHost(0, opened));
    await click(gone.querySelector(".conversation-hunk-header"));
    expect(gone.querySelector(".conversation-hunk-notice")?.textContent).toBe(HUNK_UNAVAILABLE);
    expect(opened).toHaveLength(2);
  });

  it("reads the turn's changes again after a hunk is staged from its card", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await turnThatChangedAFile(world);
    const backend = recordingBackend();
    backend.patch = patch;
    const view = mount(runtime, fileHost(1, []), backend);
    const changes = () => runtime.getSnapshot().conversation.messages.filter((message) => message.activity?.title === "Changes from this turn");
    expect(changes().map((message) => message.activity?.files?.map((file) => [file.path, file.hunks?.length]))).toEqual([[["a.ts", 1]]]);
    // Staging takes the hunk out of the unstaged patch the turn's card is made of.
    world.tree!.entries = [statusEntry("a.ts", { staged: true, unstaged: false })];
    world.tree!.patches = {};
    await click(button(view, "Approve & stage"));
    expect(backend.calls.map(([name]) => name)).toEqual(["readPatch", "applyWorkingTreeHunk"]);
    // The file stays listed (its status changed since the turn began) without the staged hunk.
    expect(changes().map((message) => message.activity?.files?.map((file) => [file.path, file.hunks?.length]))).toEqual([[["a.ts", 0]]]);
    expect(view.querySelector(".conversation-hunk-header")).toBeNull();
  });
});
