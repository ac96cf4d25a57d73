// Tags pushed to a remote, one or all on a commit; tags and branches deleted on remotes; and
// the banner's reconciliation of tags that moved upstream. Each asks first, then calls the
// backend, which checks again what the question showed.
import type { TagReconciliationPlan } from "../ipc/generated/commandArguments";
import type { RepositorySnapshot } from "../repository/types";
import { snapshotKey } from "../store/snapshotKeys";
import { runRemoteAction, type SyncDependencies } from "./syncDependencies";
import {
  deletedRemoteBranchMessage,
  deletedRemoteTagMessage,
  deleteRemoteBranchDialog,
  deleteRemoteTagPrompt,
  deleteRemoteTagQuestion,
  NO_REMOTE_BRANCH_COPY,
  NO_REMOTE_FOR_TAGS,
  NO_REMOTE_TAG_COPY,
  NO_TAG_COPY,
  PUSH_TAGS_ON_COMMIT_PROMPT,
  pushedTagMessage,
  pushedTagsOnCommitMessage,
  pushTagPrompt,
  pushTagQuestion,
  pushTagsOnCommitQuestion,
  removedEverywhereMessage,
  removeEverywhereQuestion,
  REMOTE_BRANCH_REPOSITORY_CHANGED,
  unknownRemoteTag,
} from "./remoteReferenceTexts";

const repositoryRemotes = (deps: SyncDependencies): string[] => deps.host.repository()?.remotes.map((remote) => remote.name) ?? [];

/** The one remote, or the one the user picks among several ("origin" chosen first); null cancels. */
async function chooseRemote(deps: SyncDependencies, remotes: readonly string[], question: string): Promise<string | null> {
  if (remotes.length === 1) return remotes[0];
  const choices = remotes.map((remote) => ({ value: remote, label: remote }));
  return deps.dialogs.choose(question, { title: "Choose a remote", okLabel: "Choose", choices, initial: remotes.includes("origin") ? "origin" : remotes[0] });
}

/** "Push tag…". */
export function pushTag(deps: SyncDependencies, tag: string): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    const remotes = repositoryRemotes(deps);
    if (remotes.length === 0) throw new Error(NO_REMOTE_FOR_TAGS);
    const remote = await chooseRemote(deps, remotes, pushTagPrompt(tag));
    if (remote === null || !(await deps.dialogs.confirm(pushTagQuestion(tag, remote), { title: "Push tag", okLabel: `Push ${tag}` }))) return null;
    const result = await deps.backend.pushTag({ path, tag, remote });
    return { repository: result.repository, select: null, message: pushedTagMessage(tag, remote) };
  });
}

/** "Push tags on commit…": the tags the backend lists on the commit, pushed one at a time. */
export function pushTagsOnCommit(deps: SyncDependencies, commit: string): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    const remotes = repositoryRemotes(deps);
    if (remotes.length === 0) throw new Error(NO_REMOTE_FOR_TAGS);
    const plan = await deps.backend.queryTagsOnCommit({ path, commit });
    const remote = await chooseRemote(deps, remotes, PUSH_TAGS_ON_COMMIT_PROMPT);
    const names = plan.tags.map((tag) => tag.name);
    if (remote === null || !(await deps.dialogs.confirm(pushTagsOnCommitQuestion(commit, names, remote), { title: "Push tags on commit", okLabel: `Push ${names.length} tags` }))) return null;
    const result = await deps.backend.pushTagsOnCommit({ path, expected: plan, remote });
    return { repository: result.repository, select: null, message: pushedTagsOnCommitMessage(commit, remote, result.pushedTags, result.skippedTags) };
  }, {
    // Asked again from the start: the tags already on the remote are skipped then.
    waysOut: (failure) => (failure === "cancelled" ? [] : [{ label: "Retry", run: () => void pushTagsOnCommit(deps, commit) }]),
  });
}

/** "Remove remote tag…": from one of the remotes known to hold the tag. */
export function deleteRemoteTag(deps: SyncDependencies, tag: string, holders: readonly string[]): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    if (holders.length === 0) throw new Error(NO_REMOTE_TAG_COPY);
    const remote = await chooseRemote(deps, holders, deleteRemoteTagPrompt(tag));
    if (remote === null) return null;
    if (!holders.includes(remote)) throw new Error(unknownRemoteTag(tag, remote));
    if (!(await deps.dialogs.confirm(deleteRemoteTagQuestion(tag, remote), { title: "Delete remote tag", okLabel: `Delete ${tag} from ${remote}`, destructive: true }))) return null;
    const result = await deps.backend.deleteRemoteTag({ path, tag, remote });
    return { repository: result.repository, select: null, message: deletedRemoteTagMessage(tag, remote) };
  });
}

/** "Remove tag everywhere": every remote copy first, then the local tag (`localCommit` null: none). */
export function removeTagEverywhere(deps: SyncDependencies, tag: string, localCommit: string | null, holders: readonly string[]): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    if (localCommit === null && holders.length === 0) throw new Error(NO_TAG_COPY);
    if (!(await deps.dialogs.confirm(removeEverywhereQuestion(tag, localCommit, holders), { title: "Remove tag everywhere", okLabel: `Remove ${tag}`, destructive: true }))) return null;
    let repository: RepositorySnapshot | null = null;
    for (const remote of [...holders].sort()) repository = (await deps.backend.deleteRemoteTag({ path, tag, remote })).repository;
    if (localCommit !== null) repository = await deps.backend.deleteTag({ path, tag });
    return repository && { repository, select: null, message: removedEverywhereMessage(tag) };
  });
}

/** "Remote branch on {remote}" and "All remote branches" of the "Delete branch" submenu. */
export function deleteRemoteBranches(deps: SyncDependencies, branch: string, remotes: readonly string[]): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    if (remotes.length === 0) throw new Error(NO_REMOTE_BRANCH_COPY);
    const seen = deps.host.repository();
    const dialog = deleteRemoteBranchDialog(branch, remotes);
    const okLabel = remotes.length === 1 ? `Delete ${remotes[0]}/${branch}` : `Delete ${remotes.length} remote branches`;
    if (!(await deps.dialogs.confirm(dialog.text, { title: dialog.title, okLabel, destructive: true }))) return null;
    const now = deps.host.repository();
    if (!seen || !now || snapshotKey(now) !== snapshotKey(seen)) throw new Error(REMOTE_BRANCH_REPOSITORY_CHANGED);
    let repository: RepositorySnapshot | null = null;
    for (const remote of remotes) repository = (await deps.backend.deleteRemoteBranch({ path, branch, remote })).repository;
    return repository && { repository, select: null, message: deletedRemoteBranchMessage(branch, remotes) };
  });
}

/** The banner's "Reconcile": the backend moves the local tags and says what it did. */
export function reconcileTags(deps: SyncDependencies, plan: TagReconciliationPlan): Promise<void> {
  return runRemoteAction(deps, async (path) => {
    const result = await deps.backend.reconcileUpstreamTags({ path, plan });
    deps.tagPlans.drop(plan);
    return { repository: result.repository, select: null, message: result.output };
  });
}

/** The banner's "Ignore": hidden for the life of the window, until a manual fetch finds it again. */
export function ignoreTags(deps: SyncDependencies, plan: TagReconciliationPlan): void {
  const repository = deps.host.repository();
  if (repository) deps.tagPlans.ignore(repository, plan);
}
