import { describe, expect, it } from "vitest";
import type { CombinedAgentTab } from "./agentWorkspaceTypes";
import { openableFilePath, renderedTab, type RenderedTabInput } from "./renderedTab";
import { convertNewTab, moveConversation } from "./tabOrigin";
import { A, B, CLAUDE_ONLY, EMPTY, column, side, tab } from "./columnFixtures.testSupport";

const entry = (patch: Partial<CombinedAgentTab["tab"]> = {}): CombinedAgentTab => ({
  tab: tab(1, "codex", patch),
  repositoryPath: A,
  originPath: A,
  label: "new",
  pinned: false,
  status: null,
});

function input(patch: Partial<RenderedTabInput>): RenderedTabInput {
  return {
    entry: entry(),
    availableAgents: CLAUDE_ONLY,
    activeTabId: 1,
    columnOpen: true,
    choiceShown: false,
    repositoryPaths: [A, B],
    repositoryName: (path) => ({ [A]: "alpha" })[path] ?? null,
    ...patch,
  };
}

describe("what a tab's conversation view is given", () => {
  it("a new tab of a missing agent says so and may move to the other repositories", () => {
    expect(renderedTab(input({}))).toEqual({
      repositoryPath: A,
      originName: "alpha",
      active: true,
      originChoices: [B],
      unavailableText: "Codex is disabled or unavailable. Configure it in Settings → AI.",
    });
  });

  it("a conversation with an id works in its origin and may move anywhere", () => {
    const result = renderedTab(input({ entry: entry({ agentSessionId: "x1", agentSessionOrigin: `${B}` }) }));
    expect(result).toMatchObject({ repositoryPath: B, originName: "beta", originChoices: [A, B], unavailableText: null });
  });

  it.each([
    ["the column closed", { columnOpen: false }],
    ["the choice shown", { choiceShown: true }],
    ["another tab active", { activeTabId: 2 }],
  ])("is not live with %s", (_, patch) => {
    expect(renderedTab(input(patch)).active).toBe(false);
  });

  it("names an empty origin", () => {
    expect(renderedTab(input({ entry: entry({ emptyOrigin: true }) })).originName).toBe("Empty origin");
  });

  it.each([
    ["src/app.ts", "src/app.ts"],
    ["./src/app.ts", "src/app.ts"],
    ["src\\win.ts", "src/win.ts"],
    ["/etc/passwd", null],
    ["C:/x.txt", null],
    ["../outside.txt", null],
    ["", null],
  ])("opening %s from a conversation gives %s", (path, expected) => {
    expect(openableFilePath(entry(), path)).toBe(expected);
  });

  it("refuses to open files from an empty-origin tab", () => {
    expect(openableFilePath(entry({ emptyOrigin: true }), "src/app.ts")).toBeNull();
  });
});

describe("changing a tab's origin", () => {
  const state = column({ selectedPath: A, sideStates: { [A]: side([tab(1), tab(2, "claude", { agentSessionId: "c2" })], 1) } });

  it("moves a new tab to the empty origin, pinned and active there", () => {
    const next = convertNewTab(state, 1, EMPTY, true);
    expect(next.sideStates[A]).toEqual(side([tab(2, "claude", { agentSessionId: "c2" })], 2));
    expect(next.sideStates[EMPTY]).toEqual(side([tab(1, "claude", { emptyOrigin: true })], 1));
    expect(next.pins).toEqual([{ repositoryPath: EMPTY, sessionId: 1, tabId: 1, agent: "claude", emptyOrigin: true }]);
    expect(next.remembered).toEqual({ tabId: 1, originPath: EMPTY });
  });

  it("leaves a tab with a conversation where it is", () => {
    expect(convertNewTab(state, 2, B, false)).toBe(state);
  });

  it("stores a moved conversation's origin and gives it to the tab", () => {
    const next = moveConversation(state, 2, B);
    expect(next.stored.sessionOrigins).toEqual({ "claude\u0000c2": B });
    expect(next.sideStates[A].sessions[1].agentSessionOrigin).toBe(B);
    expect(moveConversation(next, 2, A).sideStates[A].sessions[1]).not.toHaveProperty("agentSessionOrigin");
  });
});
