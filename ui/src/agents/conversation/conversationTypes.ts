// The live conversation of an agent tab: what the Claude and Codex views keep and the shared
// conversation view draws. Messages come from the session's events and from the agent's stored
// transcript; activities are the agent's actions shown as cards.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export type ConversationRole = "user" | "assistant" | "activity" | "interaction" | "status" | "plan";

/** A delegated sub-agent's identity, shown as a pill. */
export interface ConversationAgent {
  provider: AgentKind;
  label: string;
}

export interface ImageAttachment {
  path: string;
  previewUrl: string;
}

export interface HunkLine {
  kind: string;
  content: string;
}

export interface ConversationHunk {
  index: number;
  header: string;
  additions: number;
  deletions: number;
  lines: HunkLine[];
  fingerprint: string;
  /** Hash of the body lines only: what two hunks share when only their position moved. */
  contentSignature: string;
}

export interface ActivityFile {
  path: string;
  additions: number;
  deletions: number;
  hunks?: ConversationHunk[];
  stageWholeFile?: boolean;
}

export type ActivityKind = "agent" | "backgroundReview" | "compaction" | "plugin" | "fileChange" | "command";
export type ActivityStatus = "inProgress" | "completed" | "failed" | "declined";

export interface Activity {
  id: string;
  kind?: ActivityKind;
  agent?: ConversationAgent;
  summary?: string;
  command?: string;
  title?: string;
  detail?: string;
  cwd?: string;
  reason?: string;
  output?: string;
  files?: ActivityFile[];
  status?: ActivityStatus;
  parentTaskId?: string;
  agentThreadIds?: string[];
  /** Compactions start folded; every other card starts open. */
  startsCollapsed?: boolean;
  /** Folds itself 5 s after it completed; by default only "File changes" cards do. */
  autoCollapse?: boolean;
  /** The card's heading instead of the label its kind gives. */
  label?: string;
}

export interface InteractionOption {
  label: string;
  description?: string;
}

export interface InteractionQuestion {
  id: string;
  header: string;
  question: string;
  options: InteractionOption[];
  multiSelect?: boolean;
  isOther?: boolean;
}

export interface InteractionDetail {
  label: string;
  value: string;
}

/** A request waiting for the user: an approval or questions. */
export interface Interaction {
  /** "claude:" or "codex:" and the request id. */
  id: string;
  provider: AgentKind;
  kind: "approval" | "input";
  requestId: string | number;
  title: string;
  description: string;
  command?: string;
  details: InteractionDetail[];
  questions?: InteractionQuestion[];
  permissions?: unknown;
  codexExecPolicyAmendment?: unknown;
  codexNetworkPolicyAmendments?: unknown[];
  claudePermissionSuggestions?: unknown;
  /** The tool the request is for, when the agent named one. */
  toolName?: string;
  /** The agent's id of the tool use the request is for, when it names one (Claude). */
  toolUseId?: string;
}

export interface AsyncQuestion {
  title: string;
  options: string[];
}

export interface PlanStep {
  step: string;
  status: "pending" | "inProgress" | "completed";
}

export interface ConversationMessage {
  id: string;
  role: ConversationRole;
  text: string;
  occurredAt?: string;
  animate?: boolean;
  agent?: ConversationAgent;
  observedAgentId?: string;
  observedAgentActive?: boolean;
  imageAttachments?: ImageAttachment[];
  requestModel?: string | null;
  requestEffort?: string | null;
  presentationText?: string;
  activity?: Activity;
  interaction?: Interaction;
  resolution?: string;
  resolvedAnswers?: Record<string, string>;
  asyncQuestions?: AsyncQuestion[];
  streamId?: string;
  turnId?: string;
  postStop?: boolean;
  plan?: PlanStep[];
}
