// The files a filter lets through, as one mark per file in the tree's order and a running count
// of the marks, so a folder's matches are counted in one step from its span of that order, and
// a keystroke costs at most one pass over the paths however many folders the tree has.
import { expressionMatches } from "./expressionWalk";
import type { FileFilter } from "./fileFilter";
import { parentOf, type BrowserFolder, type BrowserTree } from "./fileTree";

export interface ShownFiles {
  /** How many of the files at [from, to) of the tree's order pass. */
  count(from: number, to: number): number;
  passes(position: number): boolean;
  /** Folders whose path passes and that hold nothing, with every folder above them. */
  readonly emptyShown: ReadonlySet<string>;
}

// What filtering a tree needs of it, made when a filter first asks: the lower case of each
// folder's path with its "/", of each file's name and of each file's path (made as a filter
// first reads them, and ahead of time for the first `lowered` files), which files are ignored,
// and the last substring test's marks, since typing on at the end of a text only ever narrows
// what it passes.
interface TreeFacts {
  loweredFolders: Map<BrowserFolder, string>;
  loweredNames: (string | undefined)[];
  loweredPaths: (string | undefined)[];
  lowered: number;
  ignored: Uint8Array;
  last: { needle: string; includeIgnored: boolean; marks: Uint8Array } | null;
}
const treeFacts = new WeakMap<BrowserTree, TreeFacts>();
function factsOf(tree: BrowserTree): TreeFacts {
  let facts = treeFacts.get(tree);
  if (facts === undefined) {
    const count = tree.order.length;
    const ignored = new Uint8Array(count);
    tree.order.forEach((file, at) => {
      if (file.state === "ignored") ignored[at] = 1;
    });
    facts = { loweredFolders: new Map(), loweredNames: new Array<string | undefined>(count), loweredPaths: new Array<string | undefined>(count), lowered: 0, ignored, last: null };
    treeFacts.set(tree, facts);
  }
  return facts;
}

const loweredName = (tree: BrowserTree, facts: TreeFacts, at: number): string => (facts.loweredNames[at] ??= tree.order[at].name.toLowerCase());
const loweredPath = (tree: BrowserTree, facts: TreeFacts, at: number): string => (facts.loweredPaths[at] ??= tree.order[at].path.toLowerCase());

/** Files lower-cased in one task of the preparation: a few milliseconds' work. */
export const PREPARED_PER_TASK = 8192;

/**
 * Makes what a filter of the tree asks for ahead of the first keystroke, a slice of files per
 * task, so a large tree's first frames are not held up by it. Gives the function that stops it.
 */
export function prepareFiltering(tree: BrowserTree, later: (run: () => void) => () => void): () => void {
  let stop = () => {};
  const step = () => {
    const facts = factsOf(tree);
    const end = Math.min(tree.order.length, facts.lowered + PREPARED_PER_TASK);
    for (let at = facts.lowered; at < end; at += 1) {
      loweredName(tree, facts, at);
      loweredPath(tree, facts, at);
    }
    facts.lowered = end;
    if (end < tree.order.length) stop = later(step);
  };
  stop = later(step);
  return () => stop();
}

// A "/" has no case and ends each folder's path in the paths below it, so the lower case of a
// path is its folder's path, "/" and its name, each in lower case. A text without "/" is then
// held by a path exactly when its folder's part or its name holds it; a folder whose part holds
// it passes everything below it at once.
function textMarks(tree: BrowserTree, needle: string, includeIgnored: boolean): Uint8Array {
  const facts = factsOf(tree);
  const { ignored, last, loweredFolders } = facts;
  const marks = new Uint8Array(tree.order.length);
  const narrowed = last !== null && last.includeIgnored === includeIgnored && needle.includes(last.needle) ? last.marks : null;
  const folderHolds = (folder: BrowserFolder) => {
    let lowered = loweredFolders.get(folder);
    if (lowered === undefined) {
      lowered = `${folder.path}/`.toLowerCase();
      loweredFolders.set(folder, lowered);
    }
    return lowered.includes(needle);
  };
  const crossesFolders = needle.includes("/");
  const visit = (folder: BrowserFolder) => {
    for (const child of folder.folders) {
      if (!folderHolds(child)) visit(child);
      else for (let at = child.first; at < child.end; at += 1) marks[at] = includeIgnored || ignored[at] === 0 ? 1 : 0;
    }
    if (folder.own === folder.end) return;
    const lowered = !crossesFolders && folder !== tree ? loweredName : loweredPath;
    for (let at = folder.own; at < folder.end; at += 1) {
      if (narrowed !== null ? narrowed[at] === 1 : includeIgnored || ignored[at] === 0) {
        if (lowered(tree, facts, at).includes(needle)) marks[at] = 1;
      }
    }
  };
  visit(tree);
  facts.last = { needle, includeIgnored, marks };
  return marks;
}

function expressionMarks(tree: BrowserTree, filter: FileFilter, includeIgnored: boolean): Uint8Array {
  const { ignored } = factsOf(tree);
  const order = tree.order;
  const matched = filter.expression !== undefined ? expressionMatches(tree, filter.expression) : null;
  const marks = new Uint8Array(order.length);
  for (let at = 0; at < order.length; at += 1) {
    if ((includeIgnored || ignored[at] === 0) && (matched !== null ? matched[at] === 1 : filter.test(order[at].path))) marks[at] = 1;
  }
  return marks;
}

/**
 * What the filter lets through: the files it passes (ignored ones only when asked for), and made
 * folders whose own path passes; null without a filter, when everything shows, ignored files
 * included.
 */
export function shownFiles(tree: BrowserTree, filter: FileFilter | null, includeIgnored: boolean): ShownFiles | null {
  if (filter === null) return null;
  const marks = filter.needle !== undefined ? textMarks(tree, filter.needle, includeIgnored) : expressionMarks(tree, filter, includeIgnored);
  const order = tree.order;
  // before[at]: how many of the files before `at` pass.
  const before = new Int32Array(order.length + 1);
  for (let at = 0; at < order.length; at += 1) before[at + 1] = before[at] + marks[at];

  const emptyShown = new Set<string>();
  for (const folder of tree.emptyFolders) {
    if (folder.path === "" || !filter.test(folder.path)) continue;
    for (let path = folder.path; path !== "" && !emptyShown.has(path); path = parentOf(path)) emptyShown.add(path);
  }
  return {
    count: (from, to) => before[to] - before[from],
    passes: (position) => marks[position] === 1,
    emptyShown,
  };
}
