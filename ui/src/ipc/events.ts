import type { NativeEvent } from "./bridge";
import { transport } from "./transport";

export const REMOTE_TAGS_UPDATED_EVENT = "repository-remote-tags-updated";
export const MARKDOWN_PDF_EXPORT_PROGRESS_EVENT = "markdown-pdf-export-progress";
/** Files from the desktop dropped on the window: {paths, position} in device pixels. */
export const FILE_DROP_EVENT = "vellumark://file-drop";
/** A later launch of the program hands its command line's path (or nothing) to this window. */
export const LATER_LAUNCH_EVENT = "later-launch";
export const MENU_EVENTS = [
  "show-about",
  "focus-reference-filter",
  "check-for-updates",
  "open-repository-folder",
  "open-repository-in-ide",
  "open-worktrees",
] as const;
export type MenuEvent = (typeof MENU_EVENTS)[number];

export const claudeEventName = (sessionId: string) => `vellumark:claude-event:${sessionId}`;
export const codexEventName = (sessionId: string) => `vellumark:codex-event:${sessionId}`;
export const terminalOutputEventName = (sessionId: string) => `vellumark:terminal-output:${sessionId}`;

// Subscribes to a backend event. The returned function ends the subscription; called before
// the shell confirmed it, it ends the subscription as soon as the confirmation arrives.
// `standing` is called once the subscription stands, or could not be made (at once outside the
// shell, where nothing is subscribed).
export function listenNative<T>(event: string, handler: (payload: T) => void, standing?: () => void): () => void {
  const channel = transport();
  if (!channel.inShell) {
    standing?.();
    return () => undefined;
  }
  let ended = false;
  let unlisten: (() => void) | undefined;
  channel
    .listen(event, (message: NativeEvent) => {
      if (!ended) handler(message.payload as T);
    })
    .then(
      (stop) => {
        if (ended) stop();
        else unlisten = stop;
        standing?.();
      },
      () => standing?.(),
    );
  return () => {
    if (ended) return;
    ended = true;
    unlisten?.();
  };
}

function slashed(path: string): string {
  return path.replaceAll("\\", "/");
}

// The remote-tag cache refreshed for a repository: calls back when it is the active one.
export function listenRemoteTagsUpdated(activePath: () => string | undefined, onUpdated: () => void, standing?: () => void): () => void {
  return listenNative<unknown>(
    REMOTE_TAGS_UPDATED_EVENT,
    (payload) => {
      const active = activePath();
      if (typeof payload === "string" && active !== undefined && slashed(payload) === slashed(active)) {
        onUpdated();
      }
    },
    standing,
  );
}

export function listenMenuEvent(event: MenuEvent, handler: () => void): () => void {
  return listenNative<null>(event, () => handler());
}
