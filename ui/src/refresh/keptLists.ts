// The reference and stash answers kept with a repository's view: a tab brought back shows
// them until its own reads answer, and the shown tab's answers are kept with it when it is left.
import { workspace } from "../store/workspace";
import { WARM_REFERENCE_QUERY } from "./tabWarmUp";

const keptView = (path: string) => workspace.currentView(path);

/** The kept answer of the reference query the views make. */
export function keptReferences(path: string): unknown {
  const query = keptView(path)?.referenceQuery;
  return query && query.filter === WARM_REFERENCE_QUERY ? query.result : undefined;
}

export function keepReferences(path: string, answer: unknown): void {
  workspace.recordShownLists(path, { referenceQuery: { filter: WARM_REFERENCE_QUERY, result: answer } });
}

export function keptStashes(path: string): unknown {
  return keptView(path)?.stashes;
}

export function keepStashes(path: string, stashes: readonly unknown[]): void {
  workspace.recordShownLists(path, { stashes });
}
