// The recovery pane, in place of the review while a Git operation is in progress: the paths
// still conflicted and those staged, the repository's rerere and merge-driver settings, and
// the operation's continue, skip and abort.
import { conflicts, fileActions, reviewDiff } from "../review/reviewController";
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
  const conflicted = [...(plan?.conflictedPaths ?? [])].sort();
  const staged = tree.path === repository.path ? tree.entries.filter((entry) => entry.staged && !entry.conflicted).map((entry) => entry.path).sort() : [];
  const rerere = plan ? rerereLine(plan) : null;
  const interrupted = interruptedLine(plan);
  return (
    <aside id={RECOVERY_PANE_ID} tabIndex={-1} className="history-details recovery-pane" aria-label="Operation recovery">
      <h3 className="recovery-title">{operationInProgress(state)}</h3>
      {interrupted && <p className="recovery-interrupted">{interrupted}</p>}
      <PathSection title={LOCKS_TITLE} paths={plan?.heldLockFiles ?? []} />
      <PathSection title={LEFTOVERS_TITLE} paths={plan?.leftoverPaths ?? []} />
      <PathSection
        title="Needs resolution"
        paths={conflicted}
        action="Stage"
        disabled={pending}
        run={(path) => void conflicts.accept(path)}
        open={(path) => void reviewDiff.open({ path, staged: false, conflicted: true })}
      />
      <PathSection title="Staged" paths={staged} action="Unstage" disabled={pending} run={(path) => void fileActions.unstagePaths([path])} />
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
              {recoveryButtons(plan, pending, "pane").map((button) => (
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
}

function PathSection({ title, paths, action, disabled, run, open }: PathSectionProps) {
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
