import { describe, expect, it } from "vitest";
import { atBottom, scrollTargetAfterChange } from "./scrollFollow";

const box = (scrollTop: number, scrollHeight = 1000, clientHeight = 400) => ({ scrollTop, scrollHeight, clientHeight });

describe("following the end of the transcript", () => {
  it.each([
    ["exactly at the bottom", box(600), true],
    ["within 24 px of it", box(576), true],
    ["25 px above it", box(575), false],
    ["at the top of a long list", box(0), false],
    ["a list shorter than the view", box(0, 300, 400), true],
  ])("%s: at bottom %s", (_name, shown, expected) => {
    expect(atBottom(shown)).toBe(expected);
  });

  it.each([
    ["a follower goes to the new bottom", box(600, 1300), true, 900],
    ["a reader who scrolled up keeps the place", box(120, 1300), false, null],
    ["a follower already at the bottom does not scroll", box(600), true, null],
    ["a list shorter than the view stays at the top", box(0, 300), true, null],
  ])("%s", (_name, shown, following, target) => {
    expect(scrollTargetAfterChange(shown, following)).toBe(target);
  });
});
