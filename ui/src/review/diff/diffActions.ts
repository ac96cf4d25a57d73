// Hunk, line and line-editing actions of the uncommitted changes, run through the working-tree
// mutation runner. A hunk action first reads the backend's own 3-line patch and sends the hunks
// holding the shown hunk's changes, each with its fingerprint, the last first.
import type { ConfirmOptions } from "../../actions/actionFrame";
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { WorkingTreeEditableLineSelection, WorkingTreeHunkAction, WorkingTreePatchLineSelection } from "../../ipc/generated/commandArguments";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { WorkingTreeStatusEntry } from "../../repository/types";
import type { EditableLine } from "./lineEditing";
import { backendHunksFor, hunkLines } from "./hunkFingerprint";

export type HunkAction = WorkingTreeHunkAction;
type Entries = readonly WorkingTreeStatusEntry[];

export interface DiffFile {
  path: string;
  staged: boolean;
}

interface Common {
  path: string;
  filePath: string;
  staged: boolean;
}

/** The 3-line patch a hunk action reads first, and the hunk, line and line-editing commands. */
export type DiffActionBackend = Pick<
  CommandWrappers,
  | "queryWorkingTreeFilePatch"
  | "applyWorkingTreeHunk"
  | "applyWorkingTreeLine"
  | "editWorkingTreeLine"
  | "splitWorkingTreeLine"
  | "mergeWorkingTreeLineWithPrevious"
  | "mergeWorkingTreeLineWithNext"
  | "moveWorkingTreeLine"
>;

export interface DiffActionHost {
  repositoryPath(): string | null;
  runMutation(action: () => Promise<unknown>): Promise<Entries | null>;
  confirm(text: string, options: ConfirmOptions): boolean | Promise<boolean>;
  /** The file still has changes on the shown side: read its patch again. */
  reload(): void;
  /** It has none left there: close the diff. */
  close(): void;
}

export const hunkDiscardQuestion = (path: string) => `Discard the selected hunk in "${path}"? This cannot be undone.`;
export const lineDiscardQuestion = (path: string) => `Discard the selected line in "${path}"? This cannot be undone.`;

const DISCARD_HUNK_DIALOG: ConfirmOptions = { title: "Discard hunk", okLabel: "Discard hunk", destructive: true };
const DISCARD_LINE_DIALOG: ConfirmOptions = { title: "Discard line", okLabel: "Discard line", destructive: true };

/** Whether the entries still hold changes of the file on the side shown. */
export function stillChanged(entries: Entries, file: DiffFile, unstagedOnly = false): boolean {
  const entry = entries.find((candidate) => candidate.path === file.path);
  if (!entry) return false;
  if (file.staged && !unstagedOnly) return entry.staged;
  return entry.unstaged || entry.untracked;
}

const selectionOf = (line: PatchLine): WorkingTreePatchLineSelection => ({ kind: line.kind, content: line.content, oldLine: line.oldLine, newLine: line.newLine });
const editableOf = (line: EditableLine): WorkingTreeEditableLineSelection => ({ kind: line.kind, content: `${line.kind === "addition" ? "+" : " "}${line.text}`, newLine: line.newLine });

export function createDiffActions(backend: DiffActionBackend, host: DiffActionHost) {
  async function run(file: DiffFile, work: (common: Common) => Promise<unknown>, unstagedOnly = false): Promise<boolean> {
    const path = host.repositoryPath();
    if (path === null) return false;
    const entries = await host.runMutation(() => work({ path, filePath: file.path, staged: file.staged }));
    if (entries === null) return false;
    if (stillChanged(entries, file, unstagedOnly)) host.reload();
    else host.close();
    return true;
  }

  return {
    /** The hunk at `position` of the shown lines. */
    async hunk(file: DiffFile, shown: readonly PatchLine[], position: number, action: HunkAction): Promise<boolean> {
      const hunk = hunkLines(shown, position);
      if (hunk === null) return false;
      if (action === "discard" && !(await host.confirm(hunkDiscardQuestion(file.path), DISCARD_HUNK_DIALOG))) return false;
      return run(file, async (common) => {
        const reply = await backend.queryWorkingTreeFilePatch({ ...common, whitespace: "show", contextLines: 3, generation: 0 });
        const chosen = backendHunksFor(hunk, reply.patch.lines);
        if (chosen.length === 0) throw new Error("selected hunk changed since it was reviewed");
        for (const { hunkIndex, expectedFingerprint } of chosen) await backend.applyWorkingTreeHunk({ ...common, hunkIndex, action, expectedFingerprint });
      });
    },

    async line(file: DiffFile, line: PatchLine, action: HunkAction): Promise<boolean> {
      if (action === "discard" && !(await host.confirm(lineDiscardQuestion(file.path), DISCARD_LINE_DIALOG))) return false;
      return run(file, (common) => backend.applyWorkingTreeLine({ ...common, line: selectionOf(line), action }));
    },

    edit: (file: DiffFile, line: EditableLine, newContent: string) => run(file, (common) => backend.editWorkingTreeLine({ ...common, line: editableOf(line), newContent }), true),
    split: (file: DiffFile, line: EditableLine, leftContent: string, rightContent: string) =>
      run(file, (common) => backend.splitWorkingTreeLine({ ...common, line: editableOf(line), leftContent, rightContent }), true),
    mergeWithPrevious: (file: DiffFile, line: EditableLine, newContent: string) => run(file, (common) => backend.mergeWorkingTreeLineWithPrevious({ ...common, line: editableOf(line), newContent }), true),
    mergeWithNext: (file: DiffFile, line: EditableLine, newContent: string) => run(file, (common) => backend.mergeWorkingTreeLineWithNext({ ...common, line: editableOf(line), newContent }), true),
    move: (file: DiffFile, line: EditableLine, target: EditableLine, placement: "before" | "after") =>
      run(file, (common) => backend.moveWorkingTreeLine({ ...common, line: editableOf(line), targetLine: { newLine: target.newLine }, placement }), true),
  };
}

export type DiffActions = ReturnType<typeof createDiffActions>;
