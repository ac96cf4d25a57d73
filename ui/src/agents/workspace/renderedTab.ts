// What the conversation view of one tab is given: the folder it works in, the origin's name,
// whether it is the live one, where it may move, and the text shown when its agent is missing.
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "./agentWorkspaceTypes";
import { lastPathSegment, type RepositoryNameOf } from "./tabLabels";

export const EMPTY_ORIGIN_NAME = "Empty origin";

const AGENT_PRODUCT_NAMES: Record<AgentKind, string> = { claude: "Claude Code", codex: "Codex" };

export interface RenderedTabInput {
  entry: CombinedAgentTab;
  availableAgents: AvailableAgents | null;
  activeTabId: number | null;
  columnOpen: boolean;
  choiceShown: boolean;
  /** The paths of the open repository tabs. */
  repositoryPaths: readonly string[];
  repositoryName: RepositoryNameOf;
}

export interface RenderedTab {
  /** The folder the conversation works in: the origin override, else where the tab is filed. */
  repositoryPath: string;
  originName: string;
  active: boolean;
  /** Where the tab may move: every repository tab for a conversation with an id, the others for a new one. */
  originChoices: string[];
  /** Set when the agent is not available and the tab has no conversation to show. */
  unavailableText: string | null;
}

export function renderedTab(input: RenderedTabInput): RenderedTab {
  const { tab } = input.entry;
  const repositoryPath = tab.agentSessionOrigin ?? input.entry.repositoryPath;
  const originName = tab.emptyOrigin
    ? EMPTY_ORIGIN_NAME
    : (input.repositoryName(repositoryPath) ?? (lastPathSegment(repositoryPath) || repositoryPath));
  const available = input.availableAgents?.[tab.agent] === true;
  return {
    repositoryPath,
    originName,
    active: input.columnOpen && !input.choiceShown && input.activeTabId === tab.id,
    originChoices: tab.agentSessionId ? [...input.repositoryPaths] : input.repositoryPaths.filter((path) => path !== repositoryPath),
    unavailableText:
      !available && !tab.agentSessionId
        ? `${AGENT_PRODUCT_NAMES[tab.agent]} is disabled or unavailable. Configure it in Settings → AI.`
        : null,
  };
}

/** A file a conversation may open: not from an empty-origin tab, and only a path inside the repository. */
export function openableFilePath(entry: CombinedAgentTab, path: string): string | null {
  if (entry.tab.emptyOrigin) return null;
  const normalised = path.replace(/\\/g, "/");
  if (normalised === "" || normalised.startsWith("/") || /^[A-Za-z]:/.test(normalised)) return null;
  if (normalised.split("/").some((part) => part === "..")) return null;
  return normalised.replace(/^(\.\/)+/, "");
}
