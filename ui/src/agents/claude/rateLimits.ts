// An agent's usage limits as the interface keeps them: windows with the share used and the reset
// time (in seconds), their labels and tones, and the sentence of the rate-limit card.
import { numberOf, objectOf, textOf } from "./json";
import { monthDayTimeText } from "../../common/shownDates";

export interface RateLimitWindow {
  id: string;
  usedPercent: number | null;
  /** Seconds since the epoch. */
  resetsAt: number | null;
}

export interface RateLimitUsage {
  usedPercent: number | null;
  resetsAt: number | null;
}

export interface RateLimits {
  primary: RateLimitUsage | null;
  secondary: RateLimitUsage | null;
  windows: RateLimitWindow[];
  planType: string | null;
}

export type RateLimitTone = "green" | "orange" | "red";

const PRIMARY_IDS = new Set(["primary", "fiveHour", "five_hour"]);
const SECONDARY_IDS = new Set(["secondary", "sevenDay", "seven_day"]);

const usageOf = (window: RateLimitWindow | undefined): RateLimitUsage | null =>
  window ? { usedPercent: window.usedPercent, resetsAt: window.resetsAt } : null;

/** Limits made from a list of windows: the five-hour window is the primary, the weekly one the secondary. */
export function limitsFromWindows(windows: RateLimitWindow[], planType: string | null): RateLimits {
  return {
    primary: usageOf(windows.find((window) => PRIMARY_IDS.has(window.id))),
    secondary: usageOf(windows.find((window) => SECONDARY_IDS.has(window.id))),
    windows,
    planType,
  };
}

/** Every entry with a numeric share used or reset time is a window; null when there is none. */
export function normaliseRateLimits(value: unknown): RateLimits | null {
  const outer = objectOf(value);
  if (!outer) return null;
  const source = objectOf(outer.rateLimits) ?? objectOf(outer.rate_limits) ?? outer;
  const windows: RateLimitWindow[] = [];
  for (const [id, entry] of Object.entries(source)) {
    const fields = objectOf(entry);
    if (!fields) continue;
    const usedPercent = numberOf(fields.usedPercent) ?? numberOf(fields.used_percentage);
    const resetsAt = numberOf(fields.resetsAt) ?? numberOf(fields.resets_at);
    if (usedPercent !== null || resetsAt !== null) windows.push({ id, usedPercent, resetsAt });
  }
  const planType = textOf(source.planType) ?? textOf(source.plan_type) ?? textOf(outer.planType) ?? textOf(outer.plan_type);
  if (windows.length === 0) return null;
  return limitsFromWindows(windows, planType);
}

/** A newer report over an older one: windows of the same id are replaced, the others kept. */
export function mergeRateLimits(previous: RateLimits | null, next: RateLimits): RateLimits {
  if (!previous) return next;
  const fresh = new Set(next.windows.map((window) => window.id));
  const windows = [...previous.windows.filter((window) => !fresh.has(window.id)), ...next.windows];
  return limitsFromWindows(windows, next.planType ?? previous.planType);
}

const titleCase = (text: string): string =>
  text
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .split(/[\s_-]+/)
    .filter(Boolean)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");

/** "5-hour" and "Weekly" (with a title-cased suffix after " · "), other ids title-cased. */
export function windowLabel(id: string): string {
  const underscored = id.replace(/([a-z0-9])([A-Z])/g, "$1_$2").toLowerCase();
  const match = /^(five_hour|seven_day)(?:_(.+))?$/.exec(underscored);
  if (!match) return titleCase(id);
  const base = match[1] === "five_hour" ? "5-hour" : "Weekly";
  return match[2] ? `${base} · ${titleCase(match[2])}` : base;
}

export interface ShownWindow {
  label: string;
  usedPercent: number | null;
  resetsAt: number | null;
}

/** The windows to show: the reported ones, else the primary and secondary usage. */
export function shownWindows(limits: RateLimits | null): ShownWindow[] {
  if (!limits) return [];
  if (limits.windows.length > 0) return limits.windows.map((window) => ({ ...window, label: windowLabel(window.id) }));
  const shown: ShownWindow[] = [];
  if (limits.primary) shown.push({ label: "Primary", ...limits.primary });
  if (limits.secondary) shown.push({ label: "Secondary", ...limits.secondary });
  return shown;
}

/** 100 − used, within 0 to 100; null when the usage is unknown. */
export const remainingPercent = (usedPercent: number | null): number | null =>
  usedPercent === null ? null : Math.min(100, Math.max(0, 100 - usedPercent));

export const remainingTone = (remaining: number): RateLimitTone => (remaining >= 25 ? "green" : remaining >= 15 ? "orange" : "red");

export const remainingCritical = (remaining: number): boolean => remaining < 5;

/** "now", or "in " and the days and hours, hours and minutes, or minutes; zero parts left out. */
export function resetDistance(resetsAt: number, nowMs: number): string {
  const left = resetsAt * 1000 - nowMs;
  if (left <= 0) return "now";
  const minutes = Math.ceil(left / 60_000);
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  const rest = minutes % 60;
  const parts = days > 0 ? [[days, "d"], [hours, "h"]] : hours > 0 ? [[hours, "h"], [rest, "m"]] : [[rest, "m"]];
  return `in ${parts
    .filter(([count]) => count !== 0)
    .map(([count, unit]) => `${count}${unit}`)
    .join(" ")}`;
}

export type ResetTimeFormat = (resetsAt: number) => string;

/** Month, day, hour and minute in the reader's locale, with the year when it is not this one. */
export const localResetTime: ResetTimeFormat = (resetsAt) => monthDayTimeText(new Date(resetsAt * 1000));

// The longest window an agent reports is a week. A reset further out than that is not a
// countdown anyone waits on (a clock or a report gone wrong); its date says it all.
const COUNTDOWN_LIMIT_MS = 8 * 86_400_000;

/** The reset time, then how far off it is in parentheses while that is at most a few days. */
export const resetText = (resetsAt: number, nowMs: number, format: ResetTimeFormat): string =>
  resetsAt * 1000 - nowMs > COUNTDOWN_LIMIT_MS ? format(resetsAt) : `${format(resetsAt)} (${resetDistance(resetsAt, nowMs)})`;

/** The meter's tooltip: the label, what remains and when it resets. */
export function windowTooltip(window: ShownWindow, nowMs: number, format: ResetTimeFormat = localResetTime): string {
  const remaining = remainingPercent(window.usedPercent);
  return [
    `${window.label} limit`,
    `${remaining === null ? "unknown" : Math.round(remaining)}% remaining`,
    window.resetsAt === null ? "Unknown reset time" : `Resets ${resetText(window.resetsAt, nowMs, format)}`,
  ].join("\n");
}

/** Nothing remains and the reset lies ahead (or is unknown). */
export function windowExhausted(window: { usedPercent: number | null; resetsAt: number | null }, nowMs: number): boolean {
  return remainingPercent(window.usedPercent) === 0 && (window.resetsAt === null || window.resetsAt * 1000 > nowMs);
}

const conjunction = (items: readonly string[]): string =>
  items.length <= 1 ? (items[0] ?? "") : `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;

/** The rate-limit card: which limits were hit, then one line per window. */
export function rateLimitCardText(limits: RateLimits | null, nowMs: number, format: ResetTimeFormat = localResetTime): string {
  const windows = shownWindows(limits);
  const hit = windows.filter((window) => windowExhausted(window, nowMs)).map((window) => window.label);
  const what = hit.length === 1 ? `the ${hit[0]} rate limit` : hit.length > 1 ? `the ${conjunction(hit)} rate limits` : "a rate limit";
  const lines = windows.map((window) => {
    const remaining = remainingPercent(window.usedPercent);
    const reset = window.resetsAt === null ? "" : ` · resets ${resetText(window.resetsAt, nowMs, format)}`;
    return `${window.label}: ${remaining === null ? "unknown" : `${Math.round(remaining)}%`} remaining${reset}`;
  });
  return [`You have hit ${what}. Continue by upgrading your plan or wait until the reset.`, ...lines].join("\n");
}

/**
 * The reset that ends a rate-limit error: the latest among the windows with nothing left (their
 * reset may have passed already), else among all; null when none is known.
 */
export function nextBlockingReset(limits: RateLimits | null): number | null {
  const windows = shownWindows(limits);
  const resets = (list: ShownWindow[]) => list.map((window) => window.resetsAt).filter((reset): reset is number => reset !== null);
  const depleted = resets(windows.filter((window) => remainingPercent(window.usedPercent) === 0));
  const candidates = depleted.length > 0 ? depleted : resets(windows);
  return candidates.length > 0 ? Math.max(...candidates) : null;
}

/** Whether a rate-limit error is over by now. */
export function rateLimitErrorOver(limits: RateLimits | null, nowMs: number): boolean {
  const reset = nextBlockingReset(limits);
  return reset !== null && reset * 1000 <= nowMs;
}
