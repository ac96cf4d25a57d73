// The tab's context menu: rename, lock and the group's worktrees.
import { useState } from "react";
import { FloatingMenu } from "../common/FloatingMenu";
import { Icon } from "../common/icons";
import type { RepositorySnapshot } from "../repository/types";
import { useWorkspace } from "../store/workspace";
import { GroupWorktreeMenu } from "./GroupWorktreeMenu";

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
  const [submenu, setSubmenu] = useState(false);
  const state = useWorkspace();
  const opensLeft = left + 540 > window.innerWidth;
  return (
    <FloatingMenu className="tab-context-menu" style={{ left, top }} onDismiss={onClose} focus="first">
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
            <GroupWorktreeMenu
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
    </FloatingMenu>
  );
}
