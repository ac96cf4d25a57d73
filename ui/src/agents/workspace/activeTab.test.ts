import { describe, expect, it } from "vitest";
import type { CombinedAgentTab } from "./agentWorkspaceTypes";
import { carriedTab, chooseActiveTab, type ActiveTabInput } from "./activeTab";
import { activeAfterClose, activeAfterShortcutClose, closableByShortcut, rotatedTab } from "./keyboardTabs";
import { A, B, side, tab } from "./columnFixtures.testSupport";

const entry = (id: number, path = A, patch: Partial<CombinedAgentTab> = {}): CombinedAgentTab => ({
  tab: tab(id),
  repositoryPath: path,
  originPath: path,
  label: "new",
  pinned: false,
  status: null,
  ...patch,
});

const list = [entry(1, B, { pinned: true }), entry(2), entry(3)];

function input(patch: Partial<ActiveTabInput>): ActiveTabInput {
  return {
    list,
    selectedPath: A,
    sideStates: { [A]: side([tab(2), tab(3)], 2), [B]: side([tab(1)]) },
    pins: [{ repositoryPath: B, sessionId: 1, agent: "claude" }],
    focusRequest: null,
    carriedTabId: null,
    remembered: null,
    ...patch,
  };
}

describe("the active tab", () => {
  it.each<[string, Partial<ActiveTabInput>, number | null]>([
    ["the selected repository's active tab", {}, 2],
    ["a focus request for a pin of the selection", { selectedPath: B, focusRequest: { path: B, tabId: 1 }, sideStates: { [B]: side([tab(1)]) } }, 1],
    ["a focus request for another repository is ignored", { focusRequest: { path: B, tabId: 1 } }, 2],
    ["the carried tab", { carriedTabId: 3 }, 3],
    ["a carried tab no longer listed is ignored", { carriedTabId: 9 }, 2],
    ["the remembered tab while its origin matches", { remembered: { tabId: 1, originPath: B } }, 1],
    ["not when the origin changed", { remembered: { tabId: 1, originPath: A } }, 2],
    ["else the last tab", { sideStates: { [A]: side([tab(2), tab(3)], null) } }, 3],
    ["nothing in an empty list", { list: [], sideStates: {} }, null],
  ])("%s", (_, patch, expected) => {
    expect(chooseActiveTab(input(patch))).toBe(expected);
  });

  it.each([
    ["a tab of another repository is carried", true, A, entry(1, B), 1],
    ["the left repository's own tab is not", true, A, entry(2, A), null],
    ["nothing while the column is closed", false, A, entry(1, B), null],
  ])("%s", (_, open, previousPath, active, expected) => {
    expect(carriedTab(open, previousPath, active)).toBe(expected);
  });
});

describe("keyboard moves", () => {
  it.each([
    ["forward", 2, 1, 3],
    ["forward wraps", 3, 1, 1],
    ["backward wraps", 1, -1, 3],
    ["unknown forward goes to the first", 99, 1, 1],
    ["unknown backward goes to the last", null, -1, 3],
  ] as const)("rotation %s", (_, active, direction, expected) => {
    expect(rotatedTab(list, active, direction)).toBe(expected);
  });

  it("does not rotate a single tab", () => {
    expect(rotatedTab([entry(1)], 1, 1)).toBeNull();
  });

  it.each([
    ["an unpinned tab closes", [entry(2)], 2, true],
    ["a pinned tab stays", [entry(1, B, { pinned: true })], 1, false],
    ["a pinned empty-origin tab closes", [entry(1, B, { pinned: true, tab: tab(1, "claude", { emptyOrigin: true }) })], 1, true],
    ["nothing active, nothing closes", [entry(2)], null, false],
  ])("shortcut close: %s", (_, entries, active, closes) => {
    expect(closableByShortcut(entries, active) !== null).toBe(closes);
  });

  it("activates the last remaining tab after a shortcut close and the one before after a header close", () => {
    expect(activeAfterShortcutClose(list, 2)).toBe(3);
    expect(activeAfterClose(list, 2, 2)).toBe(1);
    expect(activeAfterClose(list, 1, 1)).toBe(2);
    expect(activeAfterClose(list, 3, 2)).toBe(3);
    expect(activeAfterClose([entry(1)], 1, 1)).toBeNull();
  });
});
