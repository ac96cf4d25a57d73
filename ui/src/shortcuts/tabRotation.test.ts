import { describe, expect, it } from "vitest";
import { neighbourTab } from "./tabRotation";

describe("rotating repository tabs", () => {
  it.each([
    { name: "the last of two forward is the first", order: ["a", "b"], active: "b", direction: 1, next: "a" },
    { name: "the first backward is the last", order: ["a", "b", "c"], active: "a", direction: -1, next: "c" },
    { name: "a middle tab forward", order: ["a", "b", "c"], active: "b", direction: 1, next: "c" },
    { name: "a single tab stays", order: ["a"], active: "a", direction: 1, next: null },
    { name: "no active tab", order: ["a", "b"], active: null, direction: 1, next: null },
    { name: "an active tab not in the strip", order: ["a", "b"], active: "x", direction: -1, next: null },
  ] as const)("$name", ({ order, active, direction, next }) => {
    expect(neighbourTab(order, active, direction)).toBe(next);
  });
});
