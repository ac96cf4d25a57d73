// Minimise, maximise and close, drawn by the page because the window has no native frame.
import { closeWindow, minimizeWindow, toggleWindowMaximize } from "../ipc";

const ignore = () => undefined;

export function WindowControls() {
  return (
    <div className="window-controls" data-window-interactive>
      <button type="button" aria-label="Minimize" title="Minimize" onClick={() => minimizeWindow().catch(ignore)}>
        <svg viewBox="0 0 10 10" aria-hidden="true">
          <path d="M1 5h8" />
        </svg>
      </button>
      <button
        type="button"
        aria-label="Maximize or restore"
        title="Maximize or restore"
        onClick={() => toggleWindowMaximize().catch(ignore)}
      >
        <svg viewBox="0 0 10 10" aria-hidden="true">
          <rect x="1.5" y="1.5" width="7" height="7" />
        </svg>
      </button>
      <button type="button" className="close" aria-label="Close" title="Close" onClick={() => closeWindow().catch(ignore)}>
        <svg viewBox="0 0 10 10" aria-hidden="true">
          <path d="M1.5 1.5l7 7M8.5 1.5l-7 7" />
        </svg>
      </button>
    </div>
  );
}
