import { describe, expect, it } from "vitest";
import { DEFAULT_PANEL_LAYOUT } from "../preferences/preferences";
import { sidebarLayoutForDrag } from "./sidebarSplitter";

describe("sidebar splitter", () => {
  const start = { ...DEFAULT_PANEL_LAYOUT, sidebarWidth: 224 };
  it.each([
    ["to 100 px collapses and keeps the width", -124, { sidebarCollapsed: true, sidebarWidth: 224 }],
    ["to 112 px expands at the least width", -112, { sidebarCollapsed: false, sidebarWidth: 150 }],
    ["to 300 px follows the pointer", 76, { sidebarCollapsed: false, sidebarWidth: 300 }],
    ["past the greatest width is clamped", 600, { sidebarCollapsed: false, sidebarWidth: 420 }],
  ])("dragging %s", (_, movement, expected) => {
    expect(sidebarLayoutForDrag(start, 224, movement)).toMatchObject(expected);
  });

  it("a drag from the rail back past 112 px expands at the dragged width", () => {
    const collapsed = { ...start, sidebarCollapsed: true };
    expect(sidebarLayoutForDrag(collapsed, 48, 152)).toMatchObject({ sidebarCollapsed: false, sidebarWidth: 200 });
  });
});
