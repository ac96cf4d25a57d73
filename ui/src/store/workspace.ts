// The window's one workspace store and the hook the components read it through.
import { useSyncExternalStore } from "react";
import { createWorkspaceStore, type WorkspaceState } from "./workspaceStore";

export const workspace = createWorkspaceStore();

export function useWorkspace(): WorkspaceState {
  return useSyncExternalStore(workspace.subscribe, workspace.getState, workspace.getState);
}
