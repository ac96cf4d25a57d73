// Messages the user (or another view) submitted while Claude could not take them: kept in order
// and sent one at a time once the conversation is idle.
import type { AgentRequestOptions } from "../requests/agentEvents";

export interface QueuedMessage {
  id: string;
  text: string;
  requestId?: string;
  requestOptions?: Partial<AgentRequestOptions>;
}

export const queueHeading = (count: number): string => `Queued ${count === 1 ? "message" : "messages"}`;

/** "queued-" and the time; a second message in the same millisecond gets a counter. */
export function queuedId(queue: readonly QueuedMessage[], now: number): string {
  const base = `queued-${now}`;
  let id = base;
  for (let count = 2; queue.some((message) => message.id === id); count += 1) id = `${base}-${count}`;
  return id;
}

export const withoutMessage = <M extends QueuedMessage>(queue: readonly M[], id: string): M[] => queue.filter((message) => message.id !== id);

export const withoutRequest = <M extends QueuedMessage>(queue: readonly M[], requestId: string): M[] =>
  queue.filter((message) => message.requestId !== requestId);

export interface DrainState {
  sending: boolean;
  starting: boolean;
  pendingRequests: number;
  settingsChanged: boolean;
  steering: boolean;
}

/** Whether the first queued message may go now. */
export const mayDrain = (state: DrainState): boolean =>
  !state.sending && !state.starting && state.pendingRequests === 0 && !state.settingsChanged && !state.steering;
