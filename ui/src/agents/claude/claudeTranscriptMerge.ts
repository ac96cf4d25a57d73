// Claude Code's stored transcript laid over what the live stream showed: replies the stream
// missed (sub-agents' above all) are added, shorter texts completed, sub-agent labels corrected,
// compaction summaries filled in, and everything put in the transcript's time order.
import type { AgentMessage } from "../../ipc/generated/commandResults";
import type { ConversationMessage } from "../conversation/conversationTypes";
import { COMPACTED_TITLE } from "./claudeEvents";
import { COMPACTION_TITLE, NO_COMPACTION_SUMMARY } from "./claudeHistory";

const GENERIC_LABEL = /^Claude · (Agent|general-purpose)\b/;

function fromTranscript(message: AgentMessage): ConversationMessage | null {
  const agent = message.agentLabel ? { provider: "claude" as const, label: message.agentLabel } : undefined;
  const shared = { occurredAt: message.occurredAt || undefined, agent, observedAgentId: message.agentId ?? undefined, observedAgentActive: message.agentActive ?? undefined };
  if (message.role === "user" || message.role === "assistant") return { id: message.id, role: message.role, text: message.text, ...shared };
  if (message.role !== "activity") return null;
  if (message.activityKind === "compaction") {
    const output = message.activityOutput?.trim() ? message.activityOutput : undefined;
    return {
      id: message.id,
      role: "activity",
      text: "",
      ...shared,
      activity: { id: message.id, kind: "compaction", title: message.activityTitle ?? COMPACTION_TITLE, output: output ?? NO_COMPACTION_SUMMARY, status: "completed", startsCollapsed: true },
    };
  }
  if (message.activityKind === "backgroundReview") {
    return {
      id: message.id,
      role: "activity",
      text: "",
      ...shared,
      activity: { id: message.id, kind: "backgroundReview", title: message.activityTitle ?? undefined, output: message.activityOutput ?? undefined, status: "completed" },
    };
  }
  return null;
}

/** The provider's own id of a sub-agent message ("subagent-" + agent id + "-" + provider id). */
function providerIdOf(message: AgentMessage): string | null {
  if (!message.agentId) return null;
  const prefix = `subagent-${message.agentId}-`;
  return message.id.startsWith(prefix) ? message.id.slice(prefix.length) : null;
}

const hasSummary = (message: ConversationMessage): boolean =>
  message.activity?.kind === "compaction" && message.activity.output !== undefined && message.activity.output !== NO_COMPACTION_SUMMARY;

const isSkillInvocation = (text: string): boolean => /^\/\S/.test(text.trim());

function matchedUpdate(shown: ConversationMessage, incoming: ConversationMessage): ConversationMessage {
  const becomesSubagent = shown.role === "user" && !shown.agent && incoming.agent !== undefined;
  if (becomesSubagent || (hasSummary(incoming) && !hasSummary(shown))) return { ...incoming, id: shown.id };
  let next: ConversationMessage = { ...shown, occurredAt: incoming.occurredAt ?? shown.occurredAt };
  if (incoming.text.length > shown.text.length) {
    next = { ...next, text: incoming.text };
    if (isSkillInvocation(shown.text)) next.presentationText = shown.presentationText ?? shown.text;
  }
  if (incoming.agent && (!shown.agent || GENERIC_LABEL.test(shown.agent.label))) next = { ...next, agent: incoming.agent };
  if (incoming.observedAgentActive !== undefined) next = { ...next, observedAgentActive: incoming.observedAgentActive };
  return next;
}

const timeOf = (message: ConversationMessage): number => (message.occurredAt ? Date.parse(message.occurredAt) : Number.NaN);

/** The closest "Context compacted" card of the stream (one that took a summary is retitled). */
function nearestCompaction(messages: readonly ConversationMessage[], incoming: ConversationMessage): number {
  let best = -1;
  let bestDistance = Number.POSITIVE_INFINITY;
  messages.forEach((message, index) => {
    if (message.activity?.kind !== "compaction" || message.activity.title !== COMPACTED_TITLE) return;
    const distance = Math.abs(timeOf(message) - timeOf(incoming));
    const score = Number.isNaN(distance) ? Number.MAX_VALUE - index : distance;
    if (score <= bestDistance) {
      best = index;
      bestDistance = score;
    }
  });
  return best;
}

/** Stable order by time; a message without a readable time stays after the one before it. */
function inTimeOrder(messages: ConversationMessage[]): ConversationMessage[] {
  let carried = Number.NEGATIVE_INFINITY;
  const keyed = messages.map((message, index) => {
    const time = timeOf(message);
    if (!Number.isNaN(time)) carried = time;
    return { message, index, key: carried };
  });
  keyed.sort((left, right) => left.key - right.key || left.index - right.index);
  return keyed.map((entry) => entry.message);
}

/** A reply without a label whose text occurs once takes the sub-agent of a transcript message with that text. */
function attributeOnce(messages: ConversationMessage[], transcript: readonly ConversationMessage[]): ConversationMessage[] {
  const counts = new Map<string, number>();
  for (const message of messages) if (message.role === "assistant") counts.set(message.text, (counts.get(message.text) ?? 0) + 1);
  return messages.map((message) => {
    if (message.role !== "assistant" || message.agent || counts.get(message.text) !== 1) return message;
    const source = transcript.find((candidate) => candidate.agent && candidate.text === message.text);
    return source ? { ...message, agent: source.agent, observedAgentId: source.observedAgentId } : message;
  });
}

function sameContent(left: ConversationMessage, right: ConversationMessage): boolean {
  if (left.role !== right.role || left.text !== right.text) return false;
  if (right.role !== "activity") return true;
  const [a, b] = [left.activity, right.activity];
  return a?.kind === b?.kind && a?.title === b?.title && a?.output === b?.output;
}

export function mergeClaudeTranscript(shown: readonly ConversationMessage[], transcript: readonly AgentMessage[]): ConversationMessage[] {
  let messages = [...shown];
  const incoming: ConversationMessage[] = [];
  for (const entry of transcript) {
    const message = fromTranscript(entry);
    if (!message) continue;
    incoming.push(message);
    const providerId = providerIdOf(entry);
    const index = messages.findIndex((candidate) => candidate.id === entry.id || candidate.id === `follow-${entry.id}` || (providerId !== null && candidate.id === providerId));
    if (index >= 0) {
      messages[index] = matchedUpdate(messages[index], message);
      continue;
    }
    if (message.activity?.kind === "compaction") {
      // The stream's card of the same compaction: a summary takes its place, else it stays.
      const compaction = nearestCompaction(messages, message);
      if (compaction >= 0) {
        const target = messages[compaction];
        if (hasSummary(message)) messages[compaction] = { ...message, id: target.id, activity: { ...message.activity, id: target.id } };
        continue;
      }
    }
    const duplicate = messages.some((candidate) => sameContent(candidate, message));
    if (!duplicate) messages.push({ ...message, id: `follow-${message.id}` });
  }
  messages = attributeOnce(messages, incoming);
  return inTimeOrder(messages);
}
