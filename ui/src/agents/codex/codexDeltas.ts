// The deltas collected over one frame, run together: consecutive "item/agentMessage/delta"
// events of the same item (turn and thread) become one event carrying their joined text, so a
// frame of a thousand deltas changes the conversation once rather than a thousand times.
import type { CodexEvent } from "./codexEvents";

const sameStream = (left: CodexEvent, right: CodexEvent): boolean => left.itemId === right.itemId && left.turnId === right.turnId && left.threadId === right.threadId;

export function joinCodexDeltas(events: readonly CodexEvent[]): CodexEvent[] {
  const joined: CodexEvent[] = [];
  let run: { event: CodexEvent; texts: string[] } | null = null;
  const close = () => {
    if (run) joined.push(run.texts.length === 1 ? run.event : { ...run.event, text: run.texts.join("") });
    run = null;
  };
  for (const event of events) {
    if (event.kind !== "item/agentMessage/delta" || typeof event.text !== "string") {
      close();
      joined.push(event);
      continue;
    }
    if (run && sameStream(run.event, event)) {
      run.texts.push(event.text);
      continue;
    }
    close();
    run = { event, texts: [event.text] };
  }
  close();
  return joined;
}
