// Taking a snapshot of a repository's working tree for the turn changes. Snapshots of one
// repository run one after another; within one, at most four patches are read at a time, and
// after the baseline only the files the agent named or whose status changed are read again.
import type { PatchLine, WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import { entryKey, hunksFromPatchLines, patchWanted, type TurnSnapshot } from "./turnChanges";

export const PATCH_READS_AT_ONCE = 4;

export interface SnapshotSource {
  status(repositoryPath: string): Promise<WorkingTreeStatusEntry[]>;
  /** The file's unstaged patch with three lines of context. */
  patch(repositoryPath: string, filePath: string): Promise<PatchLine[]>;
}

/** Runs `work` items with at most `limit` running at once. */
export async function runLimited<T>(items: readonly T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const item = items[next];
      next += 1;
      await work(item);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
}

async function readSnapshot(source: SnapshotSource, repositoryPath: string, baseline: TurnSnapshot | null, reported: ReadonlySet<string>): Promise<TurnSnapshot> {
  const entries = (await source.status(repositoryPath)).filter((entry) => !entry.ignored);
  const snapshot: TurnSnapshot = new Map();
  const toRead: WorkingTreeStatusEntry[] = [];
  for (const entry of entries) {
    const before = baseline?.get(entry.path);
    const reusable = baseline !== null && before !== undefined && !reported.has(entry.path) && entryKey(before.entry) === entryKey(entry);
    snapshot.set(entry.path, { entry, hunks: reusable ? before.hunks : [] });
    if (!reusable && patchWanted(entry)) toRead.push(entry);
  }
  await runLimited(toRead, PATCH_READS_AT_ONCE, async (entry) => {
    const lines = await source.patch(repositoryPath, entry.path);
    snapshot.set(entry.path, { entry, hunks: hunksFromPatchLines(lines) });
  });
  return snapshot;
}

const queues = new Map<string, Promise<unknown>>();

/** A snapshot of the repository, taken after every snapshot of it asked for earlier. */
export function takeSnapshot(source: SnapshotSource, repositoryPath: string, baseline: TurnSnapshot | null, reported: ReadonlySet<string> = new Set()): Promise<TurnSnapshot> {
  const run = () => readSnapshot(source, repositoryPath, baseline, reported);
  const result = (queues.get(repositoryPath) ?? Promise.resolve()).then(run, run);
  const settled = result.catch(() => undefined);
  queues.set(repositoryPath, settled);
  void settled.then(() => {
    if (queues.get(repositoryPath) === settled) queues.delete(repositoryPath);
  });
  return result;
}
