// The restored conversation of a resumed session ("session/history"): the user's and Claude's
// messages, sub-agents' reports, compactions, background reviews, commands and file edits, with
// the settings each user message was sent with attached again.
import type { Activity, ActivityFile, ConversationMessage } from "../conversation/conversationTypes";
import { arrayOf, filledText, numberOf, objectOf, textOf, type JsonObject } from "./json";

export interface RequestSetting {
  text: string;
  model: string | null;
  effort: string | null;
}

export const COMPACTION_TITLE = "Claude compacted session.";
export const NO_COMPACTION_SUMMARY = "Claude did not provide a summary for this compaction.";

const STATUSES = new Set(["inProgress", "completed", "failed", "declined"]);
const statusOf = (value: unknown): Activity["status"] => (STATUSES.has(String(value)) ? (value as Activity["status"]) : undefined);

function filesOf(value: unknown): ActivityFile[] {
  return arrayOf(value).flatMap((item) => {
    const file = objectOf(item);
    const path = textOf(file?.path);
    return file && path ? [{ path, additions: numberOf(file.additions) ?? 0, deletions: numberOf(file.deletions) ?? 0 }] : [];
  });
}

function activityOf(id: string, item: JsonObject): Activity | null {
  const output = textOf(item.output) ?? undefined;
  const status = statusOf(item.status);
  if (item.activityKind === "compaction")
    return { id, kind: "compaction", title: textOf(item.command) ?? COMPACTION_TITLE, output: filledText(item.output) ?? NO_COMPACTION_SUMMARY, status: "completed", startsCollapsed: true };
  if (item.activityKind === "backgroundReview") return { id, kind: "backgroundReview", title: textOf(item.command) ?? undefined, output, status: status ?? "completed" };
  if (Array.isArray(item.files)) return { id, kind: "fileChange", files: filesOf(item.files), output, status };
  const command = textOf(item.command);
  if (command !== null) return { id, kind: "command", command, cwd: textOf(item.cwd) ?? undefined, reason: textOf(item.reason) ?? undefined, output, status };
  return null;
}

function messageOf(id: string, item: JsonObject): ConversationMessage | null {
  const role = item.role;
  if (role === "activity") {
    const activity = activityOf(id, item);
    return activity ? { id, role: "activity", text: "", activity } : null;
  }
  if (role !== "user" && role !== "assistant") return null;
  const text = textOf(item.text);
  if (text === null) return null;
  const message: ConversationMessage = { id, role, text };
  const label = filledText(item.agentLabel);
  if (label !== null) message.agent = { provider: "claude", label };
  const agentId = filledText(item.agentId);
  if (agentId !== null) message.observedAgentId = agentId;
  const occurredAt = filledText(item.occurredAt);
  if (occurredAt !== null) message.occurredAt = occurredAt;
  return message;
}

/** Each user message takes the settings of the first unused record with the same trimmed text. */
export function attachRequestSettings(messages: ConversationMessage[], settings: readonly RequestSetting[]): ConversationMessage[] {
  const unused = [...settings];
  return messages.map((message) => {
    if (message.role !== "user") return message;
    const index = unused.findIndex((setting) => setting.text.trim() === message.text.trim());
    if (index < 0) return message;
    const [setting] = unused.splice(index, 1);
    return { ...message, requestModel: setting.model, requestEffort: setting.effort };
  });
}

/** The messages of a history event's `data.messages`; ids missing or used twice are made unique. */
export function historyMessages(data: unknown, settings: readonly RequestSetting[]): ConversationMessage[] {
  const seen = new Set<string>();
  const messages = arrayOf(objectOf(data)?.messages).flatMap((value, index) => {
    const item = objectOf(value);
    if (!item) return [];
    let id = filledText(item.id) ?? `history-${index}`;
    if (seen.has(id)) id = `${id}-${index}`;
    seen.add(id);
    const message = messageOf(id, item);
    return message ? [message] : [];
  });
  return attachRequestSettings(messages, settings);
}
