// Pulling, pushing and syncing the checked-out branch and other branches: each decides from the
// backend's plan what to ask and which command to call, and leaves a prompt open where the user
// has to choose how to go on.
import type { ActionDone } from "../actions/actionFrame";
import { errorMessage } from "../ipc/errors";
import type { RepositorySnapshot } from "../repository/types";
import { doneAtHead, runRemoteAction, showRepository, type SyncDependencies } from "./syncDependencies";
import type { PullPlanView, PushPlanView, SyncOperation } from "./syncRecords";
import type { PushRejectedPrompt } from "./syncPrompts";
import { pushStack } from "./stackPushFlows";
import {
  alreadyUpToDateMessage,
  branchPushRejectedMessage,
  CURRENT_BRANCH_CHANGED,
  divergedPullMessage,
  fastForwardedMessage,
  fetchFirstNotice,
  FORCE_TARGET_CHANGED,
  forcePushBranchText,
  forcePushCurrentText,
  forcePushedBranchMessage,
  isDivergedPullFailure,
  isRemoteMovedRejection,
  NO_REMOTE_TO_PUSH,
  NO_REMOTES_CONFIGURED,
  noCommitsToPushNotice,
  nothingToPullNotice,
  pulledLocalBranchMessage,
  pulledRemoteBranchMessage,
  pullLocalBranchQuestion,
  pullRemoteBranchQuestion,
  PUSH_TARGET_DIFFERS,
  pushBranchQuestion,
  pushedBranchMessage,
  pushedMessage,
  pushQuestion,
  pushRecentTagsQuestion,
  pushRejectedFetchFailed,
  pushRejectedMessage,
  rebaseStoppedError,
  recentTagsMessage,
  REMOTE_BRANCH_CHANGED,
  syncFastForwardQuestion,
  syncFetchFirstNotice,
  updateAndPushMessage,
  updatedOntoMessage,
  UPSTREAM_CHANGED,
  upToDateWithNotice,
} from "./syncTexts";

const checkedOutBranch = (repository: RepositorySnapshot | null): string | null =>
  repository?.head.kind === "branch" ? repository.head.name : null;

/** Runs `work` with the branch marked busy in the graph, cleared however it ends. */
async function busy<T>(deps: SyncDependencies, operation: SyncOperation | null, work: () => Promise<T>): Promise<T> {
  deps.setSyncOperation(operation);
  try {
    return await work();
  } finally {
    deps.setSyncOperation(null);
  }
}

interface Fetched {
  repository: RepositorySnapshot;
  /** The local branches the fetch brought along to their upstreams. */
  movedBranches: readonly string[];
}

// The fetch's own line naming the branches it fast-forwarded (branch names hold no blanks).
const MOVED_BRANCHES_LINE = "Fast-forwarded local branches: ";
const branchesMovedBy = (output: string): string[] =>
  output
    .split("\n")
    .filter((line) => line.startsWith(MOVED_BRANCHES_LINE))
    .flatMap((line) => line.slice(MOVED_BRANCHES_LINE.length).split(", "));

/** A fetch of every remote the user asked for (not automatic); the fetched repository is shown. */
async function fetchRemotes(deps: SyncDependencies, path: string, tags = deps.fetchTags(), automatic = false): Promise<Fetched> {
  let fetched: Fetched;
  try {
    const result = await deps.backend.fetchAllRemotes({ path, automatic, prune: true, tags });
    fetched = { repository: result.repository, movedBranches: branchesMovedBy(result.output) };
  } catch (failure) {
    // Tags that moved upstream are offered for reconciliation; the rest of the fetch went through.
    const shown = deps.host.repository();
    const onlyTags = shown !== null && (await deps.tagPlans.offerFromFetchFailure(shown, errorMessage(failure), automatic).catch(() => false));
    if (!onlyTags) throw failure;
    const repository = await deps.host.reread(path);
    deps.host.applyRepository(repository);
    return { repository, movedBranches: [] };
  }
  deps.tagPlans.clear();
  if (!automatic) deps.fetchSucceeded(fetched.repository);
  deps.host.applyRepository(fetched.repository);
  return fetched;
}

/**
 * The fetch itself fast-forwarded the checked-out branch to its upstream, which the plan made
 * after it no longer sees as a pull: that was the pull.
 */
const fetchPulled = (fetched: Fetched, plan: PullPlanView): boolean =>
  plan.remoteAhead === 0 && plan.localAhead === 0 && fetched.movedBranches.includes(plan.branch);

/** A flow that ended on a notice or a prompt after the repository changed under it. */
function endShowing(deps: SyncDependencies, repository: RepositorySnapshot | null): null {
  if (repository) showRepository(deps, repository);
  return null;
}

const isDirty = (plan: PullPlanView) => plan.dirtyPaths.length > 0;

async function executePull(deps: SyncDependencies, path: string, plan: PullPlanView): Promise<ActionDone> {
  const result = await deps.backend.executePull({
    path,
    expectedHead: plan.head,
    expectedUpstream: plan.upstream,
    expectedUpstreamTarget: plan.upstreamTarget,
  });
  return doneAtHead(result.repository, fastForwardedMessage(plan.branch, plan.upstream, isDirty(plan)));
}

// ---- Pull the checked-out branch ------------------------------------------------------------

export function pullCurrentBranch(deps: SyncDependencies, options: { automatic?: boolean } = {}): Promise<void> {
  const automatic = options.automatic ?? false;
  const branch = checkedOutBranch(deps.host.repository());
  return runRemoteAction(deps, (path) =>
    busy(deps, branch ? { branch, operation: "pull" } : null, async () => {
      const fetched = (deps.host.repository()?.remotes.length ?? 0) > 0 ? await fetchRemotes(deps, path, deps.fetchTags(), automatic) : null;
      const plan = await deps.backend.planPull({ path });
      if (automatic && (plan.remoteAhead === 0 || plan.localAhead > 0 || isDirty(plan))) return endShowing(deps, fetched?.repository ?? null);
      if (fetched && fetchPulled(fetched, plan)) return doneAtHead(fetched.repository, fastForwardedMessage(plan.branch, plan.upstream, false));
      if (plan.remoteAhead === 0) {
        await deps.dialogs.notice(
          plan.localAhead > 0 ? nothingToPullNotice(plan.branch, plan.localAhead, plan.upstream) : upToDateWithNotice(plan.branch, plan.upstream),
        );
        return endShowing(deps, fetched?.repository ?? null);
      }
      if (plan.localAhead > 0) {
        deps.prompts.set({
          pushRejected: {
            path,
            source: "pull",
            branch: plan.branch,
            upstream: plan.upstream,
            remote: plan.remote,
            branchReference: false,
            canRebase: true,
            message: divergedPullMessage(plan.branch, plan.upstream, isDirty(plan)),
          },
        });
        return endShowing(deps, fetched?.repository ?? null);
      }
      return executePull(deps, path, plan);
    }),
  );
}

// ---- Pull another branch --------------------------------------------------------------------

/** "Pull {remote}/{branch}" on a remote branch entry. */
export function pullRemoteBranch(deps: SyncDependencies, remote: string, branch: string): Promise<void> {
  return runRemoteAction(deps, (path) =>
    busy(deps, { branch, operation: "pull" }, async () => {
      if (!(await deps.dialogs.confirm(pullRemoteBranchQuestion(remote, branch)))) return null;
      try {
        const result = await deps.backend.pullBranch({ path, branch, remote });
        return { repository: result.repository, select: null, message: pulledRemoteBranchMessage(remote, branch) };
      } catch (failure) {
        if (await offerDivergedPull(deps, path, branch, `${remote}/${branch}`, failure)) return null;
        throw failure;
      }
    }),
  );
}

/** "Pull" on a local branch with an upstream, without switching to it. */
export function pullLocalBranch(deps: SyncDependencies, branch: string, upstream: string): Promise<void> {
  return runRemoteAction(deps, (path) =>
    busy(deps, { branch, operation: "pull" }, async () => {
      if (!(await deps.dialogs.confirm(pullLocalBranchQuestion(branch, upstream)))) return null;
      try {
        const result = await deps.backend.pullLocalBranch({ path, branch, expectedUpstream: upstream });
        return { repository: result.repository, select: null, message: pulledLocalBranchMessage(branch, upstream) };
      } catch (failure) {
        if (await offerDivergedPull(deps, path, branch, upstream, failure)) return null;
        throw failure;
      }
    }),
  );
}

// A diverged branch cannot be fast-forwarded: the checked-out one is offered the rebase, one
// checked out in another worktree the jump there. False leaves the failure to be shown.
async function offerDivergedPull(deps: SyncDependencies, path: string, branch: string, upstream: string, failure: unknown): Promise<boolean> {
  if (!isDivergedPullFailure(errorMessage(failure), branch)) return false;
  if (checkedOutBranch(deps.host.repository()) === branch) {
    const plan = await deps.backend.planPull({ path }).catch(() => null);
    if (plan && plan.branch === branch && plan.upstream === upstream && plan.localAhead > 0 && plan.remoteAhead > 0) {
      deps.prompts.set({
        pushRejected: {
          path,
          source: "pull",
          branch,
          upstream,
          remote: plan.remote,
          branchReference: false,
          canRebase: true,
          message: divergedPullMessage(branch, upstream, isDirty(plan)),
        },
      });
      return true;
    }
    return false;
  }
  const checkout = await deps.backend.planBranchCheckout({ path, branch, remote: null }).catch(() => null);
  const worktree = checkout?.checkedOutWorktree;
  if (!worktree || worktree.stale || worktree.prunable) return false;
  deps.prompts.set({ worktreeSwitch: { path, branch, remote: null, worktree, reason: "pull-diverged" } });
  return true;
}

// ---- Push the checked-out branch ------------------------------------------------------------

/** The push-rejected prompt over the checked-out branch's push plan, saying `message`. */
function pushPlanPrompt(path: string, plan: PushPlanView, message: string): PushRejectedPrompt {
  return {
    path,
    source: "push",
    branch: plan.branch,
    upstream: plan.upstream,
    remote: plan.remote,
    branchReference: false,
    canRebase: !plan.willSetUpstream,
    message,
  };
}

const updateAndPushPrompt = (path: string, plan: PushPlanView): PushRejectedPrompt =>
  pushPlanPrompt(path, plan, updateAndPushMessage(plan.remote, plan.remoteBranch, plan.remoteAhead, plan.branch));

export function pushCurrentBranch(deps: SyncDependencies, options: { includeRecentTags: boolean }): Promise<void> {
  const branch = checkedOutBranch(deps.host.repository());
  return runRemoteAction(deps, (path) =>
    busy(deps, branch ? { branch, operation: "push" } : null, async () => {
      const plan = await deps.backend.planPush({ path });
      if (plan.remoteAhead > 0 && !plan.forceWithLeaseAvailable) {
        await deps.dialogs.notice(fetchFirstNotice(plan.remote, plan.remoteBranch, plan.remoteAhead));
        return null;
      }
      if (plan.localAhead === 0 && !plan.willSetUpstream) {
        if (plan.remoteAhead > 0) {
          deps.prompts.set({ pushRejected: updateAndPushPrompt(path, plan) });
          return null;
        }
        if (!options.includeRecentTags) {
          await deps.dialogs.notice(noCommitsToPushNotice(plan.branch));
          return null;
        }
        if (!(await deps.dialogs.confirm(pushRecentTagsQuestion(plan.remote)))) return null;
        const result = await deps.backend.pushScopedTags({ path, mode: "recent", remote: plan.remote });
        return { repository: result.repository, select: null, message: recentTagsMessage(plan.remote, result.output) };
      }
      if (plan.remoteAhead > 0) {
        deps.prompts.set({ pushRejected: updateAndPushPrompt(path, plan) });
        return null;
      }
      return confirmAndPush(deps, path, plan, options.includeRecentTags);
    }),
  );
}

async function confirmAndPush(deps: SyncDependencies, path: string, plan: PushPlanView, withTags: boolean): Promise<ActionDone | null> {
  if (!(await deps.dialogs.confirm(pushQuestion(plan, withTags)))) return null;
  let result;
  try {
    result = await deps.backend.executePush({
      path,
      expectedHead: plan.head,
      expectedUpstream: plan.upstream,
      expectedUpstreamTarget: plan.upstreamTarget,
      mode: "normal",
    });
  } catch (failure) {
    if (!isRemoteMovedRejection(errorMessage(failure))) throw failure;
    return reviewRejectedPush(deps, path, plan);
  }
  let tagsPushed = false;
  if (withTags) {
    const tags = await deps.backend.pushScopedTags({ path, mode: "recent", remote: plan.remote });
    tagsPushed = tags.output.trim() !== "";
    result = tags;
  }
  return { repository: result.repository, select: null, message: pushedMessage(plan, { force: false, tagsPushed }) };
}

// The remote moved on: say so at once, then fetch and, when the remote is still ahead, offer
// to pull and rebase or to force the push.
async function reviewRejectedPush(deps: SyncDependencies, path: string, plan: PushPlanView): Promise<null> {
  deps.prompts.set({ pushRejected: pushPlanPrompt(path, plan, pushRejectedMessage(plan.remote, plan.remoteBranch, plan.branch)) });
  let fetched: Fetched;
  try {
    fetched = await fetchRemotes(deps, path, "normal");
  } catch {
    throw new Error(pushRejectedFetchFailed(plan.remote, plan.remoteBranch));
  }
  const again = await deps.backend.planPush({ path });
  if (again.remoteAhead > 0) deps.prompts.set({ pushRejected: updateAndPushPrompt(path, again) });
  return endShowing(deps, fetched.repository);
}

// ---- Push another branch --------------------------------------------------------------------

/** "Push {branch}" → "Push" to one remote, or to every push remote of the branch. */
export function pushOtherBranch(deps: SyncDependencies, branch: string, remotes: readonly string[], all: boolean): Promise<void> {
  return runRemoteAction(deps, (path) =>
    busy(deps, { branch, operation: "push" }, async () => {
      if (remotes.length === 0) throw new Error(NO_REMOTE_TO_PUSH);
      if (!(await deps.dialogs.confirm(pushBranchQuestion(branch, remotes, all)))) return null;
      let repository: RepositorySnapshot | null = null;
      for (const remote of remotes) {
        try {
          repository = (await deps.backend.pushBranch({ path, branch, remote })).repository;
        } catch (failure) {
          if (!isRemoteMovedRejection(errorMessage(failure))) throw failure;
          return reviewRejectedBranchPush(deps, path, branch, remote);
        }
      }
      return repository && { repository, select: null, message: pushedBranchMessage(branch, remotes, all) };
    }),
  );
}

async function reviewRejectedBranchPush(deps: SyncDependencies, path: string, branch: string, remote: string): Promise<null> {
  const fetched = await fetchRemotes(deps, path, "normal");
  const plan = checkedOutBranch(deps.host.repository()) === branch ? await deps.backend.planPull({ path }).catch(() => null) : null;
  deps.prompts.set({
    pushRejected: {
      path,
      source: "push",
      branch,
      upstream: plan?.upstream ?? null,
      remote,
      branchReference: true,
      canRebase: plan !== null && plan.branch === branch && plan.upstream === `${remote}/${branch}`,
      message: branchPushRejectedMessage(remote, branch),
    },
  });
  return endShowing(deps, fetched.repository);
}

/** "Force push (with lease)" of a branch menu: asks in the force-push prompt first. */
export function askForcePushBranch(deps: SyncDependencies, branch: string, remotes: readonly string[]): void {
  const repository = deps.host.repository();
  if (!repository) return;
  if (remotes.length === 0) {
    deps.host.setError(NO_REMOTE_TO_PUSH);
    return;
  }
  deps.prompts.set({
    pushRejected: null,
    forcePush: { path: repository.path, branch, target: { kind: "remotes", remotes: [...remotes] }, message: forcePushBranchText(branch, remotes) },
  });
}

// ---- The prompts' buttons -------------------------------------------------------------------

/** "Force push with lease" of the push-rejected prompt: opens the force-push prompt. */
export function forcePushFromRejection(deps: SyncDependencies): Promise<void> {
  const prompt = deps.prompts.getState().pushRejected;
  if (!prompt) return Promise.resolve();
  if (prompt.branchReference && prompt.remote) {
    askForcePushBranch(deps, prompt.branch, [prompt.remote]);
    return Promise.resolve();
  }
  return runRemoteAction(deps, async (path) => {
    const plan = await deps.backend.planPush({ path });
    if (plan.branch !== prompt.branch) throw new Error(CURRENT_BRANCH_CHANGED);
    if (!(plan.remoteAhead > 0 && plan.forceWithLeaseAvailable)) throw new Error(REMOTE_BRANCH_CHANGED);
    deps.prompts.set({
      pushRejected: null,
      forcePush: {
        path,
        branch: plan.branch,
        target: { kind: "plan", plan },
        message: forcePushCurrentText(plan.remote, plan.remoteBranch, plan.remoteAhead, plan.branch),
      },
    });
    return null;
  });
}

/** "Confirm force push" of the force-push prompt. */
export function confirmForcePush(deps: SyncDependencies): Promise<void> {
  const prompt = deps.prompts.getState().forcePush;
  if (!prompt) return Promise.resolve();
  deps.prompts.set({ forcePush: null });
  const { target, branch } = prompt;
  return runRemoteAction(deps, (path) =>
    busy(deps, { branch, operation: "push" }, async () => {
      if (target.kind === "remotes") {
        let repository: RepositorySnapshot | null = null;
        for (const remote of target.remotes) repository = (await deps.backend.forcePushBranchWithLease({ path, branch, remote })).repository;
        return repository && { repository, select: null, message: forcePushedBranchMessage(branch) };
      }
      if (target.kind === "stack") return pushStack(deps, path, target.plan, target.seen);
      const seen = target.plan;
      const plan = await deps.backend.planPush({ path });
      if (plan.branch !== seen.branch) throw new Error(CURRENT_BRANCH_CHANGED);
      if (plan.head !== seen.head || plan.upstream !== seen.upstream || plan.upstreamTarget !== seen.upstreamTarget) throw new Error(FORCE_TARGET_CHANGED);
      if (plan.remoteAhead > 0 && !plan.forceWithLeaseAvailable) throw new Error(fetchFirstNotice(plan.remote, plan.remoteBranch, plan.remoteAhead));
      const result = await deps.backend.executePush({
        path,
        expectedHead: plan.head,
        expectedUpstream: plan.upstream,
        expectedUpstreamTarget: plan.upstreamTarget,
        mode: "forceWithLease",
      });
      return { repository: result.repository, select: null, message: pushedMessage(plan, { force: true, tagsPushed: false }) };
    }),
  );
}

export const dismissForcePush = (deps: SyncDependencies): void => deps.prompts.set({ forcePush: null });
export const dismissPushRejected = (deps: SyncDependencies): void => deps.prompts.set({ pushRejected: null });

/** "Pull and rebase" (or "Rebase local commits after pull"): fetch, then rebase onto the upstream. */
export function pullAndRebase(deps: SyncDependencies): Promise<void> {
  const prompt = deps.prompts.getState().pushRejected;
  if (!prompt || !prompt.canRebase) return Promise.resolve();
  deps.prompts.set({ pushRejected: null });
  return runRemoteAction(deps, (path) =>
    busy(deps, { branch: prompt.branch, operation: "pull" }, async () => {
      await fetchRemotes(deps, path, "normal");
      const plan = await deps.backend.planPull({ path });
      if (!prompt.branchReference && plan.upstream !== prompt.upstream) throw new Error(UPSTREAM_CHANGED);
      if (plan.branch !== prompt.branch) throw new Error(CURRENT_BRANCH_CHANGED);
      if (prompt.branchReference && plan.upstream !== `${prompt.remote}/${prompt.branch}`) throw new Error(PUSH_TARGET_DIFFERS);
      if (plan.remoteAhead === 0) {
        deps.host.setMessage(alreadyUpToDateMessage(plan.branch));
        return endShowing(deps, deps.host.repository());
      }
      const rebase = await deps.backend.planRebase({ path, target: plan.upstream });
      let repository: RepositorySnapshot;
      try {
        repository = (await deps.backend.executeRebase({ path, target: plan.upstream, expectedHead: rebase.head, expectedTarget: rebase.target })).repository;
      } catch (failure) {
        if (/conflict/i.test(errorMessage(failure))) throw new Error(rebaseStoppedError(plan.branch, plan.upstream));
        throw failure;
      }
      if (repository.repositoryState === "rebase") {
        deps.host.applyRepository(repository);
        throw new Error(rebaseStoppedError(plan.branch, plan.upstream));
      }
      return doneAtHead(repository, updatedOntoMessage(plan.branch, plan.upstream));
    }),
  );
}

// ---- Sync -----------------------------------------------------------------------------------

export function syncCurrentBranch(deps: SyncDependencies): Promise<void> {
  const repository = deps.host.repository();
  if (!repository) return Promise.resolve();
  if (repository.remotes.length === 0) {
    deps.host.clearFeedback();
    deps.host.setMessage(NO_REMOTES_CONFIGURED);
    return Promise.resolve();
  }
  const branch = checkedOutBranch(repository);
  return runRemoteAction(deps, async (path) => {
    const fetched = await busy(deps, branch ? { branch, operation: "pull" } : null, () => fetchRemotes(deps, path));
    const pull = await deps.backend.planPull({ path }).catch(() => null);
    const push = await deps.backend.planPush({ path });
    if (pull && pull.remoteAhead > 0 && pull.localAhead === 0) {
      const question = syncFastForwardQuestion(pull.branch, pull.upstream, pull.remote, pull.remoteBranch, isDirty(pull));
      if (!(await deps.dialogs.confirm(question))) return endShowing(deps, fetched.repository);
      return busy(deps, { branch: pull.branch, operation: "pull" }, () => executePull(deps, path, pull));
    }
    if (push.remoteAhead > 0) {
      if (!push.forceWithLeaseAvailable) {
        await deps.dialogs.notice(syncFetchFirstNotice(push.remote, push.remoteBranch, push.remoteAhead));
      } else {
        deps.prompts.set({ pushRejected: updateAndPushPrompt(path, push) });
      }
      return endShowing(deps, fetched.repository);
    }
    if (push.localAhead > 0 || push.willSetUpstream) {
      const done = await busy(deps, { branch: push.branch, operation: "push" }, () => confirmAndPush(deps, path, push, false));
      return done ?? endShowing(deps, fetched.repository);
    }
    if (pull && fetchPulled(fetched, pull)) return doneAtHead(fetched.repository, fastForwardedMessage(pull.branch, pull.upstream, false));
    deps.host.setMessage(alreadyUpToDateMessage(push.branch));
    return endShowing(deps, fetched.repository);
  });
}
