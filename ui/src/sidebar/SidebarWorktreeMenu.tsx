// The worktree menu of the sidebar's switcher: switch to, open or remove a worktree.
import { useRef, type CSSProperties } from "react";
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { CREATE_WORKTREE_EVENT, REMOVE_WORKTREE_EVENT } from "../tabs/WorktreeMenu";
import { Icon } from "../workspace/icons";
import { useDismiss } from "../workspace/useDismiss";
import { workspace } from "../workspace/workspaceHooks";
import { sidebarWorktreeRows } from "./worktreeRows";

interface Props {
  repository: RepositorySnapshot;
  displayName: string;
  worktrees: { loading: boolean; items: WorktreeRecord[]; error: string | null };
  openTabs: readonly RepositorySnapshot[];
  style?: CSSProperties;
  onDone(): void;
}

export function SidebarWorktreeMenu({ repository, displayName, worktrees, openTabs, style, onDone }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onDone);
  const rows = sidebarWorktreeRows(
    worktrees.items,
    displayName,
    repository.worktreePath ?? repository.path,
    openTabs.map((tab) => tab.path),
  );
  const switchTo = (worktree: WorktreeRecord) => {
    onDone();
    const open = openTabs.find((tab) => tab.path === worktree.path);
    if (open) workspace.activateTab(open.path);
    else void workspace.openRepositoryPath(worktree.path);
  };
  return (
    <div ref={ref} className="floating-menu worktree-menu sidebar-worktree-menu" style={style} role="menu" aria-label="Worktrees">
      <div className="worktree-menu-list">
        {worktrees.loading && rows.length === 0 && <div className="menu-note">Loading worktrees…</div>}
        {!worktrees.loading && rows.length === 0 && <div className="menu-note">{worktrees.error ? "Worktrees unavailable" : "No worktrees"}</div>}
        {rows.map((row) => (
          <div className="worktree-row" key={row.worktree.path}>
            <button
              type="button"
              role="menuitem"
              className="worktree-row-main"
              disabled={row.actionDisabled}
              title={row.tooltip}
              onClick={() => switchTo(row.worktree)}
            >
              <span className="worktree-row-label">{row.shortName}</span>
              {row.stale && <span className="worktree-row-badge">stale</span>}
              <span className="worktree-row-name">({row.fullName})</span>
              {!row.active && <span className="worktree-row-badge">{row.action}</span>}
              {row.openInTab && <Icon name="check" />}
            </button>
            {row.removeLabel && (
              <button
                type="button"
                className="icon-button small"
                aria-label={row.removeLabel}
                title={row.removeLabel}
                onClick={() => {
                  onDone();
                  window.dispatchEvent(new CustomEvent(REMOVE_WORKTREE_EVENT, { detail: { repositoryPath: repository.path, worktree: row.worktree } }));
                }}
              >
                <Icon name="trash" />
              </button>
            )}
          </div>
        ))}
      </div>
      <button
        type="button"
        role="menuitem"
        className="worktree-create"
        onClick={() => {
          onDone();
          window.dispatchEvent(new CustomEvent(CREATE_WORKTREE_EVENT, { detail: { repositoryPath: repository.path } }));
        }}
      >
        <Icon name="plus" /> Create worktree here
      </button>
    </div>
  );
}
