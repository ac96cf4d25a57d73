// Which pending agent requests are shown as notifications below the title bar, with what
// heading, and the answers a notification can give without the conversation.
import type { CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { agentName } from "./agentEvents";
import { isApproval, isInteraction, type AgentInteraction, type PromptNotificationRequest, type SessionPrompt } from "./promptRequests";

export const STACK_LABEL = "Agent requests awaiting your response";
export const DISMISS_LABEL = "Dismiss notification; keep the request pending";
export const REMIND_MS = 300_000;
export const SENDING_TEXT = "Sending response…";
export const APPROVAL_FAILED_TEXT = "Could not send the response. Open the conversation to review the error.";
export const QUESTION_FAILED_TEXT = "Could not send the response. Try again or open the conversation to review the error.";

const STACK_GAP_PX = 12;
const STACK_MIN_TOP_PX = 64;

export interface PromptNotification {
  sessionId: number;
  request: PromptNotificationRequest;
  label: string;
  heading: string;
  /** Answered in place (approvals, and questions of the visible tab); else only opened, dismissed or deferred. */
  answerCard: boolean;
}

/** Request id → the time it shows again, or null to stay hidden while the request is pending. */
export type PromptDismissals = ReadonlyMap<string, number | null>;

export function promptNotifications(
  prompts: readonly SessionPrompt[],
  tabs: readonly CombinedAgentTab[],
  visibleTabId: number | null,
  dismissals: PromptDismissals,
  now: number,
): PromptNotification[] {
  const shown: PromptNotification[] = [];
  for (const { sessionId, request } of prompts) {
    const visible = sessionId === visibleTabId;
    if (visible && request.inlineVisible) continue;
    if (dismissals.has(request.id)) {
      const until = dismissals.get(request.id) ?? null;
      if (until === null || until > now) continue;
    }
    const entry = tabs.find((candidate) => candidate.tab.id === sessionId);
    if (!entry) continue;
    const approval = isApproval(request);
    shown.push({
      sessionId,
      request,
      label: entry.label,
      heading: `${agentName(entry.tab.agent)} · ${approval ? "Permission requested" : "Waiting for your answer"}`,
      answerCard: approval || visible,
    });
  }
  return shown;
}

/** Dismissals of requests that are no longer pending are forgotten. */
export function pendingDismissals(dismissals: PromptDismissals, prompts: readonly SessionPrompt[]): Map<string, number | null> {
  const pending = new Set(prompts.map((prompt) => prompt.request.id));
  return new Map([...dismissals].filter(([id]) => pending.has(id)));
}

/** The stack's top: 12 px below the lower of the title bar and the column header, at least 64 px. */
export const notificationStackTop = (titleBarBottom: number, columnHeaderBottom: number | null): number =>
  Math.max(STACK_MIN_TOP_PX, Math.max(titleBarBottom, columnHeaderBottom ?? 0) + STACK_GAP_PX);

/** The text a question notification shows. */
export function questionText(request: PromptNotificationRequest): string {
  const texts = isInteraction(request)
    ? (request.interaction.questions ?? []).map((question) => question.question)
    : request.asyncQuestions.map((question) => question.title);
  const joined = texts.filter((text) => text.trim() !== "").join("\n");
  return joined || request.description || request.title;
}

export interface ApprovalChoice {
  label: string;
  /** The digit of its Ctrl/Cmd shortcut. */
  shortcut: number;
  result: unknown;
}

/** Approve once, the session approval where the agent has one, and Reject, with the agent's answers. */
export function approvalChoices(interaction: AgentInteraction): ApprovalChoice[] {
  const permissionRequest = interaction.provider === "codex" && interaction.permissions !== undefined;
  const once =
    interaction.provider === "claude"
      ? { behavior: "allow" }
      : permissionRequest
        ? { permissions: interaction.permissions, scope: "turn" }
        : { decision: "accept" };
  const session =
    interaction.provider === "claude"
      ? { label: "Approve this action for session", result: { behavior: "allow", sessionPermission: true } }
      : permissionRequest
        ? null
        : { label: "Approve session", result: { decision: "acceptForSession" } };
  const reject =
    interaction.provider === "claude"
      ? { behavior: "deny", message: "Rejected by user." }
      : permissionRequest
        ? { permissions: {} }
        : { decision: "decline" };
  const choices: ApprovalChoice[] = [{ label: "Approve once", shortcut: 1, result: once }];
  if (session) choices.push({ ...session, shortcut: 2 });
  choices.push({ label: "Reject", shortcut: choices.length + 1, result: reject });
  return choices;
}

/** The agent's answer to its questions, each answer trimmed. */
export function questionsResult(interaction: AgentInteraction, answers: Readonly<Record<string, string>>): unknown {
  const questions = interaction.questions ?? [];
  const answerOf = (id: string) => (answers[id] ?? "").trim();
  if (interaction.provider === "claude")
    return {
      behavior: "allow",
      updatedInput: {
        questions: questions.map(({ question, header, options, multiSelect }) => ({ question, header, options, multiSelect })),
        answers: Object.fromEntries(questions.map((question) => [question.question, answerOf(question.id)])),
      },
    };
  return { answers: Object.fromEntries(questions.map((question) => [question.id, { answers: [answerOf(question.id)] }])) };
}

/** The answer that cancels the questions: Claude is denied, Codex gets no answers. */
export const cancelQuestionsResult = (interaction: Pick<AgentInteraction, "provider">): unknown =>
  interaction.provider === "claude" ? { behavior: "deny", message: "User cancelled." } : { answers: {} };

/** One answer as it is; several as numbered lines with their question. */
export function asyncAnswerText(titles: readonly string[], answers: readonly string[]): string {
  if (titles.length === 1) return (answers[0] ?? "").trim();
  return titles.map((title, index) => `${index + 1}. ${title}: ${(answers[index] ?? "").trim()}`).join("\n");
}

/** The key label a button shows: the Command sign on a Mac, else Ctrl. */
export const shortcutLabel = (digit: number, mac: boolean): string => (mac ? `⌘${digit}` : `Ctrl+${digit}`);

/** Ctrl or Cmd with a digit 1–9, without Alt or Shift: the digit, else null. */
export function shortcutDigit(event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }): number | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return null;
  return /^[1-9]$/.test(event.key) ? Number(event.key) : null;
}
