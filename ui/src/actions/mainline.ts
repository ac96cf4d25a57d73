// The mainline parent of a merge commit that a revert or cherry-pick keeps: the question, the
// reading of the answer and the label the confirmation adds.
import { id7, paragraphs } from "./previews";

export type CommitAction = "revert" | "cherryPick";

const ACTION_WORD: Record<CommitAction, string> = { revert: "Revert", cherryPick: "Cherry-pick" };

export function mainlineQuestion(action: CommitAction, commit: string, parents: readonly string[]): string {
  return paragraphs(
    `${ACTION_WORD[action]} merge commit ${id7(commit)} using which mainline parent?`,
    parents.map((parent, index) => `${index + 1}. ${parent.slice(0, 12)}`),
    "Enter the parent number to keep as the mainline:",
  );
}

export type MainlineAnswer = { kind: "cancelled" } | { kind: "invalid"; notice: string } | { kind: "chosen"; mainline: number };

/** A prompt's answer (null when cancelled) for a commit with `count` parents. */
export function readMainline(answer: string | null, count: number): MainlineAnswer {
  if (answer === null) return { kind: "cancelled" };
  const text = answer.trim();
  const value = /^[0-9]+$/.test(text) ? Number(text) : NaN;
  if (!Number.isSafeInteger(value) || value < 1 || value > count) {
    return { kind: "invalid", notice: `Choose a parent number between 1 and ${count}.` };
  }
  return { kind: "chosen", mainline: value };
}

/** Appended to a confirmation's first line; empty without a mainline. */
export function mainlineLabel(mainline: number | null, parents: readonly string[]): string {
  if (mainline === null) return "";
  const parent = parents[mainline - 1] ?? "";
  return ` using parent ${mainline} (${parent.slice(0, 7)})`;
}
