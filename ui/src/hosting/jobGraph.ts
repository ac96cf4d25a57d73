// The job graph of a run: run jobs matched to the workflow file's definitions, planned jobs the
// file promises while the run is active, the dependency edges, and where everything is drawn.
import type { WorkflowJob } from "./hostingRecords";
import { jobDefinitions, nameMatches, terminalChildren, type JobDefinition } from "./jobDefinitions";
import { counted } from "../common/counts";

export const GRAPH_NODE_LIMIT = 80;
export const NODE_WIDTH = 180;
export const NODE_HEIGHT = 54;
const COLUMN_GAP = 112;
const ROW_GAP = 20;
const PADDING = 24;
const SOURCE_STUB = 16;
const TARGET_STUB = 24;
const RAIL_Y = 20;
const CORNER = 6;

export type NodeTone = "running" | "success" | "failure" | "muted" | "planned";

export interface GraphNode {
  id: string;
  name: string;
  job: WorkflowJob | null;
  definition: string | null;
  tone: NodeTone;
  rank: number;
  x: number;
  y: number;
}

export interface GraphEdge {
  from: string;
  to: string;
  path: string;
}

export interface JobGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  width: number;
  height: number;
  mapped: number;
  dependencyCount: number;
  capped: boolean;
  planned: boolean;
  sourceStubs: string[];
  targetStubs: string[];
}

export function nodeTone(job: Pick<WorkflowJob, "status" | "conclusion">): NodeTone {
  if (job.status !== "completed") return "running";
  if (job.conclusion === "success") return "success";
  if (job.conclusion === "failure" || job.conclusion === "timed_out" || job.conclusion === "action_required") return "failure";
  return "muted";
}

// The one definition a run job matches, or null when none or several do.
export function matchDefinition(definitions: readonly JobDefinition[], runName: string): JobDefinition | null {
  const matches = definitions.filter((definition) => nameMatches(definition, runName));
  return matches.length === 1 ? matches[0] : null;
}

export function dependencyText(graph: Pick<JobGraph, "mapped" | "dependencyCount">): string {
  if (graph.mapped === 0) return "Job dependencies unavailable";
  if (graph.dependencyCount === 0) return "No dependencies between these jobs";
  return counted(graph.dependencyCount, "mapped dependency", "mapped dependencies");
}

interface Point {
  x: number;
  y: number;
}

// A path through the points with corners rounded by quadratic curves.
export function roundedPath(points: readonly Point[]): string {
  const distinct = points.filter((point, index) => index === 0 || point.x !== points[index - 1].x || point.y !== points[index - 1].y);
  // A point on the straight line between its neighbours is no corner.
  const kept = distinct.filter((point, index) => {
    if (index === 0 || index === distinct.length - 1) return true;
    const [before, after] = [distinct[index - 1], distinct[index + 1]];
    return (point.x - before.x) * (after.y - point.y) !== (point.y - before.y) * (after.x - point.x);
  });
  if (kept.length === 0) return "";
  let path = `M ${kept[0].x} ${kept[0].y}`;
  for (let index = 1; index < kept.length - 1; index += 1) {
    const [before, corner, after] = [kept[index - 1], kept[index], kept[index + 1]];
    const inLength = Math.hypot(corner.x - before.x, corner.y - before.y);
    const outLength = Math.hypot(after.x - corner.x, after.y - corner.y);
    const radius = Math.min(CORNER, inLength / 2, outLength / 2);
    const entry = { x: corner.x - ((corner.x - before.x) / inLength) * radius, y: corner.y - ((corner.y - before.y) / inLength) * radius };
    const exit = { x: corner.x + ((after.x - corner.x) / outLength) * radius, y: corner.y + ((after.y - corner.y) / outLength) * radius };
    path += ` L ${entry.x} ${entry.y} Q ${corner.x} ${corner.y} ${exit.x} ${exit.y}`;
  }
  const last = kept[kept.length - 1];
  return `${path} L ${last.x} ${last.y}`;
}

function ranksOf(ids: readonly string[], edges: readonly { from: string; to: string }[]): Map<string, number> {
  const rank = new Map(ids.map((id) => [id, 0]));
  // Longest path by relaxation; a cycle stops after as many rounds as there are nodes.
  for (let round = 0; round < ids.length; round += 1) {
    let changed = false;
    for (const edge of edges) {
      const next = (rank.get(edge.from) ?? 0) + 1;
      if (next > (rank.get(edge.to) ?? 0)) {
        rank.set(edge.to, next);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return rank;
}

export function buildJobGraph(input: {
  jobs: readonly WorkflowJob[];
  workflowSource: string | null;
  reusableWorkflowSources: Readonly<Record<string, string>>;
  runActive: boolean;
}): JobGraph {
  const definitions = jobDefinitions(input.workflowSource, input.reusableWorkflowSources);
  const byKey = new Map(definitions.map((definition) => [definition.key, definition]));
  const shownJobs = input.jobs.slice(0, GRAPH_NODE_LIMIT);
  const nodes: Omit<GraphNode, "rank" | "x" | "y">[] = shownJobs.map((job) => {
    const definition = matchDefinition(definitions, job.name);
    return { id: `job:${job.id}`, name: job.name, job, definition: definition?.key ?? null, tone: nodeTone(job) };
  });
  const reported = new Set(nodes.map((node) => node.definition).filter((key): key is string => key !== null));
  if (input.runActive) {
    for (const definition of definitions) {
      if (nodes.length >= GRAPH_NODE_LIMIT) break;
      if (definition.alias || reported.has(definition.key)) continue;
      if (definition.parent !== null && reported.has(definition.parent)) continue;
      nodes.push({ id: `planned:${definition.key}`, name: definition.name, job: null, definition: definition.key, tone: "planned" });
    }
  }

  const nodesOf = (key: string) => nodes.filter((node) => node.definition === key).map((node) => node.id);
  const sourcesOf = (need: string): string[] => {
    const definition = byKey.get(need);
    if (!definition) return [];
    let sources = nodesOf(need);
    if (definition.alias) sources = [...terminalChildren(definitions, need).flatMap((child) => nodesOf(child.key)), ...sources];
    if (sources.length === 0 && definition.parent !== null) sources = nodesOf(definition.parent);
    return sources;
  };
  const links: { from: string; to: string }[] = [];
  const seen = new Set<string>();
  for (const node of nodes) {
    const definition = node.definition === null ? undefined : byKey.get(node.definition);
    for (const need of definition?.needs ?? []) {
      for (const from of sourcesOf(need)) {
        const id = `${from}>${node.id}`;
        if (from === node.id || seen.has(id)) continue;
        seen.add(id);
        links.push({ from, to: node.id });
      }
    }
  }

  const rank = ranksOf(nodes.map((node) => node.id), links);
  const drawn = links.filter((link) => (rank.get(link.to) ?? 0) > (rank.get(link.from) ?? 0));
  const skips = drawn.some((link) => (rank.get(link.to) ?? 0) - (rank.get(link.from) ?? 0) > 1);
  const top = (skips ? 39 : 30) + PADDING;
  const ranks = nodes.length === 0 ? 0 : Math.max(...nodes.map((node) => rank.get(node.id) ?? 0)) + 1;
  const placed = new Map<string, GraphNode>();
  for (let column = 0; column < ranks; column += 1) {
    const members = nodes
      .map((node, index) => {
        const parents = drawn.filter((link) => link.to === node.id).map((link) => placed.get(link.from)).filter((parent): parent is GraphNode => parent !== undefined);
        const centre = parents.length === 0 ? null : parents.reduce((sum, parent) => sum + parent.y + NODE_HEIGHT / 2, 0) / parents.length;
        return { node, index, centre };
      })
      .filter(({ node }) => (rank.get(node.id) ?? 0) === column)
      .sort((a, b) => (a.centre ?? 0) - (b.centre ?? 0) || a.index - b.index);
    let previous: number | null = null;
    for (const { node, centre } of members) {
      const y = Math.max(top, previous === null ? top : previous + NODE_HEIGHT + ROW_GAP, centre === null ? top : centre - NODE_HEIGHT / 2);
      placed.set(node.id, { ...node, rank: column, x: PADDING + column * (NODE_WIDTH + COLUMN_GAP), y });
      previous = y;
    }
  }
  const laidOut = nodes.map((node) => placed.get(node.id) as GraphNode);

  const edges = drawn.map((link) => {
    const from = placed.get(link.from) as GraphNode;
    const to = placed.get(link.to) as GraphNode;
    const start = { x: from.x + NODE_WIDTH + SOURCE_STUB, y: from.y + NODE_HEIGHT / 2 };
    const end = { x: to.x - TARGET_STUB, y: to.y + NODE_HEIGHT / 2 };
    const sourceMiddle = from.x + NODE_WIDTH + COLUMN_GAP / 2;
    const targetMiddle = to.x - COLUMN_GAP / 2;
    const points =
      to.rank - from.rank === 1
        ? [start, { x: sourceMiddle, y: start.y }, { x: sourceMiddle, y: end.y }, end]
        : [start, { x: sourceMiddle, y: start.y }, { x: sourceMiddle, y: RAIL_Y }, { x: targetMiddle, y: RAIL_Y }, { x: targetMiddle, y: end.y }, end];
    return { from: link.from, to: link.to, path: roundedPath(points) };
  });
  const stubbed = (ids: Set<string>, stub: (node: GraphNode) => string) => laidOut.filter((node) => ids.has(node.id)).map(stub);
  const sourceStubs = stubbed(new Set(drawn.map((link) => link.from)), (node) => `M ${node.x + NODE_WIDTH} ${node.y + NODE_HEIGHT / 2} h ${SOURCE_STUB}`);
  const targetStubs = stubbed(new Set(drawn.map((link) => link.to)), (node) => `M ${node.x - TARGET_STUB} ${node.y + NODE_HEIGHT / 2} h ${TARGET_STUB}`);

  const lowest = laidOut.reduce((bottom, node) => Math.max(bottom, node.y + NODE_HEIGHT), 0);
  return {
    nodes: laidOut,
    edges,
    width: ranks === 0 ? 0 : 2 * PADDING + ranks * NODE_WIDTH + (ranks - 1) * COLUMN_GAP,
    height: Math.max(lowest + PADDING, top + NODE_HEIGHT + PADDING),
    mapped: nodes.filter((node) => node.job !== null && node.definition !== null).length,
    dependencyCount: drawn.length,
    capped: input.jobs.length > GRAPH_NODE_LIMIT,
    planned: nodes.some((node) => node.job === null),
    sourceStubs,
    targetStubs,
  };
}
