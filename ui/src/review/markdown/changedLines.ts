// The lines a file patch changed on each side, and which unchanged old line became which new one.
import type { PatchLine } from "../../ipc/generated/commandResults";

export interface ChangedLines {
  /** Old line numbers of deletions. */
  old: Set<number>;
  /** New line numbers of additions. */
  new: Set<number>;
  /** Context lines: new line number to old line number. */
  contextOldOf: Map<number, number>;
}

export function changedLines(lines: readonly PatchLine[]): ChangedLines {
  const changed: ChangedLines = { old: new Set(), new: new Set(), contextOldOf: new Map() };
  for (const line of lines) {
    if (line.kind === "deletion" && line.oldLine !== null) changed.old.add(line.oldLine);
    else if (line.kind === "addition" && line.newLine !== null) changed.new.add(line.newLine);
    else if (line.kind === "context" && line.oldLine !== null && line.newLine !== null) changed.contextOldOf.set(line.newLine, line.oldLine);
  }
  return changed;
}

/** A version's text rebuilt from a whole-file patch, for a patch that carries no contents. */
export function contentFromPatch(lines: readonly PatchLine[], side: "old" | "new"): string {
  const kept = lines.filter((line) => line.kind === "context" || line.kind === (side === "old" ? "deletion" : "addition"));
  return kept.map((line) => `${line.content.slice(1)}\n`).join("");
}
