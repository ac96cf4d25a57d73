// The questions asked about a file of a repository, kept so that a later look at the same file
// can show what was asked and answered. Stored as {path NUL file: [record…]}.
import { storageGetJson, storageSetJson } from "../../preferences/storage";

export const QUESTION_HISTORY_KEY = "vellumark:agent-question-history";

const KEEP_MS = 30 * 24 * 60 * 60 * 1000;
const PER_FILE = 20;
const QUESTION_CHARS = 4_000;
const ANSWER_CHARS = 24_000;
const OMITTED = "[Earlier agent output omitted]";

export interface QuestionRecord {
  id: string;
  question: string;
  answer: string;
  createdAt: number;
}

export type QuestionHistory = Record<string, QuestionRecord[]>;

export const questionHistoryKey = (repositoryPath: string, file: string): string => `${repositoryPath}\u0000${file}`;

// Long answers keep their end, where the agent's conclusion is.
function cutAnswer(answer: string): string {
  if (answer.length <= ANSWER_CHARS) return answer;
  return `${OMITTED}\n${answer.slice(answer.length - ANSWER_CHARS)}`;
}

function recordOf(value: unknown, now: number): QuestionRecord | null {
  if (typeof value !== "object" || value === null) return null;
  const { id, question, answer, createdAt } = value as Record<string, unknown>;
  if (typeof id !== "string" || typeof question !== "string" || typeof createdAt !== "number") return null;
  if (!Number.isFinite(createdAt) || now - createdAt > KEEP_MS) return null;
  return { id, question: question.slice(0, QUESTION_CHARS), answer: typeof answer === "string" ? cutAnswer(answer) : "", createdAt };
}

/** Whatever is stored, reduced to valid records younger than 30 days, at most 20 per file. */
export function normaliseQuestionHistory(value: unknown, now: number): QuestionHistory {
  const history: QuestionHistory = {};
  if (typeof value !== "object" || value === null || Array.isArray(value)) return history;
  for (const [key, list] of Object.entries(value as Record<string, unknown>)) {
    if (!Array.isArray(list)) continue;
    const records = list.map((item) => recordOf(item, now)).filter((item): item is QuestionRecord => item !== null);
    if (records.length > 0) history[key] = records.slice(-PER_FILE);
  }
  return history;
}

export function readQuestionHistory(now: number): QuestionHistory {
  return normaliseQuestionHistory(storageGetJson(QUESTION_HISTORY_KEY), now);
}

/** Adds a question without an answer yet; the oldest of the file's records goes beyond 20. */
export function withQuestion(history: QuestionHistory, key: string, record: QuestionRecord): QuestionHistory {
  const added = { ...record, question: record.question.slice(0, QUESTION_CHARS), answer: cutAnswer(record.answer) };
  return { ...history, [key]: [...(history[key] ?? []), added].slice(-PER_FILE) };
}

export function storeQuestion(key: string, record: QuestionRecord): void {
  storageSetJson(QUESTION_HISTORY_KEY, withQuestion(readQuestionHistory(record.createdAt), key, record));
}
