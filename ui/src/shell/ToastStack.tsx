// Feedback of repository commands at the window's lower left: the error, or else the message.
import { Icon } from "../common/icons";
import "./toasts.css";
import { shownText } from "../common/shownNames";

export function ToastStack({
  error,
  message,
  onDismiss,
}: {
  error: string | null;
  message: string | null;
  onDismiss: () => void;
}) {
  const text = error ?? message;
  return (
    <div className="toast-stack" aria-live="polite">
      {text && (
        <div className={`toast ${error ? "toast-error" : "toast-message"}`} role={error ? "alert" : "status"}>
          <span>{shownText(text)}</span>
          <button type="button" className="icon-button" aria-label="Dismiss notification" title="Dismiss notification" onClick={onDismiss}>
            <Icon name="dismiss" />
          </button>
        </div>
      )}
    </div>
  );
}
