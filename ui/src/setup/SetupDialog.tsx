// The setup dialog: a modal above a backdrop that keeps the keyboard inside it.
import { useEffect, useId, useRef } from "react";
import { Icon } from "../common/icons";
import { useAppTransientUiContext } from "../shell/AppTransientUiProvider";
import { focusCandidates, trappedTarget } from "./focusTrap";
import { SetupWizard } from "./SetupWizard";
import "../common/modal.css";
import "../settings/settings.css";
import "./setup.css";

export function SetupDialog({ onGitDetected }: { onGitDetected: () => void }) {
  const { dispatch } = useAppTransientUiContext();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const close = () => dispatch({ type: "close-setup" });
  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopImmediatePropagation();
        closeRef.current();
        return;
      }
      if (event.key !== "Tab" || !panel.current) return;
      const candidates = focusCandidates(panel.current);
      if (candidates.length === 0) {
        event.preventDefault();
        return;
      }
      const target = trappedTarget(candidates, document.activeElement, panel.current, event.shiftKey);
      if (target) {
        event.preventDefault();
        target.focus();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      if (previous && document.contains(previous)) previous.focus();
    };
  }, []);

  return (
    <div className="modal-backdrop setup-backdrop">
      <div
        ref={panel}
        className="modal-panel settings-popover setup-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onMouseDown={(event) => event.stopPropagation()}
      >
        <header className="modal-header">
          <h2 id={titleId}>Setup Vellumark</h2>
          <button type="button" className="icon-button" aria-label="Close setup" title="Close setup" onClick={close}>
            <Icon name="dismiss" />
          </button>
        </header>
        <SetupWizard onGitDetected={onGitDetected} onClose={close} />
      </div>
    </div>
  );
}
