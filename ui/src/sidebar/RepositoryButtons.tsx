// Open folder, Open in IDE and the worktree menu's button, in the rail and in the expanded
// header alike; and the window's menu events that do the same.
import { useEffect, type RefObject } from "react";
import { Icon } from "../common/icons";
import { openInIde } from "../common/openInIde";
import { revealWorktreeFile, showFailure } from "../ipc";
import { workspace } from "../store/workspace";
import { OPEN_REPOSITORY_FOLDER_EVENT, OPEN_REPOSITORY_IN_IDE_EVENT, OPEN_WORKTREES_EVENT } from "../shell/windowEvents";

export async function revealFolder(path: string) {
  workspace.clearFeedback();
  try {
    await revealWorktreeFile({ path, filePath: "" });
  } catch (failure) {
    showFailure(workspace, failure);
  }
}

export function menuPosition(button: HTMLElement | null) {
  const box = button?.getBoundingClientRect();
  return box ? { left: Math.max(4, box.left - 140), top: box.bottom + 4 } : undefined;
}

export function RepositoryButtons({
  path,
  worktreeButton,
  worktreesLoading,
  onToggleWorktrees,
}: {
  path: string;
  worktreeButton: RefObject<HTMLButtonElement | null>;
  worktreesLoading: boolean;
  onToggleWorktrees(): void;
}) {
  return (
    <>
      <button type="button" className="icon-button small" aria-label="Open folder" title="Open folder" onClick={() => void revealFolder(path)}>
        <Icon name="folder" />
      </button>
      <button type="button" className="icon-button small" aria-label="Open in IDE" title="Open in IDE" onClick={() => void openInIde(path)}>
        <Icon name="code" />
      </button>
      <button
        ref={worktreeButton}
        type="button"
        className="icon-button small"
        aria-label="Worktrees"
        title="Worktrees"
        disabled={worktreesLoading}
        onClick={onToggleWorktrees}
      >
        <Icon name="worktrees" />
      </button>
    </>
  );
}

/** The menu choices "open-repository-folder", "open-repository-in-ide" and "open-worktrees" for this repository. */
export function useRepositoryMenuEvents(path: string, openWorktrees: () => void): void {
  useEffect(() => {
    const onFolder = () => void revealFolder(path);
    const onIde = () => void openInIde(path);
    const onWorktrees = () => openWorktrees();
    window.addEventListener(OPEN_REPOSITORY_FOLDER_EVENT, onFolder);
    window.addEventListener(OPEN_REPOSITORY_IN_IDE_EVENT, onIde);
    window.addEventListener(OPEN_WORKTREES_EVENT, onWorktrees);
    return () => {
      window.removeEventListener(OPEN_REPOSITORY_FOLDER_EVENT, onFolder);
      window.removeEventListener(OPEN_REPOSITORY_IN_IDE_EVENT, onIde);
      window.removeEventListener(OPEN_WORKTREES_EVENT, onWorktrees);
    };
    // Bound per repository, as the menu choices are.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path]);
}
