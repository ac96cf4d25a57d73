import { describe, expect, it } from "vitest";
import { scrollTopShowing, visibleRange } from "./rowWindow";

describe("the drawn rows", () => {
  it.each([
    ["the top of a long list", 0, 240, 10_000, { start: 0, end: 40 }],
    ["far down a long list", 24_000, 240, 10_000, { start: 970, end: 1040 }],
    ["the end of the list", 239_900, 240, 10_000, { start: 9965, end: 10_000 }],
    ["a short list", 0, 600, 5, { start: 0, end: 5 }],
    ["no room measured yet", 0, 0, 100, { start: 0, end: 31 }],
  ])("at %s", (_name, top, height, count, range) => {
    expect(visibleRange(top, height, count)).toEqual(range);
  });

  it.each([
    ["a row in view stays", 5, 0, 240, 0],
    ["a row above comes to the top", 2, 240, 240, 48],
    ["a row below comes to the bottom", 20, 0, 240, 264],
  ])("%s", (_name, index, top, height, expected) => {
    expect(scrollTopShowing(index, top, height)).toBe(expected);
  });
});
