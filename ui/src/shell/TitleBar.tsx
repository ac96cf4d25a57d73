// The window's own title bar: the tab strip, a free drag zone, settings, the status indicator
// and the window controls (the window has no native frame).
import type { MouseEvent, ReactNode } from "react";
import { startWindowDragging, toggleWindowMaximize } from "../ipc";
import { IDLE_STATUS } from "./activity";
import { Icon } from "../common/icons";
import { titleBarPress } from "./titleBarDrag";
import { WindowControls } from "./WindowControls";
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
  activity,
  tabStrip,
  actions,
  settingsOpen,
  onToggleSettings,
}: {
  inShell: boolean;
  showWindowControls: boolean;
  activity: string | null;
  tabStrip: ReactNode;
  // Repository actions left of the settings button (only with an active repository).
  actions?: ReactNode;
  settingsOpen: boolean;
  onToggleSettings: () => void;
}) {
  const status = activity ?? IDLE_STATUS;
  return (
    <header className="titlebar" onMouseDown={(event) => onTitleBarMouseDown(event, inShell)}>
      <div className="titlebar-spacer" />
      <div className="titlebar-tabs">{tabStrip}</div>
      <div className="titlebar-drag" data-titlebar-drag />
      <div className="titlebar-actions">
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
        <div className="titlebar-status" role="status" aria-label={status} title={status}>
          <span className={activity ? "spinner" : "dot"} />
        </div>
      </div>
      {showWindowControls && <WindowControls />}
    </header>
  );
}
