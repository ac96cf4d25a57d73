// The agents of a session, as the roster above the conversation lists them: the delegations
// stored for the conversation (finished, with their instruction), the delegated-task cards (for
// Codex one entry per thread a task reached) and the sub-agents whose text the conversation
// shows (working unless the transcript marks them inactive). One entry per label; what the
// conversation shows wins over what was stored, and working agents come first.
import type { ActivityStatus, ConversationMessage } from "./conversationTypes";
import { subagentMark, type SubagentMark } from "./subagentMark";

export type RosterStatus = "Working" | "Completed" | "Stopped";

export interface RosterEntry extends SubagentMark {
  status: RosterStatus;
  instruction: string | null;
}

export interface StoredDelegation {
  label: string;
  instruction: string;
}

/** What a receiving thread's sub-agent told about itself (Codex). */
export interface ThreadDelegation {
  label: string | null;
  instruction: string | null;
}

export const UNRECORDED_INSTRUCTION = "The per-agent instruction was not recorded for this session.";

const statusOf = (status: ActivityStatus | undefined): RosterStatus =>
  status === "completed" ? "Completed" : status === "failed" || status === "declined" ? "Stopped" : "Working";

export function sessionRoster(messages: readonly ConversationMessage[], stored: readonly StoredDelegation[] = [], threads: Readonly<Record<string, ThreadDelegation>> = {}): RosterEntry[] {
  const entries = new Map<string, RosterEntry>();
  const put = (label: string | null | undefined, status: RosterStatus, instruction: string | null, keepStatus = false) => {
    const mark = subagentMark(label, status === "Working");
    if (!mark) return;
    const known = entries.get(mark.name);
    const shownStatus = keepStatus && known ? known.status : status;
    entries.set(mark.name, { ...mark, running: shownStatus === "Working", status: shownStatus, instruction: instruction ?? known?.instruction ?? null });
  };
  for (const delegation of stored) put(delegation.label, "Completed", delegation.instruction.trim() === "" ? null : delegation.instruction);
  for (const message of messages) {
    const activity = message.activity;
    if (message.role === "activity" && activity?.kind === "agent") {
      const status = statusOf(activity.status);
      const threadIds = activity.agentThreadIds ?? [];
      if (threadIds.length === 0) put(activity.agent?.label, status, activity.detail ?? null);
      for (const thread of threadIds) put(threads[thread]?.label ?? activity.agent?.label, status, threads[thread]?.instruction ?? activity.title ?? null);
    } else if (message.agent && message.role !== "user") {
      // A reply of a sub-agent: working unless the transcript says it stopped; a card that
      // already told its status keeps it.
      put(message.agent.label, message.observedAgentActive === false ? "Completed" : "Working", null, true);
    }
  }
  const order = [...entries.values()];
  return [...order.filter((entry) => entry.running), ...order.filter((entry) => !entry.running)];
}
