import { describe, expect, it } from "vitest";
import { fitDiagramZoom } from "./diagramFit";

describe("fitted diagram zoom", () => {
  it.each([
    ["a small diagram grows to the dialog's height", [{ width: 200, height: 100 }], { width: 1232, height: 532 }, false, 4],
    ["a wide diagram fits the width", [{ width: 1200, height: 100 }], { width: 632, height: 900 }, false, 0.5],
    ["two compared diagrams share the width, with the gap and captions", [{ width: 300, height: 200 }, { width: 500, height: 100 }], { width: 856, height: 854 }, true, 1],
    ["a huge diagram stops at a quarter", [{ width: 40000, height: 100 }], { width: 632, height: 900 }, false, 0.25],
    ["nothing drawn yet keeps full size", [{ width: 0, height: 0 }], { width: 632, height: 900 }, false, 1],
  ])("%s", (_name, sizes, box, captions, zoom) => {
    expect(fitDiagramZoom(sizes, box, captions)).toBeCloseTo(zoom, 5);
  });
});
