import type { MouseEvent } from "react";
import { closeWindow, minimizeWindow, startWindowDragging, toggleWindowMaximize } from "../ipc";

const INTERACTIVE = "button, input, textarea, select, a, [role='button'], [data-window-interactive]";

function onTitleBarMouseDown(event: MouseEvent<HTMLElement>, inShell: boolean) {
  if (!inShell || event.button !== 0) return;
  if ((event.target as HTMLElement).closest(INTERACTIVE)) return;
  event.preventDefault();
  const action = event.detail === 2 ? toggleWindowMaximize() : startWindowDragging();
  action.catch(() => undefined);
}

export function TitleBar({
  inShell,
  showWindowControls,
  activity,
}: {
  inShell: boolean;
  showWindowControls: boolean;
  activity: string | null;
}) {
  const status = activity ?? "All good";
  return (
    <header className="titlebar" onMouseDown={(event) => onTitleBarMouseDown(event, inShell)}>
      <div className="titlebar-brand">Vellumark</div>
      <div className="titlebar-drag" />
      <div className="titlebar-status" aria-label={status} title={status}>
        <span className={activity ? "spinner" : "dot"} />
      </div>
      {showWindowControls && (
        <div className="window-controls" data-window-interactive>
          <button type="button" aria-label="Minimize" title="Minimize" onClick={() => minimizeWindow().catch(() => undefined)}>
            <svg viewBox="0 0 10 10"><path d="M1 5h8" /></svg>
          </button>
          <button
            type="button"
            aria-label="Maximize or restore"
            title="Maximize or restore"
            onClick={() => toggleWindowMaximize().catch(() => undefined)}
          >
            <svg viewBox="0 0 10 10"><rect x="1.5" y="1.5" width="7" height="7" /></svg>
          </button>
          <button type="button" className="close" aria-label="Close" title="Close" onClick={() => closeWindow().catch(() => undefined)}>
            <svg viewBox="0 0 10 10"><path d="M1.5 1.5l7 7M8.5 1.5l-7 7" /></svg>
          </button>
        </div>
      )}
    </header>
  );
}
