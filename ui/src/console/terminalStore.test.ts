import { describe, expect, it } from "vitest";
import { TerminalStore } from "./terminalStore";
import type { storedForm } from "./terminalTabs";

type Form = ReturnType<typeof storedForm>;

function makeStore(stored: { sessions: unknown; order: unknown } = { sessions: null, order: null }) {
  let id = 0;
  const saved: Form[] = [];
  let opened = 0;
  const store = new TerminalStore({
    newId: () => ++id,
    load: () => stored,
    save: (form) => saved.push(form),
    openConsole: () => (opened += 1),
  });
  return { store, saved, opened: () => opened };
}

describe("the console's terminal store", () => {
  it("the open-terminal request makes a first tab, then returns to the last one", () => {
    const { store, saved, opened } = makeStore();
    store.setActiveRepository("/a");
    store.openTerminal();
    store.add();
    store.showLogs();
    store.openTerminal();
    expect(store.getState().repositories["/a"].sessions.map((tab) => tab.label)).toEqual(["Terminal 1", "Terminal 2"]);
    expect(store.bottomTab()).toBe("terminal");
    expect(store.getState().selected.left).toEqual({ path: "/a", id: 2 });
    expect(opened()).toBe(3);
    expect(saved.at(-1)).toEqual({
      sessions: { "/a": { sessions: [{ label: "Terminal 1", pinned: false }, { label: "Terminal 2", pinned: false }], activeLabel: "Terminal 2" } },
      order: [],
    });
  });

  it("comes back after a restart by label, showing the saved active tab", () => {
    const first = makeStore();
    first.store.setActiveRepository("/a");
    first.store.add();
    first.store.add();
    first.store.togglePin({ path: "/a", id: 2 });
    first.store.activate({ path: "/a", id: 1 });
    const form = first.saved.at(-1)!;
    const again = makeStore({ sessions: form.sessions, order: form.order });
    again.store.setActiveRepository("/b");
    const visible = again.store.getState();
    expect(Object.keys(visible.repositories)).toEqual(["/a"]);
    expect(visible.repositories["/a"].sessions.map((tab) => tab.label)).toEqual(["Terminal 1", "Terminal 2"]);
    expect(visible.repositories["/a"].activeId).toBe(visible.repositories["/a"].sessions[0].id);
    expect(visible.pinnedKeys).toEqual(["/a\u0000Terminal 2"]);
  });

  it("rotation walks Logs and the tabs and wraps", () => {
    const { store } = makeStore();
    store.setActiveRepository("/a");
    store.add();
    store.add();
    store.showLogs();
    const seen: string[] = [];
    for (let i = 0; i < 3; i += 1) {
      store.rotate(1);
      seen.push(store.bottomTab() === "logs" ? "Logs" : String(store.getState().selected.left?.id));
    }
    expect(seen).toEqual(["1", "2", "Logs"]);
  });
});
