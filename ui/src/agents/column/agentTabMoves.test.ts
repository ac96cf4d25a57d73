import { describe, expect, it } from "vitest";
import type { CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { closable, reorderedIds } from "./agentTabMoves";

const entry = (id: number, pinned = false, emptyOrigin = false): CombinedAgentTab => ({
  tab: { id, label: `Codex ${id}`, agent: "codex", ...(emptyOrigin ? { emptyOrigin } : {}) },
  repositoryPath: "/r",
  originPath: "/r",
  label: "new",
  pinned,
  status: null,
});

describe("close buttons", () => {
  it.each([
    [entry(1), true],
    [entry(1, true), false],
    [entry(1, true, true), true],
  ])("close button on %j: %s", (tab, shown) => {
    expect(closable(tab)).toBe(shown);
  });
});

describe("dropping a dragged tab", () => {
  it.each([
    ["before its target", 3, 1, "before", [3, 1, 2]],
    ["after its target", 1, 3, "after", [2, 3, 1]],
    ["after its left neighbour: no move", 2, 1, "after", [1, 2, 3]],
    ["onto itself", 2, 2, "before", [1, 2, 3]],
    ["onto a tab that is gone", 2, 9, "before", [1, 2, 3]],
  ] as const)("%s", (_name, source, target, place, order) => {
    expect(reorderedIds([1, 2, 3], source, target, place)).toEqual(order);
  });
});
