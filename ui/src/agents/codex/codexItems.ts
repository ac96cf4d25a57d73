// Codex's thread items (from a resumed thread's turns and from "item/started"/"item/completed")
// as the conversation shows them: commands, file changes, compactions and delegated tasks as
// activity cards, the texts of agent and user messages.
import type { PatchLine, PatchLineKind } from "../../ipc/generated/commandResults";
import type { Activity, ActivityFile, ActivityStatus, ConversationAgent } from "../conversation/conversationTypes";
import { hunksFromPatchLines } from "../conversation/turnChanges";
import { arrayOf, filledText, objectOf, textOf, type JsonObject } from "../claude/json";

export const COMPACTED_TITLE = "Context compacted";
export const COMPACTED_DETAIL = "Earlier conversation was summarized to make room for more work.";
export const COMPACTED_OUTPUT = "Compaction keeps a summary of earlier conversation so this session can continue. The compacted source text is not provided by Codex.";
export const COMPACTING_TITLE = "Compacting context";
export const COMPACTING_DETAIL = "Codex is summarizing the conversation to free context space.";
export const COMMAND_TITLE = "Command execution";
export const FILE_CHANGES_TITLE = "File changes";
export const DELEGATED_TOOLS = new Set(["spawnAgent", "followupTask", "sendInput"]);

export function itemStatus(status: unknown): ActivityStatus {
  if (status === "completed") return "completed";
  if (status === "failed" || status === "interrupted") return "failed";
  if (status === "declined") return "declined";
  return "inProgress";
}

/** "Codex · " and a name, for an author or agent path other than the root agent. */
export function codexAgent(item: JsonObject): ConversationAgent | undefined {
  const name = filledText(item.author) ?? filledText(item.agentPath) ?? filledText(item.agent_path);
  if (name === null || name === "root") return undefined;
  return { provider: "codex", label: `Codex · ${agentName(name)}` };
}

/** The last segment of an agent path, with "_" and "-" read as blanks. */
export const agentName = (path: string): string => (path.split("/").filter(Boolean).pop() ?? path).replace(/[_-]/g, " ");

function commandText(value: unknown): string | null {
  if (Array.isArray(value)) {
    const words = value.filter((word): word is string => typeof word === "string");
    return words.length > 0 ? words.join(" ") : null;
  }
  return filledText(value);
}

const LINE_KINDS: Record<string, PatchLineKind> = { "+": "addition", "-": "deletion", " ": "context", "\\": "noNewline" };

/** The lines of a unified diff as patch lines: hunk headers start hunks, "+++"/"---" are metadata. */
function diffLines(diff: string): PatchLine[] {
  return diff.split("\n").flatMap((raw): PatchLine[] => {
    if (raw === "") return [];
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    const base = { oldLine: null, newLine: null, lineEnding: "lf" as const };
    if (line.startsWith("@@")) return [{ ...base, kind: "hunk", content: line }];
    if (line.startsWith("+++") || line.startsWith("---")) return [{ ...base, kind: "metadata", content: line }];
    const kind = LINE_KINDS[line.charAt(0)];
    return [kind ? { ...base, kind, content: line.slice(1) } : { ...base, kind: "metadata", content: line }];
  });
}

/** One changed file of a file-change item: "+"/"-" lines counted ("+++"/"---" not), with its hunks. */
export function changedFile(change: JsonObject): ActivityFile | null {
  const path = filledText(change.path);
  if (path === null) return null;
  const lines = diffLines(textOf(change.diff) ?? "");
  return {
    path,
    additions: lines.filter((line) => line.kind === "addition").length,
    deletions: lines.filter((line) => line.kind === "deletion").length,
    hunks: hunksFromPatchLines(lines),
  };
}

export const changedFiles = (item: JsonObject): ActivityFile[] =>
  arrayOf(item.changes).flatMap((change) => {
    const file = changedFile(objectOf(change) ?? {});
    return file ? [file] : [];
  });

export function compactionActivity(id: string, running: boolean, summary: string | null): Activity {
  return running
    ? { id, kind: "compaction", title: COMPACTING_TITLE, detail: COMPACTING_DETAIL, status: "inProgress" }
    : { id, kind: "compaction", title: COMPACTED_TITLE, detail: COMPACTED_DETAIL, output: summary ?? COMPACTED_OUTPUT, status: "completed" };
}

export function commandItemActivity(item: JsonObject, id: string): Activity {
  return {
    id,
    kind: "command",
    command: commandText(item.command) ?? COMMAND_TITLE,
    cwd: filledText(item.cwd) ?? undefined,
    output: textOf(item.aggregatedOutput) ?? textOf(item.aggregated_output) ?? undefined,
    status: itemStatus(item.status),
  };
}

export function fileChangeActivity(item: JsonObject, id: string): Activity {
  return { id, kind: "fileChange", title: FILE_CHANGES_TITLE, files: changedFiles(item), status: itemStatus(item.status) };
}

/** The non-blank messages of the agents a delegated task reached, joined by blank lines. */
function agentsOutput(item: JsonObject): string | undefined {
  const states = objectOf(item.agentsStates) ?? objectOf(item.agents_states);
  const values = states ? Object.values(states) : arrayOf(item.agentsStates);
  const texts = values.map((state) => filledText(objectOf(state)?.message)).filter((text): text is string => text !== null);
  return texts.length > 0 ? texts.join("\n\n") : undefined;
}

export const isDelegatedTask = (item: JsonObject): boolean => DELEGATED_TOOLS.has(textOf(item.tool) ?? "");

export function delegatedTaskActivity(item: JsonObject, id: string): Activity {
  const model = filledText(item.model);
  const threads = arrayOf(item.receiverThreadIds ?? item.receiver_thread_ids).filter((thread): thread is string => typeof thread === "string");
  return {
    id,
    kind: "agent",
    agent: { provider: "codex", label: `Codex · ${model ?? "Agent"}` },
    summary: item.tool === "spawnAgent" ? "Started a delegated task" : "Sent a follow-up task",
    title: filledText(item.prompt) ?? undefined,
    output: agentsOutput(item),
    status: itemStatus(item.status),
    agentThreadIds: threads.length > 0 ? threads : undefined,
  };
}

/** The text of an agent message: its text, else the text parts of its content (none when a part is encrypted). */
export function agentMessageText(item: JsonObject): string | null {
  const text = textOf(item.text);
  if (text !== null) return text;
  const parts = arrayOf(item.content).map(objectOf);
  if (parts.some((part) => part !== null && (part.type === "encrypted" || part.encrypted_content !== undefined || part.encryptedContent !== undefined))) return null;
  const texts = parts.map((part) => textOf(part?.text)).filter((part): part is string => part !== null);
  return texts.length > 0 ? texts.join("") : null;
}

/** The shown text of a user message: its text parts, then one attachment line per local image. */
export function userMessageText(item: JsonObject, storedImages: readonly string[]): string {
  const parts = arrayOf(item.content).map(objectOf);
  const texts = parts.filter((part) => part?.type === "text").map((part) => textOf(part?.text) ?? "");
  const images = parts.filter((part) => part?.type === "localImage").map((part) => textOf(part?.path) ?? "").filter((path) => path !== "");
  const all = [...images, ...storedImages.filter((path) => !images.includes(path))];
  return [texts.join("\n"), ...all.map((path) => `[Attached image: ${path}]`)].filter((line) => line !== "").join("\n");
}

/** The activity card of an item of these kinds, or null for other items. */
export function itemActivity(item: JsonObject, id: string, completed: boolean): Activity | null {
  switch (item.type) {
    case "contextCompaction":
      return compactionActivity(id, !completed, null);
    case "commandExecution":
      return commandItemActivity(item, id);
    case "fileChange":
      return fileChangeActivity(item, id);
    default:
      return isDelegatedTask(item) ? delegatedTaskActivity(item, id) : null;
  }
}
