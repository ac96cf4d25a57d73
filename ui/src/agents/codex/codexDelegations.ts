// The threads Codex delegated work to: each receiving thread remembers the task that reached it
// and what its sub-agent activity items told about it (the agent's name, its status, its
// instruction), so that the task's card and the text of that thread carry the sub-agent's name.
import type { Activity, ActivityStatus, ConversationAgent, ConversationMessage } from "../conversation/conversationTypes";
import { arrayOf, filledText, type JsonObject } from "../claude/json";
import { agentName, itemStatus } from "./codexItems";

export const SUBAGENT_ACTIVITY_TYPE = "subAgentActivity";
export const UNNAMED_AGENT_LABEL = "Codex · Agent";

export interface CodexDelegation {
  /** The delegated task's activity, once its item was seen. */
  taskId: string | null;
  /** "Codex · " and the sub-agent's name, once a sub-agent activity item gave it. */
  label: string | null;
  instruction: string | null;
}

/** Receiving thread id → its delegation. */
export type CodexDelegations = Readonly<Record<string, CodexDelegation>>;

/** What a sub-agent activity item reports about the threads it names. */
export interface SubAgentReport {
  threadIds: string[];
  label: string | null;
  status: ActivityStatus;
  instruction: string | null;
}

export const isSubAgentActivity = (item: JsonObject): boolean => item.type === SUBAGENT_ACTIVITY_TYPE;

/** The threads an item names: `receiverThreadIds` (or `receiver_thread_ids`), else its single `threadId`. */
export function receivingThreads(item: JsonObject): string[] {
  const listed = arrayOf(item.receiverThreadIds ?? item.receiver_thread_ids).filter((thread): thread is string => filledText(thread) !== null);
  if (listed.length > 0) return listed;
  const single = filledText(item.receiverThreadId) ?? filledText(item.threadId) ?? filledText(item.thread_id);
  return single === null ? [] : [single];
}

export function subAgentReport(item: JsonObject): SubAgentReport {
  const path = filledText(item.agentPath) ?? filledText(item.agent_path);
  return {
    threadIds: receivingThreads(item),
    label: path === null ? null : `Codex · ${agentName(path)}`,
    status: itemStatus(item.status),
    instruction: filledText(item.instruction) ?? filledText(item.prompt),
  };
}

/** The label the text of a thread other than the root one is shown with. */
export const threadAgent = (delegations: CodexDelegations, threadId: string | null): ConversationAgent => ({
  provider: "codex",
  label: (threadId === null ? null : delegations[threadId]?.label) ?? UNNAMED_AGENT_LABEL,
});

/** A delegated task's card, named after a sub-agent that already reported for one of its threads. */
export function namedTask(activity: Activity, delegations: CodexDelegations): Activity {
  const label = (activity.agentThreadIds ?? []).map((thread) => delegations[thread]?.label ?? null).find((found) => found !== null);
  return label ? { ...activity, agent: { provider: "codex", label } } : activity;
}

/** A delegated task reached its threads: each remembers it, with the task's instruction unless a sub-agent gave one. */
export function taskDelegated(delegations: CodexDelegations, activity: Activity): CodexDelegations {
  const next = { ...delegations };
  for (const thread of activity.agentThreadIds ?? []) {
    const known = next[thread];
    next[thread] = { taskId: activity.id, label: known?.label ?? null, instruction: known?.instruction ?? activity.title ?? null };
  }
  return next;
}

/** A sub-agent reported: its threads take its name and instruction (a thread not yet delegated waits for its task). */
export function subAgentReported(delegations: CodexDelegations, report: SubAgentReport): CodexDelegations {
  const next = { ...delegations };
  for (const thread of report.threadIds) {
    const known = next[thread];
    next[thread] = { taskId: known?.taskId ?? null, label: report.label ?? known?.label ?? null, instruction: report.instruction ?? known?.instruction ?? null };
  }
  return next;
}

/** The tasks a report is about: those that reached its threads. */
export const reportedTasks = (delegations: CodexDelegations, report: SubAgentReport): string[] => [
  ...new Set(report.threadIds.map((thread) => delegations[thread]?.taskId ?? null).filter((id): id is string => id !== null)),
];

/** A task's card after its sub-agent reported: the sub-agent's name (when given) and status. */
export const reportedTask = (activity: Activity, report: SubAgentReport): Activity => ({
  ...activity,
  agent: report.label ? { provider: "codex", label: report.label } : activity.agent,
  status: report.status,
});

/**
 * What a thread wrote before its sub-agent told its name (shown as "Codex · Agent") takes the name
 * once a report gives it; text that named its own author keeps that name.
 */
export function namedThreadText(messages: readonly ConversationMessage[], report: SubAgentReport): ConversationMessage[] {
  const label = report.label;
  if (label === null) return [...messages];
  const named = (agent: ConversationAgent | undefined) => (agent?.label === UNNAMED_AGENT_LABEL ? { ...agent, label } : agent);
  return messages.map((message) => {
    if (message.observedAgentId === undefined || !report.threadIds.includes(message.observedAgentId)) return message;
    const agent = named(message.agent);
    const activity = message.activity && { ...message.activity, agent: named(message.activity.agent) };
    return agent === message.agent && activity?.agent === message.activity?.agent ? message : { ...message, agent, activity };
  });
}
