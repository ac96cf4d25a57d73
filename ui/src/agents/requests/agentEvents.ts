// The window events through which the column hands text to a conversation view and hears back
// from it. Senders and listeners go through a small bus so tests can play the view.
import type {
  AGENT_REQUEST_ACCEPTED_EVENT,
  AGENT_REQUEST_COMPLETED_EVENT,
  CANCEL_AGENT_REQUEST_EVENT,
  SEND_TO_TERMINAL_EVENT,
  WindowEventDetails,
} from "../../shell/windowEvents";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";


export interface AgentRequestOptions {
  effort: "low";
  modelPreference: "economy";
}

export interface SendToTerminalDetail {
  repositoryPath: string;
  /** "side" is the agent column. */
  target: "side";
  text: string;
  agent: AgentKind;
  /** Null while a tab added for the request has not shown up yet: the view of that agent takes it. */
  agentTabId: number | null;
  requestId?: string;
  requestOptions?: AgentRequestOptions;
  preserveScroll?: boolean;
}

export interface AgentRequestAcceptedDetail {
  requestId: string;
}

export interface AgentRequestCompletedDetail {
  requestId: string;
  text: string;
}

export interface CancelAgentRequestDetail {
  repositoryPath: string;
  agent: AgentKind;
  agentTabId: number | null;
  requestId: string;
}

/** The events of the bus; each carries its detail as windowEvents.ts gives it. */
export type AgentEventName =
  | typeof SEND_TO_TERMINAL_EVENT
  | typeof AGENT_REQUEST_ACCEPTED_EVENT
  | typeof AGENT_REQUEST_COMPLETED_EVENT
  | typeof CANCEL_AGENT_REQUEST_EVENT;

export interface AgentEventBus {
  send<N extends AgentEventName>(name: N, detail: WindowEventDetails[N]): void;
  /** Returns the function that stops listening; what arrives is read as untrusted. */
  listen(name: AgentEventName, handler: (detail: unknown) => void): () => void;
}

/** The window itself; a bus that does nothing where there is no window. */
export function windowEventBus(): AgentEventBus {
  if (typeof window === "undefined") return { send: () => undefined, listen: () => () => undefined };
  return {
    send: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
    listen: (name, handler) => {
      const listener = (event: Event) => handler((event as CustomEvent<unknown>).detail);
      window.addEventListener(name, listener);
      return () => window.removeEventListener(name, listener);
    },
  };
}

/** The request id of an event detail from a view, or null when it carries none. */
export function requestIdOf(detail: unknown): string | null {
  if (typeof detail !== "object" || detail === null) return null;
  const id = (detail as { requestId?: unknown }).requestId;
  return typeof id === "string" ? id : null;
}

export const agentName = (agent: AgentKind): "Claude" | "Codex" => (agent === "claude" ? "Claude" : "Codex");
