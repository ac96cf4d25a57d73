// Texts shown in row cells.
import type { CommitReference } from "../types";
import { branchRefPriority, distinctBranchBadgeColor, stripRemotePrefix } from "./graphColors";
import { counted, knownCount } from "../../common/counts";
import { dateTimeText } from "../../common/shownDates";

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);
const count = knownCount;

export interface DraftCounts {
  stagedFiles: number;
  unstagedFiles: number;
  stagedAdditions: number | null;
  stagedDeletions: number | null;
  unstagedAdditions: number | null;
  unstagedDeletions: number | null;
}

export function draftSummary(c: DraftCounts): string {
  return (
    `${c.stagedFiles} staged ${plural(c.stagedFiles, "file", "files")} (+${count(c.stagedAdditions)}, -${count(c.stagedDeletions)} lines), ` +
    `${c.unstagedFiles} unstaged ${plural(c.unstagedFiles, "file", "files")} (+${count(c.unstagedAdditions)}, -${count(c.unstagedDeletions)} lines)`
  );
}

/** The same counts for a narrow row: file counts only. */
export function draftShortSummary(c: DraftCounts): string {
  return `${c.stagedFiles} staged · ${c.unstagedFiles} unstaged`;
}

export const moreBranchesTitle = (n: number): string =>
  n === 1 ? `${n} more branch on this commit` : `${n} more branches on this commit`;

export const sizeTitle = (additions: number, deletions: number): string =>
  `${counted(additions, "line")} added, ${counted(deletions, "line")} removed`;

export const copyShaTitle = (id: string): string => `Copy full commit SHA: ${id}`;

/** Branch badges of a row in display order (stable). */
export function orderedBranchRefs(
  refs: readonly CommitReference[],
  headBranch: string | null,
  pinned: readonly string[],
): CommitReference[] {
  return refs
    .map((ref, i) => ({ ref, i }))
    .filter(({ ref }) => ref.kind !== "tag")
    .sort(
      (a, b) =>
        branchRefPriority(a.ref.name, headBranch, pinned, a.ref.kind === "branch") -
          branchRefPriority(b.ref.name, headBranch, pinned, b.ref.kind === "branch") || a.i - b.i,
    )
    .map(({ ref }) => ref);
}

/** A badge naming the row's own lane label shares the lane's colour; others stay distinct from it. */
export function badgeColor(name: string, rowLabel: string | undefined, rowColor: string): string {
  if (rowLabel !== undefined && stripRemotePrefix(name) === stripRemotePrefix(rowLabel)) return rowColor;
  return distinctBranchBadgeColor(name, rowColor);
}

export function pinMarkText(name: string, pinned: readonly string[]): string | null {
  const i = pinned.indexOf(name);
  if (i < 0) return null;
  return pinned.length === 1 ? "pin" : String(i + 1);
}

export const formatCommitDate = (seconds: number): string => dateTimeText(new Date(seconds * 1000));

const commits = (n: number) => (n === 1 ? "commit" : "commits");

/** Whether a badge shows how its local branch stands against its upstream. */
const tracksUpstream = (reference: CommitReference): boolean =>
  reference.kind === "branch" && reference.local && (reference.upstream !== null || reference.remoteNames.length > 0);

/** "Pull {b} · Push {a}", "Pull {b}" or "Push {a}"; null when in step or without an upstream. */
export function divergenceLabel(reference: CommitReference): string | null {
  if (!tracksUpstream(reference)) return null;
  const { ahead, behind } = reference;
  if (behind > 0 && ahead > 0) return `Pull ${behind} · Push ${ahead}`;
  if (behind > 0) return `Pull ${behind}`;
  if (ahead > 0) return `Push ${ahead}`;
  return null;
}

/** The divergence label's explanation, naming the upstream (else the only remote, else "upstream"). */
export function divergenceExplanation(reference: CommitReference): string | null {
  if (divergenceLabel(reference) === null) return null;
  const upstream = reference.upstream ?? (reference.remoteNames.length === 1 ? reference.remoteNames[0] : "upstream");
  const parts: string[] = [];
  if (reference.behind > 0) parts.push(`${upstream} contains ${reference.behind} ${commits(reference.behind)} not in ${reference.name}`);
  if (reference.ahead > 0) parts.push(`${reference.name} contains ${reference.ahead} ${commits(reference.ahead)} not in ${upstream}`);
  return parts.join("; ");
}
