// What the draft says of the browser's files: its status letters per path (they win over the
// listing's states), and which paths are staged and which unstaged.
import type { WorkingTreeStatusEntry } from "../../repository/types";
import { draftBuckets, letterOf } from "../draftBuckets";

export interface DraftMarks {
  letters: Map<string, string[]>;
  unstaged: Set<string>;
  staged: Set<string>;
}

export function draftMarks(entries: readonly WorkingTreeStatusEntry[]): DraftMarks {
  const letters = new Map<string, string[]>();
  const buckets = draftBuckets(entries);
  for (const file of [...buckets.staged, ...buckets.unstaged]) letters.set(file.path, [...(letters.get(file.path) ?? []), letterOf(file)]);
  return { letters, unstaged: new Set(buckets.unstaged.map((file) => file.path)), staged: new Set(buckets.staged.map((file) => file.path)) };
}
