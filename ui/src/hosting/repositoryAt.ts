// The open repository at a path: the active one, else its tab.
import type { RepositorySnapshot } from "../repository/types";
import { workspace } from "../store/workspace";

export function repositoryAt(path: string): RepositorySnapshot | undefined {
  const state = workspace.getState();
  return state.activeRepository?.path === path ? state.activeRepository : state.tabs.find((tab) => tab.path === path);
}
