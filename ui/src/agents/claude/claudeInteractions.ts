// A permission request of Claude Code ("interaction/request", method "can_use_tool") as the
// view meets it: a Read of an image the user attached here is allowed at once, AskUserQuestion
// becomes questions, anything else an approval with a title, the tool and its target, and a
// description that says why.
import type { Interaction, InteractionDetail, InteractionQuestion } from "../conversation/conversationTypes";
import { arrayOf, filledText, objectOf, textOf, type JsonObject } from "./json";

export const QUESTIONS_TITLE = "Claude is asking for input";
export const QUESTIONS_DESCRIPTION = "Answer the questions below to continue the turn.";

export type ClaudeRequest = { kind: "allow"; result: unknown } | { kind: "interaction"; interaction: Interaction } | null;

const REASON_KEYS = ["decision_reason", "decisionReason", "reason", "rationale"] as const;
const TARGET_KEYS = ["file_path", "path", "filePath"] as const;

function questionsOf(input: JsonObject): InteractionQuestion[] {
  const seen = new Set<string>();
  return arrayOf(input.questions).flatMap((item, index) => {
    const entry = objectOf(item);
    if (!entry) return [];
    const question = textOf(entry.question) ?? "";
    const header = textOf(entry.header) ?? "";
    let id = filledText(entry.questionId) ?? (filledText(header) || question || String(index));
    if (seen.has(id)) id = `${id}-${index}`;
    seen.add(id);
    const options = questionOptionsOf(entry.options);
    return [{ id, header, question, options, multiSelect: entry.multiSelect === true }];
  });
}

function targetOf(input: JsonObject): InteractionDetail | null {
  for (const key of TARGET_KEYS) {
    const path = filledText(input[key]);
    if (path !== null) return { label: "Path", value: path };
  }
  const url = filledText(input.url);
  return url === null ? null : { label: "URL", value: url };
}

function defaultDescription(tool: string): string {
  if (tool === "Read") return "Claude wants to read the file shown below.";
  if (tool === "Edit") return "Claude wants to edit the file shown below.";
  if (tool === "Write") return "Claude wants to write the file shown below.";
  if (tool !== "") return `Claude wants to use ${tool}.`;
  return "Claude is waiting for permission to continue.";
}

function descriptionOf(data: JsonObject, input: JsonObject, tool: string, target: string | null, command: string | null): string {
  const candidates = [...REASON_KEYS.map((key) => data[key]), input.reason, input.description];
  for (const candidate of candidates) {
    const text = filledText(candidate);
    if (text !== null && text !== target && text !== command) return text;
  }
  const supplied = filledText(data.description);
  if (supplied !== null && !supplied.startsWith("/") && !supplied.startsWith("cd ")) return supplied;
  return defaultDescription(tool);
}

/** A question's options: labels (or plain texts) with their descriptions. */
export function questionOptionsOf(value: unknown): InteractionQuestion["options"] {
  return arrayOf(value).flatMap((option) => {
    const fields = objectOf(option);
    const label = textOf(fields?.label) ?? textOf(option);
    if (label === null) return [];
    const description = textOf(fields?.description);
    return [description === null ? { label } : { label, description }];
  });
}

/** The request of an "interaction/request" event; `attachedImages` are the image paths the user attached in this tab. */
export function claudeRequest(requestId: string, method: string | null, data: unknown, attachedImages: ReadonlySet<string>): ClaudeRequest {
  if (method !== null && method !== "can_use_tool") return null;
  const fields = objectOf(data) ?? {};
  const tool = textOf(fields.tool_name) ?? textOf(fields.toolName) ?? "";
  const input = objectOf(fields.input) ?? {};
  const readPath = textOf(input.file_path);
  if (tool === "Read" && readPath !== null && attachedImages.has(readPath)) return { kind: "allow", result: { behavior: "allow", updatedInput: input } };
  const toolUseId = textOf(fields.tool_use_id) ?? undefined;
  const base = { id: `claude:${requestId}`, provider: "claude" as const, requestId, toolName: tool || undefined, toolUseId };
  if (tool === "AskUserQuestion") {
    const interaction: Interaction = { ...base, kind: "input", title: QUESTIONS_TITLE, description: QUESTIONS_DESCRIPTION, details: [], questions: questionsOf(input) };
    return { kind: "interaction", interaction };
  }
  const target = targetOf(input);
  const command = textOf(input.command);
  const details: InteractionDetail[] = [];
  if (tool !== "") details.push({ label: "Tool", value: tool });
  if (target) details.push(target);
  const interaction: Interaction = {
    ...base,
    kind: "approval",
    title: filledText(fields.title) ?? (tool ? `Approve Claude ${tool}` : "Approve Claude action"),
    description: descriptionOf(fields, input, tool, target?.value ?? null, command),
    details,
    command: command ?? undefined,
    claudePermissionSuggestions: Array.isArray(fields.permission_suggestions) ? fields.permission_suggestions : undefined,
  };
  return { kind: "interaction", interaction };
}
