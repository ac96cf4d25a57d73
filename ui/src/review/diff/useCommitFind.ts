// The patches a commit-wide find searches: every file of the run read once as a full patch in
// the current white-space mode, kept while the run's files stay the same, and the matches each
// holds for the text sought.
import { useEffect, useMemo, useRef, useState } from "react";
import { queryCommitFilePatch, queryCompareFilePatch, queryStashFilePatch, queryWorkingTreeFilePatch } from "../../ipc";
import type { FilePatch } from "../../ipc/generated/commandResults";
import { readFilePatch } from "../filePatchReads";
import { FULL_DIFF_CONTEXT_LINES, type DiffViewMode, type DiffWhitespace, type ReviewFile } from "../reviewDiffStore";
import { fileMatchCount, findFileKey } from "./commitFind";

export interface CommitFindCounts {
  /** Matches per file of the run, in its order; null until every patch has been read. */
  counts: number[] | null;
}

let findGeneration = 0;

function readFullPatch(repositoryPath: string, file: ReviewFile, whitespace: DiffWhitespace): Promise<FilePatch> {
  const read = { path: repositoryPath, whitespace, contextLines: FULL_DIFF_CONTEXT_LINES, generation: ++findGeneration };
  const backend = { queryWorkingTreeFilePatch, queryCommitFilePatch, queryCompareFilePatch, queryStashFilePatch };
  return readFilePatch(backend, file, read).then((result) => result.patch);
}

export function useCommitFind(on: boolean, repositoryPath: string, files: readonly ReviewFile[], whitespace: DiffWhitespace, viewMode: DiffViewMode, query: string, matchCase: boolean): CommitFindCounts {
  const runKey = on ? JSON.stringify([repositoryPath, whitespace, files.map((file) => [findFileKey(file), file.source ?? null])]) : "";
  const [patches, setPatches] = useState<{ key: string; byFile: ReadonlyMap<string, FilePatch | null> }>({ key: "", byFile: new Map() });
  const filesRef = useRef(files);
  filesRef.current = files;

  useEffect(() => {
    if (runKey === "") return;
    let current = true;
    const byFile = new Map<string, FilePatch | null>();
    setPatches({ key: runKey, byFile: new Map() });
    // A few reads at a time: a large commit should not start hundreds of git runs at once.
    const queue = [...filesRef.current];
    const worker = async () => {
      for (let file = queue.shift(); file && current; file = queue.shift()) {
        let patch: FilePatch | null = null;
        try {
          patch = await readFullPatch(repositoryPath, file, whitespace);
        } catch {
          // A file that cannot be read holds no matches; the run goes on.
        }
        if (!current) return;
        byFile.set(findFileKey(file), patch);
        setPatches({ key: runKey, byFile: new Map(byFile) });
      }
    };
    void Promise.all([worker(), worker(), worker()]);
    return () => {
      current = false;
    };
  }, [runKey, repositoryPath, whitespace]);

  const counts = useMemo(() => {
    if (runKey === "" || patches.key !== runKey || patches.byFile.size < files.length) return null;
    return files.map((file) => {
      const patch = patches.byFile.get(findFileKey(file));
      return patch ? fileMatchCount(patch, viewMode, query, matchCase) : 0;
    });
  }, [runKey, patches, files, viewMode, query, matchCase]);
  return { counts };
}
