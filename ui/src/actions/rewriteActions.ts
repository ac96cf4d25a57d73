// The drop and squash flows of the commit menu (and of a recomposition session): drop plans,
// asks and executes with what the plan saw; squash has no plan, it asks over the selection and
// sends the HEAD the window shows, which the backend checks.
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { PlannedCommit } from "./actionRecords";
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "./actionFrame";
import { dropConfirmation, dropDirtyRefusal, dropMessage, SQUASH_WITHOUT_HEAD, squashConfirmation, squashMessage } from "./rewriteTexts";

export type RewriteActionBackend = Pick<CommandWrappers, "planDropCommit" | "executeDropCommit" | "squashCommits">;

export interface RewriteActionDependencies {
  host: ActionHost;
  backend: RewriteActionBackend;
  dialogs: ActionDialogs;
  /** Ends an open comparison: a squash rewrites what it compared. */
  clearComparison(): void;
}

export function dropCommit(deps: RewriteActionDependencies, commit: string): Promise<void> {
  const { backend, dialogs } = deps;
  return runRepositoryAction(deps.host, async (path) => {
    const plan = await backend.planDropCommit({ path, commit });
    if (plan.dirtyPaths.length > 0) throw new Error(dropDirtyRefusal(plan.dirtyPaths.length));
    if (!(await dialogs.confirm(dropConfirmation(plan.subject, plan.commits.length, plan.head), { title: "Drop commit", okLabel: "Drop commit", destructive: true }))) return null;
    const result = await backend.executeDropCommit({ path, commit: plan.commit, expectedHead: plan.head, expectedBase: plan.base });
    return {
      repository: result.repository,
      select: { kind: "commit", id: result.commit },
      message: dropMessage(plan.subject, plan.head, result.repository.repositoryState),
    };
  });
}

const headCommit = (host: ActionHost): string | null => {
  const head = host.repository()?.head;
  return head && head.kind !== "unborn" ? (head.commit ?? null) : null;
};

/** `selected` in row order, with their subjects; fewer than two do nothing. */
export async function squashSelected(deps: RewriteActionDependencies, selected: readonly PlannedCommit[]): Promise<void> {
  const { host, backend, dialogs } = deps;
  if (selected.length < 2 || !host.repository() || host.pending()) return;
  const head = headCommit(host);
  if (head === null) {
    host.setError(SQUASH_WITHOUT_HEAD);
    return;
  }
  // The question comes before the action holds the workspace.
  if (!(await dialogs.confirm(squashConfirmation(selected), { title: "Squash commits", okLabel: `Squash ${selected.length} commits` }))) return;
  await runRepositoryAction(host, async (path) => {
    const result = await backend.squashCommits({ path, commits: selected.map((commit) => commit.id), expectedHead: head });
    deps.clearComparison();
    return {
      repository: result.repository,
      select: { kind: "commit", id: result.commit },
      message: squashMessage(selected.length, result.repository.repositoryState),
    };
  });
}
