// What a tab keeps of its conversation's stored transcript between polls. The backend answers
// a changed transcript with its whole list under a new revision, and an unchanged one (or a
// failed read, revision 0) with an empty list, which must leave the shown list as it is.
import type { AgentMessage, AgentSessionMessages } from "../../ipc/generated/commandResults";

export const TRANSCRIPT_POLL_MS = 1000;

export interface TranscriptState {
  /** The revision sent back as `knownRevision`; null before the first list arrived. */
  revision: number | null;
  messages: AgentMessage[];
}

export const EMPTY_TRANSCRIPT: TranscriptState = { revision: null, messages: [] };

export function applyTranscriptReply(current: TranscriptState, reply: AgentSessionMessages): TranscriptState {
  if (reply.messages.length === 0) return current;
  return { revision: reply.revision, messages: reply.messages };
}
