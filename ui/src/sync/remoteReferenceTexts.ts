// What pushing tags, deleting tags and branches on remotes, pushing a stack and reconciling
// moved tags say to the user, byte for byte.
import type { StackPushPlan, TagReconciliationPlan } from "../ipc/generated/commandArguments";
import { counted } from "../common/counts";
import { id7 } from "../common/shownIds";

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

// ---- Remote branches ------------------------------------------------------------------------

export const NO_REMOTE_BRANCH_COPY = "No remote copy is known for this branch.";
export const REMOTE_BRANCH_REPOSITORY_CHANGED = "Repository changed; review the remote branch deletion again.";

export interface DeletionDialog {
  title: string;
  text: string;
}

// The command as delete_remote_branch runs it: the full ref, so that a remote tag of the same
// name is never the one deleted.
export function deleteRemoteBranchDialog(branch: string, remotes: readonly string[]): DeletionDialog {
  const one = remotes.length === 1;
  const what = one ? `${remotes[0]}/${branch}` : `${branch} on ${remotes.join(", ")}`;
  const command = one ? `This will run git push ${remotes[0]} :refs/heads/${branch}.` : `This will run ${remotes.length} push-delete commands.`;
  return { title: one ? "Delete remote branch" : "Delete remote branches", text: `${what}\n\n${command}\n\nLocal branches are unaffected.` };
}

export const deletedRemoteBranchMessage = (branch: string, remotes: readonly string[]): string =>
  remotes.length === 1 ? `Deleted remote branch ${remotes[0]}/${branch}.` : `Deleted ${remotes.length} remote branches for ${branch}.`;

/** The local deletion's sentence about the remote copies it takes along. */
export const alsoDeletesRemotes = (branch: string, remotes: readonly string[]): string =>
  remotes.length === 0
    ? "Remote branches are unaffected."
    : remotes.length === 1
      ? `This will also delete ${remotes[0]}/${branch}.`
      : `This will also delete remote copies on ${remotes.join(", ")}.`;

export const remoteCopiesNote = (remotes: readonly string[]): string => (remotes.length === 0 ? "" : ` Remote copies on ${remotes.join(", ")} will also be deleted.`);

export const remoteCopiesDeleted = (n: number): string => (n === 0 ? "" : ` and ${n} remote ${plural(n, "copy", "copies")}`);

export const remoteDeletionFailedAfterLocal = (message: string): string => `Deleted the local branch and worktree, but remote deletion failed: ${message}`;

// ---- Tags on remotes ------------------------------------------------------------------------

export const NO_REMOTE_TAG_COPY = "No remote copy is known for this tag.";
export const NO_TAG_COPY = "No local or remote copy is known for this tag.";
export const NO_REMOTE_FOR_TAGS = "Add a remote before pushing tags.";

export const deleteRemoteTagPrompt = (tag: string): string => `Delete remote tag ${tag} from which remote?`;
export const unknownRemoteTag = (tag: string, remote: string): string => `Remote tag ${tag} is not known on ${remote}.`;
export const deleteRemoteTagQuestion = (tag: string, remote: string): string =>
  `Delete remote tag ${tag} from ${remote}?\n\nThis will run git push ${remote} :refs/tags/${tag}. The local tag will not be deleted.`;
export const deletedRemoteTagMessage = (tag: string, remote: string): string => `Deleted remote tag ${tag} from ${remote}.`;

/** "Remove tag everywhere": what goes, and the commands that take it, remotes first. */
export function removeEverywhereQuestion(tag: string, localCommit: string | null, remotes: readonly string[]): string {
  const sorted = [...remotes].sort();
  const scope = [
    ...(localCommit ? [`the local tag at ${id7(localCommit)}`] : []),
    ...(sorted.length > 0 ? [`${sorted.length} remote ${plural(sorted.length, "copy", "copies")} (${sorted.join(", ")})`] : []),
  ].join(" and ");
  const commands = [...sorted.map((remote) => `- git push ${remote} :refs/tags/${tag}`), ...(localCommit ? [`- git tag -d ${tag}`] : [])];
  return `Remove tag ${tag} everywhere?\n\nThis removes ${scope}. The commit itself will not be deleted.\n\nCommands:\n${commands.join("\n")}`;
}
export const removedEverywhereMessage = (tag: string): string => `Removed tag ${tag} everywhere.`;

export const pushTagPrompt = (tag: string): string => `Push tag ${tag} to which remote?`;
export const pushTagQuestion = (tag: string, remote: string): string =>
  `Push tag ${tag} to ${remote}?\n\nThis will run git push ${remote} refs/tags/${tag}:refs/tags/${tag}.`;
export const pushedTagMessage = (tag: string, remote: string): string => `Pushed tag ${tag} to ${remote}.`;

export const PUSH_TAGS_ON_COMMIT_PROMPT = "Push tags on commit to which remote?";
export const pushTagsOnCommitQuestion = (commit: string, tags: readonly string[], remote: string): string =>
  `Push ${counted(tags.length, "tag")} on commit ${id7(commit)} to ${remote}?\n\n${tags.join("\n")}\n\n` +
  "Tags already matching the remote will be skipped. Remaining tags will be pushed one at a time so GitHub can trigger Actions. " +
  "Existing remote tags will not be overwritten. If a push fails, earlier successful pushes remain on the remote and later tags are not attempted.";

export function pushedTagsOnCommitMessage(commit: string, remote: string, pushed: number, skipped: number): string {
  if (pushed === 0) return `${skipped === 1 ? "The tag" : `All ${skipped} tags`} on commit ${id7(commit)} ${skipped === 1 ? "is" : "are"} already pushed to ${remote}.`;
  return `Pushed ${counted(pushed, "tag")} on commit ${id7(commit)} to ${remote}.${skipped > 0 ? ` Skipped ${counted(skipped, "already pushed tag")}.` : ""}`;
}

// ---- Stack push -----------------------------------------------------------------------------

export const CHOOSE_ONE_REMOTE = "Choose one remote for a stack push.";
export const STACK_REPOSITORY_CHANGED = "Repository changed; review the stack push again.";

export function stackPushText(plan: Pick<StackPushPlan, "remote" | "rootBranch" | "branches">): string {
  const n = plan.branches.length;
  return (
    `Destructive operation: force push ${n} ${plural(n, "branch", "branches")} to ${plan.remote} with lease. ` +
    `This rewrites remote history and may remove other people's commits. The published root ${plan.rootBranch} is unchanged.`
  );
}

export const stackPushedMessage = (n: number, remote: string): string => `Force pushed ${counted(n, "branch", "branches")} to ${remote} with lease.`;

// ---- Moved upstream tags --------------------------------------------------------------------

export const tagPlanHeading = (plan: Pick<TagReconciliationPlan, "remote">): string => `The following tags have changed in ${plan.remote}:`;
export const tagTargetsTitle = (tag: { localTarget: string; remoteTarget: string }): string => `Local: ${tag.localTarget} → Upstream: ${tag.remoteTarget}`;
export const RECONCILE_QUESTION = "Reconcile local tags to the upstream refs? This replaces their local targets in all worktrees.";
export const IGNORE_TAGS_TITLE = "Ignore these tag targets for this app session. Fetch manually to show them again.";
