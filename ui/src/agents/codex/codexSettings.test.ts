import { describe, expect, it } from "vitest";
import { codexTurnOptions, economyModel, effortChoices, initialCodexSettings, settingsSummary, tokenCount, withModel } from "./codexSettings";
import type { CodexModel } from "./codexState";
import { remainingLimitsText } from "./codexRateLimits";

const model = (id: string, displayName: string, efforts: string[], defaultReasoningEffort: string | null = null): CodexModel => ({
  id,
  displayName,
  supportedReasoningEfforts: efforts.map((reasoningEffort) => ({ reasoningEffort, description: "" })),
  defaultReasoningEffort,
  contextWindow: null,
});

const MODELS = [model("gpt-5-codex", "GPT-5 Codex", ["low", "medium", "high"], "medium"), model("gpt-5-mini", "GPT-5 Small", ["medium"]), model("gpt-5-codex-mini", "GPT-5 Codex Mini", ["low", "medium"], "low")];

describe("the options of a turn", () => {
  const skill = { name: "review", path: "/s/review/SKILL.md" };

  it.each([
    ["ask", "on-request", "workspaceWrite"],
    ["approve", "never", "workspaceWrite"],
    ["full", "never", "dangerFullAccess"],
  ])("approval mode %s sends approval policy %s and sandbox %s", (approval, approvalPolicy, sandboxPolicy) => {
    const options = codexTurnOptions({ ...initialCodexSettings(), approval }, MODELS, null);
    expect(options).toEqual({ model: null, effort: "medium", collaborationMode: "default", approvalPolicy, sandboxPolicy, skill: null });
  });

  it("sends a chosen model, the plan mode and the skill as they are", () => {
    const settings = { ...initialCodexSettings(), model: "gpt-5-codex", effort: "high", collaborationMode: "plan" };
    expect(codexTurnOptions(settings, MODELS, skill)).toMatchObject({ model: "gpt-5-codex", effort: "high", collaborationMode: "plan", skill });
  });

  it("takes the economy model and the low effort a request of another view asks for", () => {
    const options = codexTurnOptions(initialCodexSettings(), MODELS, null, { modelPreference: "economy", effort: "low" });
    expect([options.model, options.effort]).toEqual(["gpt-5-codex-mini", "low"]);
  });
});

describe("the economy model", () => {
  it.each([
    ["the first small model, by id and display name, that supports low", MODELS, "gpt-5-codex-mini"],
    ["none when the small ones lack the low effort", [MODELS[0], MODELS[1]], null],
    ["none when only the id names it small", [model("o4-mini", "O4", ["low"])], null],
    ["a small one whatever the letter case", [model("GPT-SMALL", "Small GPT", ["low"])], "GPT-SMALL"],
  ])("is %s", (_name, models, expected) => {
    expect(economyModel(models)?.id ?? null).toBe(expected);
  });

  it("falls back to the current model when there is none", () => {
    expect(codexTurnOptions({ ...initialCodexSettings(), model: "gpt-5-codex" }, [MODELS[0]], null, { modelPreference: "economy" }).model).toBe("gpt-5-codex");
  });
});

describe("the settings menu", () => {
  it("reads the model (or the active default) and the effort", () => {
    expect(settingsSummary(initialCodexSettings())).toBe("Active default (medium)");
    expect(settingsSummary({ model: "gpt-5-codex", effort: "high" })).toBe("gpt-5-codex (high)");
  });

  it("sets a chosen model's default effort and offers the efforts it supports", () => {
    const chosen = withModel({ ...initialCodexSettings(), effort: "high" }, MODELS, "gpt-5-codex-mini");
    expect([chosen.model, chosen.effort]).toEqual(["gpt-5-codex-mini", "low"]);
    expect(effortChoices(MODELS, chosen)).toEqual(["low", "medium"]);
    expect(effortChoices(MODELS, { ...chosen, model: "unknown", effort: "xhigh" })).toEqual(["xhigh"]);
  });

  it.each([
    [999, "999"],
    [1000, "1k"],
    [12_345, "12.3k"],
    [200_000, "200k"],
  ])("writes %i tokens as %s", (count, text) => {
    expect(tokenCount(count)).toBe(text);
  });
});

describe("the rate limits remaining", () => {
  const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);
  const at = (resetsAt: number) => `T${resetsAt - NOW / 1000}`;

  it.each([
    ["nothing reported", null, "Unavailable"],
    [
      "each window with its share and reset",
      { primary: { usedPercent: 30, resetsAt: null }, secondary: { usedPercent: 90, resetsAt: null }, windows: [{ id: "primary", usedPercent: 30, resetsAt: NOW / 1000 + 3900 }, { id: "secondary", usedPercent: 90, resetsAt: NOW / 1000 + 2 * 86400 + 3600 }], planType: null },
      "Primary: 70% · resets at T3900 (in 1h 5m) · Secondary: 10% · resets at T176400 (in 2d 1h)",
    ],
    ["an unknown share and reset", { primary: null, secondary: null, windows: [{ id: "five_hour", usedPercent: null, resetsAt: null }], planType: null }, "5-hour: — · resets at unknown reset"],
  ])("with %s reads %j", (_name, limits, text) => {
    expect(remainingLimitsText(limits, NOW, at)).toBe(text);
  });
});
