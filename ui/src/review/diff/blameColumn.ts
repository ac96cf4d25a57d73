// The blame column's data for the open patch: the last commit of every visible line, asked for
// lazily in ranges of the lines not yet known, and forgotten when the file or revision changes.
// Uncommitted changes are blamed at HEAD by old line numbers, a commit's patch at that commit by
// new line numbers.
import { useMemo, useRef, useState } from "react";
import { errorMessage, queryLineBlame } from "../../ipc";
import type { BlameLine, FilePatch, PatchLine } from "../../ipc/generated/commandResults";
import { workspace } from "../../store/workspace";
import { investigateBlame } from "../blame/investigationController";
import type { ReviewFile } from "../reviewDiffStore";
import type { BlameColumn } from "./DiffView";
import { nextBlameRange } from "./blameBatching";

export interface BlameTarget {
  revision: string;
  filePath: string;
  /** Which line number of a patch line the blame is keyed by. */
  byOldLine: boolean;
}

export function blameTargetOf(patch: FilePatch, file: ReviewFile): BlameTarget {
  if (!file.source) return { revision: "HEAD", filePath: patch.oldPath ?? file.oldPath ?? patch.path, byOldLine: true };
  return { revision: patch.commit, filePath: patch.path, byOldLine: false };
}

let blameGeneration = 0;

export function useBlameColumn(on: boolean, patch: FilePatch | null, file: ReviewFile | null): (BlameColumn & { title: string }) | null {
  const [, setVersion] = useState(0);
  const [status, setStatus] = useState<{ loading: boolean; error: string | null }>({ loading: false, error: null });
  const target = patch && file ? blameTargetOf(patch, file) : null;
  const identity = target ? `${workspace.getState().activeRepository?.path}\u0000${target.revision}\u0000${target.filePath}` : "";
  const store = useRef<{ identity: string; known: Map<number, BlameLine>; requested: Set<number>; waiting: Set<number>; running: boolean }>({
    identity: "",
    known: new Map(),
    requested: new Set(),
    waiting: new Set(),
    running: false,
  });
  if (store.current.identity !== identity) {
    store.current = { identity, known: new Map(), requested: new Set(), waiting: new Set(), running: false };
    for (const line of patch?.lineBlame ?? []) store.current.known.set(line.line, line);
  }

  return useMemo(() => {
    if (!on || !target) return null;
    const current = store.current;
    const keyOf = (line: PatchLine) => (target.byOldLine ? line.oldLine : line.newLine);
    const pump = async () => {
      if (current.running) return;
      current.running = true;
      const path = workspace.getState().activeRepository?.path;
      while (path && store.current === current) {
        const range = nextBlameRange(current.waiting);
        if (range === null) break;
        const taken = [...current.waiting].filter((line) => line >= range.startLine && line <= range.endLine);
        for (const line of taken) {
          current.waiting.delete(line);
          current.requested.add(line);
        }
        setStatus({ loading: true, error: null });
        const generation = ++blameGeneration;
        try {
          const reply = await queryLineBlame({ path, revision: target.revision, filePath: target.filePath, startLine: range.startLine, endLine: range.endLine, generation });
          if (store.current !== current || reply.generation !== generation) break;
          for (const line of reply.lines) current.known.set(line.line, line);
          setStatus({ loading: false, error: null });
          setVersion((version) => version + 1);
        } catch (failure) {
          for (const line of taken) current.requested.delete(line);
          if (store.current === current) setStatus({ loading: false, error: errorMessage(failure) });
          break;
        }
      }
      current.running = false;
    };
    return {
      title: status.loading ? "Loading blame for visible lines…" : status.error ? `Blame unavailable: ${status.error}` : "Show the last committed edit for visible lines",
      entryOf(line: PatchLine) {
        const key = keyOf(line);
        if (key === null) return target.byOldLine && line.kind === "addition" ? "uncommitted" : undefined;
        return current.known.get(key);
      },
      onVisible(lines: readonly PatchLine[]) {
        if (status.error) return;
        let added = false;
        for (const line of lines) {
          const key = keyOf(line);
          if (key === null || current.known.has(key) || current.requested.has(key) || current.waiting.has(key)) continue;
          current.waiting.add(key);
          added = true;
        }
        if (added) requestAnimationFrame(() => void pump());
      },
      // A click follows the line into the commit that last edited it.
      open(entry: BlameLine, line: PatchLine, scrollTop: number) {
        const shown = line.newLine ?? line.oldLine;
        if (shown !== null) investigateBlame(entry.commit, target.filePath, entry.originalLine, shown, scrollTop);
      },
    };
    // The column is remade when the file, the switch or the status changes; known lines live in the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on, identity, status, target?.byOldLine]);
}
