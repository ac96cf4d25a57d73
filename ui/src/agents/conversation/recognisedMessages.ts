// User messages written by other views in fixed forms, recognised so they show as cards: a
// review question about a diff selection, a comment on part of a reply, a request for a commit
// or pull-request message, and an invoked slash command.
import { COMMIT_TASK_LINE, PULL_REQUEST_TASK_LINE } from "../requests/messageRequestTexts";

export interface ReviewContext {
  kind: "reviewContext";
  repository: string;
  file: string;
  note: string;
  /** The "Diff line status" text: added line, removed line, context or mixed selection. */
  changeKind: string;
  selection: string;
  lineNumber: number | null;
  fullLine: string | null;
}

export interface ResponseReference {
  kind: "responseReference";
  excerpt: string;
  reply: string;
}

export interface MessageRequest {
  kind: "messageRequest";
  pullRequest: boolean;
  stagedCount: number | null;
}

export interface InvokedCommand {
  kind: "invokedCommand";
  command: string;
}

export type RecognisedMessage = ReviewContext | ResponseReference | MessageRequest | InvokedCommand;

const STATUS_MARK = "\nDiff line status: ";
const DIFF_MARK = "\n\nSelected diff:\n```diff\n";
const CLOSING_FENCE = "\n```";

function lineContext(block: string): { lineNumber: number | null; fullLine: string | null } {
  const found = /^Line context: (.*)$/m.exec(block);
  if (!found) return { lineNumber: null, fullLine: null };
  try {
    const value = JSON.parse(found[1]) as { lineNumber?: unknown; fullLine?: unknown };
    return {
      lineNumber: typeof value.lineNumber === "number" && Number.isFinite(value.lineNumber) ? value.lineNumber : null,
      fullLine: typeof value.fullLine === "string" ? value.fullLine : null,
    };
  } catch {
    return { lineNumber: null, fullLine: null };
  }
}

export function parseReviewContext(text: string): ReviewContext | null {
  const head = /^Repository: ([^\n]*)\nFile: ([^\n]*)\n\nReview note: /.exec(text);
  if (!head || !text.endsWith(CLOSING_FENCE)) return null;
  const status = text.indexOf(STATUS_MARK, head[0].length - 1);
  const diff = text.indexOf(DIFF_MARK, status);
  if (status < 0 || diff < 0) return null;
  const selectionStart = diff + DIFF_MARK.length;
  const selectionEnd = text.length - CLOSING_FENCE.length;
  if (selectionEnd < selectionStart - 1) return null;
  const details = text.slice(status + STATUS_MARK.length, diff);
  return {
    kind: "reviewContext",
    repository: head[1],
    file: head[2],
    note: text.slice(head[0].length, status),
    changeKind: details.split("\n")[0],
    selection: selectionEnd >= selectionStart ? text.slice(selectionStart, selectionEnd) : "",
    ...lineContext(details),
  };
}

const EXCERPT_START = "Response excerpt:\n";
const REPLY_MARK = "\n\nReply: ";

export function parseResponseReference(text: string): ResponseReference | null {
  if (!text.startsWith(EXCERPT_START)) return null;
  const reply = text.indexOf(REPLY_MARK, EXCERPT_START.length);
  if (reply < 0) return null;
  const quoted = text.slice(EXCERPT_START.length, reply).split("\n");
  if (!quoted.every((line) => line.startsWith(">"))) return null;
  const excerpt = quoted.map((line) => line.replace(/^> ?/, "")).join("\n");
  const note = text.slice(reply + REPLY_MARK.length);
  if (excerpt.trim() === "" || note.trim() === "") return null;
  return { kind: "responseReference", excerpt, reply: note };
}

/** A comment on part of a reply (or on an agent's change) as it is sent. */
export function responseReferenceText(excerpt: string, reply: string): string {
  return `${EXCERPT_START}${excerpt.split("\n").map((line) => `> ${line}`).join("\n")}${REPLY_MARK}${reply}`;
}

const OLD_COMMIT_REQUEST = "Generate a Git commit subject and optional description for this repository.";

export function parseMessageRequest(text: string): MessageRequest | null {
  if (text.startsWith(`${PULL_REQUEST_TASK_LINE}\n`)) return { kind: "messageRequest", pullRequest: true, stagedCount: null };
  const commit = text.startsWith(`${COMMIT_TASK_LINE}\n`) || (text.startsWith(OLD_COMMIT_REQUEST) && text.includes("<vellumark-commit-message>"));
  if (!commit) return null;
  const staged = /^Staged files: (\d+)$/m.exec(text);
  return { kind: "messageRequest", pullRequest: false, stagedCount: staged ? Number(staged[1]) : null };
}

const COMMAND = /^\/[A-Za-z0-9][\w:.-]*(?=\s|$)/;

export function parseInvokedCommand(text: string): InvokedCommand | null {
  const trimmed = text.trim();
  return COMMAND.test(trimmed) ? { kind: "invokedCommand", command: trimmed } : null;
}

/** The card form of a user message's shown text, or null for a plain message. */
export function recogniseUserMessage(text: string): RecognisedMessage | null {
  return parseReviewContext(text) ?? parseResponseReference(text) ?? parseMessageRequest(text) ?? parseInvokedCommand(text);
}

/** What the card of a commit or pull-request request says it does. */
export function messageRequestDetail(request: MessageRequest): string {
  if (request.pullRequest) return "Compare source branch with merge target";
  if (request.stagedCount === null) return "Inspect staged changes only";
  return `Generate from ${request.stagedCount} ${request.stagedCount === 1 ? "staged file" : "staged files"}`;
}
