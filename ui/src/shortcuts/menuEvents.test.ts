import { describe, expect, it } from "vitest";
import type { MenuEvent } from "../ipc/events";
import { MENU_EVENTS } from "../ipc/events";
import { installMenuListeners } from "./menuEvents";

function fakeMenu() {
  const handlers = new Map<MenuEvent, () => void>();
  const stopped: MenuEvent[] = [];
  const listen = (event: MenuEvent, handler: () => void) => {
    handlers.set(event, handler);
    return () => void stopped.push(event);
  };
  return { listen, fire: (event: MenuEvent) => handlers.get(event)?.(), handlers, stopped };
}

function recorder() {
  const calls: string[] = [];
  return {
    calls,
    handlers: {
      showAbout: () => void calls.push("about"),
      focusReferenceFilter: () => void calls.push("filter"),
      checkForUpdates: () => void calls.push("updates"),
      send: (name: string) => void calls.push(`send ${name}`),
    },
  };
}

describe("the native menu's events", () => {
  it.each([
    ["show-about", "about"],
    ["focus-reference-filter", "filter"],
    ["check-for-updates", "updates"],
    ["open-repository-folder", "send open-repository-folder"],
    ["open-repository-in-ide", "send open-repository-in-ide"],
    ["open-worktrees", "send open-worktrees"],
  ] as const)("%s → %s", (event, call) => {
    const menu = fakeMenu();
    const { calls, handlers } = recorder();
    installMenuListeners(menu.listen, handlers);
    menu.fire(event);
    expect(calls).toEqual([call]);
  });

  it("listens to every menu event and ends every subscription with the holder", () => {
    const menu = fakeMenu();
    const stop = installMenuListeners(menu.listen, recorder().handlers);
    expect([...menu.handlers.keys()].sort()).toEqual([...MENU_EVENTS].sort());
    stop();
    expect([...menu.stopped].sort()).toEqual([...MENU_EVENTS].sort());
  });
});
