// A menu floating above the page: announced as a menu, closed by a press outside it (and
// outside its trigger), a window resize or Escape, and given focus when it opens.
import { useEffect, useRef, type CSSProperties, type ReactNode } from "react";
import { useDismiss } from "./useDismiss";
import "./menu.css";

interface Props {
  className: string;
  style?: CSSProperties;
  label?: string;
  /** Closes the menu; without it the menu's owner closes it. */
  onDismiss?: () => void;
  trigger?: HTMLElement | null;
  /** "menu" focuses the menu itself (it becomes focusable), "first" its first button. */
  focus?: "menu" | "first" | "none";
  children: ReactNode;
}

export function FloatingMenu({ className, style, label, onDismiss, trigger, focus = "none", children }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onDismiss ?? ignore, trigger, onDismiss !== undefined);
  useEffect(() => {
    if (focus === "menu") ref.current?.focus();
    else if (focus === "first") ref.current?.querySelector<HTMLButtonElement>("button")?.focus();
  }, [focus]);
  return (
    <div ref={ref} className={`floating-menu ${className}`} style={style} role="menu" tabIndex={focus === "menu" ? -1 : undefined} aria-label={label}>
      {children}
    </div>
  );
}

const ignore = () => undefined;
