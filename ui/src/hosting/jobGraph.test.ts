import { describe, expect, it } from "vitest";
import type { WorkflowJob } from "./hostingRecords";
import { buildJobGraph, dependencyText, matchDefinition, nodeTone, roundedPath } from "./jobGraph";
import { jobDefinitions } from "./jobDefinitions";

let nextId = 1;
const job = (name: string, overrides: Partial<WorkflowJob> = {}): WorkflowJob => ({
  id: nextId++,
  name,
  status: "completed",
  conclusion: "success",
  startedAt: null,
  completedAt: null,
  url: null,
  steps: [],
  ...overrides,
});

const source = (lines: string[]) => `on: push\njobs:\n${lines.join("\n")}\n`;

describe("matching run jobs to the workflow's definitions", () => {
  const definitions = jobDefinitions(
    source([
      "  build:",
      "    name: Build",
      "  test:",
      "    name: Test ${{ matrix.os }} suite",
      "  lint: {}",
      "  lint-docs:",
      "    name: lint",
      "  deploy:",
      "    uses: ./.github/workflows/deploy.yml",
    ]),
    { "./.github/workflows/deploy.yml": "on: workflow_call\njobs:\n  push:\n    name: Push\n" },
  );
  const cases: [string, string | null][] = [
    ["Build", "build"],
    ["Build (ubuntu, 20)", "build"],
    ["Build / extra", "build"],
    ["Builder", null],
    ["Test linux suite", "test"],
    ["Test suite", "test"],
    ["Test linux", null],
    ["lint", null], // two definitions are named lint: left unmapped
    ["deploy / Push", "deploy/push"],
    ["deploy", "deploy"],
    ["deploy (x)", null], // the calling job matches by its exact name only
  ];
  it.each(cases)("%s", (name, key) => {
    expect(matchDefinition(definitions, name)?.key ?? null).toBe(key);
  });

  it("an expression alone never matches by pattern", () => {
    const only = jobDefinitions(source(["  a:", "    name: ${{ matrix.name }}"]), {});
    expect(matchDefinition(only, "anything")).toBeNull();
  });
});

describe("definitions of a workflow that calls a reusable one", () => {
  it("splices the child jobs under the caller's key and inherits the caller's needs", () => {
    const definitions = jobDefinitions(
      source(["  setup: {}", "  release:", "    needs: setup", "    uses: ./.github/workflows/r.yml", "  notify:", "    needs: [release]"]),
      { "./.github/workflows/r.yml": "jobs:\n  one: {}\n  two:\n    needs: one\n" },
    );
    expect(definitions.map(({ key, name, needs, alias }) => [key, name, needs, alias])).toEqual([
      ["setup", "setup", [], false],
      ["release", "release", ["setup"], true],
      ["release/one", "release / one", ["setup"], false],
      ["release/two", "release / two", ["release/one"], false],
      ["notify", "notify", ["release"], false],
    ]);
    const graph = buildJobGraph({
      jobs: [job("setup"), job("release / one"), job("release / two"), job("notify")],
      workflowSource: source(["  setup: {}", "  release:", "    needs: setup", "    uses: ./.github/workflows/r.yml", "  notify:", "    needs: [release]"]),
      reusableWorkflowSources: { "./.github/workflows/r.yml": "jobs:\n  one: {}\n  two:\n    needs: one\n" },
      runActive: false,
    });
    const names = new Map(graph.nodes.map((node) => [node.id, node.name]));
    // notify needs the caller, that is its terminal child "two" only.
    expect(graph.edges.map((edge) => `${names.get(edge.from)} > ${names.get(edge.to)}`)).toEqual([
      "setup > release / one",
      "release / one > release / two",
      "release / two > notify",
    ]);
    expect(graph.nodes.map((node) => node.rank)).toEqual([0, 1, 2, 3]);
  });
});

describe("the job graph's geometry", () => {
  it("places two dependent jobs in neighbouring columns with a rounded edge", () => {
    const graph = buildJobGraph({
      jobs: [job("a"), job("b")],
      workflowSource: source(["  a: {}", "  b:", "    needs: a"]),
      reusableWorkflowSources: {},
      runActive: false,
    });
    expect(graph.nodes.map(({ x, y, rank }) => [x, y, rank])).toEqual([
      [24, 54, 0],
      [316, 54, 1],
    ]);
    expect([graph.width, graph.height]).toEqual([520, 132]);
    expect(graph.edges[0].path).toBe("M 220 81 L 292 81");
    expect(graph.sourceStubs).toEqual(["M 204 81 h 16"]);
    expect(graph.targetStubs).toEqual(["M 292 81 h 24"]);
    expect(dependencyText(graph)).toBe("1 mapped dependency");
  });

  it("lifts the top rail when an edge skips a rank and routes it over the rail", () => {
    const graph = buildJobGraph({
      jobs: [job("a"), job("b"), job("c")],
      workflowSource: source(["  a: {}", "  b:", "    needs: a", "  c:", "    needs: [a, b]"]),
      reusableWorkflowSources: {},
      runActive: false,
    });
    expect(graph.nodes.map(({ x, y }) => [x, y])).toEqual([
      [24, 63],
      [316, 63],
      [608, 63],
    ]);
    const skipping = graph.edges.find((edge) => edge.from === graph.nodes[0].id && edge.to === graph.nodes[2].id);
    expect(skipping?.path).toBe("M 220 90 L 254 90 Q 260 90 260 84 L 260 26 Q 260 20 266 20 L 546 20 Q 552 20 552 26 L 552 84 Q 552 90 558 90 L 584 90");
    expect(graph.width).toBe(48 + 3 * 180 + 2 * 112);
  });

  it("stacks the jobs of one rank 74 px apart and centres a child on its parents", () => {
    const graph = buildJobGraph({
      jobs: [job("a"), job("b"), job("c")],
      workflowSource: source(["  a: {}", "  b: {}", "  c:", "    needs: [a, b]"]),
      reusableWorkflowSources: {},
      runActive: false,
    });
    expect(graph.nodes.map(({ y }) => y)).toEqual([54, 128, 91]);
    expect(graph.height).toBe(128 + 54 + 24);
  });

  it("adds planned jobs only while the run is active, and counts no dependencies without a file", () => {
    const planned = buildJobGraph({ jobs: [job("a", { status: "in_progress", conclusion: null })], workflowSource: source(["  a: {}", "  b:", "    needs: a"]), reusableWorkflowSources: {}, runActive: true });
    expect(planned.nodes.map(({ name, tone }) => [name, tone])).toEqual([
      ["a", "running"],
      ["b", "planned"],
    ]);
    expect(planned.planned).toBe(true);
    const bare = buildJobGraph({ jobs: [job("a")], workflowSource: null, reusableWorkflowSources: {}, runActive: true });
    expect(dependencyText(bare)).toBe("Job dependencies unavailable");
    const flat = buildJobGraph({ jobs: [job("a")], workflowSource: source(["  a: {}"]), reusableWorkflowSources: {}, runActive: false });
    expect(dependencyText(flat)).toBe("No dependencies between these jobs");
  });

  it("draws at most 80 jobs and says so", () => {
    const graph = buildJobGraph({ jobs: Array.from({ length: 81 }, (_, index) => job(`j${index}`)), workflowSource: null, reusableWorkflowSources: {}, runActive: false });
    expect([graph.nodes.length, graph.capped]).toEqual([80, true]);
  });

  const tones: [string, string | null, string][] = [
    ["in_progress", null, "running"],
    ["completed", "success", "success"],
    ["completed", "timed_out", "failure"],
    ["completed", "action_required", "failure"],
    ["completed", "skipped", "muted"],
  ];
  it.each(tones)("a job %s / %s is drawn %s", (status, conclusion, tone) => {
    expect(nodeTone({ status, conclusion })).toBe(tone);
  });

  it("rounds a corner with a radius of at most half the shorter side", () => {
    expect(roundedPath([{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 20 }])).toBe("M 0 0 L 2 0 Q 4 0 4 2 L 4 20");
  });
});
