// The side form panel in the review column's place: a handle that moves it to the other side of
// the graph, a title with the repository, a close button, and Escape closing it unless busy.
import type { ReactNode } from "react";
import { Icon } from "../common/icons";
import { hostingViews } from "./hostingViews";
import { useEscapeFirst } from "./useEscapeFirst";

interface SideFormPanelProps {
  title: string;
  repository: string;
  closeLabel: string;
  side: "left" | "right";
  busy: boolean;
  children: ReactNode;
}

/** A form that could not load: the failure and a retry. */
export function FormLoadFailure({ error, onRetry }: { error: string; onRetry(): void }) {
  return (
    <div className="hosting-form-body">
      <p className="hosting-form-error" role="alert">
        {error}
      </p>
      <div className="hosting-form-actions">
        <button type="button" className="secondary" onClick={onRetry}>
          Retry
        </button>
      </div>
    </div>
  );
}

export function SideFormPanel({ title, repository, closeLabel, side, busy, children }: SideFormPanelProps) {
  const close = hostingViews.closeForm;
  // Before the run details' own Escape, which then leaves them open.
  useEscapeFirst(close, !busy);
  return (
    <aside className={`hosting-form-panel side-${side}`} aria-label={title}>
      <header>
        <button
          type="button"
          className="icon-button small"
          aria-label="Move form panel to the other side"
          title="Drag to either side of the graph"
          onClick={hostingViews.switchFormSide}
          onKeyDown={(event) => {
            if (event.key !== "Enter" && event.key !== " ") return;
            event.preventDefault();
            hostingViews.switchFormSide();
          }}
        >
          ⇆
        </button>
        <h2>
          {title}
          <span className="hosting-form-note">{` ${repository}`}</span>
        </h2>
        <button type="button" className="icon-button small" aria-label={closeLabel} title={closeLabel} disabled={busy} onClick={close}>
          <Icon name="close" />
        </button>
      </header>
      {children}
    </aside>
  );
}
