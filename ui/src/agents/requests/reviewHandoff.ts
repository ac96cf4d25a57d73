// Handing a diff selection to an agent as a review question: the message the conversation view
// recognises, the tab it goes to, and the send itself.
import type { AgentKind, AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { AgentEventBus, SendToTerminalDetail } from "./agentEvents";
import { questionHistoryKey, storeQuestion } from "./questionHistory";
import { SEND_TO_TERMINAL_EVENT } from "../../shell/windowEvents";

export const REVIEW_SEND_DELAY_MS = 400;
export const DEFAULT_REVIEW_NOTE = "Please explain this selection and identify any risks.";

/** What the selected lines are: only added lines, only removed lines, or anything else. */
export type DiffSelectionKind = "added" | "removed" | "mixed";

export interface ReviewSelection {
  repositoryPath: string;
  file: string;
  selection: string;
  note: string;
  changeKind: DiffSelectionKind;
  imagePaths?: readonly string[];
  lineNumber?: number | null;
  fullLine?: string | null;
  /** The agent asked for, used when it is available. */
  agent?: AgentKind;
  /** The tab asked for, used when it holds the chosen agent. */
  targetTabId?: number;
}

const STATUS_TEXT: Record<DiffSelectionKind, string> = {
  added: "added line",
  removed: "removed line",
  mixed: "context or mixed selection",
};

const FENCE = "```";

/** The note as sent: the user's words, or the standing question when there are none. */
export const reviewNote = (note: string): string => note.trim() || DEFAULT_REVIEW_NOTE;

export function reviewMessage(input: ReviewSelection): string {
  const lines = [
    `Repository: ${input.repositoryPath}`,
    `File: ${input.file}`,
    "",
    `Review note: ${reviewNote(input.note)}`,
    `Diff line status: ${STATUS_TEXT[input.changeKind]}`,
  ];
  const lineNumber = input.lineNumber ?? null;
  const fullLine = input.fullLine ?? null;
  if (lineNumber !== null || fullLine !== null) lines.push(`Line context: ${JSON.stringify({ lineNumber, fullLine })}`);
  const images = input.imagePaths ?? [];
  if (images.length > 0) lines.push("", "Image attachments (inspect these local files):", ...images.map((path) => `- ${path}`));
  lines.push("", "Selected diff:", `${FENCE}diff`, input.selection, FENCE);
  return lines.join("\n");
}

export type AgentDecision = { kind: "agent"; agent: AgentKind } | { kind: "choose" } | { kind: "none" };

/** The requested agent when it is installed, else the default; both installed and neither chosen asks. */
export function reviewAgent(available: AvailableAgents | null, requested: AgentKind | undefined, defaultAgent: AgentKind | null): AgentDecision {
  if (requested && available?.[requested]) return { kind: "agent", agent: requested };
  if (defaultAgent) return { kind: "agent", agent: defaultAgent };
  if (available?.claude && available.codex) return { kind: "choose" };
  return { kind: "none" };
}

/** The requested tab of that agent, else the active tab of that agent, else any tab of it in the path; null means a new tab. */
export function reviewTargetTab(
  tabs: readonly CombinedAgentTab[],
  activeTabId: number | null,
  agent: AgentKind,
  repositoryPath: string,
  requestedTabId?: number,
): number | null {
  const ofAgent = tabs.filter((entry) => entry.tab.agent === agent);
  const requested = ofAgent.find((entry) => entry.tab.id === requestedTabId);
  if (requested) return requested.tab.id;
  const active = ofAgent.find((entry) => entry.tab.id === activeTabId);
  if (active) return active.tab.id;
  return ofAgent.find((entry) => entry.originPath === repositoryPath)?.tab.id ?? null;
}

/** What the hand-off needs of the column; read afresh at each step. */
export interface ReviewHandoffHost {
  availableAgents(): AvailableAgents | null;
  defaultAgent(repositoryPath: string): AgentKind | null;
  tabs(): readonly CombinedAgentTab[];
  activeTabId(): number | null;
  /** Shows the agent choice panel for the path. */
  requestChoice(repositoryPath: string): void;
  /** Opens the column on the path, activating the tab, or adding one of the agent when null. */
  showTab(repositoryPath: string, agent: AgentKind, tabId: number | null): void;
}

export interface ReviewHandoffDeps {
  bus: AgentEventBus;
  setTimeout(run: () => void, ms: number): unknown;
  now(): number;
  randomId(): string;
}

export type ReviewHandoffOutcome = "sent" | "choose" | "no-agent";

/** Sends the selection to an agent's conversation 400 ms after showing it, once the tab is mounted. */
export function sendSelectedDiffToTerminal(host: ReviewHandoffHost, deps: ReviewHandoffDeps, input: ReviewSelection): ReviewHandoffOutcome {
  const { repositoryPath } = input;
  const decision = reviewAgent(host.availableAgents(), input.agent, host.defaultAgent(repositoryPath));
  if (decision.kind === "choose") {
    host.requestChoice(repositoryPath);
    return "choose";
  }
  if (decision.kind === "none") return "no-agent";
  const { agent } = decision;
  const target = reviewTargetTab(host.tabs(), host.activeTabId(), agent, repositoryPath, input.targetTabId);
  host.showTab(repositoryPath, agent, target);
  const text = reviewMessage(input);
  storeQuestion(questionHistoryKey(repositoryPath, input.file), {
    id: deps.randomId(),
    question: reviewNote(input.note),
    answer: "",
    createdAt: deps.now(),
  });
  deps.setTimeout(() => {
    // A tab added above is the active one of its agent by now.
    const agentTabId = target ?? reviewTargetTab(host.tabs(), host.activeTabId(), agent, repositoryPath);
    const detail: SendToTerminalDetail = { repositoryPath, target: "side", text, agent, agentTabId, preserveScroll: true };
    deps.bus.send(SEND_TO_TERMINAL_EVENT, detail);
  }, REVIEW_SEND_DELAY_MS);
  return "sent";
}
