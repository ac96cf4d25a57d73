// Which patch line a rendered element stands for, and the line actions of the diff review that
// apply to it.
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { EditableLine } from "../diff/lineEditing";

export type LineAction = "stage" | "unstage" | "discard";

export interface LineAbilities {
  staged: boolean;
  untracked: boolean;
  conflicted: boolean;
}

export interface LineTarget {
  /** The changed patch line, for stage, unstage and discard. */
  line: PatchLine | null;
  actions: LineAction[];
  /** The new-side line to edit in place, on the unstaged side. */
  editable: EditableLine | null;
}

/** The actions on source line `lineNumber` of the old or the new version. */
export function lineTarget(lines: readonly PatchLine[], side: "old" | "new", lineNumber: number, abilities: LineAbilities): LineTarget {
  const index = lines.findIndex((line) => (side === "old" ? line.kind === "deletion" && line.oldLine === lineNumber : (line.kind === "addition" || line.kind === "context") && line.newLine === lineNumber));
  const line = index >= 0 ? lines[index] : null;
  const none: LineTarget = { line: null, actions: [], editable: null };
  if (!line || abilities.conflicted) return none;
  const editable: EditableLine | null =
    !abilities.staged && line.kind !== "deletion" && line.newLine !== null ? { index, kind: line.kind === "addition" ? "addition" : "context", text: line.content.slice(1), newLine: line.newLine } : null;
  if (line.kind === "context") return { ...none, editable };
  if (abilities.untracked && (line.kind !== "addition" || abilities.staged)) return { ...none, editable };
  return { line, actions: abilities.staged ? ["unstage"] : ["stage", "discard"], editable };
}

export const ACTION_TEXT: Record<LineAction, string> = { stage: "Stage line", unstage: "Unstage line", discard: "Discard line" };
