// How long ago a conversation was last active, in the short form of the agent lists.

import { mediumDateText, type DateSettings } from "../../common/shownDates";

/** Locale and time zone of the date shown for ages of a week or more; the window's own when not given. */
export type AgeSettings = DateSettings;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;

export function agentAge(updatedAt: number, now = Date.now(), settings: AgeSettings = {}): string {
  if (!Number.isFinite(updatedAt) || updatedAt <= 0) return "Unknown";
  // A time slightly ahead of this window's clock (another window wrote it) reads as now.
  const elapsed = now - updatedAt;
  if (elapsed < MINUTE) return "just now";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  if (elapsed < WEEK) return `${Math.floor(elapsed / DAY)}d ago`;
  return mediumDateText(new Date(updatedAt), settings);
}
