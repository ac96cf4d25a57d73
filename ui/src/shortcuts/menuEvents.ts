// The native menu's events, listened to from start until the holder goes away. Three open or
// focus things here; the sidebar's three are sent on as in-page window events of the same names.
import type { MenuEvent } from "../ipc/events";
import { OPEN_REPOSITORY_FOLDER_EVENT, OPEN_REPOSITORY_IN_IDE_EVENT, OPEN_WORKTREES_EVENT } from "../shell/windowEvents";

export interface MenuHandlers {
  showAbout(): void;
  focusReferenceFilter(): void;
  checkForUpdates(): void;
  /** Sends an in-page window event. */
  send(name: (typeof FORWARDED)[number]): void;
}

const FORWARDED = [OPEN_REPOSITORY_FOLDER_EVENT, OPEN_REPOSITORY_IN_IDE_EVENT, OPEN_WORKTREES_EVENT] as const;

/** Subscribes every menu event; the returned function ends all of them (late confirmations included). */
export function installMenuListeners(listen: (event: MenuEvent, handler: () => void) => () => void, handlers: MenuHandlers): () => void {
  const stops = [
    listen("show-about", () => handlers.showAbout()),
    listen("focus-reference-filter", () => handlers.focusReferenceFilter()),
    listen("check-for-updates", () => handlers.checkForUpdates()),
    ...FORWARDED.map((name) => listen(name, () => handlers.send(name))),
  ];
  return () => stops.forEach((stop) => stop());
}
