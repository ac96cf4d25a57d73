// The blame column's data for the open patch: the last commit of every visible line, asked for
// lazily in ranges of the lines not yet known, and forgotten when the file or revision changes.
// Which revision and line number each line is blamed by is blameSides'.
import { useMemo, useRef, useState } from "react";
import { inlineFailureText, queryLineBlame } from "../../ipc";
import type { BlameLine, FilePatch, PatchLine } from "../../ipc/generated/commandResults";
import { workspace } from "../../store/workspace";
import { investigateBlame } from "../blame/investigationController";
import type { ReviewFile } from "../reviewDiffStore";
import type { BlameColumn } from "./DiffView";
import { blameKeyOf, blameSidesIdentity, blameSidesOf, markVisible, newBlameStore, takeNextRequest, type BlameStore } from "./blameSides";

let blameGeneration = 0;

export function useBlameColumn(on: boolean, patch: FilePatch | null, file: ReviewFile | null): (BlameColumn & { title: string }) | null {
  const [, setVersion] = useState(0);
  const [status, setStatus] = useState<{ loading: boolean; error: string | null }>({ loading: false, error: null });
  const sides = patch && file ? blameSidesOf(patch, file) : null;
  const identity = sides ? blameSidesIdentity(workspace.getState().activeRepository?.path ?? "", sides) : "";
  const store = useRef<{ identity: string; lines: BlameStore | null; running: boolean }>({ identity: "", lines: null, running: false });
  if (store.current.identity !== identity) {
    store.current = { identity, lines: sides ? newBlameStore(sides, patch?.lineBlame ?? []) : null, running: false };
  }

  return useMemo(() => {
    if (!on || !sides || !store.current.lines) return null;
    const current = store.current;
    const lines = current.lines as BlameStore;
    const pump = async () => {
      if (current.running) return;
      current.running = true;
      const path = workspace.getState().activeRepository?.path;
      while (path && store.current === current) {
        const request = takeNextRequest(sides, lines);
        if (request === null) break;
        setStatus({ loading: true, error: null });
        const generation = ++blameGeneration;
        try {
          const reply = await queryLineBlame({ path, revision: request.revision, filePath: request.filePath, startLine: request.startLine, endLine: request.endLine, generation });
          if (store.current !== current || reply.generation !== generation) break;
          for (const line of reply.lines) lines[request.side].known.set(line.line, line);
          setStatus({ loading: false, error: null });
          setVersion((version) => version + 1);
        } catch (failure) {
          for (const line of request.taken) lines[request.side].requested.delete(line);
          if (store.current === current) setStatus({ loading: false, error: inlineFailureText(failure) });
          break;
        }
      }
      current.running = false;
    };
    return {
      title: status.loading ? "Loading blame for visible lines…" : status.error ? `Blame unavailable: ${status.error}` : "Show the last committed edit for visible lines",
      entryOf(line: PatchLine) {
        const { side, key } = blameKeyOf(sides, line);
        if (key === null) return sides.main.byOldLine && line.kind === "addition" ? "uncommitted" : undefined;
        return lines[side].known.get(key);
      },
      onVisible(visible: readonly PatchLine[]) {
        if (status.error) return;
        if (markVisible(sides, lines, visible)) requestAnimationFrame(() => void pump());
      },
      // A click follows the line into the commit that last edited it.
      open(entry: BlameLine, line: PatchLine, scrollTop: number) {
        const shown = line.newLine ?? line.oldLine;
        // A removed line was blamed at the parent, under the path it had there.
        const target = blameKeyOf(sides, line).side === "removed" && sides.removed ? sides.removed : sides.main;
        if (shown !== null) investigateBlame(entry.commit, target.filePath, entry.originalLine, shown, scrollTop);
      },
    };
    // The column is remade when the file, the switch or the status changes; known lines live in the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on, identity, status]);
}
