// The rows of the interactive rebase plan and their rules: every commit starts as a pick, a
// reword carries a message that starts as the subject, the first row cannot fold into a
// predecessor, and rows move by a swap with a neighbour or a drop before or after another row.
import type { InteractiveRebaseTodoAction, InteractiveRebaseTodoItem, PlannedCommit } from "../ipc";
import type { RebaseBaseCandidate } from "../ipc";
import { counted } from "../common/counts";
import { id8 } from "../common/shownIds";

export interface PlanItem {
  commit: string;
  subject: string;
  action: InteractiveRebaseTodoAction;
  /** Only a reword has one. */
  message: string | null;
}

export const ACTIONS: readonly { action: InteractiveRebaseTodoAction; label: string }[] = [
  { action: "pick", label: "Pick" },
  { action: "reword", label: "Reword" },
  { action: "edit", label: "Edit" },
  { action: "squash", label: "Squash" },
  { action: "fixup", label: "Fixup" },
  { action: "drop", label: "Drop" },
];

const FOLDING: ReadonlySet<InteractiveRebaseTodoAction> = new Set(["squash", "fixup"]);

export const FIRST_FOLDS = "The first commit cannot be squashed or fixed up.";
export const EMPTY_REWORD = "Reworded commits need a commit message.";

export const pickedItems = (commits: readonly PlannedCommit[]): PlanItem[] =>
  commits.map((commit) => ({ commit: commit.id, subject: commit.subject, action: "pick", message: null }));

/** The actions row `index` offers: the first row cannot squash or fix up. */
export const actionsAt = (index: number): typeof ACTIONS => (index === 0 ? ACTIONS.filter((entry) => !FOLDING.has(entry.action)) : ACTIONS);

export function withAction(items: readonly PlanItem[], index: number, action: InteractiveRebaseTodoAction): PlanItem[] {
  return items.map((item, i) =>
    i !== index ? item : { ...item, action, message: action === "reword" ? (item.action === "reword" ? item.message : item.subject) : null },
  );
}

export const withMessage = (items: readonly PlanItem[], index: number, message: string): PlanItem[] =>
  items.map((item, i) => (i === index && item.action === "reword" ? { ...item, message } : item));

/** Row `index` changes places with its neighbour above (-1) or below (+1); nothing at either end. */
export function swapped(items: readonly PlanItem[], index: number, direction: -1 | 1): PlanItem[] {
  const other = index + direction;
  if (index < 0 || index >= items.length || other < 0 || other >= items.length) return [...items];
  const next = [...items];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}

/** The dragged row leaves its place and goes before or after the target row. */
export function moved(items: readonly PlanItem[], from: number, target: number, placement: "before" | "after"): PlanItem[] {
  if (from === target || from < 0 || target < 0 || from >= items.length || target >= items.length) return [...items];
  const dragged = items[from];
  const rest = items.filter((_, i) => i !== from);
  const at = rest.indexOf(items[target]) + (placement === "after" ? 1 : 0);
  return [...rest.slice(0, at), dragged, ...rest.slice(at)];
}

/** The errors that keep the plan from starting, in the order the dialog shows them. */
export function itemErrors(items: readonly PlanItem[]): string[] {
  const errors: string[] = [];
  if (items.length > 0 && FOLDING.has(items[0].action)) errors.push(FIRST_FOLDS);
  if (items.some((item) => item.action === "reword" && (item.message ?? "").trim() === "")) errors.push(EMPTY_REWORD);
  return errors;
}

/** The error a row carries itself, shown on it: a fold on the first row, a reword without a message. */
export function rowError(items: readonly PlanItem[], index: number): string | null {
  const item = items[index];
  if (!item) return null;
  if (index === 0 && FOLDING.has(item.action)) return FIRST_FOLDS;
  if (item.action === "reword" && (item.message ?? "").trim() === "") return EMPTY_REWORD;
  return null;
}

export const canStart = (items: readonly PlanItem[], requestRunning: boolean): boolean =>
  !requestRunning && items.length > 0 && itemErrors(items).length === 0;

/** What the execute command takes: the rows in their order, a message for rewords only. */
export const todoItems = (items: readonly PlanItem[]): InteractiveRebaseTodoItem[] =>
  items.map((item) => (item.action === "reword" ? { commit: item.commit, action: item.action, message: item.message } : { commit: item.commit, action: item.action }));

export const candidateLabel = (candidate: RebaseBaseCandidate): string =>
  `${candidate.name} (${id8(candidate.commit)}) — ${counted(candidate.commitCount, "commit")}`;
