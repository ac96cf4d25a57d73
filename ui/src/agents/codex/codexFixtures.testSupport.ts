// Codex app-server events as the backend emits them for the session "codex-7" on the thread
// "thr_root": each builder gives one event in the shape the reader builds from one line.
import type { CodexEvent } from "./codexEvents";

export const SESSION = "codex-7";
export const THREAD = "thr_root";

export function codexEvent(kind: string, fields: Partial<Omit<CodexEvent, "kind">> = {}): CodexEvent {
  return { sessionId: SESSION, kind, threadId: THREAD, turnId: null, itemId: null, text: null, requestId: null, requestMethod: null, data: null, ...fields };
}

export const threadStarted = (model = "gpt-5-codex") => codexEvent("thread/started", { data: { thread: { id: THREAD }, model, reasoningEffort: "medium" } });

export const threadResumed = (turns: unknown[]) => codexEvent("thread/resumed", { data: { thread: { id: THREAD, turns }, model: "gpt-5-codex", reasoningEffort: "high" } });

export const turnStarted = (turnId: string) => codexEvent("turn/started", { turnId, data: { threadId: THREAD, turn: { id: turnId, status: "inProgress" } } });

export const turnCompleted = (turnId: string, turn: Record<string, unknown> = {}) =>
  codexEvent("turn/completed", { turnId, data: { threadId: THREAD, turn: { id: turnId, status: "completed", ...turn } } });

export const delta = (turnId: string, itemId: string, text: string, threadId = THREAD) =>
  codexEvent("item/agentMessage/delta", { threadId, turnId, itemId, text, data: { threadId, turnId, itemId, delta: text } });

export const itemStarted = (turnId: string, item: Record<string, unknown>, threadId = THREAD) => codexEvent("item/started", { threadId, turnId, data: { threadId, turnId, item } });

export const itemCompleted = (turnId: string, item: Record<string, unknown>, threadId = THREAD) => codexEvent("item/completed", { threadId, turnId, data: { threadId, turnId, item } });

/** An agent message asking questions, under `asyncQuestions` or the other accepted field. */
export const askingReply = (id: string, text: string, questions: unknown, field: "asyncQuestions" | "questions" = "asyncQuestions") => ({ type: "agentMessage", id, text, [field]: questions });

export const SUB_THREAD = "thr_sub";

/** The root agent hands work to the thread "thr_sub". */
export const delegatedTask = (id: string, status: string, extra: Record<string, unknown> = {}) => ({
  type: "collabAgentToolCall",
  id,
  tool: "spawnAgent",
  prompt: "Check the tests",
  status,
  receiverThreadIds: [SUB_THREAD],
  ...extra,
});

/** What the sub-agent on "thr_sub" reports about itself. */
export const subAgentActivity = (id: string, status: string, extra: Record<string, unknown> = {}) => ({
  type: "subAgentActivity",
  id,
  threadId: SUB_THREAD,
  agentPath: "root/workers/test_runner",
  instruction: "Run the unit tests and report failures",
  status,
  ...extra,
});

export const outputDelta = (turnId: string, itemId: string, text: string) =>
  codexEvent("item/commandExecution/outputDelta", { turnId, itemId, text, data: { threadId: THREAD, turnId, itemId, delta: text } });

export const serverRequest = (requestId: string | number, method: string, params: Record<string, unknown>) =>
  codexEvent(method, { requestId, requestMethod: method, turnId: typeof params.turnId === "string" ? params.turnId : null, itemId: typeof params.itemId === "string" ? params.itemId : null, data: params });

export const commandApproval = (requestId: string | number, turnId: string, extra: Record<string, unknown> = {}) =>
  serverRequest(requestId, "item/commandExecution/requestApproval", { threadId: THREAD, turnId, itemId: "cmd-1", command: "git status --short", cwd: "/repo", ...extra });

export const planUpdated = (turnId: string, plan: { step: string; status: string }[]) => codexEvent("turn/plan/updated", { turnId, data: { threadId: THREAD, turnId, plan } });

export const tokenUsage = (usage: Record<string, unknown>) => codexEvent("thread/tokenUsage/updated", { data: { threadId: THREAD, tokenUsage: usage } });

export const rateLimits = (rateLimits: Record<string, unknown>) => codexEvent("account/rateLimits/updated", { data: { rateLimits } });

export const modelList = (models: unknown[]) => codexEvent("model/list", { data: { data: models } });

export const skillsList = (groups: unknown[]) => codexEvent("skills/list", { data: { data: groups } });

export const GIT_STATUS_RULE = ["git", "status"];
