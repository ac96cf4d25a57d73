import { describe, expect, it } from "vitest";
import { activityLabel, activitySummary, autoCollapses } from "./activityPresentation";
import type { Activity } from "./conversationTypes";
import { clampDiagramZoom, wheelDiagramZoom, zoomPercent } from "./diagramZoom";

const card = (fields: Partial<Activity>): Activity => ({ id: "a", ...fields });

describe("activity cards by agent and kind", () => {
  it.each([
    ["claude", card({ kind: "command", command: "ls" }), "Bash"],
    ["codex", card({ kind: "command", command: "ls" }), "Command"],
    ["claude", card({ kind: "compaction", status: "completed" }), "Claude compacted session."],
    ["codex", card({ kind: "compaction", status: "inProgress" }), "Codex compacting session…"],
    ["codex", card({ kind: "agent" }), "Agent task"],
    ["claude", card({ kind: "backgroundReview" }), "Background review"],
    ["claude", card({ kind: "plugin" }), "Plugin command"],
    ["codex", card({ kind: "fileChange" }), "File changes"],
    ["claude", card({ kind: "compaction", label: "Context compacted" }), "Context compacted"],
  ] as const)("%s %j reads %j", (agent, activity, label) => {
    expect(activityLabel(agent, activity)).toBe(label);
  });

  it.each([
    [card({ summary: "Given", command: "ls" }), "Given"],
    [card({ kind: "command", command: "git -C /r status --short" }), "git status"],
    [card({ kind: "fileChange", files: [{ path: "a", additions: 1, deletions: 0 }] }), "1 file"],
    [card({ kind: "fileChange", files: [{ path: "a", additions: 1, deletions: 0 }, { path: "b", additions: 0, deletions: 1 }] }), "2 files"],
    [card({ kind: "agent", title: "Explore the parser", detail: "Look for CRLF handling" }), "Look for CRLF handling"],
    [card({ kind: "agent", title: "Explore the parser" }), "Explore the parser"],
  ])("folds %j to the summary %j", (activity, summary) => {
    expect(activitySummary(activity)).toBe(summary);
  });

  it.each([
    ["claude", card({ kind: "fileChange", id: "toolu_1" }), true],
    ["codex", card({ kind: "fileChange", id: "item_1" }), false],
    ["codex", card({ kind: "fileChange", id: "turn-changes-17" }), true],
    ["claude", card({ kind: "command" }), false],
    ["claude", card({ kind: "command", autoCollapse: true }), true],
  ] as const)("%s %j folds itself: %s", (agent, activity, folds) => {
    expect(autoCollapses(agent, activity)).toBe(folds);
  });
});

describe("the diagram viewer's zoom", () => {
  it.each([
    ["a wheel step up zooms in", 1, -100, 0, Math.exp(0.2)],
    ["line-mode deltas count 16 px", 1, 5, 1, Math.exp(-80 / 500)],
    ["never below a quarter", 0.3, 5000, 0, 0.25],
    ["never above 8", 7.9, -5000, 0, 8],
  ])("%s", (_name, zoom, delta, mode, expected) => {
    expect(wheelDiagramZoom(zoom, delta, mode)).toBeCloseTo(expected, 10);
  });

  it("shows the zoom as a rounded percentage and clamps it", () => {
    expect([zoomPercent(1.25), zoomPercent(0.333), clampDiagramZoom(20), clampDiagramZoom(0)]).toEqual(["125%", "33%", 8, 0.25]);
  });
});
