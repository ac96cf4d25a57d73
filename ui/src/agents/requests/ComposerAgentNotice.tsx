// The composer's warning area for agent messages: the confirmation of a default session, else
// the running generation's status, else the last warning; and the agent error below.
import { useAgentRequests } from "./AgentRequestsProvider";
import { confirmationButtons, confirmationText, DONT_SHOW_AGAIN_LABEL, type GenerationConfirmation } from "./commitGeneration";
import type { CommitGeneration } from "./commitGeneration";
import { useCommitGenerationState } from "./useRequestStores";
import "./requests.css";

function Confirmation({ confirmation, generation }: { confirmation: GenerationConfirmation; generation: CommitGeneration }) {
  return (
    <div className="composer-agent-confirmation" role="group" aria-label="Default agent session">
      <p>{confirmationText(confirmation)}</p>
      {!confirmation.dismissedBefore && (
        <label className="composer-agent-dismiss">
          <input type="checkbox" checked={confirmation.ticked} onChange={(event) => generation.setTicked(event.target.checked)} />
          {DONT_SHOW_AGAIN_LABEL}
        </label>
      )}
      <div className="composer-agent-buttons">
        {confirmationButtons(confirmation).map((button) => (
          <button key={button.agent} type="button" className="primary small" onClick={() => void generation.choose(button.agent)}>
            {button.label}
          </button>
        ))}
        <button type="button" className="secondary small" onClick={() => generation.dismissConfirmation()}>
          Cancel
        </button>
      </div>
    </div>
  );
}

export function ComposerAgentNotice({ repositoryPath }: { repositoryPath: string }) {
  const requests = useAgentRequests();
  useCommitGenerationState(requests);
  if (!requests) return null;
  const generation = requests.commitGeneration;
  const notice = generation.noticeOf(repositoryPath);
  const error = generation.errorOf(repositoryPath);
  return (
    <>
      {notice?.kind === "confirmation" && <Confirmation confirmation={notice.confirmation} generation={generation} />}
      {notice?.kind === "status" && (
        <p className="composer-agent-status" role="status">
          <span className="spinner" aria-hidden="true" />
          {notice.text}
        </p>
      )}
      {notice?.kind === "warning" && (
        <p className="composer-agent-warning" role="status">
          {notice.text}
        </p>
      )}
      {error !== null && (
        <p className="composer-agent-error" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
