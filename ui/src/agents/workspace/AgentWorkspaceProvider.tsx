// The agent column's state holder, and useAgentWorkspace() for the views under it.
//
// Mount it inside AppSettingsProvider, around everything that shows agent tabs or the title
// bar's agent toggle:
//   <AgentWorkspaceProvider
//     aiSettings={settings.aiSettings}                      the agents' detection settings
//     selectedRepositoryPath={state.activeRepository?.path ?? null}
//     repositoryTabs={state.tabs}                          the open repository tabs
//     tabNames={state.tabNames}>                           their custom names (labels)
// Optional: `store` (an AgentWorkspaceStore of one's own, for tests and previews),
// `writeActivity` and `queryRecent` (by default the stored activity list and the
// earlier-conversations merge of ../conversations; see AgentWorkspaceStoreOptions).
// At start it clears the clipboard images of an earlier run once, prepares the empty origin
// folder, and asks for the available agents again whenever the settings or the tool-discovery
// generation change.
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { cleanupAgentClipboardImages, queryAvailableAgents } from "../../ipc";
import { useToolDiscoveryGeneration } from "../../common/useToolDiscoveryGeneration";
import type { AiSettings } from "../../preferences/preferences";
import { createRequiredContext } from "../../shell/requiredContext";
import type { RepositoryTab } from "../../tabs/tabRules";
import type { AgentWorkspace, AvailableAgents } from "./agentWorkspaceTypes";
import { AgentWorkspaceStore, type AgentWorkspaceStoreOptions } from "./agentWorkspaceStore";

const [AgentWorkspaceContext, useAgentWorkspace] = createRequiredContext<AgentWorkspace>("useAgentWorkspace", "AgentWorkspaceProvider");
export { useAgentWorkspace };

export interface AgentWorkspaceProviderProps extends Pick<AgentWorkspaceStoreOptions, "writeActivity" | "queryRecent"> {
  aiSettings: AiSettings;
  selectedRepositoryPath: string | null;
  repositoryTabs: readonly RepositoryTab[];
  tabNames?: Readonly<Record<string, string>>;
  store?: AgentWorkspaceStore;
  children: ReactNode;
}

/** An answer of `query_available_agents` as a record, or null when it is not one. */
export function availableAgentsOf(answer: unknown): AvailableAgents | null {
  if (typeof answer !== "object" || answer === null) return null;
  const value = answer as Record<string, unknown>;
  const path = (key: string) => {
    const text = value[key];
    return typeof text === "string" ? text : null;
  };
  return { claude: value.claude === true, claudePath: path("claudePath"), codex: value.codex === true, codexPath: path("codexPath") };
}

/** The start-up calls and the agents query, run against a store; each step's failure is kept to itself. */
let clipboardImagesCleared = false;

export const agentWorkspaceStartup = {
  /** Once per page: the images pasted into conversations of an earlier run are cleared. */
  cleanup(): void {
    if (clipboardImagesCleared) return;
    clipboardImagesCleared = true;
    cleanupAgentClipboardImages().catch(() => undefined);
  },
  prepareEmptyOrigin(store: AgentWorkspaceStore): Promise<string | null> {
    // A failure is kept for the tab that asks for the empty origin.
    return store.prepareEmptyOrigin();
  },
  async queryAgents(store: AgentWorkspaceStore, settings: AiSettings, isCurrent: () => boolean): Promise<void> {
    try {
      const answer = availableAgentsOf(await queryAvailableAgents({ settings }));
      if (answer && isCurrent()) store.setAvailableAgents(answer);
    } catch {
      // A failed query leaves what was known.
    }
  },
};

export function AgentWorkspaceProvider(props: AgentWorkspaceProviderProps) {
  const { aiSettings, selectedRepositoryPath, repositoryTabs, tabNames, children } = props;
  const [store] = useState(() => props.store ?? new AgentWorkspaceStore({ writeActivity: props.writeActivity, queryRecent: props.queryRecent }));
  const generation = useToolDiscoveryGeneration();

  useEffect(() => {
    agentWorkspaceStartup.cleanup();
    void agentWorkspaceStartup.prepareEmptyOrigin(store);
  }, [store]);

  useEffect(() => {
    let current = true;
    void agentWorkspaceStartup.queryAgents(store, aiSettings, () => current);
    return () => {
      current = false;
    };
  }, [store, aiSettings, generation]);

  useEffect(() => {
    store.setRepositories(selectedRepositoryPath, repositoryTabs, tabNames);
  }, [store, selectedRepositoryPath, repositoryTabs, tabNames]);

  const view = useSyncExternalStore(store.subscribe, store.getView, store.getView);
  const value = useMemo<AgentWorkspace>(() => ({ ...view, ...store.actions }), [view, store]);
  return <AgentWorkspaceContext.Provider value={value}>{children}</AgentWorkspaceContext.Provider>;
}
