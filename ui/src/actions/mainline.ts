// The mainline parent of a merge commit that a revert or cherry-pick keeps: the question, one
// choice per parent named by its subject and branch where the history knows them, and the label
// the confirmation adds.
import type { Choice, ChoiceOptions } from "./actionFrame";
import { id7 } from "./previews";

export type CommitAction = "revert" | "cherryPick";

const ACTION_WORD: Record<CommitAction, string> = { revert: "Revert", cherryPick: "Cherry-pick" };

/** What the history shows of a commit: its subject and the branches that point at it. */
export interface KnownCommit {
  subject: string;
  branches: readonly string[];
}

export type CommitLookup = (id: string) => KnownCommit | null;

export function mainlineQuestion(action: CommitAction, commit: string): string {
  return `${ACTION_WORD[action]} merge commit ${id7(commit)} using which mainline parent?`;
}

// "Merge branch 'topic'", "Merge branch 'topic' into main" and "Merge topic" name the branch of
// the second parent; the first parent is the branch the merge was made on.
const MERGED_BRANCH = /^Merge (?:(?:remote-tracking )?branch '([^']+)'|([\w./-]+)$)/;
const MERGED_INTO = /^Merge (?:remote-tracking )?branch '[^']+' into (\S+)$/;

function parentBranch(index: number, parent: KnownCommit | null, merge: KnownCommit | null, mainline: string | null): string | null {
  const own = parent?.branches[0];
  if (own) return own;
  if (index === 0) return (merge && (MERGED_INTO.exec(merge.subject)?.[1] ?? merge.branches[0])) || mainline;
  const named = index === 1 && merge ? MERGED_BRANCH.exec(merge.subject) : null;
  return named ? (named[1] ?? named[2]) : null;
}

/**
 * One choice per parent: "{subject} · {branch}" over "{n}. {first 12 characters}". `mainline`
 * is the branch the merge lies on when nothing else names its first parent's (a revert's
 * checked-out branch).
 */
export function mainlineChoices(commit: string, parents: readonly string[], lookup: CommitLookup, mainline: string | null = null): Choice[] {
  const merge = lookup(commit);
  return parents.map((parent, index) => {
    const known = lookup(parent);
    const branch = parentBranch(index, known, merge, mainline);
    const subject = known?.subject || `Parent ${index + 1}`;
    return {
      value: String(index + 1),
      label: branch ? `${subject} · ${branch}` : subject,
      detail: `${index + 1}. ${parent.slice(0, 12)}`,
    };
  });
}

export function mainlineDialog(
  action: CommitAction,
  commit: string,
  parents: readonly string[],
  chosen: number | null,
  lookup: CommitLookup,
  mainline: string | null = null,
): ChoiceOptions {
  return {
    title: `${ACTION_WORD[action]} merge commit`,
    okLabel: `${ACTION_WORD[action]} merge`,
    choices: mainlineChoices(commit, parents, lookup, mainline),
    initial: String(chosen ?? 1),
  };
}

/** Appended to a confirmation's first line; empty without a mainline. */
export function mainlineLabel(mainline: number | null, parents: readonly string[]): string {
  if (mainline === null) return "";
  const parent = parents[mainline - 1] ?? "";
  return ` using parent ${mainline} (${id7(parent)})`;
}
