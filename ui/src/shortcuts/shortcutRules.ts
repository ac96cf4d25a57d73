// The window-wide shortcut handler: it sees every key press first (capture phase) and checks the
// rules below in order. "Consume" prevents the default action and stops the key there; a rule
// that does not match lets checking go on, and a key no rule takes reaches the views unchanged.
import { undoRedoOf } from "../actions/undoShortcut";
import type { UiSize } from "../preferences/preferences";
import type { KeyPlace } from "./keyTargets";
import {
  ADD_TERMINAL_TAB_EVENT,
  CLOSE_AGENT_TAB_EVENT,
  CLOSE_TERMINAL_TAB_EVENT,
  FOCUS_AGENT_FIND_EVENT,
  FOCUS_CONSOLE_EVENT,
  FOCUS_DIFF_FIND_EVENT,
  OPEN_AGENT_COLUMN_EVENT,
  OPEN_TERMINAL_EVENT,
  ROTATE_AGENT_TAB_EVENT,
  ROTATE_TERMINAL_TAB_EVENT,
  TOGGLE_AGENT_COLUMN_EVENT,
  TOGGLE_SIDEBAR_EVENT,
  type WindowEventDetails,
  type WindowEventName,
} from "../shell/windowEvents";

const TEXT_SIZES: readonly UiSize[] = ["s", "m", "l", "xl"];

export interface ShortcutKeyEvent {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  preventDefault(): void;
  stopPropagation(): void;
}

/** What the rules may do; the window binds these to its stores, tests to fakes. */
export interface ShortcutHost {
  /**
   * Where the desktop keeps the Super key for itself (Linux), Ctrl+W and Ctrl+T outside a
   * terminal stand for Meta+W and Meta+T.
   */
  ctrlStandsForMeta: boolean;
  /** Sends an in-page window event; true when a listener cancelled it (it handled the request). */
  send<N extends WindowEventName>(name: N, detail?: WindowEventDetails[N], cancelable?: boolean): boolean;
  closeRepositoryTab(): void;
  /** Activates the neighbouring repository tab in the visual order, wrapping around. */
  rotateRepositoryTabs(direction: -1 | 1): void;
  textSize(): UiSize;
  setTextSize(size: UiSize): void;
  toggleConsole(): void;
  /** A repository is active and no repository command is pending. */
  repositoryIdle(): boolean;
  undoOrRedo(step: "undo" | "redo"): void;
  pull(): void;
  push(): void;
  focusHistoryFilter(): void;
  openHistorySearch(): void;
  reviewDiffOpen(): boolean;
  /** Closes the open review diff; false when the diff keeps Escape itself (its line command runs). */
  closeReviewDiff(): boolean;
  /** Clears the repository error and the history search and closes the shortcuts popover. */
  settleOnEscape(): void;
}

function consume(event: ShortcutKeyEvent): true {
  event.preventDefault();
  event.stopPropagation();
  return true;
}

const commandKey = (event: ShortcutKeyEvent) => event.metaKey || event.ctrlKey;

/** The text size one step larger (1) or smaller (−1), kept at the ends. */
export function nextTextSize(size: UiSize, direction: -1 | 1): UiSize {
  const index = TEXT_SIZES.indexOf(size);
  return TEXT_SIZES[Math.min(TEXT_SIZES.length - 1, Math.max(0, (index < 0 ? 0 : index) + direction))];
}

function textSizeDirection(event: ShortcutKeyEvent): -1 | 1 | null {
  if (event.key === "+" || event.key === "=" || event.code === "Equal") return 1;
  if (event.key === "-" || event.key === "_" || event.code === "Minus") return -1;
  return null;
}

function bracketDirection(key: string, code: string): -1 | 1 | null {
  if (key === "[" || code === "BracketLeft") return -1;
  if (key === "]" || code === "BracketRight") return 1;
  return null;
}

/** Meta+{letter} alone, or Ctrl+{letter} alone where Ctrl stands for Meta (never in a terminal). */
function tabChord(event: ShortcutKeyEvent, letter: string, place: KeyPlace, host: ShortcutHost): boolean {
  if (event.shiftKey || event.altKey || event.key.toLowerCase() !== letter) return false;
  if (event.metaKey) return !event.ctrlKey;
  return event.ctrlKey && host.ctrlStandsForMeta && !place.terminal;
}

/** Checks the rules in order; true when the key was consumed. */
export function handleShortcutKey(event: ShortcutKeyEvent, place: KeyPlace, host: ShortcutHost): boolean {
  const key = event.key.toLowerCase();
  const { metaKey: meta, shiftKey: shift, altKey: alt } = event;

  // A terminal gets its keys, Ctrl combinations included.
  if (place.terminal && !meta && !shift && !alt) return false;

  // Backspace outside a field would leave the page; the rules still see it.
  if (event.key === "Backspace" && !meta && !event.ctrlKey && !alt && !place.editable) event.preventDefault();

  if (tabChord(event, "w", place, host)) {
    consume(event);
    if (place.agentFocused && host.send(CLOSE_AGENT_TAB_EVENT, undefined, true)) return true;
    if (place.consoleFocused && host.send(CLOSE_TERMINAL_TAB_EVENT, undefined, true)) return true;
    host.closeRepositoryTab();
    return true;
  }

  if (tabChord(event, "t", place, host)) {
    consume(event);
    host.send(ADD_TERMINAL_TAB_EVENT, { terminalFocused: place.consoleFocused });
    return true;
  }

  // Meta+A alone, outside a field: the agent column opens (if closed) and takes the focus.
  if (key === "a" && meta && !event.ctrlKey && !shift && !alt && !place.editable) {
    consume(event);
    host.send(OPEN_AGENT_COLUMN_EVENT);
    return true;
  }

  const shiftCommand = shift && commandKey(event) && !alt;
  const sizeStep = shiftCommand ? textSizeDirection(event) : null;
  if (sizeStep !== null) {
    consume(event);
    const current = host.textSize();
    const next = nextTextSize(current, sizeStep);
    if (next !== current) host.setTextSize(next);
    return true;
  }

  if (shiftCommand) {
    const panel = event.key === "`" || event.key === "~" || event.code === "Backquote" ? "console" : key;
    if (panel === "t") {
      consume(event);
      host.send(OPEN_TERMINAL_EVENT);
      return true;
    }
    if (panel === "console") {
      consume(event);
      host.toggleConsole();
      return true;
    }
    if (panel === "g") {
      consume(event);
      host.send(FOCUS_CONSOLE_EVENT);
      return true;
    }
    if (panel === "d") {
      consume(event);
      host.send(TOGGLE_SIDEBAR_EVENT);
      return true;
    }
    if (panel === "a") {
      consume(event);
      host.send(TOGGLE_AGENT_COLUMN_EVENT);
      return true;
    }
  }

  const bracket = bracketDirection(event.key, event.code);
  if (shiftCommand && bracket !== null && !place.editable) {
    consume(event);
    host.rotateRepositoryTabs(bracket);
    return true;
  }

  if (bracket !== null && commandKey(event) && !shift && !alt) {
    if (place.consoleFocused && host.send(ROTATE_TERMINAL_TAB_EVENT, { direction: bracket }, true)) return consume(event);
    if (place.agentFocused && host.send(ROTATE_AGENT_TAB_EVENT, { direction: bracket }, true)) return consume(event);
  }

  const repositoryStep = (run: () => void) => {
    consume(event);
    if (host.repositoryIdle()) run();
    return true;
  };
  const step = undoRedoOf(event, place.editable);
  if (step !== null) return repositoryStep(() => host.undoOrRedo(step));
  if (key === "s" && shift && commandKey(event) && !place.editable) return repositoryStep(() => host.pull());

  // Find in the agent conversation under the key, its composer included.
  if (key === "f" && commandKey(event) && !shift && !alt && place.agentPanel) {
    consume(event);
    host.send(FOCUS_AGENT_FIND_EVENT, { panel: place.agentPanel });
    return true;
  }

  if (key === "f" && commandKey(event) && !place.editable) {
    consume(event);
    if (shift) host.focusHistoryFilter();
    else if (host.reviewDiffOpen()) host.send(FOCUS_DIFF_FIND_EVENT);
    else host.openHistorySearch();
    return true;
  }

  if (key === "p" && shift && commandKey(event) && !place.editable) return repositoryStep(() => host.push());

  if (event.key === "Escape" && !place.editable) {
    if (host.reviewDiffOpen()) return host.closeReviewDiff() ? consume(event) : false;
    host.settleOnEscape();
  }
  return false;
}
