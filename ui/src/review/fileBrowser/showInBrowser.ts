// Other views open the repository file browser at one file of the active repository: the
// browser shows only beside the head commit of a checked-out branch, so another commit, a stash
// or a comparison in view gives way to the head commit first.
import { headCommitOf, historyList } from "../../history/list/historyController";
import type { RepositorySnapshot } from "../../repository/types";
import { workspace } from "../../store/workspace";
import { listModes } from "./fileBrowserController";
import { repositoryModePossible } from "./listMode";

/** The browser can be brought up for the repository: a branch with a commit is checked out. */
export const browserReachable = (repository: RepositorySnapshot | null): boolean =>
  repository !== null && !repository.isBare && repository.head.kind === "branch" && headCommitOf(repository) !== null;

export function showFileInBrowser(file: string): void {
  const { activeRepository: repository, selection } = workspace.getState();
  const head = headCommitOf(repository);
  if (!repository || head === null || !browserReachable(repository)) return;
  if (!repositoryModePossible(repository, selection)) {
    if (selection.comparison) historyList.closeComparison();
    historyList.selectRow(head, { shift: false, toggle: false }, true);
  }
  listModes.showInTree(repository.path, file);
}
