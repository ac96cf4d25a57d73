// Merging history pages.

export const HISTORY_PAGE_LIMIT = 200;
export const NEAR_END_PX = 240;

/** The load key: repository path and applied filter joined by NUL. */
export const historyLoadKey = (path: string, filter: string): string => `${path}\u0000${filter}`;

// An identical first page keeps the current array so nothing redraws.
export function replaceFirstPage<T>(current: T[], page: T[]): T[] {
  if (current.length === page.length && JSON.stringify(current) === JSON.stringify(page)) return current;
  return page;
}

// The ids of a merged list, handed on to the list the next page makes of it, so a page does not
// collect the ids of every loaded commit again.
const idsOfList = new WeakMap<readonly { id: string }[], Set<string>>();

export function appendPage<T extends { id: string }>(current: readonly T[], page: readonly T[]): T[] {
  let known = idsOfList.get(current);
  // A list is extended once: its set moves to the result, and a second append starts afresh.
  if (known) idsOfList.delete(current);
  else known = new Set(current.map((commit) => commit.id));
  const seen = known;
  const added = page.filter((commit) => !seen.has(commit.id));
  for (const commit of added) seen.add(commit.id);
  const merged = [...current, ...added];
  idsOfList.set(merged, seen);
  return merged;
}

/** Does a loaded commit have this id, or (for a prefix of 4+ characters) begin with it? */
export function findLoaded<T extends { id: string }>(commits: readonly T[], idOrPrefix: string): T | undefined {
  const wanted = idOrPrefix.toLowerCase();
  return commits.find((commit) => commit.id === wanted) ?? (wanted.length >= 4 ? commits.find((commit) => commit.id.startsWith(wanted)) : undefined);
}
