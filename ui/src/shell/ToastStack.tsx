// Feedback of repository commands: the error, or else the message, stacked just above the
// console's bar at the graph pane's lower left, so no toast covers the sidebar's footer, the Logs
// tab or the console's text. An error says what happened with its ways out as buttons; what git
// printed stays folded under "Details" (and in the console's Logs).
import { useLayoutEffect, useState } from "react";
import { Icon } from "../common/icons";
import type { FailureWayOut } from "../ipc/failurePresentation";
import "./toasts.css";
import { shownText } from "../common/shownNames";
import { FOCUS_CONSOLE_EVENT } from "./windowEvents";

const EDGE = 14;
const ABOVE_CONSOLE = 8;

/** Where the stack stands: beside the console when there is one, else the window's corner. */
function useStackAnchor(): { left: number; bottom: number } {
  const [anchor, setAnchor] = useState({ left: EDGE, bottom: EDGE });
  useLayoutEffect(() => {
    const place = () => {
      const console = document.querySelector(".repository-console");
      const box = console?.getBoundingClientRect();
      const next = box && box.width > 0 ? { left: Math.round(box.left) + EDGE, bottom: Math.round(window.innerHeight - box.top) + ABOVE_CONSOLE } : { left: EDGE, bottom: EDGE };
      setAnchor((now) => (now.left === next.left && now.bottom === next.bottom ? now : next));
    };
    place();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    const console = document.querySelector(".repository-console");
    if (console && observer) observer.observe(console);
    const sidebar = document.querySelector(".repository-sidebar");
    if (sidebar && observer) observer.observe(sidebar);
    window.addEventListener("resize", place);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
  });
  return anchor;
}

const openLogs = (): void => void window.dispatchEvent(new CustomEvent(FOCUS_CONSOLE_EVENT));

export function ToastStack({
  error,
  details = null,
  waysOut = [],
  message,
  onDismiss,
}: {
  error: string | null;
  details?: string | null;
  waysOut?: readonly FailureWayOut[];
  message: string | null;
  onDismiss: () => void;
}) {
  const anchor = useStackAnchor();
  const text = error ?? message;
  // One or two ways out; the Logs hold git's whole output when the action offers fewer.
  const buttons: readonly FailureWayOut[] = error && details && waysOut.length < 2 ? [...waysOut, { label: "Open Logs", run: openLogs }] : error ? waysOut : [];
  return (
    <div className="toast-stack" aria-live="polite" style={{ left: anchor.left, bottom: anchor.bottom }}>
      {text && (
        <div className={`toast ${error ? "toast-error" : "toast-message"}`} role={error ? "alert" : "status"}>
          {/* First in the page's order (drawn last): the toast's first button always dismisses it. */}
          <button type="button" className="icon-button toast-dismiss" aria-label="Dismiss notification" title="Dismiss notification" onClick={onDismiss}>
            <Icon name="dismiss" />
          </button>
          <div className="toast-body">
            <span className="toast-text">{shownText(text)}</span>
            {buttons.length > 0 && (
              <div className="toast-ways-out">
                {buttons.map((way) => (
                  <button key={way.label} type="button" className="toast-way-out" onClick={way.run}>
                    {way.label}
                  </button>
                ))}
              </div>
            )}
            {error && details && (
              <details className="toast-details">
                <summary>Details</summary>
                <pre>{details}</pre>
              </details>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
