// The answers being written on a questions card: options chosen, or "Do this instead:" with a
// text of one's own, or a plain answer where a question has no options.
import type { InteractionQuestion } from "../conversation/conversationTypes";

export interface QuestionDraft {
  chosen: string[];
  customChosen: boolean;
  custom: string;
  /** The answer to a question without options. */
  text: string;
}

export const EMPTY_DRAFT: QuestionDraft = { chosen: [], customChosen: false, custom: "", text: "" };

/** The answer as sent: trimmed; chosen labels joined with ", ", a text of one's own after them. */
export function answerOf(question: InteractionQuestion, draft: QuestionDraft = EMPTY_DRAFT): string {
  if (question.options.length === 0) return draft.text.trim();
  const custom = draft.customChosen ? draft.custom.trim() : "";
  if (!question.multiSelect) return draft.customChosen ? custom : (draft.chosen[0] ?? "");
  return [...question.options.map((option) => option.label).filter((label) => draft.chosen.includes(label)), ...(custom ? [custom] : [])].join(", ");
}

export const answersOf = (questions: readonly InteractionQuestion[], drafts: Readonly<Record<string, QuestionDraft>>): Record<string, string> =>
  Object.fromEntries(questions.map((question) => [question.id, answerOf(question, drafts[question.id])]));

/** "Submit answers" waits for a non-blank answer to every question. */
export const allAnswered = (questions: readonly InteractionQuestion[], drafts: Readonly<Record<string, QuestionDraft>>): boolean =>
  questions.length > 0 && questions.every((question) => answerOf(question, drafts[question.id]) !== "");

/** Choosing an option: the only choice of a single-choice question, toggled for several. */
export function withOption(question: InteractionQuestion, draft: QuestionDraft, label: string): QuestionDraft {
  if (!question.multiSelect) return { ...draft, chosen: [label], customChosen: false };
  const chosen = draft.chosen.includes(label) ? draft.chosen.filter((other) => other !== label) : [...draft.chosen, label];
  return { ...draft, chosen };
}

export function withCustomChosen(question: InteractionQuestion, draft: QuestionDraft): QuestionDraft {
  if (!question.multiSelect) return { ...draft, chosen: [], customChosen: true };
  return { ...draft, customChosen: !draft.customChosen };
}

/** A given answer that is none of the options (a resolved card marks it). */
export const isCustomAnswer = (question: InteractionQuestion, answer: string): boolean =>
  question.options.length > 0 && !answer.split(", ").every((part) => question.options.some((option) => option.label === part));
