import { describe, expect, it } from "vitest";
import {
  activateTab,
  addTab,
  closeTab,
  dropOnPane,
  dropOnTab,
  EMPTY_TERMINALS,
  isSplit,
  moveToPane,
  nextTerminalNumber,
  pinKey,
  restoreTerminals,
  rotate,
  splitOf,
  splitRight,
  storedForm,
  switchRepository,
  terminalTabTitle,
  togglePin,
  visibleTabs,
  type TerminalsState,
} from "./terminalTabs";

const A = "/work/alpha";
const B = "/work/beta";

function ids() {
  let next = 100;
  return () => ++next;
}

// Tabs made the way the console makes them: `labels` per repository, all on the left.
function withTabs(layout: Record<string, string[]>): TerminalsState {
  const newId = ids();
  let state = EMPTY_TERMINALS;
  for (const [path, labels] of Object.entries(layout)) {
    state = switchRepository(state, null, path);
    for (let i = 0; i < labels.length; i += 1) state = addTab(state, path, "left", newId());
    state = {
      ...state,
      repositories: {
        ...state.repositories,
        [path]: { ...state.repositories[path], sessions: state.repositories[path].sessions.map((tab, i) => ({ ...tab, label: labels[i] })) },
      },
    };
  }
  return state;
}

const labelsOf = (state: TerminalsState, path: string) => visibleTabs(state, path).map((tab) => `${tab.path === path ? "" : "other:"}${tab.label}`);
const idOf = (state: TerminalsState, path: string, label: string) => state.repositories[path].sessions.find((tab) => tab.label === label)!.id;

describe("labels", () => {
  it.each([
    ["no tabs", [], 1],
    ["one and three", ["Terminal 1", "Terminal 3"], 4],
    ["other labels ignored", ["Claude 7", "Terminal x", "build"], 1],
    ["padded numbers read as numbers", ["Terminal 09"], 10],
  ])("the next terminal number with %s", (_, labels, expected) => {
    expect(nextTerminalNumber(labels)).toBe(expected);
  });

  it.each([
    ["Terminal 2", "alpha", "alpha - 2"],
    ["Terminal 2", null, "Terminal 2"],
    ["build", "alpha", "build"],
    ["Terminal two", "alpha", "Terminal two"],
  ])("%s in %s reads %s", (label, name, expected) => {
    expect(terminalTabTitle(label, name)).toBe(expected);
  });
});

describe("adding and closing", () => {
  it("adds Terminal N+1 after the largest, active and shown", () => {
    const state = addTab(withTabs({ [A]: ["Terminal 1", "Terminal 3"] }), A, "left", 7);
    expect(labelsOf(state, A)).toEqual(["Terminal 1", "Terminal 3", "Terminal 4"]);
    expect(state.repositories[A].activeId).toBe(7);
    expect(state.selected.left).toEqual({ path: A, id: 7 });
    expect(state.bottomTab[A]).toBe("terminal");
  });

  it.each([
    ["the active middle tab: the first of its pane takes over", ["one", "two", "three"], "two", "two", "one", "terminal"],
    ["the active first tab", ["one", "two"], "one", "one", "two", "terminal"],
    ["an inactive tab leaves the active one", ["one", "two"], "one", "two", "one", "terminal"],
    ["the only tab: back to Logs", ["one"], "one", "one", null, "logs"],
  ])("closing %s", (_, labels, active, closed, nextActive, bottom) => {
    let state = withTabs({ [A]: labels });
    state = activateTab(state, A, { path: A, id: idOf(state, A, active) });
    const closedId = idOf(state, A, closed);
    state = closeTab(state, A, { path: A, id: closedId });
    expect(labelsOf(state, A)).toEqual(labels.filter((label) => label !== closed));
    const activeLabel = state.repositories[A]?.sessions.find((tab) => tab.id === state.repositories[A].activeId)?.label ?? null;
    expect(activeLabel).toBe(nextActive);
    expect(state.bottomTab[A]).toBe(bottom);
    if (nextActive === null) expect(state.repositories[A]).toBeUndefined();
  });

  it("does not close a pinned tab", () => {
    let state = withTabs({ [A]: ["one"] });
    const ref = { path: A, id: idOf(state, A, "one") };
    state = togglePin(state, A, ref);
    expect(closeTab(state, A, ref)).toBe(state);
  });
});

describe("splitting", () => {
  it("split right keeps another left tab, or makes one", () => {
    let state = withTabs({ [A]: ["Terminal 1", "Terminal 2"] });
    state = splitRight(state, A, { path: A, id: idOf(state, A, "Terminal 2") }, 50);
    expect(isSplit(state, A)).toBe(true);
    expect(state.selected).toEqual({ left: { path: A, id: idOf(state, A, "Terminal 1") }, right: { path: A, id: idOf(state, A, "Terminal 2") } });
    expect(state.repositories[A].sessions.map((tab) => tab.pane ?? "left")).toEqual(["left", "right"]);

    let alone = withTabs({ [A]: ["Terminal 1"] });
    alone = splitRight(alone, A, { path: A, id: idOf(alone, A, "Terminal 1") }, 50);
    expect(alone.repositories[A].sessions.map((tab) => `${tab.label}:${tab.pane ?? "left"}`)).toEqual(["Terminal 1:right", "Terminal 2:left"]);
    expect(alone.selected.left).toEqual({ path: A, id: 50 });
    expect(splitOf(alone, A)).toEqual({ left: 50, right: idOf(alone, A, "Terminal 1"), rightIds: [idOf(alone, A, "Terminal 1")] });
  });

  it("moving the last right tab back ends the split", () => {
    let state = withTabs({ [A]: ["Terminal 1", "Terminal 2"] });
    const right = { path: A, id: idOf(state, A, "Terminal 2") };
    state = moveToPane(splitRight(state, A, right, 50), A, right, "left");
    expect(isSplit(state, A)).toBe(false);
    expect(state.selected.right).toBeNull();
    expect(splitOf(state, A)).toBeNull();
  });

  it("activating a right tab while the right pane shows keeps the left's bottom tab", () => {
    let state = withTabs({ [A]: ["Terminal 1", "Terminal 2"] });
    const right = { path: A, id: idOf(state, A, "Terminal 2") };
    state = splitRight(state, A, right, 50);
    state = { ...state, bottomTab: { [A]: "logs" } };
    expect(activateTab(state, A, right).bottomTab[A]).toBe("logs");
  });
});

describe("pinning across repositories", () => {
  it("a pinned tab of A is seen in B, the order frozen at pinning first", () => {
    let state = withTabs({ [A]: ["Terminal 1", "Terminal 2"], [B]: ["Terminal 1"] });
    state = switchRepository(state, B, A);
    state = togglePin(state, A, { path: A, id: idOf(state, A, "Terminal 2") });
    expect(state.pinnedKeys).toEqual([pinKey(A, "Terminal 2")]);
    state = switchRepository(state, A, B);
    expect(labelsOf(state, B)).toEqual(["other:Terminal 2", "Terminal 1"]);
    // The pinned terminal was in front in A, so it stays in front in B.
    expect(state.bottomTab[B]).toBe("terminal");
    expect(state.selected.left).toEqual({ path: A, id: idOf(state, A, "Terminal 2") });
  });

  it("unpinning in B keeps the tab in view until the repository changes", () => {
    let state = withTabs({ [A]: ["Terminal 1"], [B]: ["Terminal 1"] });
    state = switchRepository(state, B, A);
    const ref = { path: A, id: idOf(state, A, "Terminal 1") };
    state = switchRepository(togglePin(state, A, ref), A, B);
    state = togglePin(state, B, ref);
    expect(labelsOf(state, B)).toEqual(["other:Terminal 1", "Terminal 1"]);
    state = switchRepository(switchRepository(state, B, A), A, B);
    expect(labelsOf(state, B)).toEqual(["Terminal 1"]);
  });
});

describe("rotation", () => {
  it.each([
    ["forward from Logs", null, 1, "one"],
    ["forward from the last back to Logs", "three", 1, null],
    ["backward from Logs to the last", null, -1, "three"],
    ["backward from the first to Logs", "one", -1, null],
    ["forward in the middle", "one", 1, "two"],
  ] as const)("%s", (_, from, direction, expected) => {
    let state = withTabs({ [A]: ["one", "two", "three"] });
    state = { ...state, rotationCursor: from === null ? null : { path: A, id: idOf(state, A, from) } };
    const target = rotate(state, A, direction);
    expect(target === null ? null : state.repositories[A].sessions.find((tab) => tab.id === target.id)!.label).toBe(expected);
  });
});

describe("restart", () => {
  it("restores labels trimmed and unique, the active one by label, pins, order and splits", () => {
    const stored = {
      [A]: {
        sessions: [{ label: " a ", pinned: false }, { label: "a", pinned: true }, { label: "", pinned: false }, { label: "b", pinned: false, pane: "right" }],
        activeLabel: "b",
      },
      [B]: { sessions: [{ label: "Terminal 1", pinned: true }], activeLabel: "gone" },
      "/broken": { sessions: "nope" },
      "/empty": { sessions: [{ label: "  " }] },
    };
    const state = restoreTerminals(stored, [pinKey(B, "Terminal 1"), pinKey(A, "a"), pinKey(A, "missing")], ids());
    expect(Object.keys(state.repositories)).toEqual([A, B]);
    expect(state.repositories[A].sessions.map((tab) => [tab.label, tab.pane ?? "left"])).toEqual([
      ["a", "left"],
      ["b", "right"],
    ]);
    expect(state.repositories[A].activeId).toBe(idOf(state, A, "b"));
    expect(state.repositories[B].activeId).toBe(idOf(state, B, "Terminal 1"));
    // The repeated "a" is dropped with its pin: the first one wins.
    expect(state.pinnedKeys).toEqual([pinKey(B, "Terminal 1")]);
    expect(state.tabOrder).toEqual([idOf(state, B, "Terminal 1"), idOf(state, A, "a")]);
    expect(splitOf(state, A)).not.toBeNull();
  });

  it.each([
    ["nothing stored", null, null],
    ["a list instead of a map", [], "x"],
    ["entries of the wrong type", { [A]: { sessions: [1, null, { label: 3 }] } }, [1]],
  ])("reads %s as no tabs", (_, sessions, order) => {
    expect(restoreTerminals(sessions, order, ids())).toEqual(EMPTY_TERMINALS);
  });

  it("stores what it restores", () => {
    let state = withTabs({ [A]: ["Terminal 1", "Terminal 2"], [B]: ["Terminal 1"] });
    state = switchRepository(state, B, A);
    state = splitRight(state, A, { path: A, id: idOf(state, A, "Terminal 2") }, 60);
    state = togglePin(state, A, { path: A, id: idOf(state, A, "Terminal 1") });
    const form = storedForm(state);
    expect(form.sessions[A]).toEqual({
      sessions: [{ label: "Terminal 1", pinned: true }, { label: "Terminal 2", pinned: false, pane: "right" }],
      activeLabel: "Terminal 1",
    });
    const again = restoreTerminals(JSON.parse(JSON.stringify(form.sessions)), form.order, ids());
    expect(storedForm(again)).toEqual(form);
  });
});

describe("dragging tabs", () => {
  it.each([
    ["before the first", "three", "one", "before", ["three", "one", "two"]],
    ["after the last", "one", "three", "after", ["two", "three", "one"]],
    ["onto itself changes nothing", "two", "two", "after", ["one", "two", "three"]],
  ] as const)("drops %s", (_, source, target, place, expected) => {
    let state = withTabs({ [A]: ["one", "two", "three"] });
    state = dropOnTab(state, A, { path: A, id: idOf(state, A, source) }, { path: A, id: idOf(state, A, target) }, place);
    expect(labelsOf(state, A)).toEqual(expected);
  });

  it("a tab dropped on a right-pane tab joins the right pane; dropping the last one left ends the split", () => {
    let state = withTabs({ [A]: ["one", "two", "three"] });
    state = splitRight(state, A, { path: A, id: idOf(state, A, "three") }, 50);
    state = dropOnTab(state, A, { path: A, id: idOf(state, A, "one") }, { path: A, id: idOf(state, A, "three") }, "before");
    expect(visibleTabs(state, A).map((tab) => `${tab.label}:${tab.pane ?? "left"}`)).toEqual(["two:left", "one:right", "three:right"]);
    state = dropOnPane(state, A, { path: A, id: idOf(state, A, "one") }, "left");
    state = dropOnPane(state, A, { path: A, id: idOf(state, A, "three") }, "left");
    expect(isSplit(state, A)).toBe(false);
  });
});
