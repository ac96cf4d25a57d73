// The title bar's quiet badge for a failed automatic fetch of the active repository: a word or
// two, and on click the sentence with its ways out and git's output folded under "Details".
import { useRef, useState, useSyncExternalStore } from "react";
import { useDismiss } from "../common/useDismiss";
import { autoFetch } from "../store/repositoryControllers";
import { useWorkspace } from "../store/workspace";
import "./backgroundFailure.css";
import { FOCUS_CONSOLE_EVENT } from "../shell/windowEvents";

export function BackgroundFailureBadge() {
  const failure = useSyncExternalStore(autoFetch.failures.subscribe, autoFetch.failures.getState, autoFetch.failures.getState);
  const { activeRepository, command } = useWorkspace();
  const [open, setOpen] = useState(false);
  const popover = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  useDismiss(popover, () => setOpen(false), trigger.current, open);
  if (!failure || failure.path !== activeRepository?.path) return null;
  return (
    <div className="background-failure" data-window-interactive>
      <button
        ref={trigger}
        type="button"
        className="background-failure-badge"
        aria-expanded={open}
        aria-haspopup="dialog"
        title="Automatic fetch failed: show what happened"
        onClick={() => setOpen((now) => !now)}
      >
        <span className="background-failure-dot" aria-hidden="true" />
        {failure.badge}
      </button>
      {open && (
        <div ref={popover} className="background-failure-popover" role="dialog" aria-label="Automatic fetch">
          <p className="background-failure-text">{failure.text}</p>
          <div className="background-failure-actions">
            <button
              type="button"
              disabled={command.pending}
              onClick={() => {
                setOpen(false);
                void autoFetch.retryNow();
              }}
            >
              Fetch now
            </button>
            <button
              type="button"
              onClick={() => {
                setOpen(false);
                window.dispatchEvent(new CustomEvent(FOCUS_CONSOLE_EVENT));
              }}
            >
              Open Logs
            </button>
          </div>
          {failure.details && (
            <details className="background-failure-details">
              <summary>Details</summary>
              <pre>{failure.details}</pre>
            </details>
          )}
        </div>
      )}
    </div>
  );
}
