import { describe, expect, it } from "vitest";
import { activityStatusMark } from "./activityStatus";
import { pillHue, subagentMark } from "./subagentMark";

describe("pill colours and status marks", () => {
  it("gives a label the same hue every time, outside the shifted band", () => {
    for (const label of ["code review bot", "Explore", "a", ""]) {
      const hue = pillHue(label);
      expect(hue).toBe(pillHue(label));
      expect(hue >= 145 && hue < 225).toBe(false);
      expect(hue).toBeLessThan(360);
    }
    expect(pillHue("")).toBe(0);
    expect(pillHue("a")).toBe(97);
  });

  it.each([
    ["Claude · Explore · 1a2b3c", "Explore · 1a2b3c"],
    ["Codex · code review bot", "code review bot"],
    ["reviewer", "reviewer"],
  ])("names the pill of %j %j", (label, name) => {
    expect(subagentMark(label, false)?.name).toBe(name);
  });

  it("has no pill for a blank label", () => {
    expect(subagentMark("  ", true)).toBeNull();
  });

  it.each([
    [null, null],
    ["completed", { kind: "completed", text: "✓" }],
    ["failed", { kind: "failed", text: "✕" }],
    ["declined", { kind: "failed", text: "✕" }],
    ["inProgress", { kind: "other", text: "Running" }],
    ["queued", { kind: "other", text: "queued" }],
  ])("status %j", (status, mark) => {
    expect(activityStatusMark(status)).toEqual(mark);
  });
});
