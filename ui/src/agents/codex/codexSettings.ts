// The settings of a Codex tab: mode, model, effort and approval, with their labels, the options a
// turn is sent with, the model a request of another view may prefer, and the context indicator.
import type { CodexSkillSelection, CodexTurnOptions } from "../../ipc/generated/commandArguments";
import type { AgentRequestOptions } from "../requests/agentEvents";
import { arrayOf, filledText, numberOf, objectOf, textOf } from "../claude/json";
import type { CodexModel, CodexSkill, TokenCounts } from "./codexState";

export const DEFAULT_MODEL = "default";
export const DEFAULT_EFFORT = "medium";

export const MODES = [
  { value: "default", label: "Default" },
  { value: "plan", label: "Plan" },
] as const;

export const APPROVALS = [
  { value: "ask", label: "Ask for approval" },
  { value: "approve", label: "Approve for this session" },
  { value: "full", label: "Full access this session" },
] as const;

export interface CodexSettings {
  model: string;
  effort: string;
  approval: string;
  collaborationMode: string;
}

export const initialCodexSettings = (): CodexSettings => ({ model: DEFAULT_MODEL, effort: DEFAULT_EFFORT, approval: "ask", collaborationMode: "default" });

/** The menu's summary: "Active default" or the model id, and the effort in parentheses. */
export const settingsSummary = (settings: Pick<CodexSettings, "model" | "effort">): string =>
  `${settings.model === DEFAULT_MODEL ? "Active default" : settings.model} (${settings.effort})`;

/** How a sent message's settings read: the model and the effort in parentheses. */
export const codexModelLabel = (model: string): string => (model === DEFAULT_MODEL ? "Active default" : model);

/** The efforts the model supports, else the current one. */
export function effortChoices(models: readonly CodexModel[], settings: CodexSettings): string[] {
  const model = models.find((candidate) => candidate.id === settings.model);
  const supported = model?.supportedReasoningEfforts.map((choice) => choice.reasoningEffort) ?? [];
  return supported.length > 0 ? supported : [settings.effort];
}

/** Choosing a model sets its default effort. */
export function withModel(settings: CodexSettings, models: readonly CodexModel[], model: string): CodexSettings {
  const effort = models.find((candidate) => candidate.id === model)?.defaultReasoningEffort;
  return { ...settings, model, effort: effort ?? settings.effort };
}

/** The first small model (id and display name name "mini" or "small") that supports the low effort. */
export function economyModel(models: readonly CodexModel[]): CodexModel | null {
  const small = /mini|small/i;
  return models.find((model) => small.test(model.id) && small.test(model.displayName) && model.supportedReasoningEfforts.some((choice) => choice.reasoningEffort === "low")) ?? null;
}

/** The options of one turn: the settings, with what a request of another view asks for laid over them. */
export function codexTurnOptions(settings: CodexSettings, models: readonly CodexModel[], skill: CodexSkillSelection | null, request?: Partial<AgentRequestOptions>): CodexTurnOptions {
  const model = request?.modelPreference === "economy" ? (economyModel(models)?.id ?? settings.model) : settings.model;
  return {
    model: model === DEFAULT_MODEL ? null : model,
    effort: request?.effort ?? settings.effort,
    collaborationMode: settings.collaborationMode,
    approvalPolicy: settings.approval === "ask" ? "on-request" : "never",
    sandboxPolicy: settings.approval === "full" ? "dangerFullAccess" : "workspaceWrite",
    skill,
  };
}

function modelOf(value: unknown): CodexModel | null {
  const entry = objectOf(value);
  const id = filledText(entry?.id) ?? filledText(entry?.model);
  if (!entry || id === null) return null;
  const efforts = arrayOf(entry.supportedReasoningEfforts).flatMap((choice) => {
    const fields = objectOf(choice);
    const effort = textOf(fields?.reasoningEffort) ?? textOf(choice);
    return effort === null ? [] : [{ reasoningEffort: effort, description: textOf(fields?.description) ?? "" }];
  });
  return {
    id,
    displayName: filledText(entry.displayName) ?? id,
    supportedReasoningEfforts: efforts,
    defaultReasoningEffort: filledText(entry.defaultReasoningEffort),
    contextWindow: numberOf(entry.contextWindowTokens) ?? numberOf(entry.contextWindow) ?? numberOf(entry.maxContextTokens),
  };
}

/** The models of a "model/list" event. */
export const modelsOf = (data: unknown): CodexModel[] => arrayOf(objectOf(data)?.data).flatMap((value) => modelOf(value) ?? []);

/** The enabled skills of a "skills/list" event, each once by path. */
export function skillsOf(data: unknown): CodexSkill[] {
  const skills = new Map<string, CodexSkill>();
  for (const group of arrayOf(objectOf(data)?.data)) {
    for (const value of arrayOf(objectOf(group)?.skills)) {
      const skill = objectOf(value);
      const name = filledText(skill?.name);
      const path = filledText(skill?.path);
      if (!skill || name === null || path === null || skill.enabled === false) continue;
      skills.set(path, { id: `skill:${path}`, name, path, description: textOf(skill.description) ?? "" });
    }
  }
  return [...skills.values()];
}

/** The skills among a folder's local commands (`list_local_agent_commands`). */
export function localSkillsOf(answer: unknown): CodexSkill[] {
  return arrayOf(answer).flatMap((value) => {
    const entry = objectOf(value);
    const name = filledText(entry?.name);
    const path = filledText(entry?.path);
    if (!entry || entry.kind !== "skill" || name === null || path === null) return [];
    return [{ id: `skill:${path}`, name, path, description: textOf(entry.description) ?? "" }];
  });
}

/** The session's skills, then the local ones it does not list (by path). */
export const mergedSkills = (session: readonly CodexSkill[], local: readonly CodexSkill[]): CodexSkill[] => [
  ...session,
  ...local.filter((skill) => !session.some((known) => known.path === skill.path)),
];

/** Counts of 1,000 and more in thousands with one decimal and "k" (".0" dropped). */
export function tokenCount(count: number): string {
  if (count < 1000) return String(count);
  return `${(count / 1000).toFixed(1).replace(/\.0$/, "")}k`;
}

export interface ContextIndicator {
  text: string;
  title: string;
  /** The share of the window that remains, 0–100. */
  remaining: number;
}

/** "Context N%" with its title, once the usage and a window are known. */
export function contextIndicator(used: TokenCounts | null, reportedWindow: number | null, model: CodexModel | undefined): ContextIndicator | null {
  const tokens = used?.inputTokens ?? used?.totalTokens ?? null;
  const window = reportedWindow ?? model?.contextWindow ?? null;
  if (tokens === null || window === null || window <= 0) return null;
  const percent = Math.min(100, Math.max(0, Math.round((tokens / window) * 100)));
  return { text: `Context ${percent}%`, title: `Context: ${tokenCount(tokens)} of ${tokenCount(window)} tokens used`, remaining: 100 - percent };
}
