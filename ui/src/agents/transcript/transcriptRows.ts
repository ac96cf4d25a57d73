// The stored transcript as the read-only view shows it: one row per item id (a Codex tool call
// and its output share an id and become one card), texts without their attachment markers,
// labels by agent, and each sub-agent's pill with whether it is still working.
import type { ActivityFileChange, AgentMessage } from "../../ipc/generated/commandResults";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export interface SubagentMark {
  /** The label without its "Claude · " or "Codex · " prefix. */
  name: string;
  label: string;
  running: boolean;
  hue: number;
}

export interface MessageRow {
  kind: "message";
  id: string;
  role: "user" | "assistant";
  author: string;
  text: string;
  attachments: string[];
  subagent: SubagentMark | null;
  occurredAt: string;
}

export interface ActivityRow {
  kind: "activity";
  id: string;
  activityKind: string | null;
  label: string;
  summary: string;
  title: string;
  detail: string | null;
  output: string | null;
  status: string | null;
  files: ActivityFileChange[];
  subagent: SubagentMark | null;
  occurredAt: string;
  /** Compactions start folded; every other card starts open. */
  startsCollapsed: boolean;
}

export type TranscriptRow = MessageRow | ActivityRow;

export const AGENT_NAMES: Record<AgentKind, string> = { claude: "Claude", codex: "Codex" };

const ATTACHMENT_MARKER = /\[Attached (?:image|file): ([^\]\n]+)\]/g;

/** The shown text and the paths its attachment markers named. */
export function withoutAttachmentMarkers(text: string): { text: string; paths: string[] } {
  const paths: string[] = [];
  const shown = text.replace(ATTACHMENT_MARKER, (_marker, path: string) => {
    paths.push(path.trim());
    return "";
  });
  return { text: shown.trim(), paths };
}

// A label's colour: a 31-multiplier hash over its characters, folded onto 280 hues with the
// greens and cyans of 145 and above shifted by 80 so pills stay apart from the status colours.
export function pillHue(label: string): number {
  let hash = 0;
  for (let index = 0; index < label.length; index += 1) hash = (Math.imul(hash, 31) + label.charCodeAt(index)) >>> 0;
  const hue = hash % 280;
  return hue >= 145 ? hue + 80 : hue;
}

function subagentOf(message: AgentMessage): SubagentMark | null {
  const label = message.agentLabel?.trim();
  if (!label) return null;
  const name = label.replace(/^(?:Claude|Codex) · /, "");
  return { name, label, running: message.agentActive === true, hue: pillHue(name) };
}

const PATH_VALUE_OPTIONS = new Set(["--cwd", "--manifest-path", "--package", "--workspace", "-C", "-p"]);
const SCRIPT_RUNNERS = new Set(["npm", "pnpm", "yarn"]);

function shellWords(command: string): string[] {
  const words: string[] = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|'([^']*)'|(\S+)/g;
  for (const match of command.matchAll(pattern)) words.push(match[1] ?? match[2] ?? match[3]);
  return words;
}

/** A command's short form: the program's base name and its first two plain arguments. */
export function commandSummary(command: string): string {
  const words = shellWords(command.trim());
  if (words.length === 0) return "Command";
  const program = words[0].split(/[\\/]/).pop() || words[0];
  const rest = words.slice(1);
  if (SCRIPT_RUNNERS.has(program) && rest[0] === "run" && rest[1]) return `${program} run ${rest[1]}`;
  const plain: string[] = [];
  for (let index = 0; index < rest.length && plain.length < 2; index += 1) {
    const word = rest[index];
    if (PATH_VALUE_OPTIONS.has(word)) {
      index += 1;
      continue;
    }
    if (word.startsWith("-")) continue;
    plain.push(word);
  }
  return [program, ...plain].join(" ");
}

function activityLabel(agent: AgentKind, kind: string | null): string {
  if (kind === "compaction") return `${AGENT_NAMES[agent]} compacted session.`;
  if (kind === "backgroundReview") return "Background review";
  if (kind === "fileChange") return "File changes";
  return agent === "claude" ? "Bash" : "Command";
}

function activitySummary(message: AgentMessage): string {
  const files = message.activityFiles.length;
  if (files > 0) return `${files} ${files === 1 ? "file" : "files"}`;
  if (message.activityKind === "command" && message.activityTitle) return commandSummary(message.activityTitle);
  return message.activityDetail || message.activityTitle || "";
}

const filled = (value: string | null): value is string => value !== null && value !== "";

// Items with one id: activities take every later field that says something, messages the
// longer text; the row stays where the id first appeared.
function mergeSameId(earlier: AgentMessage, later: AgentMessage): AgentMessage {
  if (earlier.role === "activity" || later.role === "activity") {
    return {
      ...earlier,
      activityKind: later.activityKind ?? earlier.activityKind,
      activityTitle: filled(later.activityTitle) ? later.activityTitle : earlier.activityTitle,
      activityDetail: filled(later.activityDetail) ? later.activityDetail : earlier.activityDetail,
      activityOutput: filled(later.activityOutput) ? later.activityOutput : earlier.activityOutput,
      activityStatus: filled(later.activityStatus) ? later.activityStatus : earlier.activityStatus,
      activityFiles: later.activityFiles.length > 0 ? later.activityFiles : earlier.activityFiles,
      agentActive: later.agentActive ?? earlier.agentActive,
    };
  }
  const text = later.text.length > earlier.text.length ? later.text : earlier.text;
  const imagePaths = [...new Set([...earlier.imagePaths, ...later.imagePaths])];
  return { ...earlier, text, imagePaths, agentLabel: earlier.agentLabel ?? later.agentLabel, agentActive: later.agentActive ?? earlier.agentActive };
}

function rowOf(agent: AgentKind, message: AgentMessage): TranscriptRow | null {
  const subagent = subagentOf(message);
  if (message.role === "activity") {
    return {
      kind: "activity",
      id: message.id,
      activityKind: message.activityKind,
      label: activityLabel(agent, message.activityKind),
      summary: activitySummary(message),
      title: message.activityTitle ?? "",
      detail: message.activityDetail,
      output: message.activityOutput,
      status: message.activityStatus,
      files: message.activityFiles,
      subagent,
      occurredAt: message.occurredAt,
      startsCollapsed: message.activityKind === "compaction",
    };
  }
  if (message.role !== "user" && message.role !== "assistant") return null;
  const { text, paths } = withoutAttachmentMarkers(message.text);
  const attachments = [...new Set([...paths, ...message.imagePaths])];
  if (!text && attachments.length === 0) return null;
  const author = subagent ? subagent.label : message.role === "user" ? "You" : AGENT_NAMES[agent];
  return { kind: "message", id: message.id, role: message.role, author, text, attachments, subagent, occurredAt: message.occurredAt };
}

export function transcriptRows(agent: AgentKind, messages: readonly AgentMessage[]): TranscriptRow[] {
  const merged = new Map<string, AgentMessage>();
  for (const message of messages) {
    const earlier = merged.get(message.id);
    merged.set(message.id, earlier ? mergeSameId(earlier, message) : message);
  }
  const rows: TranscriptRow[] = [];
  for (const message of merged.values()) {
    const row = rowOf(agent, message);
    if (row) rows.push(row);
  }
  return rows;
}

export type ActivityStatusMark = { kind: "completed" | "failed"; text: string } | { kind: "other"; text: string } | null;

/** A check mark for completed, a cross for failed or declined, the status word otherwise. */
export function activityStatusMark(status: string | null): ActivityStatusMark {
  if (!status) return null;
  if (status === "completed") return { kind: "completed", text: "✓" };
  if (status === "failed" || status === "declined") return { kind: "failed", text: "✕" };
  if (status === "inProgress") return { kind: "other", text: "Running" };
  return { kind: "other", text: status };
}
