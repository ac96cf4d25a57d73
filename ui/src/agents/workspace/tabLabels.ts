// What an agent tab is called in the column header, and what a rename keeps of the typed text.
import type { AgentTab } from "./agentWorkspaceTypes";
import { ALIAS_MAX_LENGTH } from "./agentStoredState";

export const NEW_TAB_LABEL = "new";

/** The repository tab's display name of a path, or null when no open tab has that path. */
export type RepositoryNameOf = (path: string) => string | null;

export function lastPathSegment(path: string): string {
  const parts = path.split(/[\\/]+/).filter(Boolean);
  return parts[parts.length - 1] ?? "";
}

/** The label without the alias: "new", else the origin's name, else the tab's own label. */
export function defaultTabLabel(tab: AgentTab, originPath: string, repositoryName: RepositoryNameOf): string {
  if (!tab.agentSessionId || tab.emptyOrigin) return NEW_TAB_LABEL;
  const origin = tab.agentSessionOrigin ?? originPath;
  return repositoryName(origin) ?? (lastPathSegment(origin) || tab.label);
}

export function agentTabLabel(tab: AgentTab, originPath: string, repositoryName: RepositoryNameOf): string {
  return tab.alias || defaultTabLabel(tab, originPath, repositoryName);
}

/** The alias a rename leaves: the trimmed text (at most 120 characters), or null to remove it. */
export function renamedAlias(text: string, defaultLabel: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "" || trimmed === defaultLabel) return null;
  return trimmed.slice(0, ALIAS_MAX_LENGTH);
}
