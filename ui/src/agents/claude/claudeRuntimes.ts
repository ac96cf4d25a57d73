// The runtimes of the window's agent tabs, by tab id. A tab's runtime is made the first time
// the tab is shown and kept while the tab is hidden (the column draws only the active tab); it
// ends, with its session, when the tab is gone from the workspace.
import type { AgentTabStatus } from "../workspace/agentWorkspaceTypes";
import type { PromptNotificationRequest } from "../requests/promptRequests";
import { ClaudeSessionController, type ClaudeTabInfo } from "./claudeSession";
import type { WorkspacePort } from "../session/sessionPorts";
import type { ClaudeRuntimePorts } from "./claudeRuntimePorts";

/** A workspace port that forwards to whatever the view last handed it. */
export class WorkspaceRelay implements WorkspacePort {
  constructor(public target: WorkspacePort) {}
  reportConversationId(tabId: number, conversationId: string): void {
    this.target.reportConversationId(tabId, conversationId);
  }
  reportConversationMissing(tabId: number): void {
    this.target.reportConversationMissing(tabId);
  }
  setTabStatus(tabId: number, status: AgentTabStatus | null): void {
    this.target.setTabStatus(tabId, status);
  }
  publishPrompt(tabId: number, request: PromptNotificationRequest | null): void {
    this.target.publishPrompt(tabId, request);
  }
  repositoryChanged(repositoryPath: string): void {
    this.target.repositoryChanged(repositoryPath);
  }
}

/** What the window keeps per agent tab: it takes the tab's latest props and ends with the tab. */
export interface TabRuntime<Info> {
  update(info: Info): void;
  dispose(removed: boolean): void;
}

/** The runtimes of one agent's tabs, by tab id. */
export class TabRuntimes<Info extends { tabId: number }, Controller extends TabRuntime<Info>> {
  private readonly runtimes = new Map<number, { controller: Controller; relay: WorkspaceRelay }>();

  constructor(private readonly make: (info: Info, workspace: WorkspacePort) => Controller) {}

  /** The tab's runtime, made on first use (the caller starts it); later calls hand it the tab's latest props. */
  obtain(info: Info, workspace: WorkspacePort): Controller {
    const existing = this.runtimes.get(info.tabId);
    if (existing) {
      existing.relay.target = workspace;
      existing.controller.update(info);
      return existing.controller;
    }
    const relay = new WorkspaceRelay(workspace);
    const controller = this.make(info, relay);
    this.runtimes.set(info.tabId, { controller, relay });
    return controller;
  }

  has(tabId: number): boolean {
    return this.runtimes.has(tabId);
  }

  /** Ends the runtimes (and sessions) of the tabs that no longer exist. */
  retainOnly(tabIds: ReadonlySet<number>): void {
    for (const [tabId, runtime] of [...this.runtimes]) {
      if (tabIds.has(tabId)) continue;
      this.runtimes.delete(tabId);
      runtime.controller.dispose(true);
    }
  }
}

export class ClaudeRuntimes extends TabRuntimes<ClaudeTabInfo, ClaudeSessionController> {
  constructor(makePorts: (workspace: WorkspacePort) => ClaudeRuntimePorts) {
    super((info, workspace) => new ClaudeSessionController(info, makePorts(workspace)));
  }
}
