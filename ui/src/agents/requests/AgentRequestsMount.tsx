// The requests as the window mounts them, inside AgentWorkspaceProvider: the provider fed with
// the workspace, the stack of pending agent requests, and the keeper of the Claude tabs'
// runtimes, which lives as long as the window so that closed tabs end their sessions even
// while no Claude tab is shown.
import type { ReactNode } from "react";
import { ClaudeRuntimeKeeper } from "../claude/ClaudeTab";
import { useAgentWorkspace } from "../workspace/AgentWorkspaceProvider";
import { AgentRequestsProvider } from "./AgentRequestsProvider";
import { PromptNotifications } from "./PromptNotifications";

export function AgentRequestsMount({ children }: { children: ReactNode }) {
  return (
    <AgentRequestsProvider workspace={useAgentWorkspace()}>
      {children}
      <PromptNotifications />
      <ClaudeRuntimeKeeper />
    </AgentRequestsProvider>
  );
}
