// The sidebar's banner while a Git operation is in progress: what is left to resolve and the
// plan's recovery actions.
import type { RepositorySnapshot } from "../repository/types";
import { useWorkspace } from "../store/workspace";
import { focusRecoveryPane, runRecovery, useRecovery } from "./recoveryController";
import { bannerProgress, interruptedLine, operationInProgress, recoveryButtons, safetyLine } from "./recoveryTexts";
import "./recovery.css";

export function OperationBanner({ repository }: { repository: RepositorySnapshot }) {
  const pending = useWorkspace().command.pending;
  const { plan, loading } = useRecovery();
  const safety = safetyLine(plan);
  const interrupted = interruptedLine(plan);
  return (
    <div className="sidebar-operation-banner" role="status">
      <strong>{operationInProgress(repository.repositoryState)}</strong>
      <span className="operation-banner-progress">{bannerProgress(plan, loading)}</span>
      {safety && <span className="operation-banner-safety">{safety}</span>}
      {interrupted && <span className="recovery-interrupted">{interrupted}</span>}
      {plan && (
        <div className="operation-banner-buttons">
          {plan.conflictedPaths.length > 0 && (
            <button type="button" className="secondary small" onClick={focusRecoveryPane}>
              Review
            </button>
          )}
          {recoveryButtons(plan, pending, "banner").map((button) => (
            <button key={button.action} type="button" className="secondary small" disabled={!button.enabled} title={button.title} onClick={() => void runRecovery(button.action)}>
              {button.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
