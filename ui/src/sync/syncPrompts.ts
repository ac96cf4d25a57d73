// The questions checking out and synchronising leave open on screen until the user answers:
// the worktree switch, the push-rejected and force-push prompts and the upstream reset banner.
// All of them go when the active repository or its checked-out branch changes.
import type { BranchUpstreamResetPlanResult, WorktreeListEntry } from "../ipc/generated/commandResults";
import type { RemoteForm } from "./remoteFlows";
import type { StackPushPlan } from "../ipc/generated/commandArguments";
import type { PushPlanView } from "./syncRecords";
import type { WorktreeSwitchReason } from "./syncTexts";

export interface WorktreeSwitchPrompt {
  path: string;
  branch: string;
  remote: string | null;
  worktree: WorktreeListEntry;
  reason: WorktreeSwitchReason;
}

export interface PushRejectedPrompt {
  path: string;
  source: "push" | "pull";
  branch: string;
  upstream: string | null;
  remote: string | null;
  /** From a branch menu's push: the force push goes to that remote, the rebase needs it as upstream. */
  branchReference: boolean;
  canRebase: boolean;
  message: string;
}

export type ForcePushTarget =
  | { kind: "plan"; plan: PushPlanView }
  | { kind: "remotes"; remotes: string[] }
  /** `seen`: the repository as the plan found it; any change asks for a new review. */
  | { kind: "stack"; plan: StackPushPlan; seen: string };

export interface ForcePushPrompt {
  path: string;
  branch: string;
  target: ForcePushTarget;
  message: string;
}

export interface UpstreamResetPrompt {
  path: string;
  plan: BranchUpstreamResetPlanResult;
  message: string;
}

export interface SyncPromptState {
  worktreeSwitch: WorktreeSwitchPrompt | null;
  pushRejected: PushRejectedPrompt | null;
  forcePush: ForcePushPrompt | null;
  upstreamReset: UpstreamResetPrompt | null;
  /** The remote dialog's form while it is open. */
  remoteDialog: RemoteForm | null;
}

const NONE: SyncPromptState = { worktreeSwitch: null, pushRejected: null, forcePush: null, upstreamReset: null, remoteDialog: null };

export class SyncPrompts {
  private state: SyncPromptState = NONE;
  private readonly listeners = new Set<() => void>();

  getState = (): SyncPromptState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(patch: Partial<SyncPromptState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  clear(): void {
    if (Object.values(this.state).every((prompt) => prompt === null)) return;
    this.set(NONE);
  }
}
