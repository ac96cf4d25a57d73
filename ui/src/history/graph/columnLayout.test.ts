import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../../preferences/memoryStorage";
import { commitTableLayoutKey, readCommitTableLayout, storageGet, storageSetJson, writeCommitTableLayout } from "../../preferences/preferences";
import {
  DEFAULT_LAYOUT,
  NO_NEEDS,
  normaliseCommitTableLayout,
  renderColumns,
  resetColumn,
  resizeColumnBoundary,
  resizeMergedGraph,
} from "./columnLayout";

describe("a stored layout read back", () => {
  it.each([
    ["nothing stored", undefined, DEFAULT_LAYOUT],
    ["not an object", "wide", DEFAULT_LAYOUT],
    ["widths out of bounds", { author: 5, date: 9000, sha: "x" }, { ...DEFAULT_LAYOUT, author: 120, date: 250 }],
    ["an older message and tags pair", { message: 400, tags: 120 }, { ...DEFAULT_LAYOUT, details: 520 }],
    ["details wins over the older pair", { details: 300, message: 400, tags: 120 }, { ...DEFAULT_LAYOUT, details: 300 }],
    ["badges past their limit", { branches: 600, graph: 60 }, { ...DEFAULT_LAYOUT, branches: 520, graph: 60 }],
    // 0 + 60 is under the merged minimum: the badges take the 80 px missing.
    ["a merged width under its minimum", { branches: 0, graph: 60 }, { ...DEFAULT_LAYOUT, branches: 80, graph: 60 }],
  ])("%s", (_name, stored, expected) => {
    expect(normaliseCommitTableLayout(stored)).toEqual(expected);
  });

  it.each([
    ["narrower than its minimum", 100, { branches: 0, graph: 140 }],
    ["badges take what the graph leaves", 400, { branches: 260, graph: 140 }],
    ["past the badges' limit the graph grows", 900, { branches: 520, graph: 380 }],
    ["wider than its maximum", 2000, { branches: 520, graph: 1080 }],
  ])("resizing the merged graph %s", (_name, width, split) => {
    expect(resizeMergedGraph(DEFAULT_LAYOUT, width)).toMatchObject(split);
  });
});

describe("what each list width shows", () => {
  // The list is the window less the sidebar (224 + 5) and the details panel (320).
  const list = (windowWidth: number) => windowWidth - 229 - 320;

  it.each([
    ["1440 × 900", list(1440), true],
    ["1280 × 800", list(1280), true],
    ["the smallest window", list(1080), true],
    ["1600 wide", list(1600), false],
  ])("at %s the layout is compact: %s", (_name, width, compact) => {
    expect(renderColumns(DEFAULT_LAYOUT, width).compact).toBe(compact);
  });

  it.each([
    // Compact: only the message is reserved (200 px).
    ["1440 × 900", list(1440), 180, 140],
    ["1280 × 800", list(1280), 180, 140],
    // 531 px: the graph column keeps its stored 320 px.
    ["the smallest window", list(1080), 180, 140],
    // Sidebar collapsed at 1440: 1440 − 53 − 320 wide, author, date, SHA and size reserved.
    ["1440 without the sidebar", 1067, 180, 140],
  ])("at %s the graph column keeps its stored width", (_name, width, branches, graph) => {
    const shown = renderColumns(DEFAULT_LAYOUT, width);
    expect(shown).toMatchObject({ branches, graph });
    expect(shown.widths.graph).toBe(320);
    const others = shown.compact ? 0 : shown.widths.author + shown.widths.date + shown.widths.sha + shown.widths.size;
    expect(shown.widths.details).toBe(width - 320 - others);
  });

  it("takes the stored width whatever the lanes, up to its maximum", () => {
    const wide = { ...DEFAULT_LAYOUT, branches: 520, graph: 1200 };
    expect(renderColumns(wide, 4000).widths.graph).toBe(1600);
    expect(renderColumns({ ...DEFAULT_LAYOUT, branches: 100, graph: 60 }, 1400)).toMatchObject({ branches: 100, graph: 60 });
  });

  it("narrows the badges first, then the drawing, when the list leaves less than the stored width", () => {
    // 921 − 200 for the message − 450 for the four columns: 271 px, taken from the badges.
    const wide = renderColumns(DEFAULT_LAYOUT, 921);
    expect(wide.widths.graph).toBe(271);
    expect(wide).toMatchObject({ branches: 131, graph: 140 });
    // 180 px: the badges keep 96, the drawing gives the rest.
    expect(renderColumns(DEFAULT_LAYOUT, 380)).toMatchObject({ branches: 96, graph: 84 });
    // At the merged minimum of 140 px the drawing is at its own and the badges give up more.
    const narrow = renderColumns(DEFAULT_LAYOUT, 300);
    expect(narrow).toMatchObject({ branches: 80, graph: 60 });
    expect(narrow.widths.details).toBe(200);
  });

  it("widens the date, SHA and size columns to their text, within their limits", () => {
    expect(renderColumns(DEFAULT_LAYOUT, 1400, { ...NO_NEEDS, date: 131 }).widths.date).toBe(131);
    expect(renderColumns(DEFAULT_LAYOUT, 1400, { ...NO_NEEDS, date: 400 }).widths.date).toBe(250);
    expect(renderColumns(DEFAULT_LAYOUT, 1400, { ...NO_NEEDS, date: 90 }).widths.date).toBe(110);
    const large = renderColumns(DEFAULT_LAYOUT, 1400, { date: 0, sha: 84, size: 97 });
    expect(large.widths).toMatchObject({ sha: 84, size: 97 });
    // What the grown columns take comes out of the message.
    expect(large.widths.details).toBe(1400 - 320 - 200 - 110 - 84 - 97);
  });
});

describe("resizing a column", () => {
  const shown = renderColumns(DEFAULT_LAYOUT, 1400);

  it.each([
    // The graph column starts from what it shows (180 + 140) and the message gives the 60 px.
    ["the graph column wider", "graph", 60, { branches: 240, graph: 140 }],
    ["the graph column narrower", "graph", -100, { branches: 80, graph: 140 }],
    ["the graph column past the message's minimum", "graph", 5000, { branches: 520 }],
    ["the author wider, as far as the date's minimum allows", "author", 30, { author: 210, date: 100 }],
    ["the author narrower than its minimum", "author", -300, { author: 120, date: 190 }],
    ["the last column alone", "size", 50, { size: 130, sha: 60 }],
  ] as const)("%s", (_name, column, delta, expected) => {
    expect(resizeColumnBoundary(DEFAULT_LAYOUT, shown, column, delta)).toMatchObject(expected);
  });

  it("narrows the shown graph column when dragged, whatever the lanes", () => {
    const narrowed = resizeColumnBoundary(DEFAULT_LAYOUT, shown, "graph", -180);
    expect(renderColumns(narrowed, 1400).widths.graph).toBe(140);
  });

  it("resets a column towards its default on a double-click, as far as its neighbour allows", () => {
    const wide = { ...DEFAULT_LAYOUT, author: 400, date: 150 };
    // The date can grow by 100 to its maximum: the author gives those 100 and stops at 300.
    expect(resetColumn(wide, renderColumns(wide, 1600), "author")).toMatchObject({ author: 300, date: 250 });
    const narrow = { ...DEFAULT_LAYOUT, author: 150, date: 200 };
    expect(resetColumn(narrow, renderColumns(narrow, 1600), "author")).toMatchObject({ author: 200, date: 150 });
  });
});

describe("the stored layout of a repository", () => {
  beforeEach(() => vi.stubGlobal("localStorage", new MemoryStorage()));
  afterEach(() => vi.unstubAllGlobals());

  it("falls back to the layout stored without a repository and is written under its own key", () => {
    storageSetJson("vellumark.commit-table-layout.v3", { author: 300 });
    expect(readCommitTableLayout("/src/a b").author).toBe(300);
    writeCommitTableLayout("/src/a b", { ...DEFAULT_LAYOUT, author: 250 });
    expect(commitTableLayoutKey("/src/a b")).toBe("vellumark.commit-table-layout.v3:%2Fsrc%2Fa%20b");
    expect((JSON.parse(storageGet(commitTableLayoutKey("/src/a b"))!) as { author: number }).author).toBe(250);
    expect(readCommitTableLayout("/src/a b").author).toBe(250);
    expect(readCommitTableLayout("/src/other").author).toBe(300);
  });
});
