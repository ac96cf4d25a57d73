// Which tab of the combined list is active after a change.
import type { AgentPanelState, CombinedAgentTab, PinnedAgentSession } from "./agentWorkspaceTypes";
import { pinTabId } from "./pins";

export interface ActiveTabInput {
  list: readonly CombinedAgentTab[];
  selectedPath: string | null;
  sideStates: Readonly<Record<string, AgentPanelState>>;
  pins: readonly PinnedAgentSession[];
  /** A tab asked to get the focus (a pin restored for a newly opened repository). */
  focusRequest: { path: string; tabId: number } | null;
  /** The tab of another repository the column showed when the selection changed. */
  carriedTabId: number | null;
  /** The active tab remembered from before, with the origin it was shown for. */
  remembered: { tabId: number; originPath: string } | null;
}

/**
 * A pending focus request for a pin of the selected repository, else the carried tab, else the
 * remembered tab while its origin still matches, else the selected repository's active tab, else
 * the last tab.
 */
export function chooseActiveTab(input: ActiveTabInput): number | null {
  const { list, selectedPath } = input;
  const listed = (id: number | null | undefined) => (id != null ? list.find((entry) => entry.tab.id === id) : undefined);
  const request = input.focusRequest;
  if (
    request &&
    request.path === selectedPath &&
    input.pins.some((pin) => pin.repositoryPath === selectedPath && pinTabId(pin) === request.tabId) &&
    listed(request.tabId)
  ) {
    return request.tabId;
  }
  if (listed(input.carriedTabId)) return input.carriedTabId;
  const remembered = listed(input.remembered?.tabId);
  if (remembered && remembered.originPath === input.remembered?.originPath) return remembered.tab.id;
  const own = selectedPath !== null ? listed(input.sideStates[selectedPath]?.activeId) : undefined;
  if (own) return own.tab.id;
  return list[list.length - 1]?.tab.id ?? null;
}

/**
 * The tab carried over a change of selection: while the column was open and showed a tab of a
 * repository other than the one being left, that tab stays in front.
 */
export function carriedTab(
  columnOpen: boolean,
  previousPath: string | null,
  previousActive: CombinedAgentTab | undefined,
): number | null {
  if (!columnOpen || !previousActive) return null;
  return previousActive.repositoryPath !== previousPath ? previousActive.tab.id : null;
}
