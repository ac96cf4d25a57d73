// Under the conversation while Claude starts or works: the working time ticks every second and
// leaves out the time a request waited for the user.
import { elapsedMs, type ClaudeConversation } from "./claudeState";
import { STARTING_TEXT, workingText } from "./elapsed";
import { useNow } from "./useNow";

export function ClaudeStatusLine({ conversation, starting, now }: { conversation: ClaudeConversation; starting: boolean; now(): number }) {
  const working = conversation.sending && conversation.pending.length === 0;
  useNow(1_000, working);
  if (starting) return <span role="status">{STARTING_TEXT}</span>;
  if (!working) return null;
  return <span role="status">{workingText(elapsedMs(conversation, now()))}</span>;
}
