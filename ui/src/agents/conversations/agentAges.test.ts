import { describe, expect, it } from "vitest";
import { agentAge } from "./agentAges";

const NOW = Date.UTC(2026, 11, 16, 12, 0, 0);
const SECOND = 1_000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe("agent ages", () => {
  it.each([
    ["no time", 0, "Unknown"],
    ["a negative time", -5, "Unknown"],
    ["not a number", Number.NaN, "Unknown"],
    ["a moment ago", NOW - 59 * SECOND, "just now"],
    ["slightly ahead of this clock", NOW + 5 * SECOND, "just now"],
    ["one minute", NOW - MINUTE, "1m ago"],
    ["just under an hour", NOW - HOUR + 1, "59m ago"],
    ["one hour", NOW - HOUR, "1h ago"],
    ["just under a day", NOW - DAY + 1, "23h ago"],
    ["one day", NOW - DAY, "1d ago"],
    ["just under a week", NOW - 7 * DAY + 1, "6d ago"],
    ["a week", NOW - 7 * DAY, "Dec 9, 2026"],
    ["last year", Date.UTC(2025, 0, 3, 12), "Jan 3, 2025"],
  ])("%s", (_name, updatedAt, expected) => {
    expect(agentAge(updatedAt, NOW, { locale: "en-US", timeZone: "UTC" })).toBe(expected);
  });
});
