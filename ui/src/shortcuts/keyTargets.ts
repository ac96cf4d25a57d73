// Where a key lands: in a field that keeps its keys, in a terminal, in the bottom console or in the
// agent column. A press with the page body as its target (nothing focused) falls back on the
// surface the last pointer press landed in.

import { isEditableTarget } from "../actions/undoShortcut";

/** A terminal session, the emulator's viewport or the emulator widget itself. */
export const TERMINAL_SELECTOR = ".terminal-session, .xterm-viewport, .xterm";
export const CONSOLE_SELECTOR = ".repository-console";
export const AGENT_COLUMN_SELECTOR = ".agent-column";
/** One agent tab's conversation with its composer (Claude and Codex tabs alike). */
export const AGENT_PANEL_SELECTOR = ".claude-view";

export type PointerSurface = "agent" | "terminal" | null;

/** The part of a DOM node the rules read; tests hand in plain objects. */
export interface KeyTarget {
  closest?: (selector: string) => unknown;
}

export function within(target: EventTarget | KeyTarget | null | undefined, selector: string): boolean {
  const element = target as KeyTarget | null | undefined;
  if (typeof element?.closest !== "function") return false;
  const found = element.closest(selector);
  return found !== null && found !== undefined;
}

export const isTerminalTarget = (target: EventTarget | KeyTarget | null | undefined): boolean => within(target, TERMINAL_SELECTOR);

/** The surface a pointer press landed in, recorded before any view sees the press. */
export function surfaceOf(target: EventTarget | KeyTarget | null | undefined): PointerSurface {
  if (within(target, AGENT_COLUMN_SELECTOR)) return "agent";
  if (within(target, CONSOLE_SELECTOR)) return "terminal";
  return null;
}

export interface KeyPlace {
  editable: boolean;
  terminal: boolean;
  consoleFocused: boolean;
  agentFocused: boolean;
  /** The agent conversation panel the key belongs to, if any. */
  agentPanel?: unknown;
}

/** The element matching `selector` around the target, if any. */
export function closestOf(target: EventTarget | KeyTarget | null | undefined, selector: string): unknown {
  const element = target as KeyTarget | null | undefined;
  if (typeof element?.closest !== "function") return null;
  return element.closest(selector) ?? null;
}

/**
 * The place of a key: the target decides, else the focused element; a key whose target is the body
 * goes by the remembered surface.
 */
export function placeOfKey(
  target: EventTarget | KeyTarget | null | undefined,
  focused: KeyTarget | null | undefined,
  onBody: boolean,
  remembered: PointerSurface,
  rememberedPanel: unknown = null,
): KeyPlace {
  const inside = (selector: string, surface: PointerSurface) => within(target, selector) || within(focused, selector) || (onBody && remembered === surface);
  return {
    editable: isEditableTarget((target ?? null) as EventTarget | null),
    terminal: isTerminalTarget(target),
    consoleFocused: inside(CONSOLE_SELECTOR, "terminal"),
    agentFocused: inside(AGENT_COLUMN_SELECTOR, "agent"),
    agentPanel: closestOf(target, AGENT_PANEL_SELECTOR) ?? closestOf(focused, AGENT_PANEL_SELECTOR) ?? (onBody ? rememberedPanel : null),
  };
}
