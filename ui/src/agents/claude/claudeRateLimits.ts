// Claude Code's usage limits, found in any event's data: windows already in the shared form, or
// its own `rate_limits` record (five-hour and weekly windows with a utilization and a reset given
// as time text or seconds, weekly windows per model, and the subscription as the plan).
import { arrayOf, numberOf, objectOf, textOf, type JsonObject } from "./json";
import { limitsFromWindows, normaliseRateLimits, type RateLimits, type RateLimitWindow } from "./rateLimits";

const CLAUDE_WINDOW = /^(five_hour|seven_day)(_.+)?$/;

function resetSeconds(value: unknown): number | null {
  const seconds = numberOf(value);
  if (seconds !== null) return seconds;
  const text = textOf(value);
  if (text === null || text.trim() === "") return null;
  const numeric = Number(text);
  if (Number.isFinite(numeric)) return numeric;
  const parsed = Date.parse(text);
  return Number.isNaN(parsed) ? null : parsed / 1000;
}

function usageWindow(id: string, entry: JsonObject): RateLimitWindow | null {
  const usedPercent = numberOf(entry.utilization) ?? numberOf(entry.usedPercent) ?? numberOf(entry.used_percentage);
  const resetsAt = resetSeconds(entry.resets_at ?? entry.resetsAt);
  return usedPercent === null && resetsAt === null ? null : { id, usedPercent, resetsAt };
}

const modelWindowId = (name: string): string => `seven_day_${name.toLowerCase().replace(/[^a-z0-9]/g, "_")}`;

function claudeWindows(source: JsonObject): RateLimitWindow[] {
  const windows: RateLimitWindow[] = [];
  for (const [key, value] of Object.entries(source)) {
    const entry = objectOf(value);
    if (entry && CLAUDE_WINDOW.test(key)) {
      const window = usageWindow(key, entry);
      if (window) windows.push(window);
    }
  }
  for (const item of arrayOf(source.model_scoped)) {
    const entry = objectOf(item);
    const name = textOf(entry?.display_name);
    const window = entry && name ? usageWindow(modelWindowId(name), entry) : null;
    if (window) windows.push(window);
  }
  return windows;
}

/** The limits an event's data reports, or null when it reports none. */
export function claudeRateLimits(data: unknown): RateLimits | null {
  const outer = objectOf(data);
  if (!outer) return null;
  const source = objectOf(outer.rate_limits) ?? objectOf(outer.rateLimits) ?? outer;
  const own = claudeWindows(source);
  if (own.length === 0) return normaliseRateLimits(outer);
  const plan = textOf(source.subscription_type) ?? textOf(outer.subscription_type) ?? textOf(source.planType) ?? textOf(source.plan_type);
  return limitsFromWindows(own, plan);
}
