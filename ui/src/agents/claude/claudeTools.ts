// Claude Code's tool uses and their results as activity cards: shell commands (Bash), file
// edits (Edit, Write) and delegated tasks (Agent), and the task notifications that report a
// delegated or background task's end.
import type { Activity, ConversationAgent } from "../conversation/conversationTypes";
import { arrayOf, contentText, filledText, objectOf, textOf, type JsonObject } from "./json";

export const TRACKED_TOOLS = new Set(["Bash", "Edit", "Write", "Agent"]);
export const ASYNC_AGENT_LAUNCHED = "Async agent launched successfully.";

export interface ToolUse {
  id: string;
  name: string;
  input: JsonObject;
}

export interface ToolResult {
  toolUseId: string;
  text: string;
  isError: boolean;
}

/** The message content of a line: its `message.content`, else its own `content`. */
export const lineContent = (data: unknown): unknown => {
  const line = objectOf(data);
  const message = objectOf(line?.message);
  return message && "content" in message ? message.content : line?.content;
};

export function toolUsesOf(content: unknown): ToolUse[] {
  return arrayOf(content).flatMap((block) => {
    const fields = objectOf(block);
    const id = textOf(fields?.id);
    const name = textOf(fields?.name);
    const input = objectOf(fields?.input);
    return fields?.type === "tool_use" && id && name && input ? [{ id, name, input }] : [];
  });
}

export function toolResultsOf(content: unknown): ToolResult[] {
  return arrayOf(content).flatMap((block) => {
    const fields = objectOf(block);
    const toolUseId = textOf(fields?.tool_use_id);
    if (fields?.type !== "tool_result" || !toolUseId) return [];
    return [{ toolUseId, text: contentText(fields.content, "\n") ?? "", isError: fields.is_error === true }];
  });
}

/** Lines of an input text: none for an empty one, else its line feeds plus one. */
export function countLines(value: unknown): number {
  const text = textOf(value);
  return text ? text.split("\n").length : 0;
}

export const editedPath = (input: JsonObject): string | null => textOf(input.file_path) ?? textOf(input.path);

type Status = NonNullable<Activity["status"]>;

export function commandActivity(use: ToolUse, status: Status, agent?: ConversationAgent, output?: string): Activity {
  return {
    id: use.id,
    kind: "command",
    agent,
    command: textOf(use.input.command) ?? "",
    cwd: textOf(use.input.cwd) ?? undefined,
    reason: textOf(use.input.description) ?? undefined,
    output,
    status,
  };
}

export function fileActivity(use: ToolUse, status: Status, agent?: ConversationAgent, output?: string): Activity | null {
  const path = editedPath(use.input);
  if (path === null) return null;
  const write = use.name === "Write";
  const additions = countLines(write ? use.input.content : use.input.new_string);
  const deletions = write ? 0 : countLines(use.input.old_string);
  return { id: use.id, kind: "fileChange", agent, files: [{ path, additions, deletions }], output, status };
}

/** A delegated task's label and instruction. */
export function delegationOf(use: ToolUse): { label: string; instruction: string } {
  const description = filledText(use.input.description);
  return { label: `Claude · ${description ?? "Delegated task"}`, instruction: textOf(use.input.prompt) ?? "" };
}

export function agentActivity(use: ToolUse, status: Status, output?: string): Activity {
  const { label, instruction } = delegationOf(use);
  return {
    id: use.id,
    kind: "agent",
    agent: { provider: "claude", label },
    summary: filledText(use.input.description) ?? "Delegated task",
    detail: instruction || undefined,
    output,
    status,
  };
}

export interface TaskNotification {
  toolUseId: string | null;
  status: "completed" | "failed";
  summary: string | null;
  result: string | null;
  reminder: string | null;
}

function tagText(text: string, tag: string): string | null {
  const open = text.indexOf(`<${tag}>`);
  if (open < 0) return null;
  const start = open + tag.length + 2;
  const close = text.indexOf(`</${tag}>`, start);
  if (close < 0) return null;
  const inner = text.slice(start, close).trim();
  return inner === "" ? null : inner;
}

/** A user text holding "<task-notification>": which task ended, how, and what it reported. */
export function taskNotificationOf(text: string): TaskNotification | null {
  if (!text.includes("<task-notification>")) return null;
  return {
    toolUseId: tagText(text, "tool-use-id"),
    status: tagText(text, "status") === "completed" ? "completed" : "failed",
    summary: tagText(text, "summary"),
    result: tagText(text, "result"),
    reminder: tagText(text, "system-reminder"),
  };
}
