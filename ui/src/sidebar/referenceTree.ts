// The model of the sidebar's branch and tag trees: which entries a display mode lists, their
// folders and version series, the order, the filter, the colours and the texts of a leaf.
import { contrastTextColor, stableHash } from "../history/graph/graphColors";
import { divergenceExplanation, divergenceLabel } from "../history/graph/rowText";
import type { CommitReference } from "../history/types";
import type { ReferenceEntry } from "../ipc/generated/commandResults";
import { mediumDateShortTimeText } from "../common/shownDates";

export type { ReferenceEntry };
export type BranchMode = "local" | "remote" | "combined";

export const VIRTUAL_GROUP = "<root>";

export const TAG_CATEGORY_COLORS = [
  "#d8c86a", "#ff8f70", "#6fd6a8", "#f06eb7", "#9ed66f", "#73c9ff", "#d5a3ff", "#ffbf66",
  "#4fd6c8", "#ff7ad9", "#b7dc5f", "#7bc8ff", "#c990ff", "#6af05f", "#f3a847",
] as const;
export const REMOTE_COLORS = ["#48d7f0", "#9b72ff", "#6af05f", "#ff4fa3", "#f3a847", "#49c4ff", "#ff7ad9", "#8ee66b"] as const;

const collator = new Intl.Collator();
const localeOrder = (a: string, b: string): number => collator.compare(a, b);

/** An entry with nothing but its names, kind and target known; the rest as the listing writes "none". */
export function newReferenceEntry(fullName: string, displayName: string, kind: ReferenceEntry["kind"], target: string, over: Partial<ReferenceEntry> = {}): ReferenceEntry {
  return {
    fullName,
    displayName,
    kind,
    target,
    peeledTarget: null,
    upstream: null,
    ahead: 0,
    behind: 0,
    local: kind !== "remote",
    remoteNames: [],
    tagCreatedAt: null,
    tagAuthorName: null,
    tagAuthorEmail: null,
    headAuthoredAt: null,
    headAuthorName: null,
    headAuthorEmail: null,
    ...over,
  };
}

// ---- Entries of a display mode -------------------------------------------------------------

/** "remote/branch" split at its first "/"; a name with the separator first or last is not split. */
export function splitRemoteName(name: string): { remote: string; branch: string } | null {
  const at = name.indexOf("/");
  if (at <= 0 || at === name.length - 1) return null;
  return { remote: name.slice(0, at), branch: name.slice(at + 1) };
}

/** Remote names once each, "origin" first and the rest in order. */
export function orderRemoteNames(names: Iterable<string>): string[] {
  const unique = [...new Set(names)].filter((name) => name !== "");
  const rest = unique.filter((name) => name !== "origin").sort(localeOrder);
  return unique.includes("origin") ? ["origin", ...rest] : rest;
}

const isRemoteHead = (entry: ReferenceEntry) => entry.kind === "remote" && entry.displayName.endsWith("/HEAD");
const byDisplayName = (a: ReferenceEntry, b: ReferenceEntry) => localeOrder(a.displayName, b.displayName);

/** The branch entries a display mode lists, sorted by display name. */
export function sidebarBranches(references: readonly ReferenceEntry[], mode: BranchMode): ReferenceEntry[] {
  const local = references.filter((entry) => entry.kind === "branch");
  const remote = references.filter((entry) => entry.kind === "remote" && !isRemoteHead(entry));
  if (mode === "local") return [...local].sort(byDisplayName);
  if (mode === "remote") {
    return remote
      .map((entry) => {
        const split = splitRemoteName(entry.displayName);
        return { ...entry, remoteNames: split ? [split.remote] : entry.remoteNames };
      })
      .sort(byDisplayName);
  }
  const remotesByBranch = new Map<string, { remote: string; entry: ReferenceEntry }[]>();
  for (const entry of remote) {
    const split = splitRemoteName(entry.displayName);
    if (!split) continue;
    const list = remotesByBranch.get(split.branch) ?? [];
    list.push({ remote: split.remote, entry });
    remotesByBranch.set(split.branch, list);
  }
  // An upstream whose remote branch is gone (deleted there, pruned by a fetch) puts no remote mark
  // on its branch: the mark says the remote holds a copy.
  const remoteBranches = new Set(remote.map((entry) => entry.displayName));
  const combined: ReferenceEntry[] = local.map((entry) => {
    const upstreamRemote = entry.upstream && remoteBranches.has(entry.upstream) ? splitRemoteName(entry.upstream)?.remote : undefined;
    const sameBranch = (remotesByBranch.get(entry.displayName) ?? []).map((item) => item.remote);
    const names = [...(upstreamRemote ? [upstreamRemote] : []), ...sameBranch, ...entry.remoteNames];
    return { ...entry, remoteNames: orderRemoteNames(names) };
  });
  const localNames = new Set(local.map((entry) => entry.displayName));
  for (const [branch, copies] of remotesByBranch) {
    if (localNames.has(branch)) continue;
    const shown = copies.find((item) => item.remote === "origin") ?? copies[0];
    combined.push({ ...shown.entry, displayName: branch, remoteNames: orderRemoteNames(copies.map((item) => item.remote)) });
  }
  return combined.sort(byDisplayName);
}

// ---- Natural comparison and tag versions ---------------------------------------------------

const runs = (name: string): string[] => name.match(/\d+|\D+/g) ?? [];
const isDigits = (piece: string) => /^\d/.test(piece);

function compareDigitRuns(a: string, b: string): number {
  const trimmedA = a.replace(/^0+(?=\d)/, "");
  const trimmedB = b.replace(/^0+(?=\d)/, "");
  if (trimmedA.length !== trimmedB.length) return trimmedA.length - trimmedB.length;
  if (trimmedA !== trimmedB) return trimmedA < trimmedB ? -1 : 1;
  return a.length - b.length;
}

/** Digit runs by value (then the shorter first), other runs by locale, then piece count, then the names. */
export function naturalCompare(a: string, b: string): number {
  const left = runs(a);
  const right = runs(b);
  for (let i = 0; i < Math.min(left.length, right.length); i += 1) {
    const x = left[i];
    const y = right[i];
    const order = isDigits(x) && isDigits(y) ? compareDigitRuns(x, y) : localeOrder(x, y);
    if (order !== 0) return order;
  }
  if (left.length !== right.length) return left.length - right.length;
  return localeOrder(a, b);
}

export interface TagVersion {
  prefix: "v" | "";
  major: number;
  minor: number;
  patch: number;
  preRelease: string | null;
}

const SEMANTIC_VERSION = /^(v?)(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z.-]+))?(?:\+([0-9A-Za-z.-]+))?$/;

export function parseTagVersion(name: string): TagVersion | null {
  const match = SEMANTIC_VERSION.exec(name);
  if (!match) return null;
  return {
    prefix: match[1] as "v" | "",
    major: Number(match[2]),
    minor: Number(match[3]),
    patch: Number(match[4]),
    preRelease: match[5] ?? null,
  };
}

// A series group's name reads as the version it starts: "v1.x" as v1.0.0, "v1.2.x" as v1.2.0.
function versionOfName(name: string): TagVersion | null {
  const series = /^(v?\d+)\.x$/.exec(name) ?? null;
  if (series) return parseTagVersion(`${series[1]}.0.0`);
  const minor = /^(v?\d+\.\d+)\.x$/.exec(name);
  if (minor) return parseTagVersion(`${minor[1]}.0`);
  return parseTagVersion(name);
}

/** Newest first: versions by their numbers, a release before its pre-releases; other names naturally, descending. */
export function compareTagNames(a: string, b: string): number {
  const x = versionOfName(a);
  const y = versionOfName(b);
  if (x && y) {
    const numbers = y.major - x.major || y.minor - x.minor || y.patch - x.patch;
    if (numbers !== 0) return numbers;
    if (x.preRelease === null && y.preRelease !== null) return -1;
    if (x.preRelease !== null && y.preRelease === null) return 1;
    if (x.preRelease !== null && y.preRelease !== null) {
      const order = naturalCompare(y.preRelease, x.preRelease);
      if (order !== 0) return order;
    }
  }
  return naturalCompare(b, a);
}

// ---- Trees ---------------------------------------------------------------------------------

export interface ReferenceLeaf {
  kind: "leaf";
  name: string;
  reference: ReferenceEntry;
}

export interface ReferenceGroup {
  kind: "group";
  name: string;
  /** The "<root>" group that holds references without a folder. */
  virtual: boolean;
  /** Names from the tree's top down to this group, joined by "/". */
  path: string;
  children: Array<ReferenceGroup | ReferenceLeaf>;
}

export type TreeKind = "branch" | "tag";

export const treeId = (repositoryPath: string, kind: TreeKind): string => `${repositoryPath}:${kind}`;
export const groupId = (tree: string, group: ReferenceGroup): string => `${tree}:${group.path}`;

const pathPieces = (name: string): string[] => name.split("/").filter((piece) => piece !== "");

interface Building {
  group: ReferenceGroup;
  subgroups: Map<string, Building>;
}

const newBuilding = (name: string, path: string, virtual = false): Building => ({
  group: { kind: "group", name, virtual, path, children: [] },
  subgroups: new Map(),
});

function subgroup(parent: Building, name: string): Building {
  let found = parent.subgroups.get(name);
  if (!found) {
    found = newBuilding(name, parent.group.path ? `${parent.group.path}/${name}` : name);
    parent.subgroups.set(name, found);
    parent.group.children.push(found.group);
  }
  return found;
}

/** The folder a reference is filed in: the pieces before its leaf, else the virtual group. */
function folderOf(root: Building, pieces: readonly string[]): Building {
  if (pieces.length <= 1) return subgroup(root, VIRTUAL_GROUP);
  let at = root;
  for (const piece of pieces.slice(0, -1)) at = subgroup(at, piece);
  return at;
}

function markVirtual(root: Building): void {
  const virtual = root.subgroups.get(VIRTUAL_GROUP);
  if (virtual) virtual.group.virtual = true;
}

function sortBranchGroup(group: ReferenceGroup): void {
  const groups = group.children.filter((child): child is ReferenceGroup => child.kind === "group");
  const leaves = group.children.filter((child): child is ReferenceLeaf => child.kind === "leaf");
  groups.sort((a, b) => (a.virtual !== b.virtual ? (a.virtual ? -1 : 1) : localeOrder(a.name, b.name)));
  leaves.sort((a, b) => localeOrder(a.name, b.name));
  group.children = [...groups, ...leaves];
  groups.forEach(sortBranchGroup);
}

export function buildBranchTree(entries: readonly ReferenceEntry[]): ReferenceGroup {
  const root = newBuilding("", "");
  for (const reference of entries) {
    const pieces = pathPieces(reference.displayName);
    if (pieces.length === 0) continue;
    folderOf(root, pieces).group.children.push({ kind: "leaf", name: pieces[pieces.length - 1], reference });
  }
  markVirtual(root);
  sortBranchGroup(root.group);
  return root.group;
}

const seriesName = (version: TagVersion) => `${version.prefix}${version.major}.x`;
const minorSeriesName = (version: TagVersion) => `${version.prefix}${version.major}.${version.minor}.x`;
const baseVersionName = (version: TagVersion) => `${version.prefix}${version.major}.${version.minor}.${version.patch}`;

function sortTagGroup(group: ReferenceGroup): void {
  group.children.sort((a, b) => {
    const virtualA = a.kind === "group" && a.virtual;
    const virtualB = b.kind === "group" && b.virtual;
    if (virtualA !== virtualB) return virtualA ? -1 : 1;
    return compareTagNames(a.name, b.name);
  });
  for (const child of group.children) if (child.kind === "group") sortTagGroup(child);
}

export function buildTagTree(entries: readonly ReferenceEntry[]): ReferenceGroup {
  const root = newBuilding("", "");
  const placed = entries
    .map((reference) => ({ reference, pieces: pathPieces(reference.displayName) }))
    .filter((item) => item.pieces.length > 0)
    .map((item) => {
      const leaf = item.pieces[item.pieces.length - 1];
      return { ...item, leaf, folder: folderOf(root, item.pieces), version: parseTagVersion(leaf) };
    });
  // A base version gets a group of its own when a pre-release of it sits in the same folder.
  const withPreRelease = new Set(
    placed.filter((item) => item.version?.preRelease != null).map((item) => `${item.folder.group.path}\u0000${baseVersionName(item.version!)}`),
  );
  for (const item of placed) {
    let at = item.folder;
    if (item.version) {
      at = subgroup(subgroup(at, seriesName(item.version)), minorSeriesName(item.version));
      const base = baseVersionName(item.version);
      if (withPreRelease.has(`${item.folder.group.path}\u0000${base}`)) at = subgroup(at, base);
    }
    at.group.children.push({ kind: "leaf", name: item.leaf, reference: item.reference });
  }
  markVirtual(root);
  sortTagGroup(root.group);
  return root.group;
}

// ---- Filter --------------------------------------------------------------------------------

/** The sidebar filter: "*" and ".*" match all, /…/, ^… and …$ are expressions, else a substring; case-insensitive. */
export function referenceMatcher(applied: string): (displayName: string) => boolean {
  const text = applied.trim().toLowerCase();
  if (text === "" || text === "*" || text === ".*") return () => true;
  const enclosed = text.length > 2 && text.startsWith("/") && text.endsWith("/");
  if (enclosed || text.startsWith("^") || text.endsWith("$")) {
    try {
      const pattern = new RegExp(enclosed ? text.slice(1, -1) : text, "i");
      return (name) => pattern.test(name);
    } catch {
      return () => false;
    }
  }
  return (name) => name.toLowerCase().includes(text);
}

/** The tree with only matching references; groups left without any disappear. */
export function filterTree(group: ReferenceGroup, matches: (displayName: string) => boolean): ReferenceGroup {
  const children: ReferenceGroup["children"] = [];
  for (const child of group.children) {
    if (child.kind === "leaf") {
      if (matches(child.reference.displayName)) children.push(child);
      continue;
    }
    const kept = filterTree(child, matches);
    if (kept.children.length > 0) children.push(kept);
  }
  return { ...group, children };
}

export function countLeaves(group: ReferenceGroup): number {
  return group.children.reduce((sum, child) => sum + (child.kind === "leaf" ? 1 : countLeaves(child)), 0);
}

export function allGroupIds(tree: string, group: ReferenceGroup): string[] {
  const ids: string[] = [];
  for (const child of group.children) {
    if (child.kind !== "group") continue;
    if (!child.virtual) ids.push(groupId(tree, child));
    ids.push(...allGroupIds(tree, child));
  }
  return ids;
}

// ---- Visible rows and keys -----------------------------------------------------------------

export interface VisibleItem {
  /** A group's id, or "{tree id}:ref:{full name}" for a leaf. */
  id: string;
  depth: number;
  node: ReferenceGroup | ReferenceLeaf;
}

export const leafId = (tree: string, reference: ReferenceEntry): string => `${tree}:ref:${reference.fullName}`;

/** The rows shown, top down: the virtual group's references stand at the top level without a header. */
export function visibleItems(tree: string, root: ReferenceGroup, collapsed: ReadonlySet<string>): VisibleItem[] {
  const items: VisibleItem[] = [];
  const walk = (group: ReferenceGroup, depth: number) => {
    for (const child of group.children) {
      if (child.kind === "leaf") {
        items.push({ id: leafId(tree, child.reference), depth, node: child });
      } else if (child.virtual) {
        walk(child, depth);
      } else {
        const id = groupId(tree, child);
        items.push({ id, depth, node: child });
        if (!collapsed.has(id)) walk(child, depth + 1);
      }
    }
  };
  walk(root, 0);
  return items;
}

export type TreeKeyEffect =
  | { kind: "focus"; id: string }
  | { kind: "collapse"; id: string }
  | { kind: "expand"; id: string }
  | { kind: "review" }
  | null;

/** What a key does in a tree whose focus is `focused` (null: outside the list). */
export function treeKeyEffect(items: readonly VisibleItem[], focused: string | null, key: string, collapsed: ReadonlySet<string>): TreeKeyEffect {
  if (items.length === 0) return key === "Tab" ? { kind: "review" } : null;
  const at = focused === null ? -1 : items.findIndex((item) => item.id === focused);
  switch (key) {
    case "ArrowDown":
    case "j":
      return { kind: "focus", id: items[at < 0 ? 0 : Math.min(items.length - 1, at + 1)].id };
    case "ArrowUp":
    case "k":
      return { kind: "focus", id: items[at < 0 ? items.length - 1 : Math.max(0, at - 1)].id };
    case "ArrowLeft":
    case "h":
      return at >= 0 && items[at].node.kind === "group" && !collapsed.has(items[at].id) ? { kind: "collapse", id: items[at].id } : null;
    case "ArrowRight":
    case "l":
      return at >= 0 && items[at].node.kind === "group" && collapsed.has(items[at].id) ? { kind: "expand", id: items[at].id } : null;
    case "Tab":
      return { kind: "review" };
    default:
      return null;
  }
}

// ---- Colours -------------------------------------------------------------------------------

/** The first path segment; a lone semantic version takes its minor series; nothing else is "<root>". */
export function tagCategory(displayName: string): string {
  const pieces = pathPieces(displayName);
  if (pieces.length > 1) return pieces[0];
  const version = pieces.length === 1 ? parseTagVersion(pieces[0]) : null;
  return version ? minorSeriesName(version) : VIRTUAL_GROUP;
}

export interface BadgeColours {
  background: string;
  text: string;
}

export function tagCategoryColours(category: string): BadgeColours {
  const background = TAG_CATEGORY_COLORS[stableHash(`tag-category:${category}`) % TAG_CATEGORY_COLORS.length];
  return { background, text: contrastTextColor(background) };
}

export const remoteColor = (remote: string): string => REMOTE_COLORS[stableHash(remote) % REMOTE_COLORS.length];

function firstTag(group: ReferenceGroup): ReferenceEntry | null {
  for (const child of group.children) {
    if (child.kind === "leaf") return child.reference;
    const found = firstTag(child);
    if (found) return found;
  }
  return null;
}

/** A tag group's category: its first tag's when that names the group, else the one it inherits. */
export function tagGroupCategory(group: ReferenceGroup, inherited: string): string {
  const first = firstTag(group);
  if (!first) return inherited;
  const category = tagCategory(first.displayName);
  return category === group.name ? category : inherited;
}

// ---- Texts ---------------------------------------------------------------------------------

const asCommitReference = (entry: ReferenceEntry): CommitReference => ({
  kind: entry.kind,
  name: entry.displayName,
  local: entry.local,
  remoteNames: entry.remoteNames,
  upstream: entry.upstream,
  ahead: entry.ahead,
  behind: entry.behind,
});

/** "Pull {b} · Push {a}", "Pull {b}", "Push {a}", or null. */
export const branchDivergence = (entry: ReferenceEntry): string | null => divergenceLabel(asCommitReference(entry));
export const branchDivergenceExplanation = (entry: ReferenceEntry): string | null => divergenceExplanation(asCommitReference(entry));

function person(name: string | null, email: string | null): string {
  if (name && email) return `${name} <${email}>`;
  if (name) return name;
  return email ? `<${email}>` : "";
}

/** The leaf's tooltip: its name, who made it and when, and its remotes. */
export function leafTitle(entry: ReferenceEntry, formatDate: (seconds: number) => string = (s) => mediumDateShortTimeText(new Date(s * 1000))): string {
  const lines = [entry.displayName];
  const tag = entry.kind === "tag";
  const at = tag ? entry.tagCreatedAt : entry.headAuthoredAt;
  const who = tag ? person(entry.tagAuthorName, entry.tagAuthorEmail) : person(entry.headAuthorName, entry.headAuthorEmail);
  if (at !== null || who !== "") {
    const when = at !== null ? ` ${formatDate(at)}` : "";
    const by = who !== "" ? ` by ${who}` : "";
    lines.push(`${tag ? "Created" : "Head authored"}${when}${by}`);
  }
  if (entry.remoteNames.length > 0) lines.push(`Remote: ${entry.remoteNames.join(", ")}`);
  return lines.join("\n");
}
