// The shortcut rules bound to the window: its stores, its in-page events and the pointer memory
// that stands in for the focus when a key arrives on the page body.
import { undoOrRedoLocalAction } from "../actions/actionsController";
import { historyList } from "../history/list/historyController";
import type { UiSize } from "../preferences/preferences";
import { closeReviewDiff } from "../review/ReviewOverlay";
import { reviewDiff } from "../review/reviewController";
import { operationConsole } from "../store/repositoryControllers";
import { workspace } from "../store/workspace";
import { pullCurrent, pushCurrent } from "../sync/syncController";
import { visualOrder } from "../tabs/tabRules";
import { AGENT_PANEL_SELECTOR, closestOf, CONSOLE_SELECTOR, placeOfKey, surfaceOf, type PointerSurface } from "./keyTargets";
import { handleShortcutKey, type ShortcutHost } from "./shortcutRules";
import { neighbourTab } from "./tabRotation";
import { FOCUS_HISTORY_FILTER_EVENT, type WindowEventDetails, type WindowEventName } from "../shell/windowEvents";

export interface WindowShortcutSettings {
  macOS: boolean;
  textSize(): UiSize;
  setTextSize(size: UiSize): void;
  closeShortcuts(): void;
}

function send<N extends WindowEventName>(name: N, detail?: WindowEventDetails[N], cancelable = false): boolean {
  const event = detail === undefined ? new Event(name, { cancelable }) : new CustomEvent(name, { detail, cancelable });
  return !window.dispatchEvent(event);
}

function toggleConsole(): void {
  const open = !operationConsole.getState().open;
  operationConsole.setOpen(open);
  if (open) requestAnimationFrame(() => document.querySelector<HTMLElement>(CONSOLE_SELECTOR)?.focus());
}

// The search bar focuses and selects its input when it opens; an open one is focused again.
function openHistorySearch(): void {
  if (!historyList.getState().search.open) historyList.openSearch();
  requestAnimationFrame(() => {
    const input = document.querySelector<HTMLInputElement>(".history-search-input");
    input?.focus();
    input?.select();
  });
}

function repositoryIdle(): boolean {
  const state = workspace.getState();
  return state.activeRepository !== null && !state.command.pending;
}

function windowHost(settings: WindowShortcutSettings): ShortcutHost {
  return {
    ctrlStandsForMeta: !settings.macOS,
    send,
    closeRepositoryTab() {
      const active = workspace.getState().activeRepository;
      if (active) workspace.closeTab(active.path);
    },
    rotateRepositoryTabs(direction) {
      const state = workspace.getState();
      const next = neighbourTab(
        visualOrder(state.tabs).map((tab) => tab.path),
        state.activeRepository?.path ?? null,
        direction,
      );
      if (next !== null) workspace.activateTab(next);
    },
    textSize: settings.textSize,
    setTextSize: settings.setTextSize,
    toggleConsole,
    repositoryIdle,
    undoOrRedo: (step) => void undoOrRedoLocalAction(step),
    pull: () => void pullCurrent(),
    push: () => void pushCurrent(),
    focusHistoryFilter: () => void send(FOCUS_HISTORY_FILTER_EVENT),
    openHistorySearch,
    reviewDiffOpen: () => reviewDiff.getState().open && reviewDiff.getState().file !== null,
    closeReviewDiff() {
      // The diff's line command (":40") and an enlarged diagram take Escape themselves.
      if (document.querySelector(".diff-line-command, .md-diagram-dialog")) return false;
      closeReviewDiff();
      return true;
    },
    settleOnEscape() {
      if (workspace.getState().repositoryError !== null) workspace.clearRepositoryError();
      if (historyList.getState().search.open) historyList.closeSearch();
      settings.closeShortcuts();
    },
  };
}

/** Installs the handler (capture phase, before any view) and the pointer memory; returns the removal. */
export function installWindowShortcuts(settings: () => WindowShortcutSettings): () => void {
  let remembered: PointerSurface = null;
  let rememberedPanel: unknown = null;
  const onPointer = (event: PointerEvent) => {
    remembered = surfaceOf(event.target);
    rememberedPanel = closestOf(event.target, AGENT_PANEL_SELECTOR);
  };
  const onKey = (event: KeyboardEvent) => {
    const onBody = event.target === document.body;
    const panel = rememberedPanel instanceof Node && rememberedPanel.isConnected ? rememberedPanel : null;
    const place = placeOfKey(event.target, document.activeElement, onBody, remembered, panel);
    handleShortcutKey(event, place, windowHost(settings()));
  };
  window.addEventListener("pointerdown", onPointer, true);
  window.addEventListener("keydown", onKey, true);
  return () => {
    window.removeEventListener("pointerdown", onPointer, true);
    window.removeEventListener("keydown", onKey, true);
  };
}
