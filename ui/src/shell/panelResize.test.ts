import { describe, expect, it } from "vitest";
import { DEFAULT_PANEL_LAYOUT, type PanelLayout } from "../preferences/preferences";
import { clampReviewDescription, resetPanel, resizePanel, resizePanelByKey } from "./panelResize";

const start: PanelLayout = DEFAULT_PANEL_LAYOUT;

describe("dragging a splitter", () => {
  it.each([
    ["the sidebar wider", "sidebar", 50, "right", { sidebarWidth: 274 }],
    ["the sidebar below the collapse point collapses it, keeping its width", "sidebar", -124, "right", { sidebarCollapsed: true }],
    ["the sidebar just above the collapse point is clamped open", "sidebar", -110, "right", { sidebarWidth: 150 }],
    ["the sidebar past its maximum", "sidebar", 500, "right", { sidebarWidth: 420 }],
    ["the agent column grows when dragged left", "agent", -100, "right", { agentWidth: 430 }],
    ["the agent column never below its minimum", "agent", 200, "right", { agentWidth: 260 }],
    ["the review pane on the right grows when dragged left", "review", -100, "right", { reviewWidth: 520 }],
    ["the review pane on the left grows when dragged right", "review", 100, "left", { reviewWidth: 520 }],
    ["the review pane past its maximum gives the excess to the agent", "review", -300, "right", { reviewWidth: 640, agentWidth: 410 }],
    ["the review pane below its minimum is only clamped", "review", 300, "right", { reviewWidth: 220 }],
  ] as const)("%s", (_name, panel, movement, side, changed) => {
    expect(resizePanel(start, panel, movement, side)).toEqual({ ...start, ...changed });
  });

  it("collapses and opens again within one drag, measured from the start", () => {
    const collapsed = resizePanel(start, "sidebar", -124);
    expect(collapsed.sidebarCollapsed).toBe(true);
    const reopened = resizePanel(start, "sidebar", -100);
    expect(reopened).toEqual({ ...start, sidebarCollapsed: false, sidebarWidth: 150 });
  });
});

describe("a focused splitter and the keyboard", () => {
  it.each([
    ["ArrowRight widens the sidebar", "sidebar", "ArrowRight", { sidebarWidth: 236 }],
    ["ArrowLeft narrows the sidebar", "sidebar", "ArrowLeft", { sidebarWidth: 212 }],
    ["ArrowLeft widens the agent column", "agent", "ArrowLeft", { agentWidth: 342 }],
    ["ArrowLeft widens the review pane on the right", "review", "ArrowLeft", { reviewWidth: 432 }],
  ] as const)("%s", (_name, panel, key, changed) => {
    expect(resizePanelByKey(start, panel, key)).toEqual({ ...start, ...changed });
  });

  it("ignores other keys", () => {
    expect(resizePanelByKey(start, "sidebar", "ArrowUp")).toBeNull();
  });

  it.each(["sidebar", "review", "agent"] as const)("a double click resets the %s", (panel) => {
    const moved = { sidebarWidth: 300, sidebarCollapsed: true, reviewWidth: 600, agentWidth: 900 };
    const reset = resetPanel(moved, panel);
    expect(reset[`${panel}Width`]).toBe(start[`${panel}Width`]);
    expect(reset.sidebarCollapsed).toBe(true);
  });
});

describe("the review description height", () => {
  it.each([
    [275, 900, 275],
    [10, 900, 72],
    [900, 900, 641],
    [300, 300, 72],
    [120.6, 900, 121],
  ])("%d in a %d px window is %d", (height, viewport, expected) => {
    expect(clampReviewDescription(height, viewport)).toBe(expected);
  });
});
