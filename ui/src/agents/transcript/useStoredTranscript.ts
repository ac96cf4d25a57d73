// Polls a conversation's stored transcript every second with the last revision, one read at a
// time; a failed read leaves the shown list as it is. A new conversation id starts afresh.
import { useEffect, useState } from "react";
import { readAgentSessionMessages } from "../../ipc";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { applyTranscriptReply, EMPTY_TRANSCRIPT, TRANSCRIPT_POLL_MS, type TranscriptState } from "./transcriptReply";

export function useStoredTranscript(agent: AgentKind, sessionId: string): TranscriptState & { loaded: boolean } {
  const [state, setState] = useState<{ key: string; transcript: TranscriptState; loaded: boolean }>({
    key: "",
    transcript: EMPTY_TRANSCRIPT,
    loaded: false,
  });
  const key = `${agent}:${sessionId}`;

  useEffect(() => {
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let current = EMPTY_TRANSCRIPT;
    setState({ key, transcript: current, loaded: false });
    const poll = async () => {
      try {
        const reply = await readAgentSessionMessages({ agent, sessionId, knownRevision: current.revision });
        if (stopped) return;
        const next = applyTranscriptReply(current, reply);
        if (next !== current) {
          current = next;
          setState({ key, transcript: current, loaded: true });
        } else {
          setState((shown) => (shown.loaded ? shown : { ...shown, loaded: true }));
        }
      } catch {
        // The stored transcript is read again on the next tick.
      }
      if (!stopped) timer = setTimeout(() => void poll(), TRANSCRIPT_POLL_MS);
    };
    void poll();
    return () => {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [agent, sessionId, key]);

  const transcript = state.key === key ? state.transcript : EMPTY_TRANSCRIPT;
  return { ...transcript, loaded: state.key === key && state.loaded };
}
