// Holds the column's requests for the window: message generation, the composer's generation
// state and the pending prompts. Mounted inside the agent workspace, which it is handed; views
// outside it (the composer's button) render nothing.
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { composer } from "../../review/reviewController";
import type { AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { windowEventBus } from "./agentEvents";
import { CommitGeneration } from "./commitGeneration";
import { readTokenWarningDismissed, storeTokenWarningDismissed } from "./commitMessageStore";
import { liveMessageHost } from "./liveConversations";
import { MessageRequests } from "./messageRequests";
import { SessionPrompts } from "./promptRequests";
import { sendSelectedDiffToTerminal, type ReviewHandoffOutcome, type ReviewSelection } from "./reviewHandoff";
import { workspaceRequestHost, type AgentRequestHost } from "./workspaceHost";

export interface AgentRequests {
  /** The workspace as last rendered, for views that show what it holds. */
  workspace: AgentWorkspace;
  host: AgentRequestHost;
  messages: MessageRequests;
  commitGeneration: CommitGeneration;
  prompts: SessionPrompts;
  /** The diff view's "send to agent". */
  sendSelectedDiff(input: ReviewSelection): ReviewHandoffOutcome;
}

export const AgentRequestsContext = createContext<AgentRequests | null>(null);
AgentRequestsContext.displayName = "AgentRequestsProvider";

/** The requests of the window, or null where no agent workspace is mounted. */
export const useAgentRequests = (): AgentRequests | null => useContext(AgentRequestsContext);

function createAgentRequests(current: () => AgentWorkspace): Omit<AgentRequests, "workspace"> {
  const host = workspaceRequestHost(current);
  // Messages go only to agents whose conversation views answer them.
  const messages = new MessageRequests(liveMessageHost(host));
  const commitGeneration = new CommitGeneration({
    generate: (request) => messages.generateCommitMessage(request),
    cancel: (path) => messages.cancel(path),
    isRunning: (path) => messages.isRunning(path),
    statusOf: (path) => messages.statusOf(path),
    setMessage: (path, message) => composer.setMessage(path, message),
    rememberPreference: (path, agent) => host.rememberPreference(path, agent),
    tokenWarningDismissed: readTokenWarningDismissed,
    storeTokenWarningDismissed,
  });
  const bus = windowEventBus();
  const handoffDeps = {
    bus,
    setTimeout: (run: () => void, ms: number) => window.setTimeout(run, ms),
    now: () => Date.now(),
    randomId: () => globalThis.crypto.randomUUID(),
  };
  return {
    host,
    messages,
    commitGeneration,
    prompts: new SessionPrompts(),
    sendSelectedDiff: (input) => sendSelectedDiffToTerminal(host, handoffDeps, input),
  };
}

export function AgentRequestsProvider({ workspace, children }: { workspace: AgentWorkspace; children: ReactNode }) {
  const latest = useRef(workspace);
  latest.current = workspace;
  const [requests, setRequests] = useState<Omit<AgentRequests, "workspace"> | null>(null);
  // Made in an effect so that an unmount (the workspace closing) rejects what is still pending.
  useEffect(() => {
    const made = createAgentRequests(() => latest.current);
    setRequests(made);
    return () => made.messages.close();
  }, []);
  const value = useMemo(() => (requests ? { ...requests, workspace } : null), [requests, workspace]);
  return <AgentRequestsContext.Provider value={value}>{children}</AgentRequestsContext.Provider>;
}
