// The deltas collected over one frame, run together: consecutive "message/delta" events of the
// same writer (the root agent, or one sub-agent) become one event carrying their joined text, so
// a frame of a thousand deltas changes the conversation once rather than a thousand times.
import type { ClaudeEvent } from "./claudeEvents";
import { objectOf } from "./json";

function writerOf(event: ClaudeEvent): string {
  const line = objectOf(event.data);
  if (!line) return "";
  return JSON.stringify([line.agentId, line.agent_id, line.parent_tool_use_id, line.parentToolUseId, line.isSidechain, line.attributionAgent]);
}

export function joinStreamedText(events: readonly ClaudeEvent[]): ClaudeEvent[] {
  const joined: ClaudeEvent[] = [];
  let run: { event: ClaudeEvent; writer: string; texts: string[] } | null = null;
  const close = () => {
    if (run) joined.push(run.texts.length === 1 ? run.event : { ...run.event, text: run.texts.join("") });
    run = null;
  };
  for (const event of events) {
    if (event.kind !== "message/delta" || typeof event.text !== "string") {
      close();
      joined.push(event);
      continue;
    }
    const writer = writerOf(event);
    if (run && run.writer === writer && run.event.conversationId === event.conversationId) {
      run.texts.push(event.text);
      continue;
    }
    close();
    run = { event, writer, texts: [event.text] };
  }
  close();
  return joined;
}
