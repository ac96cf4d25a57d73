// The recovery pane, in place of the review while a Git operation is in progress: the paths
// still conflicted, those ready to stage and those staged (planned resolutions among them),
// the repository's rerere and merge-driver settings, and the operation's continue, skip and abort.
import { paneLists, plannedStatistics } from "../review/conflict/conflictRecovery";
import { conflicts, fileActions, reviewDiff, useConflicts } from "../review/reviewController";
import type { RepositorySnapshot } from "../repository/types";
import { useWorkingTree } from "../store/repositoryControllers";
import { useWorkspace } from "../store/workspace";
import { recovery, RECOVERY_PANE_ID, runRecovery, useRecovery } from "./recoveryController";
import {
  commitPosition,
  interruptedLine,
  LEFTOVERS_TITLE,
  LOCKS_TITLE,
  operationInProgress,
  paneProgress,
  recoveryButtons,
  rerereLine,
  SKIP_HOOKS_LABEL,
  SKIP_HOOKS_TITLE,
} from "./recoveryTexts";
import "./recovery.css";

export function RecoveryPane({ repository }: { repository: RepositorySnapshot }) {
  const pending = useWorkspace().command.pending;
  const { plan, loading, skipHooks } = useRecovery();
  const tree = useWorkingTree();
  const state = plan?.state ?? repository.repositoryState;
  const resolutions = useConflicts();
  const stagedEntries = tree.path === repository.path ? tree.entries.filter((entry) => entry.staged && !entry.conflicted).map((entry) => entry.path) : [];
  const lists = paneLists(resolutions.sets, plan?.conflictedPaths ?? [], stagedEntries, conflicts.lastStatus);
  const openConflict = (path: string) => void reviewDiff.open({ path, staged: false, conflicted: true });
  const plannedNote = (path: string) => {
    const state = conflicts.lastState(path);
    if (!lists.planned.has(path) || state === null) return null;
    const { additions, deletions } = plannedStatistics(state, resolutions.planned.get(path) ?? new Map());
    return `+${additions} −${deletions}`;
  };
  const rerere = plan ? rerereLine(plan) : null;
  const interrupted = interruptedLine(plan);
  return (
    <aside id={RECOVERY_PANE_ID} tabIndex={-1} className="history-details recovery-pane" aria-label="Operation recovery">
      <h3 className="recovery-title">{operationInProgress(state)}</h3>
      {interrupted && <p className="recovery-interrupted">{interrupted}</p>}
      <PathSection title={LOCKS_TITLE} paths={plan?.heldLockFiles ?? []} />
      <PathSection title={LEFTOVERS_TITLE} paths={plan?.leftoverPaths ?? []} />
      <PathSection title="Needs resolution" paths={lists.needsResolution} action="Stage" disabled={pending} run={(path) => void fileActions.stagePaths([path])} open={openConflict} />
      <PathSection title="Ready to stage" paths={lists.readyToStage} action="Stage" disabled={pending} run={(path) => void fileActions.stagePaths([path])} open={openConflict} />
      <PathSection
        title="Staged"
        paths={lists.staged}
        action="Unstage"
        disabled={pending}
        run={(path) => void fileActions.unstagePaths([path])}
        open={(path) => void reviewDiff.open({ path, staged: true })}
        note={plannedNote}
      />
      {(rerere || (plan?.mergeDrivers.length ?? 0) > 0) && (
        <div className="recovery-settings">
          {rerere && <p>{rerere}</p>}
          {plan?.mergeDrivers.map((driver) => (
            <p key={driver.path}>
              <strong>{driver.name}</strong> <span className="recovery-path">{driver.path}</span>
            </p>
          ))}
        </div>
      )}
      <footer className="recovery-footer">
        <div className="recovery-status">
          <span>{commitPosition(plan)}</span>
          <span className="recovery-progress">{paneProgress(plan, loading, 0)}</span>
          <span>{operationInProgress(state)}</span>
        </div>
        {plan && (
          <>
            {plan.continueCommand !== null && (
              <label className="recovery-hooks" title={SKIP_HOOKS_TITLE}>
                <input type="checkbox" checked={skipHooks} disabled={pending} onChange={(event) => recovery.setSkipHooks(event.target.checked)} />
                {SKIP_HOOKS_LABEL}
              </label>
            )}
            <div className="recovery-buttons">
              {recoveryButtons(plan, pending, "pane", lists.needsResolution.length === 0 && lists.readyToStage.length === 0).map((button) => (
                <button key={button.action} type="button" className={button.action === "continue" ? "primary" : "secondary"} disabled={!button.enabled} title={button.title} onClick={() => void runRecovery(button.action)}>
                  {button.label}
                </button>
              ))}
            </div>
          </>
        )}
      </footer>
    </aside>
  );
}

interface PathSectionProps {
  title: string;
  paths: readonly string[];
  /** The button beside each path; none for a list that is only shown. */
  action?: string;
  disabled?: boolean;
  run?: (path: string) => void;
  /** Opens the path in the diff overlay (the conflict view for conflicted paths). */
  open?: (path: string) => void;
  /** A short note after the path (a planned resolution's statistics). */
  note?: (path: string) => string | null;
}

function PathSection({ title, paths, action, disabled, run, open, note }: PathSectionProps) {
  if (paths.length === 0) return null;
  return (
    <section className="recovery-section" aria-label={title}>
      <h4>
        {title} <span className="recovery-count">{paths.length}</span>
      </h4>
      <ul>
        {paths.map((path) => (
          <li key={path}>
            {open ? (
              <button type="button" className="recovery-path recovery-open" title={path} onClick={() => open(path)}>
                {path}
              </button>
            ) : (
              <span className="recovery-path" title={path}>
                {path}
              </span>
            )}
            {note?.(path) && <span className="recovery-note">{note(path)}</span>}
            {action && run && (
              <button type="button" className="secondary small" disabled={disabled} onClick={() => run(path)}>
                {action}
              </button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
