import { describe, expect, it } from "vitest";
import { claudeRateLimits } from "./claudeRateLimits";
import { isRateLimitText, RATE_LIMIT_ERROR_TEXT, shownErrorText } from "./errorText";
import {
  localResetTime,
  mergeRateLimits,
  nextBlockingReset,
  normaliseRateLimits,
  rateLimitCardText,
  rateLimitErrorOver,
  remainingCritical,
  remainingPercent,
  remainingTone,
  resetDistance,
  resetText,
  windowExhausted,
  windowLabel,
  windowTooltip,
  type RateLimits,
} from "./rateLimits";

const NOW = 1_700_000_000_000;
const at = (seconds: number) => NOW / 1000 + seconds;
const format = (resetsAt: number) => `T+${resetsAt - NOW / 1000}`;

describe("rate-limit normalisation", () => {
  it.each([
    ["the object itself", { primary: { usedPercent: 10, resetsAt: 5 }, secondary: { used_percentage: 20 }, planType: "pro" }],
    ["rateLimits", { rateLimits: { primary: { usedPercent: 10, resetsAt: 5 }, secondary: { used_percentage: 20 }, planType: "pro" } }],
    ["rate_limits", { rate_limits: { primary: { usedPercent: 10, resets_at: 5 }, secondary: { used_percentage: 20 }, plan_type: "pro" } }],
  ])("reads windows from %s", (_case, value) => {
    expect(normaliseRateLimits(value)).toEqual({
      primary: { usedPercent: 10, resetsAt: 5 },
      secondary: { usedPercent: 20, resetsAt: null },
      windows: [
        { id: "primary", usedPercent: 10, resetsAt: 5 },
        { id: "secondary", usedPercent: 20, resetsAt: null },
      ],
      planType: "pro",
    });
  });

  it("finds nothing in a record without numeric usage", () => {
    expect(normaliseRateLimits({ type: "assistant", message: { usage: { input_tokens: 3 } } })).toBeNull();
    expect(claudeRateLimits({ type: "assistant", message: { id: "m" } })).toBeNull();
  });

  it("reads Claude's own windows, weekly windows per model and the subscription", () => {
    const limits = claudeRateLimits({
      rate_limits: {
        five_hour: { utilization: 35, resets_at: 1_800_000_000 },
        seven_day: { utilization: 80, resets_at: "2027-01-15T08:00:00.000Z" },
        model_scoped: [{ display_name: "Opus 4", utilization: 100, resets_at: 1_800_000_100 }],
        subscription_type: "max",
      },
    });
    expect(limits?.windows).toEqual([
      { id: "five_hour", usedPercent: 35, resetsAt: 1_800_000_000 },
      { id: "seven_day", usedPercent: 80, resetsAt: Date.parse("2027-01-15T08:00:00.000Z") / 1000 },
      { id: "seven_day_opus_4", usedPercent: 100, resetsAt: 1_800_000_100 },
    ]);
    expect(limits?.primary).toEqual({ usedPercent: 35, resetsAt: 1_800_000_000 });
    expect(limits?.planType).toBe("max");
  });

  it("lays a report over the stored windows", () => {
    const old = normaliseRateLimits({ five_hour: { usedPercent: 10 }, seven_day: { usedPercent: 50 } })!;
    const merged = mergeRateLimits(old, normaliseRateLimits({ five_hour: { usedPercent: 90 } })!);
    expect(merged.windows).toEqual([
      { id: "seven_day", usedPercent: 50, resetsAt: null },
      { id: "five_hour", usedPercent: 90, resetsAt: null },
    ]);
    expect(merged.primary?.usedPercent).toBe(90);
  });
});

describe("rate-limit labels and meters", () => {
  it.each([
    ["five_hour", "5-hour"],
    ["fiveHour", "5-hour"],
    ["seven_day", "Weekly"],
    ["sevenDay", "Weekly"],
    ["seven_day_opus", "Weekly · Opus"],
    ["sevenDayClaudeOpus", "Weekly · Claude Opus"],
    ["primary", "Primary"],
    ["monthlyCredits", "Monthly Credits"],
    ["extra-usage_window", "Extra Usage Window"],
  ])("labels %s %j", (id, label) => {
    expect(windowLabel(id)).toBe(label);
  });

  it.each([
    [0, 100, "green", false],
    [75, 25, "green", false],
    [76, 24, "orange", false],
    [85, 15, "orange", false],
    [86, 14, "red", false],
    [96, 4, "red", true],
    [130, 0, "red", true],
  ])("with %s%% used, %s%% remain (%s)", (used, remaining, tone, critical) => {
    expect(remainingPercent(used)).toBe(remaining);
    expect(remainingTone(remaining)).toBe(tone);
    expect(remainingCritical(remaining)).toBe(critical);
  });

  it.each([
    [-10, "now"],
    [0, "now"],
    [45 * 60, "in 45m"],
    [3 * 3600 + 5 * 60, "in 3h 5m"],
    [2 * 3600, "in 2h"],
    [2 * 86400 + 3 * 3600, "in 2d 3h"],
    [86400, "in 1d"],
  ])("a reset %s s away is %j", (seconds, text) => {
    expect(resetDistance(at(seconds), NOW)).toBe(text);
  });

  it("writes the meter's tooltip", () => {
    expect(windowTooltip({ label: "5-hour", usedPercent: 62.4, resetsAt: at(3600) }, NOW, format)).toBe("5-hour limit\n38% remaining\nResets T+3600 (in 1h)");
    expect(windowTooltip({ label: "Weekly", usedPercent: 10, resetsAt: null }, NOW, format)).toBe("Weekly limit\n90% remaining\nUnknown reset time");
  });

  it("counts down a week's reset but gives only the date of one years away", () => {
    expect(resetText(at(7 * 86400), NOW, format)).toBe("T+604800 (in 7d)");
    expect(resetText(at(1100 * 86400), NOW, format)).toBe("T+95040000");
    expect(localResetTime(Date.UTC(2040, 0, 2) / 1000)).toMatch(/2040/);
  });
});

describe("the rate-limit card", () => {
  const limits = (windows: [string, number | null, number | null][]): RateLimits =>
    normaliseRateLimits(Object.fromEntries(windows.map(([id, usedPercent, resetsAt]) => [id, { usedPercent, resetsAt }])))!;

  it.each([
    [
      "one exhausted window",
      limits([
        ["five_hour", 100, at(600)],
        ["seven_day", 40, at(86400)],
      ]),
      "You have hit the 5-hour rate limit. Continue by upgrading your plan or wait until the reset.\n5-hour: 0% remaining · resets T+600 (in 10m)\nWeekly: 60% remaining · resets T+86400 (in 1d)",
    ],
    [
      "three exhausted windows",
      limits([
        ["five_hour", 100, null],
        ["seven_day", 100, at(60)],
        ["seven_day_opus", 100, at(120)],
      ]),
      "You have hit the 5-hour, Weekly and Weekly · Opus rate limits. Continue by upgrading your plan or wait until the reset.\n5-hour: 0% remaining\nWeekly: 0% remaining · resets T+60 (in 1m)\nWeekly · Opus: 0% remaining · resets T+120 (in 2m)",
    ],
    ["no known window", null, "You have hit a rate limit. Continue by upgrading your plan or wait until the reset."],
    ["a used-up window whose reset has passed", limits([["five_hour", 100, at(-60)]]), "You have hit a rate limit. Continue by upgrading your plan or wait until the reset.\n5-hour: 0% remaining · resets T+-60 (now)"],
    ["unknown usage", limits([["five_hour", null, at(60)]]), "You have hit a rate limit. Continue by upgrading your plan or wait until the reset.\n5-hour: unknown remaining · resets T+60 (in 1m)"],
  ])("names %s", (_case, value, text) => {
    expect(rateLimitCardText(value, NOW, format)).toBe(text);
  });

  it("counts a used-up window with a past reset as not exhausted", () => {
    expect(windowExhausted({ usedPercent: 100, resetsAt: at(-1) }, NOW)).toBe(false);
    expect(windowExhausted({ usedPercent: 100, resetsAt: null }, NOW)).toBe(true);
  });

  it("ends the error at the latest reset of the used-up windows, else of all", () => {
    const hit = limits([
      ["five_hour", 100, at(300)],
      ["seven_day", 100, at(200)],
      ["seven_day_opus", 20, at(9000)],
    ]);
    expect(nextBlockingReset(hit)).toBe(at(300));
    expect(rateLimitErrorOver(hit, NOW + 299_000)).toBe(false);
    expect(rateLimitErrorOver(hit, NOW + 300_000)).toBe(true);
    expect(nextBlockingReset(limits([["five_hour", 50, at(10)], ["seven_day", 50, at(20)]]))).toBe(at(20));
    expect(rateLimitErrorOver(limits([["five_hour", 100, null]]), NOW)).toBe(false);
  });
});

describe("failure texts", () => {
  it.each([
    ["Rate limit exceeded", true],
    ["rate_limit_error", true],
    ["ratelimited", true],
    ["Claude AI usage limit reached|1760000000", true],
    ["Quota exceeded for this project", true],
    ["HTTP 429", true],
    ["Too Many Requests", true],
    ["HTTP 4290 is not a status", false],
    ["Claude session is not running", false],
  ])("%j is a rate limit: %s", (text, limited) => {
    expect(isRateLimitText(text)).toBe(limited);
    expect(shownErrorText(text)).toBe(limited ? RATE_LIMIT_ERROR_TEXT : text);
  });
});
