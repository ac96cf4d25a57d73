// The texts of the stash and reflog rows and of the stash actions, put together in one place so
// the sidebar, the menus and the flows say the same thing.
import type { ReflogEntry } from "../ipc";
import type { StashEntry } from "../history/types";
import { shownName } from "../common/shownNames";
import { mediumDateShortTimeText, shortDateText, type DateSettings } from "../common/shownDates";

export type { ReflogEntry };

export type { DateSettings };

const dateOf = (seconds: number) => new Date(seconds * 1000);

export const shortDate = (seconds: number, settings: DateSettings = {}): string => shortDateText(dateOf(seconds), settings);

const dateAndTime = (seconds: number, settings: DateSettings): string => mediumDateShortTimeText(dateOf(seconds), settings);

export const stashTooltip = (stash: StashEntry, settings: DateSettings = {}): string =>
  `${stash.reference}: ${shownName(stash.message)}\nStashed ${dateAndTime(stash.createdAt, settings)}`;

export const reflogDetail = (entry: ReflogEntry): string => `${entry.shortCommit} · ${entry.selector}`;

export const reflogTooltip = (entry: ReflogEntry, settings: DateSettings = {}): string =>
  `${entry.selector}: ${shownName(entry.message)}\n${entry.commit}\nRecorded ${dateAndTime(entry.createdAt, settings)}\n\n` +
  "Click to preview. Right-click for recovery actions.";

export type StashChange = "apply" | "pop" | "delete";

export function stashConfirmation(change: StashChange, stash: StashEntry): string {
  switch (change) {
    case "apply":
      return `Apply ${stash.reference}?\n\n${shownName(stash.message)}\n\nThe stash will remain available after it is applied.`;
    case "pop":
      return `Pop ${stash.reference}?\n\n${shownName(stash.message)}\n\nThe stash will be removed if Git applies it successfully.`;
    case "delete":
      return `Delete ${stash.reference}?\n\n${shownName(stash.message)}\n\nThe stashed changes will no longer be recoverable from the stash list.`;
  }
}

export function stashChangeMessage(change: StashChange, reference: string): string {
  switch (change) {
    case "apply":
      return `Applied ${reference}.`;
    case "pop":
      return `Popped ${reference}.`;
    case "delete":
      return `Deleted ${reference}.`;
  }
}

export const renamePrompt = (reference: string): string => `Rename ${reference}. Renamed stashes move to the top of the stash list:`;

/** The new message, or null when the answer changes nothing (cancelled, empty or the same). */
export function renameAnswer(answer: string | null, current: string): string | null {
  if (answer === null) return null;
  const trimmed = answer.trim();
  return trimmed === "" || trimmed === current ? null : trimmed;
}

export const renamedMessage = (message: string): string => `Renamed stash to ${shownName(message)}.`;

/** The message the draft row's stash is made under. */
export const DRAFT_STASH_MESSAGE = "Vellumark stash";

export const createdMessage = (stashes: readonly StashEntry[]): string =>
  stashes.length > 0 ? `Created ${stashes[0].reference}.` : "Created stash.";
