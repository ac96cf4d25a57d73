// Why the composer is gone: another program writes this conversation (the view follows it and
// can try again), or Claude Code is off and the saved conversation is only shown.
import { DISABLED_NOTE, DISABLED_TITLE, FOLLOWING_TEXT, FOLLOWING_TITLE, RELOAD_LABEL, type ReadOnlyMode } from "./readOnlyMode";

export function ReadOnlyNotice({ mode, sessionName, conversationId, onRetry }: { mode: ReadOnlyMode; sessionName: string; conversationId: string | null; onRetry(): void }) {
  if (mode.kind === "disabled") {
    return (
      <section className="claude-read-only" role="note">
        <h3>{DISABLED_TITLE}</h3>
        <p>
          {sessionName} {DISABLED_NOTE}
        </p>
      </section>
    );
  }
  return (
    <section className="claude-read-only" role="note">
      <h3>{FOLLOWING_TITLE}</h3>
      <p>
        {sessionName} {FOLLOWING_TEXT}
      </p>
      {conversationId && <p className="claude-read-only-id">Session ID {conversationId}</p>}
      <button type="button" className="secondary small" onClick={onRetry}>
        {RELOAD_LABEL}
      </button>
      <details>
        <summary>Technical details</summary>
        <pre>{mode.message}</pre>
      </details>
    </section>
  );
}
