// Claude Code lost its sign-in: the card's title says so, a button opens the system terminal on
// Claude Code's own sign-in and another retries once the user has completed it there; Claude
// Code's own error text waits under "Details".
import { SIGN_IN_BUTTON, SIGN_IN_COMMAND, SIGN_IN_NOTE_AFTER, SIGN_IN_NOTE_BEFORE, SIGN_IN_OPENING, SIGN_IN_RETRY, SIGN_IN_TITLE } from "./signIn";

interface Props {
  error: string;
  signingIn: boolean;
  canSignIn: boolean;
  onSignIn(): void;
  onRetry(): void;
}

export function SignInCard({ error, signingIn, canSignIn, onSignIn, onRetry }: Props) {
  return (
    <section className="claude-card claude-sign-in" role="alert" aria-label={SIGN_IN_TITLE}>
      <h3 className="claude-card-title">{SIGN_IN_TITLE}</h3>
      <div className="claude-card-buttons">
        <button type="button" className="primary small" disabled={signingIn || !canSignIn} onClick={onSignIn}>
          {signingIn ? SIGN_IN_OPENING : SIGN_IN_BUTTON}
        </button>
        <button type="button" className="secondary small" onClick={onRetry}>
          {SIGN_IN_RETRY}
        </button>
      </div>
      <p className="claude-card-status">
        {SIGN_IN_NOTE_BEFORE}
        <code>{SIGN_IN_COMMAND}</code>
        {SIGN_IN_NOTE_AFTER}
      </p>
      <details className="claude-card-details">
        <summary>Details</summary>
        <p className="claude-card-error">{error}</p>
      </details>
    </section>
  );
}
