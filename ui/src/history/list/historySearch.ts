// Local history search and the rules of the search result counter.

/** The commit fields the search reads. */
export interface SearchableCommit {
  id: string;
  shortId: string;
  subject: string;
  body: string;
  authorName: string;
  authorEmail: string;
}

export const normaliseSearch = (text: string): string => text.trim().toLowerCase();

/** The hash prefix the text stands for: 4-40 hex digits after "sha:", 7-40 without; else null. */
export function hashPrefixOf(text: string): string | null {
  const normal = normaliseSearch(text);
  const prefixed = normal.startsWith("sha:");
  const digits = prefixed ? normal.slice(4) : normal;
  const pattern = prefixed ? /^[0-9a-f]{4,40}$/ : /^[0-9a-f]{7,40}$/;
  return pattern.test(digits) ? digits : null;
}

export function localSearchMatches(commits: readonly SearchableCommit[], text: string, includeBody: boolean): string[] {
  const normal = normaliseSearch(text);
  if (normal === "") return [];
  const prefix = hashPrefixOf(text);
  if (prefix !== null) return commits.filter((commit) => commit.id.toLowerCase().startsWith(prefix)).map((commit) => commit.id);
  return commits
    .filter((commit) => {
      const fields = [commit.id, commit.shortId, commit.subject, commit.authorName, commit.authorEmail];
      if (includeBody) fields.push(commit.body);
      return fields.join("\n").toLowerCase().includes(normal);
    })
    .map((commit) => commit.id);
}

/** The filter sent with a backend search: the hash prefix as a "sha:" term, else the applied filter. */
export function searchFilterQuery(text: string, appliedFilter: string): string {
  const prefix = hashPrefixOf(text);
  return prefix !== null ? `sha:${prefix}` : appliedFilter;
}

/** Next (+1) or previous (-1) result; from -1 next goes to the first and previous to the last. */
export function cycleResult(index: number, delta: 1 | -1, count: number): number {
  if (count === 0) return -1;
  if (index < 0) return delta > 0 ? 0 : count - 1;
  return (index + delta + count) % count;
}

export function clampResult(index: number, count: number, hasText: boolean): number {
  if (!hasText || count === 0) return -1;
  return Math.min(Math.max(index, 0), count - 1);
}

export function searchCounter(text: string, index: number, count: number): string {
  if (normaliseSearch(text) === "") return "Find";
  if (count === 0) return "No results";
  return `${index + 1}/${count}`;
}
