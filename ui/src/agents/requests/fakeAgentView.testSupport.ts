// A stand-in for the conversation views: it records what the column sends and answers the way a
// view would.
import type { AgentEventBus } from "./agentEvents";
import { AGENT_REQUEST_ACCEPTED_EVENT, AGENT_REQUEST_COMPLETED_EVENT } from "../../shell/windowEvents";

export interface SentEvent {
  name: string;
  detail: Record<string, unknown>;
}

export class FakeAgentView implements AgentEventBus {
  readonly sent: SentEvent[] = [];
  private readonly handlers = new Map<string, Set<(detail: unknown) => void>>();

  send(name: string, detail: unknown): void {
    this.sent.push({ name, detail: detail as Record<string, unknown> });
  }

  listen(name: string, handler: (detail: unknown) => void): () => void {
    const set = this.handlers.get(name) ?? new Set();
    set.add(handler);
    this.handlers.set(name, set);
    return () => set.delete(handler);
  }

  sentNamed(name: string): Record<string, unknown>[] {
    return this.sent.filter((event) => event.name === name).map((event) => event.detail);
  }

  listenerCount(): number {
    return [...this.handlers.values()].reduce((sum, set) => sum + set.size, 0);
  }

  private emit(name: string, detail: unknown): void {
    for (const handler of [...(this.handlers.get(name) ?? [])]) handler(detail);
  }

  accept(requestId: string): void {
    this.emit(AGENT_REQUEST_ACCEPTED_EVENT, { requestId });
  }

  complete(requestId: string, text: string): void {
    this.emit(AGENT_REQUEST_COMPLETED_EVENT, { requestId, text });
  }
}
