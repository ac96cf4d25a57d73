// Times of messages that came without one: a message keeps the time first recorded for its id,
// else it gets the time it was first seen. The same message object gets the same stamped object,
// so unchanged messages are not drawn again.
import type { ConversationMessage } from "./conversationTypes";

export interface MessageStamps {
  times: Map<string, string>;
  stamped: WeakMap<ConversationMessage, ConversationMessage>;
}

export const messageStamps = (): MessageStamps => ({ times: new Map(), stamped: new WeakMap() });

export function stampMessages(messages: readonly ConversationMessage[], known: MessageStamps, now: () => string): ConversationMessage[] {
  let stampedAt: string | null = null;
  return messages.map((message) => {
    if (message.occurredAt) return message;
    const earlier = known.stamped.get(message);
    if (earlier) return earlier;
    let time = known.times.get(message.id);
    if (time === undefined) {
      stampedAt ??= now();
      time = stampedAt;
      known.times.set(message.id, time);
    }
    const stamped = { ...message, occurredAt: time };
    known.stamped.set(message, stamped);
    return stamped;
  });
}
