// The sidebar's top: folded to a rail, the branch, worktree and repository initials standing
// up the side; open, the checked-out branch (a click selects its commit), the worktree's name
// and the merge-back button of a worktree's branch.
import type { ReactNode } from "react";
import { Icon } from "../common/icons";
import { id7 } from "../common/shownIds";
import { shownName, shownText } from "../common/shownNames";
import { focusRecoveryPane } from "../recovery/recoveryController";
import type { RepositoryHead, WorktreeRecord } from "../repository/types";
import { workspace } from "../store/workspace";
import type { MergeBackTarget } from "../worktrees/mergeBack";
import { worktreeActions } from "../worktrees/worktreeController";
import { mergeBackLabel } from "../worktrees/worktreeTexts";
import { worktreeShortName } from "./sectionLayout";

export function SidebarRail({
  head,
  branchName,
  activeWorktree,
  displayName,
  inOperation,
  onExpand,
  children,
}: {
  head: RepositoryHead;
  branchName: string | null;
  activeWorktree: WorktreeRecord | undefined;
  displayName: string;
  inOperation: boolean;
  onExpand(): void;
  /** The repository buttons and the worktree menu. */
  children: ReactNode;
}) {
  const badge = branchName ?? (head.kind === "detached" ? id7(head.commit) : "");
  const shortName = activeWorktree ? worktreeShortName(activeWorktree.name, displayName) : null;
  return (
    <aside className="repository-sidebar rail" aria-label="Repository sidebar">
      <span className="rail-branch" title={shownName(badge)} style={{ height: Math.min(240, Math.max(96, badge.length * 7 + 28)) }}>
        {shownName(badge)}
      </span>
      {shortName && activeWorktree && activeWorktree.name !== displayName && <span className="rail-worktree">{shownName(shortName)}</span>}
      <button type="button" className="rail-name" aria-label={`Expand ${displayName}`} title={`Expand ${displayName}`} onClick={onExpand}>
        {displayName.slice(0, 2)}
      </button>
      {inOperation && (
        <button type="button" className="icon-button small rail-alert" aria-label="Merge resolution in progress" title="Merge resolution in progress" onClick={focusRecoveryPane}>
          !
        </button>
      )}
      <span className="rail-spacer" />
      {children}
    </aside>
  );
}

export function SidebarHead({
  head,
  branchName,
  worktreeName,
  pending,
  onWorktrees,
}: {
  head: RepositoryHead;
  branchName: string;
  /** The worktree's short name, where the repository has more than one. */
  worktreeName: string | null;
  pending: boolean;
  onWorktrees(): void;
}) {
  return (
    <div className="sidebar-head">
      {worktreeName !== null && (
        <button type="button" className="sidebar-worktree-name" onClick={onWorktrees}>
          {shownName(worktreeName)}
        </button>
      )}
      <button
        type="button"
        className="sidebar-branch-badge"
        title={shownName(head.kind === "unborn" ? `${branchName} (no commits yet)` : branchName)}
        onClick={() => {
          if (pending || head.kind !== "branch" || !head.commit) return;
          workspace.select({ kind: "commitSelected", id: head.commit });
        }}
      >
        <Icon name="branch" />
        {shownName(branchName)}
      </button>
    </div>
  );
}

export function MergeBackButton({ mergeBack, pending }: { mergeBack: MergeBackTarget; pending: boolean }) {
  return (
    <button
      type="button"
      className="secondary small sidebar-merge-back"
      disabled={pending}
      title={shownText(`Merge ${mergeBack.worktreeBranch} into ${mergeBack.source} in ${mergeBack.sourceWorktree.path}`)}
      onClick={() => void worktreeActions.mergeBack(mergeBack)}
    >
      {mergeBackLabel(mergeBack.source)}
    </button>
  );
}
