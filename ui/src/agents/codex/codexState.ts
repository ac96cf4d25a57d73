// What a Codex tab's conversation holds between events: the messages, the thread and its running
// turn, the requests waiting for the user, the replies being streamed, the plan, the token usage,
// the models and skills the session reported. Changed only through the pure steps of
// codexEvents.ts and codexTurn.ts.
import type { ConversationMessage, Interaction, PlanStep } from "../conversation/conversationTypes";
import type { RateLimits } from "../claude/rateLimits";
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

export interface CodexConversation {
  messages: ConversationMessage[];
  /** The root thread (the conversation id). */
  threadId: string | null;
  activeTurnId: string | null;
  /** A turn runs (from the send until its completion). */
  sending: boolean;
  turnStartedAt: number | null;
  waitingSince: number | null;
  pausedMs: number;
  pending: Interaction[];
  error: string | null;
  rateLimited: boolean;
  /** The user asked to stop; a turn that starts now is interrupted at once. */
  stopRequested: boolean;
  /** The turn the user stopped: what it still writes is post-stop output. */
  stoppedTurnId: string | null;
  /** The app-server ended by itself; the next message starts it again. */
  sessionEnded: boolean;
  /** A saved command rule was taken back: the session restarts once the turn is over. */
  restartAfterTurn: boolean;
  models: CodexModel[];
  /** The session's skills, then the folder's local ones it does not list: what the slash menu offers. */
  skills: CodexSkill[];
  /** The folder's local skills, kept across the session's reports. */
  localSkills: CodexSkill[];
  skillsLoaded: boolean;
  sessionModel: string | null;
  sessionEffort: string | null;
  tokenTotal: number | null;
  contextUsed: TokenCounts | null;
  contextWindow: number | null;
  /** The plan of the running turn: its message id and steps. */
  plan: { id: string; steps: PlanStep[] } | null;
  /** Stream key (item id, else turn id) → the id of the reply it writes. */
  streams: Record<string, string>;
  /** The request of another view that the running turn answers, with the root thread's text so far. */
  agentRequest: { requestId: string; text: string } | null;
  /** Paths the agent reported changing in this turn. */
  reportedPaths: string[];
  /** A turn baseline exists: file-change items are covered by the turn's changes card. */
  trackingChanges: boolean;
  /** The threads delegated tasks reached, with what their sub-agents reported. */
  delegations: CodexDelegations;
  nextId: number;
}

export type CodexEffect =
  | { kind: "conversationId"; id: string }
  | { kind: "rateLimits"; limits: RateLimits }
  | { kind: "interrupt"; turnId: string }
  | { kind: "refreshSkills" }
  | { kind: "turnStarted" }
  | { kind: "turnEnded" }
  | { kind: "restart" }
  | { kind: "requestCompleted"; requestId: string; text: string }
  | { kind: "delegation"; label: string; instruction: string };

export interface CodexStep {
  state: CodexConversation;
  effects: CodexEffect[];
}

export function initialCodexConversation(threadId: string | null): CodexConversation {
  return {
    messages: [],
    threadId,
    activeTurnId: null,
    sending: false,
    turnStartedAt: null,
    waitingSince: null,
    pausedMs: 0,
    pending: [],
    error: null,
    rateLimited: false,
    stopRequested: false,
    stoppedTurnId: null,
    sessionEnded: false,
    restartAfterTurn: false,
    models: [],
    skills: [],
    localSkills: [],
    skillsLoaded: false,
    sessionModel: null,
    sessionEffort: null,
    tokenTotal: null,
    contextUsed: null,
    contextWindow: null,
    plan: null,
    streams: {},
    agentRequest: null,
    reportedPaths: [],
    trackingChanges: false,
    delegations: {},
    nextId: 1,
  };
}
