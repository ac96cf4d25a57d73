// What a Codex tab's conversation holds between events: the messages, the thread and its running
// turn, the requests waiting for the user, the replies being streamed, the plan, the token usage,
// the models and skills the session reported. Changed only through the pure steps of
// codexEvents.ts and codexTurn.ts.
import type { PlanStep } from "../conversation/conversationTypes";
import { initialSessionConversation, type SessionConversation, type SessionEffect } from "../session/sessionState";
import type { CodexDelegations } from "./codexDelegations";

export interface CodexEffortChoice {
  reasoningEffort: string;
  description: string;
}

export interface CodexModel {
  id: string;
  displayName: string;
  supportedReasoningEfforts: CodexEffortChoice[];
  defaultReasoningEffort: string | null;
  contextWindow: number | null;
}

export interface CodexSkill {
  /** "skill:" and the path. */
  id: string;
  name: string;
  path: string;
  description: string;
}

export interface TokenCounts {
  inputTokens: number | null;
  totalTokens: number | null;
}

export interface CodexConversation extends SessionConversation {
  /** The root thread (the conversation id). */
  threadId: string | null;
  activeTurnId: string | null;
  /** The user asked to stop; a turn that starts now is interrupted at once. */
  stopRequested: boolean;
  /** The turn the user stopped: what it still writes is post-stop output. */
  stoppedTurnId: string | null;
  /** A saved command rule was taken back: the session restarts once the turn is over. */
  restartAfterTurn: boolean;
  models: CodexModel[];
  /** The session's skills, then the folder's local ones it does not list: what the slash menu offers. */
  skills: CodexSkill[];
  /** The folder's local skills, kept across the session's reports. */
  localSkills: CodexSkill[];
  skillsLoaded: boolean;
  tokenTotal: number | null;
  contextUsed: TokenCounts | null;
  contextWindow: number | null;
  /** The plan of the running turn: its message id and steps. */
  plan: { id: string; steps: PlanStep[] } | null;
  /** Stream key (item id, else turn id) → the id of the reply it writes. */
  streams: Record<string, string>;
  /** A turn baseline exists: file-change items are covered by the turn's changes card. */
  trackingChanges: boolean;
  /** The threads delegated tasks reached, with what their sub-agents reported. */
  delegations: CodexDelegations;
}

export type CodexEffect =
  | SessionEffect
  | { kind: "interrupt"; turnId: string }
  | { kind: "refreshSkills" }
  | { kind: "restart" }
  | { kind: "delegation"; label: string; instruction: string };

export interface CodexStep {
  state: CodexConversation;
  effects: CodexEffect[];
}

export function initialCodexConversation(threadId: string | null): CodexConversation {
  return {
    ...initialSessionConversation(),
    threadId,
    activeTurnId: null,
    stopRequested: false,
    stoppedTurnId: null,
    restartAfterTurn: false,
    models: [],
    skills: [],
    localSkills: [],
    skillsLoaded: false,
    tokenTotal: null,
    contextUsed: null,
    contextWindow: null,
    plan: null,
    streams: {},
    trackingChanges: false,
    delegations: {},
  };
}
