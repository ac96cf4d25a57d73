// The console's terminal tabs: the tab buttons of each pane, the tab menu and every terminal of
// every repository, kept alive while hidden and laid out into the left or right pane.
import { lazy, Suspense, useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
// The emulator's style sheet stays with the page's own, so a terminal is styled from its first frame.
import "@xterm/xterm/css/xterm.css";
import { FloatingMenu } from "../common/FloatingMenu";
import { Icon } from "../common/icons";
import { readTerminalShellPath } from "../preferences/preferences";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { consoleTerminals } from "../store/repositoryControllers";
import { useWorkspace } from "../store/workspace";
import { useTerminals } from "./terminalStore";
import { backendSessionId, isPinned, isSplit, paneOf, terminalTabTitle, visibleTabs, type Pane, type TabRef, type VisibleTab } from "./terminalTabs";
import {
  ADD_TERMINAL_TAB_EVENT,
  CLOSE_TERMINAL_TAB_EVENT,
  OPEN_TERMINAL_EVENT,
  ROTATE_TERMINAL_TAB_EVENT,
} from "../shell/windowEvents";

// The emulator is a large library that only a terminal needs: it loads with the first terminal
// opened, not with every window.
const TerminalSession = lazy(() => import("./TerminalSession").then((module) => ({ default: module.TerminalSession })));

const store = consoleTerminals;

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts[parts.length - 1] ?? "";
}

function useRepositoryNames(): (path: string) => string | null {
  const { tabs, tabNames } = useWorkspace();
  return (path) => {
    if (!path) return null;
    return tabNames[path] ?? tabs.find((tab) => tab.path === path)?.name ?? (lastSegment(path) || null);
  };
}

const SESSION_PREFIX = "terminal-";

// The console tab whose terminal holds the keyboard focus, if any.
function focusedTab(): TabRef | null {
  const session = document.activeElement?.closest<HTMLElement>("[data-session-id]")?.dataset.sessionId ?? "";
  if (!session.startsWith(SESSION_PREFIX)) return null;
  const id = Number(session.slice(SESSION_PREFIX.length));
  const tab = visibleTabs(store.getState(), store.getActivePath()).find((candidate) => candidate.id === id);
  return tab ? { path: tab.path, id: tab.id } : null;
}

// Keyboard requests from the rest of the window; each one handled is cancelled so its sender knows.
export function useTerminalRequests(): void {
  useEffect(() => {
    const onOpen = () => store.openTerminal();
    const onAdd = (event: Event) => {
      const detail = (event as CustomEvent<{ terminalFocused?: boolean }>).detail;
      const focused = detail?.terminalFocused ? focusedTab() : null;
      const tab = focused ? visibleTabs(store.getState(), store.getActivePath()).find((candidate) => candidate.id === focused.id) : undefined;
      store.add(tab ? paneOf(tab) : "left");
    };
    const onClose = (event: Event) => {
      const target = store.targetOf(focusedTab());
      if (!target) return;
      event.preventDefault();
      store.close(target);
    };
    const onRotate = (event: Event) => {
      const direction = (event as CustomEvent<{ direction?: number }>).detail?.direction === -1 ? -1 : 1;
      event.preventDefault();
      store.rotate(direction);
    };
    window.addEventListener(OPEN_TERMINAL_EVENT, onOpen);
    window.addEventListener(ADD_TERMINAL_TAB_EVENT, onAdd);
    window.addEventListener(CLOSE_TERMINAL_TAB_EVENT, onClose);
    window.addEventListener(ROTATE_TERMINAL_TAB_EVENT, onRotate);
    return () => {
      window.removeEventListener(OPEN_TERMINAL_EVENT, onOpen);
      window.removeEventListener(ADD_TERMINAL_TAB_EVENT, onAdd);
      window.removeEventListener(CLOSE_TERMINAL_TAB_EVENT, onClose);
      window.removeEventListener(ROTATE_TERMINAL_TAB_EVENT, onRotate);
    };
  }, []);
}

const DRAG_DISTANCE_PX = 5;

// Dragging a tab: a press records it, 5 px of movement make it a drag, and the release drops it
// before or after the tab under the pointer, or into the pane under it. The click that ends a
// drag does not select.
function useTabDrag() {
  const drag = useRef<{ ref: TabRef; x: number; y: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);
  useEffect(() => {
    const onMove = (event: globalThis.PointerEvent) => {
      const current = drag.current;
      if (current && Math.hypot(event.clientX - current.x, event.clientY - current.y) >= DRAG_DISTANCE_PX) current.moved = true;
    };
    const onUp = (event: globalThis.PointerEvent) => {
      const current = drag.current;
      drag.current = null;
      if (!current?.moved) return;
      swallowClick.current = true;
      const under = document.elementFromPoint(event.clientX, event.clientY);
      const tab = under?.closest<HTMLElement>("[data-terminal-id]");
      if (tab) {
        const target = { path: tab.dataset.terminalPath ?? "", id: Number(tab.dataset.terminalId) };
        const box = tab.getBoundingClientRect();
        store.dropOnTab(current.ref, target, event.clientX < box.left + box.width / 2 ? "before" : "after");
        return;
      }
      const pane = under?.closest<HTMLElement>("[data-terminal-pane]")?.dataset.terminalPane;
      if (pane === "left" || pane === "right") store.dropOnPane(current.ref, pane);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, []);
  return {
    start: (event: PointerEvent, ref: TabRef) => {
      if (event.button !== 0) return;
      drag.current = { ref, x: event.clientX, y: event.clientY, moved: false };
    },
    /** False for the click that ends a drag. */
    clicked: () => {
      const swallowed = swallowClick.current;
      swallowClick.current = false;
      return !swallowed;
    },
  };
}

interface MenuState {
  tab: VisibleTab;
  x: number;
  y: number;
}

// The tab buttons of one pane, with "Add terminal" (or "Add terminal to right pane") at the end.
export function TerminalTabStrip({ pane }: { pane: Pane }) {
  const state = useTerminals(store);
  const activePath = store.getActivePath();
  const nameOf = useRepositoryNames();
  const [menu, setMenu] = useState<MenuState | null>(null);
  const drag = useTabDrag();
  const split = isSplit(state, activePath);
  const showingTerminal = pane === "right" || (state.bottomTab[activePath] ?? "logs") === "terminal";
  const selected = state.selected[pane];
  const shown = visibleTabs(state, activePath).filter((tab) => paneOf(tab) === pane);

  const openMenu = (event: MouseEvent, tab: VisibleTab) => {
    event.preventDefault();
    setMenu({ tab, x: event.clientX, y: event.clientY });
  };
  const menuItem = (tab: VisibleTab): { label: string; run: () => void } => {
    const ref = { path: tab.path, id: tab.id };
    if (paneOf(tab) === "right") return { label: "Move to left", run: () => store.moveToPane(ref, "left") };
    if (split) return { label: "Move to right", run: () => store.moveToPane(ref, "right") };
    return { label: "Split right", run: () => store.splitRight(ref) };
  };

  return (
    <>
      {shown.map((tab) => {
        const ref = { path: tab.path, id: tab.id };
        const pinned = isPinned(state, tab);
        const active = showingTerminal && selected?.id === tab.id;
        return (
          <div
            key={tab.id}
            className={`console-tab terminal-tab${active ? " active" : ""}`}
            data-terminal-label={tab.label}
            data-terminal-id={tab.id}
            data-terminal-path={tab.path}
            onContextMenu={(event) => openMenu(event, tab)}
          >
            <button
              type="button"
              role="tab"
              aria-selected={active}
              className="terminal-tab-select"
              onPointerDown={(event) => drag.start(event, ref)}
              onClick={() => {
                if (drag.clicked()) store.activate(ref);
              }}
            >
              <Icon name="terminal" /> {terminalTabTitle(tab.label, nameOf(tab.path))}
            </button>
            <button
              type="button"
              className={`terminal-tab-pin${pinned ? " pinned" : ""}`}
              aria-pressed={pinned}
              aria-label={pinned ? "Unpin terminal" : "Pin terminal across repository switches"}
              title={pinned ? "Unpin terminal" : "Pin terminal across repository switches"}
              onClick={() => store.togglePin(ref)}
            >
              <Icon name="pinMark" />
            </button>
            {!pinned && (
              <button type="button" className="terminal-tab-close" aria-label={`Close ${tab.label}`} title="Close terminal" onClick={() => store.close(ref)}>
                ×
              </button>
            )}
          </div>
        );
      })}
      <button
        type="button"
        className="icon-button small console-add-terminal"
        aria-label={pane === "right" ? "Add terminal to right pane" : "Add terminal"}
        title={pane === "right" ? "Add terminal to right pane" : "Add terminal"}
        onClick={() => store.add(pane)}
      >
        <Icon name="plus" />
      </button>
      {menu && (
        <FloatingMenu className="terminal-tab-menu" style={{ left: menu.x, top: menu.y }} label="Terminal tab" focus="first" onDismiss={() => setMenu(null)}>
          {(() => {
            const item = menuItem(menu.tab);
            return (
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  setMenu(null);
                  item.run();
                }}
              >
                {item.label}
              </button>
            );
          })()}
        </FloatingMenu>
      )}
    </>
  );
}

// Every terminal of every repository stays mounted, so hiding a tab never ends its shell; only
// the tab selected in a shown pane is displayed.
export function TerminalArea({ consoleOpen }: { consoleOpen: boolean }) {
  const state = useTerminals(store);
  const activePath = store.getActivePath();
  const { uiSize } = useAppSettingsContext();
  const [shellPath] = useState(readTerminalShellPath);
  const split = isSplit(state, activePath);
  const leftShown = (state.bottomTab[activePath] ?? "logs") === "terminal";
  const visible = new Set(visibleTabs(state, activePath).map((tab) => tab.id));
  const all = Object.entries(state.repositories).flatMap(([path, terminals]) => terminals.sessions.map((tab) => ({ ...tab, path })));
  all.sort((a, b) => a.id - b.id);
  return (
    <>
      {all.map((tab) => {
        const pane = paneOf(tab);
        const shown = consoleOpen && visible.has(tab.id) && state.selected[pane]?.id === tab.id && (pane === "right" ? split : leftShown);
        return (
          <div key={tab.id} className={`terminal-pane-slot ${pane}`} data-terminal-pane={pane} hidden={!shown}>
            <Suspense fallback={null}>
              <TerminalSession
                sessionId={backendSessionId(tab.id)}
                repositoryPath={tab.path}
                shellPath={readTerminalShellPath() || shellPath}
                textSize={uiSize}
                active={shown}
                focused={state.activeTerminal?.id === tab.id}
                focusRequest={state.focusRequest}
              />
            </Suspense>
          </div>
        );
      })}
    </>
  );
}
