// The files a filter lets through, as one mark per file in the tree's order and a running count
// of the marks, so a folder's matches are counted in one step from its span of that order, and
// a keystroke costs one pass over the paths however many folders the tree has.
import type { FileFilter } from "./fileFilter";
import { parentOf, type BrowserTree } from "./fileTree";

export interface ShownFiles {
  /** How many of the files at [from, to) of the tree's order pass. */
  count(from: number, to: number): number;
  passes(position: number): boolean;
  /** Folders whose path passes and that hold nothing, with every folder above them. */
  readonly emptyShown: ReadonlySet<string>;
}

// What filtering a tree needs of it, made on its first filter: the lower-case paths for the
// substring test, which files are ignored, and the last substring test's marks, since typing on
// at the end of a text only ever narrows what it passes.
interface TreeFacts {
  lowered: readonly string[] | null;
  ignored: Uint8Array;
  last: { needle: string; includeIgnored: boolean; marks: Uint8Array } | null;
}
const treeFacts = new WeakMap<BrowserTree, TreeFacts>();
function factsOf(tree: BrowserTree): TreeFacts {
  let facts = treeFacts.get(tree);
  if (facts === undefined) {
    const ignored = new Uint8Array(tree.order.length);
    tree.order.forEach((file, at) => {
      if (file.state === "ignored") ignored[at] = 1;
    });
    facts = { lowered: null, ignored, last: null };
    treeFacts.set(tree, facts);
  }
  return facts;
}

function textMarks(tree: BrowserTree, needle: string, includeIgnored: boolean): Uint8Array {
  const facts = factsOf(tree);
  const paths = (facts.lowered ??= tree.order.map((file) => file.path.toLowerCase()));
  const { ignored, last } = facts;
  const marks = new Uint8Array(paths.length);
  const narrowed = last !== null && last.includeIgnored === includeIgnored && needle.includes(last.needle) ? last.marks : null;
  for (let at = 0; at < paths.length; at += 1) {
    if (narrowed !== null ? narrowed[at] === 1 : includeIgnored || ignored[at] === 0) {
      if (paths[at].includes(needle)) marks[at] = 1;
    }
  }
  facts.last = { needle, includeIgnored, marks };
  return marks;
}

function expressionMarks(tree: BrowserTree, filter: FileFilter, includeIgnored: boolean): Uint8Array {
  const { ignored } = factsOf(tree);
  const order = tree.order;
  const marks = new Uint8Array(order.length);
  for (let at = 0; at < order.length; at += 1) {
    if ((includeIgnored || ignored[at] === 0) && filter.test(order[at].path)) marks[at] = 1;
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
