// A review file's patch, read by the command of where it comes from: the working tree's side,
// or a commit's, a comparison's or a stash's file.
import type { CommandWrappers } from "../ipc/commandWrappers";
import type { FilePatchResult } from "../ipc/generated/commandResults";
import type { DiffWhitespace, ReviewFile } from "./reviewDiffStore";

export type FilePatchBackend = Pick<CommandWrappers, "queryWorkingTreeFilePatch" | "queryCommitFilePatch" | "queryCompareFilePatch" | "queryStashFilePatch">;

/** What every patch read names besides the file. */
export interface PatchRead {
  path: string;
  whitespace: DiffWhitespace;
  contextLines: number;
  generation: number;
}

export function readFilePatch(backend: FilePatchBackend, file: ReviewFile, read: PatchRead): Promise<FilePatchResult> {
  const source = file.source;
  if (source === undefined) return backend.queryWorkingTreeFilePatch({ ...read, filePath: file.path, staged: file.staged });
  const args = { ...read, filePath: file.path, oldPath: file.oldPath ?? null };
  switch (source.kind) {
    case "commit":
      return backend.queryCommitFilePatch({ ...args, commit: source.commit, parent: source.parent });
    case "compare":
      return backend.queryCompareFilePatch({ ...args, base: source.base, target: source.target });
    case "stash":
      return backend.queryStashFilePatch({ ...args, reference: source.reference, expectedCommit: source.expectedCommit });
  }
}
