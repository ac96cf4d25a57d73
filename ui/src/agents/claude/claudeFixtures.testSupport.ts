// Claude Code events as the backend emits them for the session "claude-7": each builder gives
// the event of one stream line (data = the whole line), in the shapes Claude Code writes.
import type { ClaudeEvent } from "./claudeEvents";

export const SESSION = "claude-7";
export const CONVERSATION = "0b6c2a4e-1f0d-4c1e-9a57-3f2d9e8b7c10";

export function claudeEvent(kind: string, fields: Partial<Omit<ClaudeEvent, "kind">> = {}): ClaudeEvent {
  return { sessionId: SESSION, kind, conversationId: CONVERSATION, text: null, requestId: null, requestMethod: null, data: null, ...fields };
}

export const sessionInit = (extra: Record<string, unknown> = {}) =>
  claudeEvent("session/started", { data: { type: "system", subtype: "init", session_id: CONVERSATION, model: "claude-sonnet-4-5", slash_commands: ["compact", { name: "review" }], ...extra } });

export const turnStarted = () => claudeEvent("turn/started", { data: {} });

export const messageStart = (id: string, parent: string | null = null) =>
  claudeEvent("stream/message_start", { data: { type: "stream_event", event: { type: "message_start", message: { id, role: "assistant" } }, parent_tool_use_id: parent } });

export const delta = (text: string, parent: string | null = null) =>
  claudeEvent("message/delta", { text, data: { type: "stream_event", event: { type: "content_block_delta", delta: { type: "text_delta", text } }, parent_tool_use_id: parent } });

export function assistant(id: string, content: unknown[], extra: Record<string, unknown> = {}): ClaudeEvent {
  const text = content
    .map((block) => (block as { text?: unknown }).text)
    .filter((part): part is string => typeof part === "string")
    .join("");
  return claudeEvent("assistant/message", { text: text || null, data: { type: "assistant", message: { id, role: "assistant", content }, parent_tool_use_id: null, ...extra } });
}

export const toolUse = (id: string, name: string, input: Record<string, unknown>) => ({ type: "tool_use", id, name, input });

export const toolResult = (toolUseId: string, content: unknown, isError = false, parent: string | null = null) =>
  claudeEvent("claude/user", { data: { type: "user", message: { role: "user", content: [{ type: "tool_result", tool_use_id: toolUseId, content, is_error: isError }] }, parent_tool_use_id: parent } });

export const userText = (text: string) => claudeEvent("claude/user", { text, data: { type: "user", message: { role: "user", content: [{ type: "text", text }] } } });

export const result = (text: string | null, extra: Record<string, unknown> = {}) =>
  claudeEvent("turn/completed", { text, data: { type: "result", subtype: "success", is_error: false, result: text, session_id: CONVERSATION, ...extra } });

/** A request through the permission bridge: `data` is {tool_name, input}. */
export const permissionRequest = (requestId: string, toolName: string, input: Record<string, unknown>, extra: Record<string, unknown> = {}) =>
  claudeEvent("interaction/request", { conversationId: null, requestId, requestMethod: "can_use_tool", data: { tool_name: toolName, input, ...extra } });

export const requestCancelled = (requestId: string) => claudeEvent("interaction/cancelled", { conversationId: null, requestId });

export const history = (messages: unknown[]) => claudeEvent("session/history", { data: { messages } });

export const usage = (response: Record<string, unknown>) =>
  claudeEvent("account/rateLimits", { requestId: "vellumark-rate-limits", requestMethod: "get_usage", data: response });
