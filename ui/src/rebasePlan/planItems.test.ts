import { describe, expect, it } from "vitest";
import {
  actionsAt,
  canStart,
  candidateLabel,
  EMPTY_REWORD,
  FIRST_FOLDS,
  itemErrors,
  moved,
  pickedItems,
  rowError,
  swapped,
  todoItems,
  withAction,
  withMessage,
  type PlanItem,
} from "./planItems";

const items = pickedItems([
  { id: "a", subject: "Add A" },
  { id: "b", subject: "Add B" },
  { id: "c", subject: "Add C" },
  { id: "d", subject: "Add D" },
]);
const order = (list: readonly PlanItem[]) => list.map((item) => item.commit).join("");
const shape = (list: readonly PlanItem[]) => list.map((item) => `${item.commit}:${item.action}${item.message === null ? "" : `=${item.message}`}`);

describe("the plan's rows", () => {
  it("start as picks of the plan's commits, oldest first", () => {
    expect(shape(items)).toEqual(["a:pick", "b:pick", "c:pick", "d:pick"]);
  });

  it.each([
    { name: "a reword starts with the subject", steps: [["reword"]], shape: "b:reword=Add B" },
    { name: "another action drops the message", steps: [["reword"], ["message", "Better B"], ["edit"]], shape: "b:edit" },
    { name: "a reword keeps the typed message when chosen again", steps: [["reword"], ["message", "Better B"], ["reword"]], shape: "b:reword=Better B" },
    { name: "only a reword takes a message", steps: [["drop"], ["message", "ignored"]], shape: "b:drop" },
  ])("$name", ({ steps, shape: expected }) => {
    let list = items;
    for (const [what, value] of steps) list = what === "message" ? withMessage(list, 1, value) : withAction(list, 1, what as PlanItem["action"]);
    expect(shape(list)[1]).toBe(expected);
  });

  it("the first row offers no squash or fixup; the others offer all six", () => {
    expect(actionsAt(0).map((entry) => entry.label)).toEqual(["Pick", "Reword", "Edit", "Drop"]);
    expect(actionsAt(1).map((entry) => entry.label)).toEqual(["Pick", "Reword", "Edit", "Squash", "Fixup", "Drop"]);
  });

  it.each([
    { name: "up swaps with the row above", index: 2, direction: -1 as const, order: "acbd" },
    { name: "down swaps with the row below", index: 1, direction: 1 as const, order: "acbd" },
    { name: "up on the first row stays", index: 0, direction: -1 as const, order: "abcd" },
    { name: "down on the last row stays", index: 3, direction: 1 as const, order: "abcd" },
  ])("arrow keys: $name", ({ index, direction, order: expected }) => {
    expect(order(swapped(items, index, direction))).toBe(expected);
  });

  it.each([
    { name: "before a row above", from: 3, target: 1, placement: "before" as const, order: "adbc" },
    { name: "after a row above", from: 3, target: 1, placement: "after" as const, order: "abdc" },
    { name: "before a row below", from: 0, target: 2, placement: "before" as const, order: "bacd" },
    { name: "after the last row", from: 0, target: 3, placement: "after" as const, order: "bcda" },
    { name: "onto itself", from: 2, target: 2, placement: "after" as const, order: "abcd" },
  ])("a drag drops $name", ({ from, target, placement, order: expected }) => {
    expect(order(moved(items, from, target, placement))).toBe(expected);
  });

  it.each([
    { name: "all picks start", list: items, errors: [], running: false, start: true },
    { name: "a squash as the first row", list: withAction(items, 0, "squash"), errors: [FIRST_FOLDS], running: false, start: false },
    { name: "a fixup moved to the first row", list: swapped(withAction(items, 1, "fixup"), 1, -1), errors: [FIRST_FOLDS], running: false, start: false },
    { name: "a blank reword", list: withMessage(withAction(items, 2, "reword"), 2, "  \n"), errors: [EMPTY_REWORD], running: false, start: false },
    {
      name: "both at once",
      list: withMessage(withAction(withAction(items, 0, "fixup"), 3, "reword"), 3, ""),
      errors: [FIRST_FOLDS, EMPTY_REWORD],
      running: false,
      start: false,
    },
    { name: "a squash below the first row", list: withAction(items, 1, "squash"), errors: [], running: false, start: true },
    { name: "a request running", list: items, errors: [], running: true, start: false },
    { name: "no rows", list: [], errors: [], running: false, start: false },
  ])("errors and start: $name", ({ list, errors, running, start }) => {
    expect(itemErrors(list)).toEqual(errors);
    expect(canStart(list, running)).toBe(start);
  });

  it("flags the rows that keep the plan from starting", () => {
    const list = withMessage(withAction(withAction(items, 0, "fixup"), 3, "reword"), 3, "");
    expect(list.map((_, index) => rowError(list, index))).toEqual([FIRST_FOLDS, null, null, EMPTY_REWORD]);
    expect(rowError(withAction(items, 2, "reword"), 2)).toBeNull();
  });

  it("sends the rows in their order, a message with rewords only", () => {
    const list = withAction(withMessage(withAction(swapped(items, 0, 1), 0, "reword"), 0, "#123 fix"), 2, "squash");
    expect(todoItems(list)).toEqual([
      { commit: "b", action: "reword", message: "#123 fix" },
      { commit: "a", action: "pick" },
      { commit: "c", action: "squash" },
      { commit: "d", action: "pick" },
    ]);
  });

  it("names a base candidate with its short id and count", () => {
    expect(candidateLabel({ name: "origin/main", commit: "0123456789abcdef", commitCount: 3 })).toBe("origin/main (01234567) — 3 commits");
  });
});
