// The stored transcript as the read-only view shows it: one row per item id (a Codex tool call
// and its output share an id and become one card), texts without their attachment markers,
// labels by agent, and each sub-agent's pill with whether it is still working.
import type { ActivityFileChange, AgentMessage } from "../../ipc/generated/commandResults";
import { AGENT_NAMES } from "../conversation/agentNames";
import { splitAttachmentMarkers } from "../conversation/attachments";
import { commandSummary } from "../conversation/commandSummary";
import { subagentMark, type SubagentMark } from "../conversation/subagentMark";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export { AGENT_NAMES };
export type { SubagentMark };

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


/** The shown text and the paths its attachment markers named. */
export function withoutAttachmentMarkers(text: string): { text: string; paths: string[] } {
  const { text: shown, paths } = splitAttachmentMarkers(text);
  return { text: shown, paths };
}

function subagentOf(message: AgentMessage): SubagentMark | null {
  return subagentMark(message.agentLabel, message.agentActive === true);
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
