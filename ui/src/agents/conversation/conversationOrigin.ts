// Where a conversation may go. A new tab (no conversation yet) can start in the empty origin or in
// another open repository; a conversation with an id can be moved to an open repository (the one
// it is in is listed, checked). Nothing moves while a turn, a start or a request is pending.
import { createContext } from "react";

export interface OriginRepository {
  path: string;
  name: string;
}

export interface OriginChoice extends OriginRepository {
  current: boolean;
}

export const EMPTY_ORIGIN_NAME = "Empty origin";
export const CHANGE_ORIGIN_LABEL = "Change conversation origin";
export const CHANGE_ORIGIN_BUSY = "Finish the current turn before changing origin";
export const NO_OTHER_REPOSITORIES = "No other open repositories";
export const NO_REPOSITORIES = "No open repositories";
export const CHANGING_ORIGIN = "Changing origin…";

/** The repositories offered: all open ones for a conversation with an id, the others for a new tab. */
export function originChoices(repositories: readonly OriginRepository[], currentPath: string | null, hasConversation: boolean): OriginChoice[] {
  const seen = new Set<string>();
  const choices: OriginChoice[] = [];
  for (const repository of repositories) {
    if (seen.has(repository.path)) continue;
    seen.add(repository.path);
    const current = repository.path === currentPath;
    if (current && !hasConversation) continue;
    choices.push({ ...repository, current });
  }
  return choices;
}

/** Why the change-origin menu is closed now, or null when it may open. */
export const changeOriginBlocked = (pending: { turn: boolean; starting: boolean; request: boolean }): string | null =>
  pending.turn || pending.starting || pending.request ? CHANGE_ORIGIN_BUSY : null;

/** What the column lets a conversation view do with its origin. */
export interface ConversationOrigin {
  emptyOrigin: boolean;
  /** The repository the conversation works in (none for the empty origin). */
  path: string | null;
  name: string;
  choices: OriginChoice[];
  converting: boolean;
  error: string | null;
  /** A new tab: start in the empty origin or another repository. */
  convert?: (destination: { emptyOrigin: true } | { path: string }) => void;
  /** A conversation with an id: move it to another repository. */
  move?: (path: string) => void;
  /** Shows the origin's repository tab. */
  showRepository?: (path: string) => void;
  /** The backend's id of the tab's session ("claude-" or "codex-" and the tab id). */
  runtimeSessionId?: string;
}

export const ConversationOriginContext = createContext<ConversationOrigin | null>(null);
