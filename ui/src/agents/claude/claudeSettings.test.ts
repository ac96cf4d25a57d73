import { describe, expect, it } from "vitest";
import { answerOf, isCustomAnswer } from "./questionAnswers";
import { economyModel, initialSettings, modelChoices, modelLabel, requestSettingsText, settingsSummary, turnOptions } from "./claudeSettings";
import { queuedId } from "./claudeQueue";
import { formatElapsed } from "./elapsed";

describe("Claude's settings", () => {
  it.each([
    ["default", "Active default"],
    ["claude-opus-4-1", "Claude Opus 4.1"],
    ["claude-sonnet-4-5-20250929", "Claude Sonnet 4.5.20250929"],
    ["claude-haiku-4", "Claude Haiku 4"],
    ["opusplan", "Opusplan"],
  ])("labels %s %j", (model, label) => {
    expect(modelLabel(model)).toBe(label);
  });

  it("lists the active default first and a current model the list lacks last", () => {
    expect(modelChoices(["claude-opus-4-1"], "claude-legacy-3")).toEqual(["default", "claude-opus-4-1", "claude-legacy-3"]);
    expect(settingsSummary({ model: "default", effort: "medium" })).toBe("Active default (medium)");
    expect(requestSettingsText(null, "low")).toBe("default (low)");
  });

  it.each([
    [["claude-opus-4-1", "claude-3-5-Haiku"], "claude-3-5-Haiku"],
    [["gpt-small"], "gpt-small"],
    [["claude-opus-4-1"], null],
  ])("picks the economy model of %j", (models, model) => {
    expect(economyModel(models)).toBe(model);
  });

  it("lays a request's economy preference and effort over the tab's settings for one turn", () => {
    const settings = { ...initialSettings(), model: "claude-opus-4-1", permissionMode: "manual" };
    expect(turnOptions(settings, ["claude-opus-4-1", "claude-haiku-4-5"], { effort: "low", modelPreference: "economy" })).toEqual({ model: "claude-haiku-4-5", effort: "low", permissionMode: "manual" });
    expect(turnOptions(settings, ["claude-opus-4-1"], { modelPreference: "economy" })).toEqual({ model: "claude-opus-4-1", effort: "medium", permissionMode: "manual" });
    expect(turnOptions(initialSettings(), [])).toEqual({ model: null, effort: "medium", permissionMode: "auto" });
  });
});

describe("composer helpers", () => {
  const multi = { id: "t", header: "", question: "Which?", options: [{ label: "A" }, { label: "B" }], multiSelect: true };
  const single = { ...multi, multiSelect: false };
  it.each([
    [single, { chosen: ["B"], customChosen: false, custom: "", text: "" }, "B"],
    [single, { chosen: ["B"], customChosen: true, custom: " mine ", text: "" }, "mine"],
    [multi, { chosen: ["B", "A"], customChosen: true, custom: "also C", text: "" }, "A, B, also C"],
    [{ ...single, options: [] }, { chosen: [], customChosen: false, custom: "", text: " free " }, "free"],
  ])("answers %#", (question, draft, answer) => {
    expect(answerOf(question, draft)).toBe(answer);
  });

  it("marks an answer that is none of the options", () => {
    expect([isCustomAnswer(multi, "A, B"), isCustomAnswer(multi, "A, mine"), isCustomAnswer({ ...multi, options: [] }, "x")]).toEqual([false, true, false]);
  });

  it("keeps queued ids apart within one millisecond", () => {
    expect(queuedId([{ id: "queued-5", text: "a" }], 5)).toBe("queued-5-2");
  });

  it.each([
    [0, "0:00"],
    [65_400, "1:05"],
    [3_600_000, "60:00"],
  ])("shows %s ms as %s", (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });
});
