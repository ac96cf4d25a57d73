// The requests as the window mounts them, inside AgentWorkspaceProvider: the provider fed with
// the workspace, and the stack of pending agent requests.
import type { ReactNode } from "react";
import { useAgentWorkspace } from "../workspace/AgentWorkspaceProvider";
import { AgentRequestsProvider } from "./AgentRequestsProvider";
import { PromptNotifications } from "./PromptNotifications";

export function AgentRequestsMount({ children }: { children: ReactNode }) {
  return (
    <AgentRequestsProvider workspace={useAgentWorkspace()}>
      {children}
      <PromptNotifications />
    </AgentRequestsProvider>
  );
}
