// The panel at the bottom of the window that follows the active repository's git commands.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { readConsoleHeight, writeConsoleHeight } from "../preferences/preferences";
import type { GitOperationLogEntry } from "../repository/types";
import { Icon } from "../common/icons";
import { consoleTerminals, operationConsole, useOperationConsole } from "../store/repositoryControllers";
import { TerminalArea, TerminalTabStrip, useTerminalRequests } from "./ConsoleTerminals";
import { useTerminals } from "./terminalStore";
import { isSplit } from "./terminalTabs";
import { clampConsoleHeight, CONSOLE_KEY_STEP, entryState, isNearBottom, shownOutput, visibleEntries } from "./consoleModel";
import { formatTimeOfDay } from "./timeOfDay";
import "./console.css";
import { FOCUS_CONSOLE_EVENT } from "../shell/windowEvents";


export function RepositoryConsole({ hasRepository }: { hasRepository: boolean }) {
  const state = useOperationConsole();
  const terminals = useTerminals(consoleTerminals);
  useTerminalRequests();
  const activePath = consoleTerminals.getActivePath();
  const showLogs = (terminals.bottomTab[activePath] ?? "logs") === "logs";
  const split = isSplit(terminals, activePath);
  const [height, setHeight] = useState(() => readConsoleHeight(window.innerHeight));
  const [resizing, setResizing] = useState(false);
  const stick = useRef(true);
  const content = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLElement>(null);
  const drag = useRef<{ startY: number; startHeight: number; last: number } | null>(null);

  const shown = visibleEntries(state.entries, state.hideAutomatic);
  const hidden = state.entries.length - shown.length;

  const toBottom = () => {
    const element = content.current;
    if (element) element.scrollTop = element.scrollHeight;
  };

  useLayoutEffect(() => {
    if (!state.open || !showLogs) return;
    stick.current = true;
    toBottom();
  }, [state.open, state.path, showLogs]);

  // New output, or entries shown or hidden by the filter, keep the end in view while sticking.
  useLayoutEffect(() => {
    if (state.open && stick.current) toBottom();
  }, [state.entries, state.hideAutomatic, state.open]);

  useEffect(() => {
    const onResize = () => setHeight((current) => clampConsoleHeight(current, window.innerHeight));
    const onFocusConsole = () => {
      consoleTerminals.showLogs();
      operationConsole.setOpen(true);
      requestAnimationFrame(() => panel.current?.focus());
    };
    window.addEventListener("resize", onResize);
    window.addEventListener(FOCUS_CONSOLE_EVENT, onFocusConsole);
    return () => {
      window.removeEventListener("resize", onResize);
      window.removeEventListener(FOCUS_CONSOLE_EVENT, onFocusConsole);
    };
  }, []);

  useEffect(() => {
    if (!resizing) return;
    const end = () => {
      setResizing(false);
      if (drag.current) writeConsoleHeight(drag.current.last, window.innerHeight);
      drag.current = null;
    };
    document.documentElement.classList.add("console-resizing");
    window.addEventListener("blur", end);
    return () => {
      document.documentElement.classList.remove("console-resizing");
      window.removeEventListener("blur", end);
    };
  }, [resizing]);

  const onSeparatorDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { startY: event.clientY, startHeight: height, last: height };
    setResizing(true);
  };
  const onSeparatorMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    const next = clampConsoleHeight(drag.current.startHeight + drag.current.startY - event.clientY, window.innerHeight);
    drag.current.last = next;
    setHeight(next);
  };
  const onSeparatorUp = () => {
    if (!drag.current) return;
    writeConsoleHeight(drag.current.last, window.innerHeight);
    drag.current = null;
    setResizing(false);
  };
  const onSeparatorKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === "ArrowUp" ? CONSOLE_KEY_STEP : event.key === "ArrowDown" ? -CONSOLE_KEY_STEP : 0;
    if (step === 0) return;
    event.preventDefault();
    setHeight(writeConsoleHeight(clampConsoleHeight(height + step, window.innerHeight), window.innerHeight));
  };

  return (
    <section
      ref={panel}
      className={`repository-console${state.open ? " open" : ""}`}
      aria-label="Repository console"
      tabIndex={-1}
      style={state.open ? { height } : undefined}
    >
      {state.open && (
        <div
          className="console-separator"
          role="separator"
          aria-orientation="horizontal"
          aria-label="Resize repository console"
          aria-valuenow={height}
          tabIndex={0}
          onPointerDown={onSeparatorDown}
          onPointerMove={onSeparatorMove}
          onPointerUp={onSeparatorUp}
          onPointerCancel={onSeparatorUp}
          onKeyDown={onSeparatorKey}
        />
      )}
      <div className={`console-bar${split && state.open ? " split" : ""}`}>
        <div
          className="console-tabs"
          role="tablist"
          aria-label="Bottom panels"
          data-terminal-pane="left"
          onWheel={(event) => {
            // A vertical wheel scrolls the tabs sideways.
            if (Math.abs(event.deltaY) > Math.abs(event.deltaX)) event.currentTarget.scrollLeft += event.deltaY;
          }}
        >
          <button
            type="button"
            role="tab"
            aria-selected={showLogs}
            className={`console-tab logs-tab${showLogs ? " active" : ""}`}
            onClick={() => {
              consoleTerminals.showLogs();
              if (!state.open) operationConsole.setOpen(true);
            }}
          >
            <Icon name="terminal" /> Logs
            {shown.length > 0 && <span className="console-count">{shown.length}</span>}
          </button>
          <TerminalTabStrip pane="left" />
        </div>
        {/* Split, the right pane's tabs share the bar's row and start where the pane starts. */}
        <div className="console-bar-end">
        {split && state.open && (
          <div className="console-right-bar" role="tablist" aria-label="Right terminal pane" data-terminal-pane="right">
            <TerminalTabStrip pane="right" />
          </div>
        )}
        <div className="console-tools">
          {state.open && showLogs && (
            <>
              <label className="console-hide-auto" title="Hide periodic background fetch operations from this view">
                <input
                  type="checkbox"
                  checked={state.hideAutomatic}
                  onChange={(event) => operationConsole.setHideAutomatic(event.currentTarget.checked)}
                />
                Hide auto fetches
                {hidden > 0 && <span className="console-count">{hidden}</span>}
              </label>
              <button
                type="button"
                className="icon-button small"
                aria-label="Clear Git operation log"
                title="Clear log"
                disabled={!hasRepository || state.entries.length === 0}
                onClick={() => void operationConsole.clear()}
              >
                <Icon name="trash" />
              </button>
            </>
          )}
          <button
            type="button"
            className="icon-button small"
            aria-label={state.open ? "Close console" : "Open console"}
            title={state.open ? "Close console" : "Open console"}
            onClick={() => operationConsole.setOpen(!state.open)}
          >
            <Icon name={state.open ? "chevronDown" : "chevronRight"} className={state.open ? "" : "rotate-up"} />
          </button>
        </div>
        </div>
      </div>
      <div className={`console-body${split ? " split" : ""}`} hidden={!state.open}>
        <TerminalArea consoleOpen={state.open} />
        {state.open && showLogs && (
          <div
            ref={content}
            className="console-content"
            data-terminal-pane="left"
            onScroll={(event) => {
              const element = event.currentTarget;
              stick.current = isNearBottom(element.scrollHeight, element.scrollTop, element.clientHeight);
            }}
          >
            {!hasRepository ? (
              <p className="console-empty">Open a repository to monitor Git operations.</p>
            ) : state.entries.length === 0 ? (
              <p className="console-empty">Git commands triggered by application actions will appear here.</p>
            ) : shown.length === 0 ? (
              <p className="console-empty">Only hidden automatic fetches are in the log.</p>
            ) : (
              shown.map((entry) => <ConsoleEntry key={entry.id} entry={entry} />)
            )}
          </div>
        )}
      </div>
    </section>
  );
}

function ConsoleEntry({ entry }: { entry: GitOperationLogEntry }) {
  const status = entryState(entry);
  return (
    <article className={`console-entry ${status}`} data-entry-id={entry.id} data-automatic={entry.automatic || undefined}>
      <div className="console-entry-head">
        <time className="console-time">{formatTimeOfDay(entry.finishedAt)}</time>
        <code className="console-command">$ {entry.command}</code>
        {entry.automatic && <span className="console-auto">auto</span>}
        <span className={`console-status ${status}`}>{status}</span>
        {status === "running" && (
          <button
            type="button"
            className="console-cancel"
            title="Cancel operation"
            aria-label={`Cancel ${entry.command}`}
            onClick={() => void operationConsole.cancel(entry)}
          >
            <Icon name="stop" />
          </button>
        )}
      </div>
      {entry.output !== "" && <pre className="console-output">{shownOutput(entry)}</pre>}
    </article>
  );
}
