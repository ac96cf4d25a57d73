import { describe, expect, it } from "vitest";
import { agentPresentation, defaultAgent } from "./defaultAgent";
import { isEmptyOriginPath } from "./emptyOrigin";
import { BOTH, CLAUDE_ONLY, CODEX_ONLY, NONE } from "./columnFixtures.testSupport";

describe("the default agent of a repository", () => {
  it.each([
    ["both available, no preference", BOTH, null, null],
    ["both available, Codex preferred", BOTH, "codex", "codex"],
    ["the preferred agent missing, the other one alone", CLAUDE_ONLY, "codex", "claude"],
    ["only Codex, no preference", CODEX_ONLY, null, "codex"],
    ["none available though preferred", NONE, "claude", null],
    ["agents not known yet", null, "claude", null],
  ] as const)("%s", (_, available, preference, expected) => {
    expect(defaultAgent(available, preference)).toBe(expected);
  });

  it("tells the title bar the default and the options", () => {
    expect(agentPresentation(BOTH, "codex")).toEqual({
      available: true,
      defaultAgentKind: "codex",
      defaultAgentLabel: "Codex",
      options: [
        { kind: "claude", label: "Claude" },
        { kind: "codex", label: "Codex" },
      ],
    });
    expect(agentPresentation(null, null)).toEqual({ available: false, defaultAgentKind: null, defaultAgentLabel: null, options: [] });
  });
});

describe("an empty-origin path", () => {
  it.each([
    ["/home/me/.local/share/com.vellumark.desktop/empty-agent-origin", true],
    ["/home/me/.local/share/com.vellumark.desktop/empty-agent-origin/", true],
    ["C:\\Users\\me\\AppData\\Local\\com.vellumark.desktop\\empty-agent-origin\\", true],
    ["/home/me/.local/share/COM.Vellumark.Desktop/Empty-Agent-Origin", true],
    ["/home/me/.local/share/com.vellumark.desktop/empty-agent-origin/project", false],
    ["/home/me/com.vellumark.desktop-empty-agent-origin", false],
    ["/work/empty-agent-origin", false],
    ["", false],
  ])("%s → %s", (path, expected) => {
    expect(isEmptyOriginPath(path)).toBe(expected);
  });
});
