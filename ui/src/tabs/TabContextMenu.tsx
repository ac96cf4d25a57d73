// The tab's context menu: rename, lock and the group's worktrees.
import { useEffect, useRef, useState } from "react";
import type { RepositorySnapshot } from "../repository/types";
import { Icon } from "../workspace/icons";
import { useDismiss } from "../workspace/useDismiss";
import { useWorkspace } from "../workspace/workspaceHooks";
import { WorktreeMenu } from "./WorktreeMenu";

interface Props {
  left: number;
  top: number;
  locked: boolean;
  onRename(): void;
  onToggleLock(): void;
  onClose(): void;
  worktrees?: { repository: RepositorySnapshot; groupTabs: readonly RepositorySnapshot[] };
}

export function TabContextMenu({ left, top, locked, onRename, onToggleLock, onClose, worktrees }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const [submenu, setSubmenu] = useState(false);
  const state = useWorkspace();
  useDismiss(ref, onClose);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button")?.focus();
  }, []);
  const opensLeft = left + 540 > window.innerWidth;
  return (
    <div ref={ref} className="floating-menu tab-context-menu" style={{ left, top }} role="menu">
      <button type="button" role="menuitem" onClick={onRename}>
        Rename tab
      </button>
      <button type="button" role="menuitem" onClick={onToggleLock}>
        <Icon name="lock" /> {locked ? "Unlock tab" : "Lock tab"}
      </button>
      {worktrees && (
        <div className="menu-submenu" onPointerEnter={() => setSubmenu(true)}>
          <button type="button" role="menuitem" aria-haspopup="menu" aria-expanded={submenu} onFocus={() => setSubmenu(true)} onClick={() => setSubmenu(true)}>
            <Icon name="worktrees" /> Worktrees <Icon name="chevronRight" className="menu-chevron" />
          </button>
          {submenu && (
            <WorktreeMenu
              embedded
              className={opensLeft ? "submenu-left" : "submenu-right"}
              repository={worktrees.repository}
              openTabs={state.tabs}
              activePath={state.activeRepository?.path ?? null}
              onDone={onClose}
            />
          )}
        </div>
      )}
    </div>
  );
}
