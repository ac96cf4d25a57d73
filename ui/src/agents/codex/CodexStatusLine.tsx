// Under the conversation while Codex starts or works: the working time ticks every second and
// leaves out the time requests waited for the user; the turn's token count follows it.
import { elapsedMs } from "../claude/claudeState";
import { formatElapsed } from "../claude/elapsed";
import { useNow } from "../claude/useNow";
import type { CodexConversation } from "./codexState";

export const STARTING_TEXT = "Starting Codex…";
export const WAITING_TEXT = "Codex is waiting for your response";

export function workingText(ms: number, tokens: number | null): string {
  const base = `Codex is working · ${formatElapsed(ms)}`;
  return tokens === null ? base : `${base} · ${tokens.toLocaleString()} tokens`;
}

export function CodexStatusLine({ conversation, starting, now }: { conversation: CodexConversation; starting: boolean; now(): number }) {
  const working = conversation.sending && conversation.pending.length === 0;
  useNow(1_000, working);
  if (starting) return <span role="status">{STARTING_TEXT}</span>;
  if (conversation.sending && conversation.pending.length > 0) return <span role="status">{WAITING_TEXT}</span>;
  if (!working) return null;
  return <span role="status">{workingText(elapsedMs(conversation, now()), conversation.tokenTotal)}</span>;
}
