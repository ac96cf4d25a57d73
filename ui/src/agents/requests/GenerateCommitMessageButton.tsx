// The button beside the commit subject that asks an agent for the message, or cancels it.
import { useAgentRequests } from "./AgentRequestsProvider";
import { CANCEL_LABEL, GENERATE_LABEL, GENERATE_TITLE } from "./commitGeneration";
import { CONVERSATIONS_TAKE_REQUESTS, requestsPossible, type LiveAgents } from "./liveConversations";
import { useCommitGenerationState } from "./useRequestStores";
import "./requests.css";

interface Props {
  repositoryPath: string;
  stagedCount: number;
  /** Unstaged and untracked entries: they are left out of the message. */
  unstagedCount: number;
  stash: boolean;
  /** The agents whose conversation views take the request (see liveConversations). */
  liveAgents?: LiveAgents;
}

export function GenerateCommitMessageButton({
  repositoryPath,
  stagedCount,
  unstagedCount,
  stash,
  liveAgents = CONVERSATIONS_TAKE_REQUESTS,
}: Props) {
  const requests = useAgentRequests();
  useCommitGenerationState(requests);
  if (!requests || stash || !requestsPossible(requests.workspace.availableAgents, liveAgents)) return null;
  const running = requests.messages.isRunning(repositoryPath);
  return (
    <button
      type="button"
      className={`icon-button composer-generate${running ? " running" : ""}`}
      aria-label={running ? CANCEL_LABEL : GENERATE_LABEL}
      title={running ? CANCEL_LABEL : GENERATE_TITLE}
      onClick={() => requests.commitGeneration.press(repositoryPath, stagedCount, unstagedCount)}
    >
      {running ? (
        <span className="spinner" aria-hidden="true" />
      ) : (
        <svg className="icon" width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M7 1.5l1.3 3.2 3.2 1.3-3.2 1.3L7 10.5 5.7 7.3 2.5 6l3.2-1.3zM11.5 9.5l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6z" fill="currentColor" />
        </svg>
      )}
    </button>
  );
}
