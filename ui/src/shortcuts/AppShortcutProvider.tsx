// The holder of the window-wide shortcut handler and the native menu's listeners. Both live as
// long as the page and always read the current settings through a ref.
import { useEffect, useRef, type ReactNode } from "react";
import { listenMenuEvent } from "../ipc/events";
import { useAppSettingsContext } from "../shell/AppSettingsProvider";
import { useAppTransientUiContext } from "../shell/AppTransientUiProvider";
import { installMenuListeners } from "./menuEvents";
import { installWindowShortcuts, type WindowShortcutSettings } from "./windowShortcuts";
import { FOCUS_HISTORY_FILTER_EVENT } from "../shell/windowEvents";

export const isMacOS = (os: string | null): boolean => os === "macos";

export function AppShortcutProvider({ children, onCheckForUpdates }: { children: ReactNode; onCheckForUpdates?: () => void }) {
  const { uiSize, setUiSize, platform } = useAppSettingsContext();
  const { dispatch } = useAppTransientUiContext();
  const settings: WindowShortcutSettings & { checkForUpdates?: () => void } = {
    macOS: isMacOS(platform.os),
    textSize: () => uiSize,
    setTextSize: setUiSize,
    closeShortcuts: () => dispatch({ type: "close-shortcuts" }),
    checkForUpdates: onCheckForUpdates,
  };
  const current = useRef(settings);
  current.current = settings;

  useEffect(() => installWindowShortcuts(() => current.current), []);
  useEffect(
    () =>
      installMenuListeners(listenMenuEvent, {
        showAbout: () => dispatch({ type: "open-about" }),
        focusReferenceFilter: () => window.dispatchEvent(new Event(FOCUS_HISTORY_FILTER_EVENT)),
        checkForUpdates: () => current.current.checkForUpdates?.(),
        send: (name) => window.dispatchEvent(new Event(name)),
      }),
    [dispatch],
  );
  return children;
}
