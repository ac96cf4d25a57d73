// A tab group's worktree menu (the popup under the group's button, or the tab menu's submenu):
// the linked worktrees of the group's repository, read when the menu opens.
import { useEffect, useState, type CSSProperties } from "react";
import { WorktreeMenu, type WorktreeListStatus } from "../common/WorktreeMenu";
import { listWorktrees } from "../ipc";
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { workspace } from "../store/workspace";
import { tabWorktreeRows } from "./worktreeRows";

interface Props {
  repository: RepositorySnapshot;
  openTabs: readonly RepositorySnapshot[];
  activePath: string | null;
  onDone(): void;
  className?: string;
  style?: CSSProperties;
  embedded?: boolean;
}

export function GroupWorktreeMenu({ repository, openTabs, activePath, onDone, className, style, embedded }: Props) {
  const [load, setLoad] = useState<{ status: WorktreeListStatus; worktrees: WorktreeRecord[] }>({ status: "loading", worktrees: [] });
  useEffect(() => {
    let live = true;
    listWorktrees({ path: repository.path })
      .then((answer) => live && setLoad({ status: "ready", worktrees: Array.isArray(answer) ? answer.map((entry) => ({ ...entry })) : [] }))
      .catch(() => live && setLoad({ status: "failed", worktrees: [] }));
    return () => {
      live = false;
    };
  }, [repository.path]);

  return (
    <WorktreeMenu
      label={`Worktrees for ${repository.name}`}
      repositoryPath={repository.path}
      status={load.status}
      rows={tabWorktreeRows(
        load.worktrees,
        repository,
        openTabs.map((tab) => tab.path),
        activePath,
      )}
      createLabel="Create new"
      beforeAction={() => {
        if (activePath !== repository.path) workspace.activateTab(repository.path);
      }}
      focusable
      embedded={embedded}
      className={className}
      style={style}
      onDone={onDone}
    />
  );
}
