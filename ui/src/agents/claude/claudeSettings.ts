// The settings of a Claude tab: model, effort, approval (Claude Code's permission mode) and the
// session recap, with their labels, the options a turn is sent with, and the models a request
// of another view may prefer.
import { storageGet, storageSet } from "../../preferences/storage";
import type { AgentRequestOptions } from "../requests/agentEvents";

export const DEFAULT_MODEL = "default";
export const DEFAULT_EFFORT = "medium";
export const DEFAULT_PERMISSION_MODE = "auto";
export const RECAP_KEY = "vellumark:claude-session-recap";

export const EFFORTS = [
  { value: "low", label: "Low" },
  { value: "medium", label: "Medium" },
  { value: "high", label: "High" },
  { value: "xhigh", label: "Extra high" },
] as const;

export const APPROVALS = [
  { value: "manual", label: "Ask for approval" },
  { value: "acceptEdits", label: "Auto-approve edits" },
  { value: "auto", label: "Auto" },
  { value: "plan", label: "Plan" },
  { value: "bypassPermissions", label: "Full access" },
] as const;

export interface ClaudeSettings {
  model: string;
  effort: string;
  permissionMode: string;
  sessionRecap: boolean;
}

export const readSessionRecap = (): boolean => storageGet(RECAP_KEY) === "true";
export const storeSessionRecap = (on: boolean): void => storageSet(RECAP_KEY, on ? "true" : "false");

export const initialSettings = (): ClaudeSettings => ({
  model: DEFAULT_MODEL,
  effort: DEFAULT_EFFORT,
  permissionMode: DEFAULT_PERMISSION_MODE,
  sessionRecap: readSessionRecap(),
});

const capitalised = (word: string): string => word.charAt(0).toUpperCase() + word.slice(1);

/** "Active default"; else the id's words capitalised and its numeric tail joined by full stops (claude-opus-4-1 reads Claude Opus 4.1). */
export function modelLabel(model: string): string {
  if (model === DEFAULT_MODEL) return "Active default";
  const parts = model.split("-").filter(Boolean);
  let tail = parts.length;
  while (tail > 0 && /^\d+$/.test(parts[tail - 1])) tail -= 1;
  const words = parts.slice(0, tail).map(capitalised);
  const version = parts.slice(tail).join(".");
  return [...words, version].filter(Boolean).join(" ");
}

/** "Active default" and the models; a current model the list lacks is listed too. */
export function modelChoices(models: readonly string[], current: string): string[] {
  const listed = [DEFAULT_MODEL, ...models.filter((model) => model !== DEFAULT_MODEL)];
  return listed.includes(current) ? listed : [...listed, current];
}

/** The menu's summary: the model's label and the effort in parentheses. */
export const settingsSummary = (settings: Pick<ClaudeSettings, "model" | "effort">): string => `${modelLabel(settings.model)} (${settings.effort})`;

/** How a sent message's settings read: the model's label (or "default") and the effort in parentheses. */
export function requestSettingsText(model: string | null | undefined, effort: string | null | undefined): string {
  const shown = model ? modelLabel(model) : DEFAULT_MODEL;
  return effort ? `${shown} (${effort})` : shown;
}

/** The first model whose id names a small one, else null. */
export const economyModel = (models: readonly string[]): string | null => models.find((model) => /haiku|mini|small/i.test(model)) ?? null;

export interface TurnOptions {
  model: string | null;
  effort: string;
  permissionMode: string;
}

/** The options of one turn: the settings, with what a request of another view asks for laid over them. */
export function turnOptions(settings: ClaudeSettings, models: readonly string[], request?: Partial<AgentRequestOptions>): TurnOptions {
  const model = request?.modelPreference === "economy" ? (economyModel(models) ?? settings.model) : settings.model;
  return { model: model === DEFAULT_MODEL ? null : model, effort: request?.effort ?? settings.effort, permissionMode: settings.permissionMode };
}

/** The model ids of a `query_claude_models` answer. */
export const modelsOf = (answer: unknown): string[] =>
  Array.isArray(answer) ? answer.filter((model): model is string => typeof model === "string" && model !== "") : [];
