// The last known usage limits of each agent, shared by all its tabs and kept across restarts in
// "vellumark:agent-rate-limits" ({agent: limits}). A report is laid over what is stored.
import { onPreferenceChange, storageGetJson, storageSetJson } from "../../preferences/storage";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { arrayOf, numberOf, objectOf, textOf } from "./json";
import { limitsFromWindows, mergeRateLimits, type RateLimits, type RateLimitWindow } from "./rateLimits";

export const RATE_LIMITS_KEY = "vellumark:agent-rate-limits";

function storedLimits(value: unknown): RateLimits | null {
  const object = objectOf(value);
  if (!object) return null;
  const windows: RateLimitWindow[] = [];
  for (const item of arrayOf(object.windows)) {
    const entry = objectOf(item);
    const id = textOf(entry?.id);
    if (!entry || !id) continue;
    windows.push({ id, usedPercent: numberOf(entry.usedPercent), resetsAt: numberOf(entry.resetsAt) });
  }
  return windows.length > 0 ? limitsFromWindows(windows, textOf(object.planType)) : null;
}

export function readRateLimits(agent: AgentKind): RateLimits | null {
  return storedLimits(objectOf(storageGetJson(RATE_LIMITS_KEY))?.[agent]);
}

/** Lays a report over the agent's stored limits and answers the result. */
export function storeRateLimits(agent: AgentKind, report: RateLimits): RateLimits {
  const all = objectOf(storageGetJson(RATE_LIMITS_KEY)) ?? {};
  const merged = mergeRateLimits(storedLimits(all[agent]), report);
  storageSetJson(RATE_LIMITS_KEY, { ...all, [agent]: merged });
  return merged;
}

/** Calls back whenever any tab stores a report. */
export function onRateLimitsChange(listener: () => void): () => void {
  return onPreferenceChange((key) => {
    if (key === RATE_LIMITS_KEY) listener();
  });
}
