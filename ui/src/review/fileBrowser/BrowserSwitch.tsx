// The review pane's switch between the changed files of what is selected and the browser of
// the repository's files; it cannot be pressed while the browser cannot show.
import type { FileListMode } from "./browserStorage";
import { listModes } from "./fileBrowserController";
import { NOT_CHECKED_OUT_TEXT } from "./listMode";

export function BrowserSwitch({ path, possible, mode }: { path: string; possible: boolean; mode: FileListMode }) {
  const browsing = mode === "repository";
  const title = !possible ? NOT_CHECKED_OUT_TEXT : browsing ? "Show changed files" : "Browse repository files";
  return (
    <button
      type="button"
      className={`secondary small file-browser-switch${browsing ? " active" : ""}`}
      aria-pressed={browsing}
      disabled={!possible}
      title={title}
      aria-label={title}
      onClick={() => listModes.setMode(path, browsing ? "commit" : "repository")}
    >
      {browsing ? "Changes" : "All files"}
    </button>
  );
}
