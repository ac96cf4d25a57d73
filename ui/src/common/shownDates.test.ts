import { describe, expect, it } from "vitest";
import { monthDayTimeText, relativeTimeText } from "./shownDates";

describe("relativeTimeText", () => {
  const formatter = new Intl.RelativeTimeFormat("en", { numeric: "auto" });
  const now = 1_000_000_000;
  it.each([
    [0, "now"],
    [-59, "59 seconds ago"],
    [-100, "2 minutes ago"],
    [-3_600, "1 hour ago"],
    [-86_400, "yesterday"],
    [-29 * 86_400, "29 days ago"],
    [-60 * 86_400, "2 months ago"],
    [-400 * 86_400, "last year"],
    [120, "in 2 minutes"],
  ])("%d s from now reads %s", (delta, text) => {
    expect(relativeTimeText(now + delta, now + 0.7, formatter)).toBe(text);
  });
});

describe("monthDayTimeText", () => {
  const now = new Date(2026, 11, 28, 12, 0);
  it("leaves the year out within the current year and writes it for another", () => {
    expect(monthDayTimeText(new Date(2026, 11, 29, 5, 0), now)).not.toMatch(/2026/);
    expect(monthDayTimeText(new Date(2030, 0, 1, 5, 0), now)).toMatch(/2030/);
    expect(monthDayTimeText(new Date(Number.NaN), now)).toBe("");
  });
});
