// Minimise, maximise and close, drawn by the page because the window has no native frame.
import { Icon } from "../common/icons";
import { closeWindow, minimizeWindow, toggleWindowMaximize } from "../ipc";

const ignore = () => undefined;

export function WindowControls() {
  return (
    <div className="window-controls" data-window-interactive>
      <button type="button" aria-label="Minimize" title="Minimize" onClick={() => void minimizeWindow().catch(ignore)}>
        <Icon name="windowMinimize" />
      </button>
      <button
        type="button"
        aria-label="Maximize or restore"
        title="Maximize or restore"
        onClick={() => void toggleWindowMaximize().catch(ignore)}
      >
        <Icon name="windowMaximize" />
      </button>
      <button type="button" className="close" aria-label="Close" title="Close" onClick={() => void closeWindow().catch(ignore)}>
        <Icon name="windowClose" />
      </button>
    </div>
  );
}
