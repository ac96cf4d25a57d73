// Which delegated sub-agent an event comes from: Claude Code marks its lines with the agent id,
// the tool use that started the task, or as a side chain. The pill's label is the task's stored
// label when the task is known, else "Claude · " with the agent kind and the id's first letters.
import { filledText, objectOf, textOf, type JsonObject } from "./json";

export const ROOT_CHANNEL = "root";

export interface SubagentIdentity {
  /** What its streamed text is collected under: the agent id, else the task id, else the label. */
  channel: string;
  agentId: string | null;
  parentToolUseId: string | null;
  label: string;
}

/** True for a value that counts as set: present, not null and not an empty string. */
const isSet = (value: unknown): boolean => value !== undefined && value !== null && value !== "";

export function subagentOf(data: unknown, delegationLabel: (toolUseId: string) => string | null): SubagentIdentity | null {
  const line: JsonObject | null = objectOf(data);
  if (!line) return null;
  const agentValue = line.agentId ?? line.agent_id;
  const parentValue = line.parent_tool_use_id ?? line.parentToolUseId;
  if (!isSet(agentValue) && !isSet(parentValue) && line.isSidechain !== true) return null;
  const agentId = filledText(agentValue);
  const parentToolUseId = filledText(parentValue);
  const stored = parentToolUseId ? delegationLabel(parentToolUseId) : null;
  const kind = textOf(line.attributionAgent) || "Agent";
  const label = stored ?? `Claude · ${kind}${agentId ? ` · ${agentId.slice(0, 6)}` : ""}`;
  return { channel: agentId ?? parentToolUseId ?? label, agentId, parentToolUseId, label };
}
