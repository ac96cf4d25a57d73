import { describe, expect, it } from "vitest";
import { nextMarkdownView } from "./markdownViews";
import { documentWidthFor, fittedZoom, scrollAround, wheelPixels, wheelZoom } from "./zoom";

describe("zoom", () => {
  it.each([
    // viewport, document, zoom
    [1632, 1600, 1],
    [832, 1600, 0.5],
    [3000, 1600, 1],
    [200, 1600, 0.25],
  ])("fits a %i px viewport to a %i px document at %f", (viewport, width, zoom) => expect(fittedZoom(viewport, width)).toBeCloseTo(zoom));

  it.each([
    ["Ctrl alone, one step down", 1, 100, true, Math.exp(-100 / 900)],
    ["Cmd, one step up", 1, -100, false, Math.exp(100 / 280)],
    ["a delta of 1,000 counts as 160", 1, 1000, true, Math.exp(-160 / 900)],
    ["a delta of -1,000 counts as -160", 1, -1000, false, Math.exp(160 / 280)],
    ["never above 4", 3.9, -160, false, 4],
    ["never below 0.25", 0.26, 160, false, 0.25],
  ])("%s", (_, zoom, delta, ctrlAlone, expected) => expect(wheelZoom(zoom, delta, ctrlAlone)).toBeCloseTo(expected));

  it.each([
    [0, 3, 600, 3],
    [1, 3, 600, 48],
    [2, 1, 600, 600],
  ])("wheel mode %i with delta %i and a %i px page is %i px", (mode, delta, page, pixels) => expect(wheelPixels(delta, mode, page)).toBe(pixels));

  it("keeps the point under the pointer in place", () => {
    // 100 px scrolled, pointer 50 px in: the point at 150 doubles to 300, less the 50.
    expect(scrollAround(100, 50, 1, 2)).toBe(250);
    expect(scrollAround(0, 10, 2, 1)).toBe(0);
  });
});

describe("Markdown views", () => {
  it.each([
    ["source", false, "split"],
    ["split", false, "unified"],
    ["result", false, "source"],
    ["source", true, "result"],
    ["unified", true, "split"],
  ] as const)("after %s (backwards: %s) comes %s", (current, backwards, next) => expect(nextMarkdownView(current, backwards)).toBe(next));
});

describe("split document width", () => {
  it.each([
    // A wide viewport keeps two full pages at full size.
    [2000, 1560, 1],
    // A middling one narrows both pages to fit and still shows them at full size.
    [1300, 1268, 1],
    // Narrower than two 420 px pages: the pages stop narrowing and the zoom fits the rest.
    [830, 960, 798 / 960],
  ])("at %i px the document is %i px wide, shown at %f", (viewport, width, zoom) => {
    expect(documentWidthFor("split", viewport)).toBe(width);
    expect(fittedZoom(viewport, width)).toBeCloseTo(zoom, 5);
  });

  it("keeps one full page for the other layouts", () => {
    expect(documentWidthFor("unified", 500)).toBe(720 + 96);
    expect(documentWidthFor("result", 3000)).toBe(720 + 96);
  });
});
