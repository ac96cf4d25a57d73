// The column header's tab moves as plain functions over the combined list: which tabs carry a
// close button, and the order after a drag. The shortcuts' events are answered by the column.
import type { CombinedAgentTab } from "../workspace/agentWorkspaceTypes";


/** Pinned tabs stay unless they are empty-origin ones. */
export const closable = (entry: CombinedAgentTab): boolean => !entry.pinned || entry.tab.emptyOrigin === true;

/** The list's ids with `source` moved before or after `target`; unchanged when either is missing. */
export function reorderedIds(ids: readonly number[], source: number, target: number, place: "before" | "after"): number[] {
  if (source === target || !ids.includes(source) || !ids.includes(target)) return [...ids];
  const rest = ids.filter((id) => id !== source);
  rest.splice(rest.indexOf(target) + (place === "after" ? 1 : 0), 0, source);
  return rest;
}
