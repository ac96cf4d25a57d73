// The drop and squash flows wired to the window, shared by the commit menu and a recomposition
// session.
import { historyList } from "../history/list/historyController";
import { executeDropCommit, planDropCommit, squashCommits } from "../ipc";
import type { RewriteActionDependencies } from "./rewriteActions";
import { actionDialogs, actionHost } from "./windowHost";

export const rewriteDependencies: RewriteActionDependencies = {
  host: actionHost,
  backend: {
    planDropCommit,
    executeDropCommit,
    squashCommits,
  },
  dialogs: actionDialogs,
  clearComparison: () => historyList.closeComparison(),
};

/** The commits of the loaded history with their subjects, in the order given. */
export function plannedCommits(ids: readonly string[]): { id: string; subject: string }[] {
  const commits = historyList.getState().commits;
  return ids.map((id) => ({ id, subject: commits.find((commit) => commit.id === id)?.subject ?? "" }));
}
