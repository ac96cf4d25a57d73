// The linked worktrees of a tab group's repository, read on first need.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { listWorktrees } from "../ipc";
import { samePath, type RepositorySnapshot, type WorktreeRecord } from "../repository/types";
import { Icon } from "../workspace/icons";
import { useDismiss } from "../workspace/useDismiss";
import { workspace } from "../workspace/workspaceHooks";

// Asked of the worktree actions, which listen for these window events.
export const CREATE_WORKTREE_EVENT = "vellumark:create-worktree";
export const REMOVE_WORKTREE_EVENT = "vellumark:remove-worktree";

type Load = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; worktrees: WorktreeRecord[] };

interface Props {
  repository: RepositorySnapshot;
  openTabs: readonly RepositorySnapshot[];
  activePath: string | null;
  onDone(): void;
  className?: string;
  style?: CSSProperties;
  embedded?: boolean;
}

export function WorktreeMenu({ repository, openTabs, activePath, onDone, className, style, embedded }: Props) {
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onDone, null, !embedded);

  useEffect(() => {
    let live = true;
    listWorktrees({ path: repository.path })
      .then((answer) => live && setLoad({ kind: "ready", worktrees: Array.isArray(answer) ? (answer as WorktreeRecord[]) : [] }))
      .catch(() => live && setLoad({ kind: "failed" }));
    return () => {
      live = false;
    };
  }, [repository.path]);

  useEffect(() => {
    if (!embedded) ref.current?.focus();
  }, [embedded]);

  const goTo = (worktree: WorktreeRecord) => {
    onDone();
    const open = openTabs.find((tab) => samePath(tab.path, worktree.path));
    if (open) workspace.activateTab(open.path);
    else void workspace.openRepositoryPath(worktree.path);
  };

  const activateRepository = () => {
    if (activePath !== repository.path) workspace.activateTab(repository.path);
  };

  return (
    <div
      ref={ref}
      className={`floating-menu worktree-menu ${className ?? ""}`}
      style={style}
      role="menu"
      tabIndex={-1}
      aria-label={`Worktrees for ${repository.name}`}
    >
      <div className="worktree-menu-list">
        {load.kind === "loading" && <div className="menu-note">Loading worktrees…</div>}
        {load.kind === "failed" && <div className="menu-note">Worktrees unavailable</div>}
        {load.kind === "ready" && load.worktrees.length === 0 && <div className="menu-note">No worktrees</div>}
        {load.kind === "ready" &&
          load.worktrees.map((worktree, index) => {
            const label = worktree.branch || worktree.name;
            const unavailable = Boolean(worktree.stale || worktree.prunable);
            const isActive = samePath(worktree.path, activePath);
            const open = openTabs.some((tab) => samePath(tab.path, worktree.path));
            const verb = unavailable ? "Unavailable" : open ? "Open" : "Go to";
            const differs = worktree.name !== label;
            const removable = index > 0 && !worktree.bare && !samePath(worktree.path, repository.worktreePath ?? repository.path);
            return (
              <div className="worktree-row" key={worktree.path}>
                <button
                  type="button"
                  role="menuitem"
                  className="worktree-row-main"
                  disabled={unavailable || isActive}
                  title={worktree.path}
                  aria-label={`${verb} ${label} worktree${differs ? ` (${worktree.name})` : ""}`}
                  onClick={() => goTo(worktree)}
                >
                  <span className="worktree-row-label">{label}</span>
                  {differs && <span className="worktree-row-name">{worktree.name}</span>}
                  {unavailable && <span className="worktree-row-badge">Unavailable</span>}
                  {!unavailable && open && (
                    <span className="worktree-row-badge">
                      <Icon name="check" /> Open
                    </span>
                  )}
                </button>
                {removable && (
                  <button
                    type="button"
                    className="icon-button small"
                    aria-label={worktree.stale ? `Delete stale reference for ${label}` : `Remove ${worktree.name} worktree`}
                    title={worktree.stale ? "Delete stale worktree reference" : `Remove ${worktree.name}`}
                    onClick={() => {
                      activateRepository();
                      onDone();
                      window.dispatchEvent(new CustomEvent(REMOVE_WORKTREE_EVENT, { detail: { repositoryPath: repository.path, worktree } }));
                    }}
                  >
                    <Icon name="trash" />
                  </button>
                )}
              </div>
            );
          })}
      </div>
      <button
        type="button"
        role="menuitem"
        className="worktree-create"
        onClick={() => {
          activateRepository();
          onDone();
          window.dispatchEvent(new CustomEvent(CREATE_WORKTREE_EVENT, { detail: { repositoryPath: repository.path } }));
        }}
      >
        <Icon name="plus" /> Create new
      </button>
    </div>
  );
}
