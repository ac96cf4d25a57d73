// Stale results: a view raises its counter before each request and applies a reply only when
// the generation it carries is still the counter's current value.
export interface GenerationCounter {
  next(): number;
  current(): number;
  isCurrent(generation: unknown): boolean;
}

export function createGenerationCounter(): GenerationCounter {
  let value = 0;
  return {
    next: () => ++value,
    current: () => value,
    isCurrent: (generation) => generation === value,
  };
}

// The twelve queries whose results carry the request's `generation` back unchanged.
export const GENERATION_QUERIES: ReadonlySet<string> = new Set([
  "query_commit_details",
  "query_compare_diff_details",
  "query_compare_file_patch",
  "query_commit_file_patch",
  "query_working_tree_status",
  "query_repository_file_tree",
  "query_working_tree_file_patch",
  "query_line_blame",
  "query_stash_details",
  "query_stash_file_patch",
  "query_commit_history",
  "query_commit_search",
]);
