// The window's own title bar: the tab strip, a free drag zone, the update control, settings, shortcuts,
// the status indicator and the window controls (the window has no native frame).
import type { MouseEvent, ReactNode } from "react";
import { startWindowDragging, toggleWindowMaximize } from "../ipc";
import type { StatusIndicator } from "./activity";
import { Icon } from "../common/icons";
import { titleBarPress } from "./titleBarDrag";
import { WindowControls } from "./WindowControls";
import { AppUpdateControl } from "../updates/AppUpdateControl";
import "./titlebar.css";

function onTitleBarMouseDown(event: MouseEvent<HTMLElement>, inShell: boolean) {
  const press = titleBarPress(
    { button: event.button, detail: event.detail, target: event.target as HTMLElement },
    inShell,
  );
  if (!press) return;
  event.preventDefault();
  (press === "toggle-maximize" ? toggleWindowMaximize() : startWindowDragging()).catch(() => undefined);
}

export function TitleBar({
  inShell,
  showWindowControls,
  status,
  tabStrip,
  actions,
  settingsOpen,
  onToggleSettings,
  shortcutsOpen = false,
  onToggleShortcuts,
}: {
  inShell: boolean;
  showWindowControls: boolean;
  status: StatusIndicator;
  tabStrip: ReactNode;
  // Repository actions left of the settings button (only with an active repository).
  actions?: ReactNode;
  settingsOpen: boolean;
  onToggleSettings: () => void;
  shortcutsOpen?: boolean;
  // The shortcuts button is there only with an active repository.
  onToggleShortcuts?: () => void;
}) {
  return (
    <header className="titlebar" onMouseDown={(event) => onTitleBarMouseDown(event, inShell)}>
      <div className="titlebar-spacer" />
      <div className="titlebar-tabs">{tabStrip}</div>
      <div className="titlebar-drag" data-titlebar-drag />
      <div className="titlebar-actions">
        <AppUpdateControl />
        {actions}
        <button
          type="button"
          className={`titlebar-button${settingsOpen ? " active" : ""}`}
          aria-label="Settings"
          title="Settings"
          aria-expanded={settingsOpen}
          onClick={onToggleSettings}
        >
          <Icon name="settings" />
        </button>
        {onToggleShortcuts && (
          <button
            type="button"
            className={`titlebar-button${shortcutsOpen ? " active" : ""}`}
            aria-label="Keyboard shortcuts"
            title="Keyboard shortcuts"
            aria-expanded={shortcutsOpen}
            onClick={onToggleShortcuts}
          >
            <Icon name="keyboard" />
          </button>
        )}
        <div className={`titlebar-status is-${status.kind}`} role="status" aria-label={status.label} title={status.label} data-status={status.kind}>
          <span className={status.kind === "busy" ? "spinner" : "dot"} />
        </div>
      </div>
      {showWindowControls && <WindowControls />}
    </header>
  );
}
