import { describe, expect, it } from "vitest";
import { composeHistoryRows } from "./composeRows";
import { drawGraphFrame, type GraphFrame } from "./drawGraph";
import { commit, linear, mergedFeature, parallelTopics, ref } from "./graphFixtures.testSupport";
import { viewportLaneProjection } from "./laneProjection";
import { buildGraphModel } from "./graphModel";
import { DARK_GRAPH_THEME, LIGHT_GRAPH_THEME } from "./graphTheme";
import type { HistoryCommit, StashEntry } from "../types";
import { RecordingContext } from "./recordingContext.testSupport";
import { contrastTextColor } from "./graphColors";

function frameFor(commits: HistoryCommit[], over: Partial<GraphFrame> = {}, stashes: StashEntry[] = []): GraphFrame {
  const model = buildGraphModel({
    commits,
    headId: over.headId ?? null,
    pinnedBranches: [],
    stashes,
    workingTree: null,
    optimisticCommit: null,
  });
  return {
    rows: model.rows,
    labels: model.labels,
    edges: model.edges,
    start: 0,
    end: model.rows.length,
    scrollTop: 0,
    viewportHeight: 600,
    width: 140,
    devicePixelRatio: 1,
    selectedId: null,
    selectedIds: new Set(),
    headId: null,
    compareHighlighted: new Set(),
    compareEndpoints: new Set(),
    projection: { boundary: 0, offset: 0, lanes: 1 },
    graphScrollLeft: 0,
    theme: DARK_GRAPH_THEME,
    ...over,
  };
}

function draw(frame: GraphFrame): RecordingContext {
  const ctx = new RecordingContext();
  drawGraphFrame(ctx, frame);
  return ctx;
}

describe("drawGraphFrame: the surface", () => {
  it.each([1, 2, 1.5])("scales by a device pixel ratio of %d and clears the CSS-sized area", (dpr) => {
    const ctx = draw(frameFor(linear(2), { devicePixelRatio: dpr, width: 140, viewportHeight: 300 }));
    expect(ctx.transforms[0]).toEqual([dpr, 0, 0, dpr, 0, 0]);
    expect(ctx.clears[0]).toEqual([0, 0, 140, 300]);
    expect([ctx.lineCap, ctx.lineJoin]).toEqual(["round", "round"]);
  });
});

describe("drawGraphFrame: nodes", () => {
  it("puts each node at its lane's x and its row's middle, merges smaller", () => {
    const ctx = draw(frameFor(mergedFeature()));
    expect(ctx.nodes().map(({ x, y, r }) => [x, y, r])).toEqual([
      [16, 15, 5],
      [36, 45, 9],
      [16, 75, 9],
      [16, 105, 9],
    ]);
  });

  it("follows the scroll offset and draws only the rendered range", () => {
    const ctx = draw(frameFor(linear(10), { start: 4, end: 6, scrollTop: 100 }));
    expect(ctx.nodes().map(({ y }) => y)).toEqual([4 * 30 - 100 + 15, 5 * 30 - 100 + 15]);
  });

  it("moves lanes by the projection", () => {
    const commits = [commit({ id: "a", lane: 5, parents: [] })];
    const ctx = draw(frameFor(commits, { projection: { boundary: 0, offset: 4, lanes: 2 } }));
    expect(ctx.nodes()[0].x).toBe(36);
  });

  it("rings HEAD, grows and outlines the selected node", () => {
    const ctx = draw(frameFor(linear(2), { headId: "c0", selectedId: "c1" }));
    const rings = ctx.strokes.filter((s) => s.color === "#f6f0ff");
    // HEAD ring (radius 13 around c0) and the selected outline of c1, 3 wide.
    expect(rings.map((s) => [s.points[0], s.width])).toEqual([
      [[16, 15], 2],
      [[16, 45], 3],
    ]);
    expect(ctx.nodes().map((n) => n.r)).toEqual([9, 10]);
  });

  it("outlines compare endpoints and bands the compared rows", () => {
    const ctx = draw(
      frameFor(linear(3), {
        compareHighlighted: new Set(["c0", "c1", "c2"]),
        compareEndpoints: new Set(["c0", "c2"]),
      }),
    );
    const bands = ctx.fills.filter((f) => f.kind === "rect");
    expect(bands.map((b) => [b.color, b.points[0][1], b.points[1][1]])).toEqual([
      ["rgba(243, 168, 71, 0.16)", 2, 28],
      ["rgba(243, 168, 71, 0.08)", 32, 58],
      ["rgba(243, 168, 71, 0.16)", 62, 88],
    ]);
    expect(ctx.strokes.filter((s) => s.color === "#f3a847" && s.width === 3)).toHaveLength(2);
  });

  it.each([
    ["dark", DARK_GRAPH_THEME, () => DARK_GRAPH_THEME.initial],
    ["light", LIGHT_GRAPH_THEME, (node: string) => contrastTextColor(node)],
  ] as const)("writes author initials in the %s theme's initial colour", (_name, theme, expected) => {
    const ctx = draw(frameFor(linear(1), { theme }));
    const text = ctx.fills.find((f) => f.kind === "text")!;
    expect([text.text, text.font, text.points[0]]).toEqual(["AL", "bold 7px sans-serif", [16, 15.5]]);
    expect(text.color).toBe(expected(ctx.nodes()[0].color));
  });

  it("gives merges no initials", () => {
    const ctx = draw(frameFor(mergedFeature(), { end: 1 }));
    expect(ctx.fills.filter((f) => f.kind === "text")).toEqual([]);
  });

  it("draws a stash as a dashed five-pointed star in the stash colour", () => {
    const stash: StashEntry = {
      reference: "stash@{0}",
      commit: "s",
      baseCommit: "c0",
      graphBaseCommit: null,
      message: "WIP",
      createdAt: 1,
    };
    const ctx = draw(frameFor(linear(2), {}, [stash]));
    const star = ctx.fills.find((f) => f.kind === "path" && f.points.length === 10)!;
    expect(star.color).toBe(DARK_GRAPH_THEME.dottedNodeFill);
    // First point straight up from the centre (lane 1, row 0).
    expect(star.points[0][0]).toBeCloseTo(36);
    expect(star.points[0][1]).toBeCloseTo(15 - 9);
    expect(star.points[1][1]).toBeGreaterThan(15 - 9 * 0.48 - 0.01);
    const outline = ctx.strokes.find((s) => s.points.length === 10)!;
    expect([outline.color, outline.dash]).toEqual([DARK_GRAPH_THEME.stash, [2, 3]]);
  });
});

describe("drawGraphFrame: edges", () => {
  it("connects a merge to its side parent's lane with a curve ending at the row bottom", () => {
    const ctx = draw(frameFor(mergedFeature()));
    const curves = ctx.strokes.filter((s) => s.curved && s.points.length > 2);
    const merge = curves.find((s) => s.points[0][0] === 16 && s.points[0][1] === 15)!;
    expect(merge.points.at(-1)).toEqual([36, 30]);
  });

  it("draws a straight first-parent line down its own lane", () => {
    const ctx = draw(frameFor(linear(3)));
    // Connector node → bottom, then the next row's incoming line top → node.
    expect(ctx.verticalsAt(16)).toEqual(
      expect.arrayContaining([
        [15, 30],
        [30, 45],
        [45, 60],
        [60, 75],
      ]),
    );
  });

  it("bridges a fork in its own lane down to the parent and turns up into it", () => {
    const ctx = draw(frameFor(mergedFeature()));
    const lane1 = ctx.verticalsAt(36);
    expect(lane1).toEqual(expect.arrayContaining([[45, 60], [60, 90]]));
    const bridge = ctx.strokes.find((s) => s.curved && s.points[0][0] === 16 && s.points[0][1] === 105)!;
    expect(bridge.points.at(-1)).toEqual([36, 90]);
  });

  it("draws the line of a parent that is not loaded through every row below", () => {
    const commits = [
      commit({ id: "a", lane: 0, parents: ["b", "gone"], parentLanes: [0, 1] }),
      commit({ id: "b", lane: 0, parents: [] }),
      commit({ id: "c", lane: 0, parents: [] }),
    ];
    const lane1 = draw(frameFor(commits)).verticalsAt(36);
    expect(lane1).toEqual(expect.arrayContaining([[30, 60], [60, 90]]));
  });

  it("colours lines by the branch they carry", () => {
    const commits = linear(2, [ref("branch", "topic")]);
    const model = composeHistoryRows({
      commits,
      headId: null,
      pinnedBranches: [],
      stashes: [],
      workingTree: null,
      optimisticCommit: null,
    });
    const ctx = draw(frameFor(commits));
    const incoming = ctx.strokes.find((s) => !s.curved && s.points[0][1] === 30 && s.points[1][1] === 45)!;
    expect(incoming.color).toBe(model[1].color);
  });

  it("dashes the connectors of synthetic rows", () => {
    const model = buildGraphModel({
      commits: linear(2),
      headId: "c0",
      pinnedBranches: [],
      stashes: [],
      workingTree: { changeCount: 1, additions: 1, deletions: 0 },
      optimisticCommit: null,
    });
    const ctx = draw({ ...frameFor(linear(2)), rows: model.rows, labels: model.labels, edges: model.edges, end: model.rows.length });
    const draftConnector = ctx.strokes.find((s) => s.points[0][1] === 15 && s.points.at(-1)![1] === 30)!;
    expect(draftConnector.dash).toEqual([3, 4]);
  });
});

describe("drawGraphFrame: nodes at the drawing's edges", () => {
  // A 40-lane history in a 140 px drawing, viewport at the bottom: rows 61 … 80.
  const commits = parallelTopics(40);
  const model = buildGraphModel({ commits, headId: null, pinnedBranches: [], stashes: [], workingTree: null, optimisticCommit: null });
  const viewport = 600;
  const start = model.rows.length - viewport / 30;
  const projection = viewportLaneProjection(model.rows, model.edges, 0, start, model.rows.length);
  const frameAt = (graphScrollLeft: number): GraphFrame => ({
    ...frameFor(commits),
    start,
    end: model.rows.length,
    scrollTop: start * 30,
    viewportHeight: viewport,
    projection,
    graphScrollLeft,
  });

  it("draws every node whole inside the drawing and leaves out those past its edge", () => {
    const ctx = new RecordingContext();
    const { hiddenNodes } = drawGraphFrame(ctx, frameAt(0));
    const nodes = ctx.nodes().filter((node) => node.r <= 10);
    for (const node of nodes) {
      expect(node.x - node.r).toBeGreaterThanOrEqual(0);
      expect(node.x + node.r).toBeLessThanOrEqual(140);
    }
    // Lanes 0 … 5 fit (lane 5's centre at 116 px); the topics on lanes 6 … 19 are out of sight.
    expect(nodes).toHaveLength(20 - hiddenNodes.length);
    expect(hiddenNodes.map((i) => model.rows[i].lane)).toEqual([19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6]);
  });

  it("reaches every node by the sideways scroll", () => {
    const seen = new Set<number>();
    const content = 32 + 20 * (projection.lanes - 1);
    for (let left = 0; left <= content - 140; left += 100) {
      const ctx = new RecordingContext();
      const { hiddenNodes } = drawGraphFrame(ctx, frameAt(left));
      for (let i = start; i < model.rows.length; i += 1) if (!hiddenNodes.includes(i)) seen.add(i);
      for (const node of ctx.nodes().filter((n) => n.r <= 10)) expect(node.x - node.r >= 0 && node.x + node.r <= 140).toBe(true);
    }
    expect(seen.size).toBe(20);
  });

  it("fits all thirteen lanes of twelve topics in a drawing of their width", () => {
    const topics = parallelTopics(12);
    const twelve = buildGraphModel({ commits: topics, headId: "m12", pinnedBranches: [], stashes: [], workingTree: null, optimisticCommit: null });
    const all = viewportLaneProjection(twelve.rows, twelve.edges, 0, 0, twelve.rows.length);
    const ctx = new RecordingContext();
    const drawn = drawGraphFrame(ctx, { ...frameFor(topics, { headId: "m12" }), width: 32 + 20 * 12, projection: all });
    expect(drawn.hiddenNodes).toEqual([]);
    expect(ctx.nodes().filter((n) => n.r <= 10)).toHaveLength(twelve.rows.length);
  });
});
