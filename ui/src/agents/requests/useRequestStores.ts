// Re-renders a view when a message request starts or ends or the composer's generation changes.
import { useSyncExternalStore } from "react";
import type { CommitGenerationState } from "./commitGeneration";
import type { AgentRequests } from "./AgentRequestsProvider";

const idle = () => () => undefined;
const none = () => null;

export function useCommitGenerationState(requests: AgentRequests | null): CommitGenerationState | null {
  const revision = requests?.messages.snapshot ?? none;
  useSyncExternalStore(requests?.messages.subscribe ?? idle, revision, revision);
  const state = requests?.commitGeneration.getState ?? none;
  return useSyncExternalStore(requests?.commitGeneration.subscribe ?? idle, state, state);
}
