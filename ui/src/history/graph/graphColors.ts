// Colour choice for lanes, branch labels and node initials.
import { BRANCH_REFERENCE_COLORS, GRAPH_LANE_COLORS } from "./graphConstants";

/** h = h·31 + code point, kept unsigned 32-bit. */
export function stableHash(text: string): number {
  let h = 0;
  for (const ch of text) h = (Math.imul(h, 31) + (ch.codePointAt(0) ?? 0)) >>> 0;
  return h;
}

export function laneColor(lane: number): string {
  const n = GRAPH_LANE_COLORS.length;
  return GRAPH_LANE_COLORS[((lane % n) + n) % n];
}

export function branchColor(name: string): string {
  return BRANCH_REFERENCE_COLORS[stableHash(`branch:${name}`) % BRANCH_REFERENCE_COLORS.length];
}

/** Colour of a label, or of the lane when there is none. */
export function labelColor(label: string | undefined | null, lane: number): string {
  return label ? branchColor(label) : laneColor(lane);
}

function channels(hex: string): [number, number, number] | null {
  const m = /^#([0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const v = Number.parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

export function contrastTextColor(hex: string): string {
  const c = channels(hex);
  if (!c) return "#ffffff";
  const luminance = (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
  return luminance > 150 ? "#101218" : "#ffffff";
}

/** A badge whose hashed colour would vanish against its own row gets a salted name's colour. */
export function distinctBranchBadgeColor(name: string, rowColor: string): string {
  let color = branchColor(name);
  for (let i = 1; i <= 19 && color === rowColor; i += 1) color = branchColor(`${name}:${i}`);
  return color;
}

export function stripRemotePrefix(name: string): string {
  if (name.startsWith("origin/")) return name.slice("origin/".length);
  if (name.startsWith("upstream/")) return name.slice("upstream/".length);
  return name;
}

/** Trunk branches keep their lane label against other labels: main 0, master 1, develop 2. */
export function trunkBranchLabelRank(label: string | null | undefined): number | null {
  if (!label) return null;
  let name = label;
  if (name.startsWith("origin/")) name = name.slice("origin/".length);
  if (name.startsWith("upstream/")) name = name.slice("upstream/".length);
  switch (name) {
    case "main":
      return 0;
    case "master":
      return 1;
    case "develop":
      return 2;
    default:
      return null;
  }
}

/** True when `candidate` takes over from `current` by trunk rank. */
export function winsByTrunkRank(candidate: string | null | undefined, current: string | null | undefined): boolean {
  const c = trunkBranchLabelRank(candidate);
  if (c === null) return false;
  const r = trunkBranchLabelRank(current);
  return r === null || c < r;
}

const NAMED_PRIORITY: Record<string, number> = { main: 20, master: 21, develop: 22, staging: 23, test: 24 };

/** Badge order of a row's branch references (smaller first). */
export function branchRefPriority(name: string, headBranch: string | null, pinned: readonly string[], local: boolean): number {
  if (local && headBranch !== null && name === headBranch) return 0;
  const pin = pinned.indexOf(name);
  if (local && pin >= 0) return 10 + pin;
  const bare = stripRemotePrefix(name);
  if (bare in NAMED_PRIORITY) return NAMED_PRIORITY[bare];
  return bare.includes("/") ? 40 : 30;
}
