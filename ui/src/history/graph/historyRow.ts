// One row of the history table, and how a backend commit becomes one.
import type { CommitReference, HistoryCommit, StashEntry } from "../types";
import { laneColor } from "./graphColors";

export type HistoryRowKind = "draft" | "stash";

export interface HistoryRow {
  id: string;
  shortId: string;
  subject: string;
  body: string;
  author: string;
  authorEmail: string;
  authoredAt: number;
  parents: string[];
  lane: number;
  parentLanes: number[];
  passingLanes: number[];
  /** Lanes drawn dashed through the row: the draft corridor and stash bridges. */
  dottedPassingLanes?: number[];
  laneCount: number;
  additions?: number;
  deletions?: number;
  /** A colour value, or a theme variable for synthetic rows. */
  color: string;
  refs: CommitReference[];
  kind?: HistoryRowKind;
  stash?: StashEntry;
  pinnedLaneLabel?: string;
}

/**
 * Local branches carry the remotes whose tracking branch of the same name sits on the same
 * commit; other remote branches are folded by branch name; tags are kept as they are.
 */
export function presentCommitReferences(references: readonly CommitReference[]): CommitReference[] {
  const locals = references.filter((r) => r.kind === "branch");
  const localNames = new Set(locals.map((r) => r.name));
  const remotesByBranch = new Map<string, string[]>();
  const folded: CommitReference[] = [];
  const foldedByName = new Map<string, CommitReference>();
  for (const ref of references) {
    if (ref.kind !== "remote") continue;
    const slash = ref.name.indexOf("/");
    if (slash <= 0 || slash === ref.name.length - 1) {
      folded.push({ ...ref, remoteNames: [] });
      continue;
    }
    const remote = ref.name.slice(0, slash);
    const branch = ref.name.slice(slash + 1);
    if (localNames.has(branch)) {
      const list = remotesByBranch.get(branch) ?? [];
      if (!list.includes(remote)) list.push(remote);
      remotesByBranch.set(branch, list);
      continue;
    }
    const existing = foldedByName.get(branch);
    if (existing) {
      if (!existing.remoteNames.includes(remote)) existing.remoteNames.push(remote);
      continue;
    }
    const entry: CommitReference = { ...ref, name: branch, remoteNames: [remote] };
    foldedByName.set(branch, entry);
    folded.push(entry);
  }
  const presentedLocals = locals.map((r) => ({ ...r, remoteNames: remotesByBranch.get(r.name) ?? [] }));
  const tags = references.filter((r) => r.kind === "tag");
  return [...presentedLocals, ...folded, ...tags];
}

export function presentCommit(commit: HistoryCommit): HistoryRow {
  return {
    id: commit.id,
    shortId: commit.shortId,
    subject: commit.subject,
    body: commit.body,
    author: commit.authorName,
    authorEmail: commit.authorEmail,
    authoredAt: commit.authoredAt,
    parents: commit.parents,
    lane: commit.lane,
    parentLanes: commit.parentLanes,
    passingLanes: commit.passingLanes,
    laneCount: commit.laneCount,
    additions: commit.additions,
    deletions: commit.deletions,
    color: laneColor(commit.lane),
    refs: presentCommitReferences(commit.references),
  };
}

/** Initials on a node: "?" without a name, two letters of a single word, else first and last word. */
export function authorInitials(name: string): string {
  const words = name.trim().split(/\s+/u).filter((w) => w.length > 0);
  if (words.length === 0) return "?";
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join("").toUpperCase();
  const first = Array.from(words[0])[0] ?? "";
  const last = Array.from(words[words.length - 1])[0] ?? "";
  return `${first}${last}`.toUpperCase();
}

export const isSyntheticRow = (row: HistoryRow): boolean => row.kind !== undefined;
