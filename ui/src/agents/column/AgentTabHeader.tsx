// The agent column's tab strip: one tab per entry of the combined list with its state mark,
// label, pin and close buttons; the active tab renames on a double click; tabs reorder by
// dragging; the strip ends with the new-session and "All open agent tabs" buttons.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { Icon } from "../../common/icons";
import type { AgentWorkspace, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { AgentMark, TimerMark } from "./agentIcons";
import { closable, reorderedIds } from "./agentTabMoves";
import { newSessionAction } from "./newSessionAction";

const DRAG_DISTANCE_PX = 5;

export const RENAME_HINT = "Double-click to rename";

function stateClasses(entry: CombinedAgentTab, active: boolean): string {
  return [
    "agent-tab",
    active && "active",
    entry.pinned && "pinned",
    entry.status === "attention" && "needs-attention",
    entry.status === "completed" && "turn-complete",
    entry.status === "running" && "running",
  ]
    .filter(Boolean)
    .join(" ");
}

function StateMark({ entry }: { entry: CombinedAgentTab }) {
  if (entry.status === "running") return <span className="spinner agent-tab-running" role="img" aria-label="Turn in progress" title="Turn in progress" />;
  if (entry.status === "scheduled") return <TimerMark title="Waiting for a scheduled turn" />;
  return <AgentMark agent={entry.tab.agent} />;
}

// A press records the tab; 5 px of movement make it a drag; the release puts it before or
// after the tab under the pointer. The click that ends a drag does not select.
function useTabDrag(order: readonly number[], onReorder: (ids: number[]) => void) {
  const drag = useRef<{ id: number; x: number; y: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);
  const latest = useRef({ order, onReorder });
  latest.current = { order, onReorder };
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
      const tab = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>("[data-agent-tab-id]");
      if (!tab) return;
      const box = tab.getBoundingClientRect();
      const place = event.clientX < box.left + box.width / 2 ? "before" : "after";
      const next = reorderedIds(latest.current.order, current.id, Number(tab.dataset.agentTabId), place);
      if (next.some((id, index) => id !== latest.current.order[index])) latest.current.onReorder(next);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, []);
  return {
    start: (event: PointerEvent, id: number) => {
      if (event.button === 0) drag.current = { id, x: event.clientX, y: event.clientY, moved: false };
    },
    clicked: () => {
      const swallowed = swallowClick.current;
      swallowClick.current = false;
      return !swallowed;
    },
  };
}

function RenameField({ initial, onSave, onCancel }: { initial: string; onSave: (text: string) => void; onCancel: () => void }) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    if (save) onSave(text);
    else onCancel();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      finish(true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      finish(false);
    }
  };
  return (
    <input
      className="agent-tab-rename"
      aria-label="Session name"
      value={text}
      maxLength={120}
      autoFocus
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => finish(true)}
    />
  );
}

export function AgentTabHeader({ workspace, openTabsMenu }: { workspace: AgentWorkspace; openTabsMenu?: (close: () => void, anchor: HTMLElement | null) => ReactNode }) {
  const [renaming, setRenaming] = useState<number | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const order = workspace.tabs.map((entry) => entry.tab.id);
  const drag = useTabDrag(order, workspace.reorderTabs);
  const stripRef = useRef<HTMLDivElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const addition = newSessionAction(workspace);

  // The active tab stays scrolled into view.
  useEffect(() => {
    stripRef.current?.querySelector<HTMLElement>(".agent-tab.active")?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [workspace.activeTabId, workspace.tabs.length]);

  return (
    <div className="agent-column-header">
      <div
        ref={stripRef}
        className="agent-tab-strip"
        role="tablist"
        aria-label="Agent sessions"
        onWheel={(event) => {
          if (Math.abs(event.deltaY) > Math.abs(event.deltaX)) event.currentTarget.scrollLeft += event.deltaY;
        }}
      >
        {workspace.tabs.map((entry) => {
          const id = entry.tab.id;
          const active = id === workspace.activeTabId;
          return (
            <div key={id} className={stateClasses(entry, active)} data-agent-tab-id={id} data-agent={entry.tab.agent} data-agent-label={entry.label}>
              {renaming === id ? (
                <RenameField
                  initial={entry.label}
                  onSave={(text) => {
                    setRenaming(null);
                    workspace.renameTab(id, text);
                  }}
                  onCancel={() => setRenaming(null)}
                />
              ) : (
                <button
                  type="button"
                  role="tab"
                  aria-selected={active}
                  className="agent-tab-select"
                  title={active ? RENAME_HINT : entry.label}
                  onPointerDown={(event) => drag.start(event, id)}
                  onClick={() => {
                    if (drag.clicked() && !active) workspace.selectTab(id);
                  }}
                  onDoubleClick={() => {
                    if (active) setRenaming(id);
                  }}
                >
                  <StateMark entry={entry} />
                  <span className="agent-tab-label">{entry.label}</span>
                </button>
              )}
              <button
                type="button"
                className={`agent-tab-pin${entry.pinned ? " pinned" : ""}`}
                aria-pressed={entry.pinned}
                aria-label={entry.pinned ? "Unpin session" : "Pin session across repository switches"}
                title={entry.pinned ? "Unpin session" : "Pin session across repository switches"}
                onClick={() => workspace.setPinned(id, !entry.pinned)}
              >
                <Icon name="pinMark" />
              </button>
              {closable(entry) && (
                <button type="button" className="agent-tab-close" aria-label={`Close ${entry.label}`} title="Close session" onClick={() => workspace.closeTab(id)}>
                  <Icon name="close" />
                </button>
              )}
            </div>
          );
        })}
      </div>
      <div className="agent-column-header-actions">
        {addition && (
          <button type="button" className="agent-header-button" aria-label={addition.label} title={addition.label} onClick={addition.run}>
            <Icon name="plus" />
          </button>
        )}
        {openTabsMenu && (
          <span className="agent-open-tabs">
            <button
              ref={menuButton}
              type="button"
              className={`agent-header-button${menuOpen ? " active" : ""}`}
              aria-label="All open agent tabs"
              title="All open agent tabs"
              aria-haspopup="dialog"
              aria-expanded={menuOpen}
              onClick={() => setMenuOpen(!menuOpen)}
            >
              <Icon name="chevronDown" />
            </button>
            {menuOpen && openTabsMenu(() => setMenuOpen(false), menuButton.current)}
          </span>
        )}
      </div>
    </div>
  );
}
