// The stash list the window shows: read from the backend whenever the stashes are invalidated,
// and replaced by the list a stash command answers, which is the newer one until the next read.
import { useRef, useSyncExternalStore } from "react";
import { listStashes } from "../ipc";
import { useRepositoryList, type RepositoryList } from "../common/useRepositoryList";
import { keepStashes, keptStashes } from "../refresh/keptLists";
import type { StashEntry } from "../history/types";

interface Replacement {
  path: string;
  stashes: StashEntry[];
  sequence: number;
}

let replacement: Replacement | null = null;
let sequence = 0;
const listeners = new Set<() => void>();

export function replaceShownStashes(path: string, stashes: StashEntry[]): void {
  sequence += 1;
  replacement = { path, stashes, sequence };
  for (const listener of listeners) listener();
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

export const pickStashes = (answer: unknown): StashEntry[] => {
  const list = Array.isArray(answer) ? answer : (answer as { stashes?: unknown } | null)?.stashes;
  return Array.isArray(list) ? (list as StashEntry[]) : [];
};

export function useShownStashes(path: string | null, version: number): RepositoryList<StashEntry> {
  const read = useRepositoryList(
    path,
    version,
    async (p) => {
      const answer = await listStashes({ path: p });
      keepStashes(p, pickStashes(answer));
      return answer;
    },
    pickStashes,
    keptStashes,
  );
  const replaced = useSyncExternalStore(subscribe, () => replacement);
  // The replacement sequence current when the read's items last changed: older replacements lose.
  const seen = useRef<{ items: StashEntry[]; sequence: number }>({ items: read.items, sequence });
  if (seen.current.items !== read.items) seen.current = { items: read.items, sequence };
  if (replaced && replaced.path === path && replaced.sequence > seen.current.sequence) {
    return { ...read, loading: false, items: replaced.stashes };
  }
  return read;
}
