import { describe, expect, it } from "vitest";
import { agentTabLabel, defaultTabLabel, renamedAlias } from "./tabLabels";
import { A, B, tab } from "./columnFixtures.testSupport";

const names = (path: string) => ({ [A]: "alpha" })[path] ?? null;

describe("tab labels", () => {
  it.each([
    ["the alias wins", tab(1, "claude", { alias: "Fix login", agentSessionId: "c1" }), "Fix login"],
    ["a tab without a conversation is new", tab(1), "new"],
    ["an empty-origin tab is new", tab(1, "claude", { agentSessionId: "c1", emptyOrigin: true }), "new"],
    ["the origin repository's tab name", tab(1, "claude", { agentSessionId: "c1" }), "alpha"],
    ["an origin override with no tab: its last segment", tab(1, "claude", { agentSessionId: "c1", agentSessionOrigin: `${B}/` }), "beta"],
    ["nothing else: the tab's label", tab(1, "codex", { agentSessionId: "x1", agentSessionOrigin: "/" }), "Codex 1"],
  ])("%s", (_, t, expected) => {
    expect(agentTabLabel(t, A, names)).toBe(expected);
  });
});

describe("renaming", () => {
  const fallback = defaultTabLabel(tab(1, "claude", { agentSessionId: "c1" }), A, names);
  it.each([
    ["trimmed text", "  Fix login  ", "Fix login"],
    ["blank removes the alias", "   ", null],
    ["the default label removes the alias", " alpha ", null],
    ["cut at 120 characters", "n".repeat(150), "n".repeat(120)],
  ])("%s", (_, text, expected) => {
    expect(renamedAlias(text, fallback)).toBe(expected);
  });
});
