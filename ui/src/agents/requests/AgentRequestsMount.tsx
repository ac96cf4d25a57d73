// The requests as the window mounts them, inside AgentWorkspaceProvider: the provider fed with
// the workspace, the stack of pending agent requests, and the keepers of the Claude and Codex
// tabs' runtimes, which live as long as the window so that closed tabs end their sessions even
// while no tab of that agent is shown.
import type { ReactNode } from "react";
import { ClaudeRuntimeKeeper } from "../claude/ClaudeTab";
import { CodexRuntimeKeeper } from "../codex/CodexTab";
import { useAgentWorkspace } from "../workspace/AgentWorkspaceProvider";
import { AgentRequestsProvider } from "./AgentRequestsProvider";
import { PromptNotifications } from "./PromptNotifications";

export function AgentRequestsMount({ children }: { children: ReactNode }) {
  return (
    <AgentRequestsProvider workspace={useAgentWorkspace()}>
      {children}
      <PromptNotifications />
      <ClaudeRuntimeKeeper />
      <CodexRuntimeKeeper />
    </AgentRequestsProvider>
  );
}
