// The window and the backend as the checkout, pull, push and remote flows see them, for their tests.
import { FakeHost, PATH, recordingBackend, ScriptedDialogs } from "../actions/actionFakes.testSupport";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import type { BranchCheckoutPlan, BranchUpstreamResetPlanResult, GitFailure } from "../ipc/generated/commandResults";
import type { StackPushPlan, TagReconciliationPlan, TagsOnCommitPlan } from "../ipc/generated/commandArguments";
import { TagPlans, type ChangedTagsQuery } from "../refresh/tagPlans";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { RepositorySnapshot } from "../repository/types";
import type { SyncBackend, SyncDependencies } from "./syncDependencies";
import type { PullPlanView, PushPlanView, SyncOperation } from "./syncRecords";
import { SyncPrompts } from "./syncPrompts";

export { PATH };

export const HEAD = "a".repeat(40);
export const UPSTREAM_TARGET = "b".repeat(40);
export const NEW_HEAD = "c".repeat(40);

export const onMain = (patch: Partial<RepositorySnapshot> = {}): RepositorySnapshot =>
  repositorySnapshot(PATH, { head: { kind: "branch", name: "main", commit: HEAD }, remotes: [{ name: "origin", fetchUrl: "file:///o.git", pushUrl: null }], ...patch });

export const afterAction = (): RepositorySnapshot => onMain({ head: { kind: "branch", name: "main", commit: NEW_HEAD } });

// main tracking origin/main, as both plans see it.
const TRACKING = {
  contractVersion: 1,
  branch: "main",
  remote: "origin",
  remoteBranch: "main",
  upstream: "origin/main",
  head: HEAD,
  upstreamTarget: UPSTREAM_TARGET,
} as const;

export const pullPlan = (patch: Partial<PullPlanView> = {}): PullPlanView => ({ ...TRACKING, localAhead: 0, remoteAhead: 2, dirtyPaths: [], ...patch });

export const pushPlan = (patch: Partial<PushPlanView> = {}): PushPlanView => ({
  ...TRACKING,
  localAhead: 1,
  remoteAhead: 0,
  willSetUpstream: false,
  forceWithLeaseAvailable: false,
  ...patch,
});

export const checkoutPlan = (patch: Partial<BranchCheckoutPlan> = {}): BranchCheckoutPlan => ({
  contractVersion: 1,
  checkedOutWorktree: null,
  branch: "feature",
  remote: null,
  relationship: "localOnly",
  localAhead: 0,
  remoteAhead: 0,
  localTarget: HEAD,
  remoteTarget: null,
  ...patch,
});

export const resetPlan = (patch: Partial<BranchUpstreamResetPlanResult> = {}): BranchUpstreamResetPlanResult => ({
  contractVersion: 1,
  branch: "main",
  upstream: "origin/main",
  head: HEAD,
  target: UPSTREAM_TARGET,
  current: true,
  localAhead: 2,
  remoteAhead: 1,
  ...patch,
});

export const stackPlan = (patch: Partial<StackPushPlan> = {}): StackPushPlan => ({
  contractVersion: 1,
  branch: "top",
  remote: "origin",
  pushUrl: "file:///o.git",
  rootBranch: "main",
  rootTarget: HEAD,
  branches: [
    { branch: "base", head: UPSTREAM_TARGET, remoteTarget: HEAD },
    { branch: "top", head: NEW_HEAD, remoteTarget: HEAD },
  ],
  ...patch,
});

export const tagsOnCommit = (commit: string, names: string[]): TagsOnCommitPlan => ({
  contractVersion: 1,
  commit,
  tags: names.map((name) => ({ name, object: commit })),
});

export const tagPlan = (names: string[], remote = "origin"): TagReconciliationPlan => ({
  contractVersion: 1,
  remote,
  fetchUrl: "file:///o.git",
  tags: names.map((name) => ({ name, localTarget: HEAD, remoteTarget: NEW_HEAD })),
});

const remoteResult = async () => ({ contractVersion: 1, repository: afterAction(), output: "" });

/** Every command answering as on a quiet repository; tests replace what they are about. */
export function syncBackend(patch: Partial<SyncBackend> = {}): SyncBackend {
  return {
    fetchAllRemotes: async () => ({ contractVersion: 1, repository: onMain(), output: "" }),
    planPull: async () => pullPlan(),
    executePull: remoteResult,
    pullBranch: remoteResult,
    pullLocalBranch: remoteResult,
    planPush: async () => pushPlan(),
    executePush: remoteResult,
    pushScopedTags: remoteResult,
    pushBranch: remoteResult,
    forcePushBranchWithLease: remoteResult,
    planRebase: async () => ({
      contractVersion: 1,
      target: UPSTREAM_TARGET,
      targetName: "origin/main",
      head: HEAD,
      mergeBase: HEAD,
      subject: "",
      kind: "rebase",
      commits: [],
      files: [],
      additions: 0,
      deletions: 0,
      dirtyPaths: [],
    }),
    executeRebase: async () => ({ contractVersion: 1, repository: afterAction(), commit: UPSTREAM_TARGET, output: "" }),
    planBranchCheckout: async () => checkoutPlan(),
    executeBranchCheckout: async () => ({ contractVersion: 1, repository: afterAction(), stashed: false, output: "" }),
    executeCommitCheckout: async () => ({
      contractVersion: 1,
      repository: onMain({ head: { kind: "detached", commit: NEW_HEAD } }),
      stashed: false,
      output: "",
    }),
    planBranchUpstreamReset: async () => resetPlan(),
    executeBranchUpstreamReset: async () => ({ contractVersion: 1, repository: afterAction(), stashed: false, output: "" }),
    addRemote: remoteResult,
    updateRemote: remoteResult,
    removeRemote: remoteResult,
    planStackPush: async (args) => stackPlan({ branch: args.branch, remote: args.remote }),
    executeStackPush: remoteResult,
    pushTag: remoteResult,
    queryTagsOnCommit: async (args) => tagsOnCommit(args.commit, ["v1", "v1.0"]),
    pushTagsOnCommit: async (args) => ({ contractVersion: 1, repository: afterAction(), output: "", pushedTags: args.expected.tags.length, skippedTags: 0 }),
    deleteRemoteTag: remoteResult,
    deleteRemoteBranch: remoteResult,
    deleteTag: async () => afterAction(),
    reconcileUpstreamTags: async () => ({ contractVersion: 1, repository: afterAction(), output: "Reconciled 1 local tag with origin." }),
    ...patch,
  };
}

export interface SyncHarness {
  deps: SyncDependencies;
  host: FakeHost;
  dialogs: ScriptedDialogs;
  prompts: SyncPrompts;
  calls: [string, unknown][];
  busy: (SyncOperation | null)[];
  opened: string[];
}

export function syncHarness(
  patch: Partial<SyncBackend> = {},
  answers: ConstructorParameters<typeof ScriptedDialogs>[0] = {},
  changedTags: ChangedTagsQuery = async () => [],
): SyncHarness {
  const host = new FakeHost();
  host.active = onMain();
  const dialogs = new ScriptedDialogs(answers);
  const prompts = new SyncPrompts();
  const { backend, calls } = recordingBackend(syncBackend(patch));
  const busy: (SyncOperation | null)[] = [];
  const opened: string[] = [];
  const deps: SyncDependencies = {
    host,
    backend,
    dialogs,
    prompts,
    setSyncOperation: (operation) => busy.push(operation),
    fetchTags: () => "normal",
    fetchSucceeded: () => undefined,
    openWorktree: (path) => opened.push(path),
    nextTurn: async () => undefined,
    tagPlans: new TagPlans(changedTags),
  };
  return { deps, host, dialogs, prompts, calls, busy, opened };
}

/** The names of the commands called, in order. */
export const commandNames = (harness: SyncHarness): string[] => harness.calls.map(([name]) => name);

/** A git failure as the backend words it, of the class the backend gives it. */
export const gitFailure = (text: string, kind: GitFailure = "unclassified"): unknown => backendFailure(`Git failed: ${text}`, kind);
