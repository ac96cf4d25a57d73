import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../preferences/memoryStorage";
import { PREFERENCE_KEYS } from "../preferences/preferences";
import { clampLayout, movedBoundary, readLayout, storeLayout } from "./draftLayout";

const rounded = (layout: { unstaged: number; staged: number; commit: number }) => [layout.unstaged, layout.staged, layout.commit].map((value) => Math.round(value * 100) / 100);
const scaled = (values: number[]) => values.map((value) => Math.round(((value * 100) / values.reduce((a, b) => a + b)) * 100) / 100);

describe("draft review layout", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = installMemoryStorage();
  });

  it.each([
    ["the default", { unstaged: 38, staged: 28, commit: 34 }, [38, 28, 34]],
    ["10/10/80, raised to 14/14/80 and scaled to 100", { unstaged: 10, staged: 10, commit: 80 }, scaled([14, 14, 80])],
    ["a composer below its minimum", { unstaged: 50, staged: 40, commit: 10 }, scaled([50, 40, 20])],
    ["shares that do not fill the pane", { unstaged: 20, staged: 20, commit: 20 }, scaled([20, 20, 20])],
    ["shares at their minimums", { unstaged: 14, staged: 14, commit: 72 }, [14, 14, 72]],
  ])("clamps %s", (_name, layout, expected) => {
    expect(rounded(clampLayout(layout))).toEqual(expected);
    const clamped = clampLayout(layout);
    expect(clamped.unstaged + clamped.staged + clamped.commit).toBeCloseTo(100, 10);
  });

  it.each([
    ["nothing stored", null, [38, 28, 34]],
    ["text that is not JSON", "{unstaged", [38, 28, 34]],
    ["a missing number", JSON.stringify({ unstaged: 50, commit: 22 }), [50, 28, 22]],
    ["a stored 10/10/80", JSON.stringify({ unstaged: 10, staged: 10, commit: 80 }), scaled([14, 14, 80])],
  ])("reads %s", (_name, stored, expected) => {
    if (stored !== null) storage.setItem(PREFERENCE_KEYS.draftReviewLayout, stored);
    expect(rounded(readLayout())).toEqual(expected);
  });

  it("stores the clamped layout under its key", () => {
    storeLayout({ unstaged: 60, staged: 5, commit: 35 });
    const stored = JSON.parse(storage.getItem(PREFERENCE_KEYS.draftReviewLayout) ?? "null") as Record<string, number>;
    expect(Object.keys(stored)).toEqual(["unstaged", "staged", "commit"]);
    expect(rounded(stored as never)).toEqual(scaled([60, 14, 35]));
  });

  it.each([
    ["down by 50 px of 500", 50, [48, 18, 34]],
    ["up by 100 px of 500", -100, [18, 48, 34]],
    ["far up, held at the unstaged minimum", -1000, [14, 52, 34]],
    ["far down, leaving the staged minimum", 1000, [52, 14, 34]],
  ])("moves the section boundary %s", (_name, delta, expected) => {
    expect(rounded(movedBoundary({ unstaged: 38, staged: 28, commit: 34 }, delta, 500))).toEqual(expected);
  });
});
