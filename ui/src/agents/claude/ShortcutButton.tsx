// A request card's button with its Ctrl/Cmd digit: named in the key-shortcut attribute (which
// the window's handler reads) and shown as a key label; a button without a digit has neither.
import { shortcutLabel } from "../requests/promptNotifications";

const isMac = () => typeof navigator !== "undefined" && /Mac/i.test(navigator.platform);

export function ShortcutButton({ digit, label, disabled, primary, onClick }: { digit: number | null; label: string; disabled?: boolean; primary?: boolean; onClick(): void }) {
  return (
    <button type="button" className={primary ? "primary small" : "secondary small"} disabled={disabled} aria-keyshortcuts={digit === null ? undefined : `Control+${digit} Meta+${digit}`} onClick={onClick}>
      {label}
      {digit !== null && <kbd className="claude-card-key">{shortcutLabel(digit, isMac())}</kbd>}
    </button>
  );
}
