// A modal layer: a backdrop that closes on a press, Escape to close, and a panel announced to
// assistive technology as a modal dialog.
import { useEffect, useId, useRef, type ReactNode } from "react";
import { Icon } from "./icons";
import "./modal.css";

export function Modal({
  title,
  closeLabel,
  onClose,
  closeDisabled = false,
  className,
  placement = "centre",
  children,
}: {
  title: string;
  closeLabel: string;
  onClose: () => void;
  closeDisabled?: boolean;
  className?: string;
  // "below-titlebar" hangs the panel from the title bar's right end (popovers).
  placement?: "centre" | "below-titlebar";
  children: ReactNode;
}) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || closeDisabled || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose, closeDisabled]);

  useEffect(() => {
    panel.current?.focus();
  }, []);

  return (
    <div
      className={`modal-backdrop modal-${placement}`}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !closeDisabled) onClose();
      }}
    >
      <div
        ref={panel}
        className={`modal-panel ${className ?? ""}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <header className="modal-header">
          <h2 id={titleId}>{title}</h2>
          <button
            type="button"
            className="icon-button"
            aria-label={closeLabel}
            title={closeLabel}
            disabled={closeDisabled}
            onClick={onClose}
          >
            <Icon name="dismiss" />
          </button>
        </header>
        {children}
      </div>
    </div>
  );
}
