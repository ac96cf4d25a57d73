// The agent column's state holder in the chain, fed with the agents' settings and the open
// repositories it follows.
import type { ReactNode } from "react";
import { AgentWorkspaceProvider } from "../agents/workspace/AgentWorkspaceProvider";
import { useWorkspace } from "../store/workspace";
import { useAppSettingsContext } from "./AppSettingsProvider";

export function AgentWorkspaceMount({ children }: { children: ReactNode }) {
  const { aiSettings } = useAppSettingsContext();
  const { activeRepository, tabs, tabNames } = useWorkspace();
  return (
    <AgentWorkspaceProvider aiSettings={aiSettings} selectedRepositoryPath={activeRepository?.path ?? null} repositoryTabs={tabs} tabNames={tabNames}>
      {children}
    </AgentWorkspaceProvider>
  );
}
