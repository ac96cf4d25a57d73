// The draft row's "Move changes to worktree…": every uncommitted change of the shown worktree
// moved into another worktree of the repository, where it arrives unstaged. It asks first and
// runs in the frame of every repository action.
import { runRepositoryAction, type ActionDialogs, type ActionHost } from "../actions/actionFrame";
import type { CommandWrappers } from "../ipc/commandWrappers";
import { shownName } from "../common/shownNames";
import { samePath, type WorktreeRecord } from "../repository/types";

export interface MoveDestination {
  name: string;
  path: string;
  /** A stale worktree: its folder is gone, so nothing can move there. */
  unavailable: boolean;
}

export const MOVE_CHANGES_LABEL = "Move changes to worktree…";

/** The worktrees changes can move to: every listed one but the shown one and the bare entry. */
export function moveDestinations(worktrees: readonly WorktreeRecord[], shownPath: string | null): MoveDestination[] {
  return worktrees
    .filter((worktree) => !worktree.bare && !samePath(worktree.path, shownPath))
    .map((worktree) => ({ name: worktree.name, path: worktree.path, unavailable: worktree.stale === true }));
}

export const moveChangesQuestion = (destination: MoveDestination): string =>
  `Move all uncommitted changes to worktree ${shownName(destination.name)}?\n\n` +
  `Staged, unstaged and untracked changes leave this worktree and arrive unstaged in ${shownName(destination.path)}.`;

export const movedChangesMessage = (destination: MoveDestination): string => `Moved uncommitted changes to ${shownName(destination.name)}.`;

export type MoveChangesDependencies = Pick<CommandWrappers, "moveWorktreeChanges"> & {
  host: ActionHost;
  dialogs: ActionDialogs;
};

export function moveChangesToWorktree(deps: MoveChangesDependencies, destination: MoveDestination): Promise<void> {
  return runRepositoryAction(deps.host, async (path) => {
    if (destination.unavailable) return null;
    const confirmed = await deps.dialogs.confirm(moveChangesQuestion(destination), { title: "Move changes to worktree", okLabel: "Move changes" });
    if (!confirmed) return null;
    await deps.moveWorktreeChanges({ path, destination: destination.path });
    return { repository: await deps.host.reread(path), select: null, message: movedChangesMessage(destination) };
  });
}
