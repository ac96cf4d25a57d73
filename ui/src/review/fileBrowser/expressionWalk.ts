// An expression tested on every path of the tree in one walk. RE2's lazy DFA, the engine behind
// `test`, steps over each folder's path once and then only over the names below it, where
// testing path by path would read every folder's path again for each of its files. A folder
// whose path settles the answer (a match found already, or an expression anchored at the start
// that can no longer match) settles it for everything under it without reading further. The
// walk feeds the DFA each path's characters in order, so it answers as `test` does; where the
// DFA cannot serve (look-behinds, its cache budget spent) the caller tests path by path.
import type { RE2JS } from "re2js";
import type { BrowserFolder, BrowserTree } from "./fileTree";

// The parts of re2js's DFA the walk uses (declared, untyped, in its typings).
interface DfaState {
  readonly isMatch: boolean;
  readonly nfaStates: readonly number[];
  readonly next: readonly (DfaState | null)[] | null;
  readonly nextAnchored: readonly (DfaState | null)[] | null;
}
interface Dfa {
  readonly failed: boolean;
  readonly numClasses: number;
  readonly latin1Class: Int32Array;
  runeClass(rune: number): number;
  start(input: { context(pos: number): number }, pos: number): DfaState | null;
  step(state: DfaState, cls: number, rune: number, anchor: number): DfaState | null;
}

const UNANCHORED = 0;
const ANCHOR_START = 1;
const EMPTY_BEGIN_LINE = 1;
const EMPTY_BEGIN_TEXT = 4;
const END_TEXT = -1;
const MAX_LATIN1 = 255;

function dfaOf(expression: RE2JS): { dfa: Dfa; anchor: number } | null {
  const compiled = expression.re2Input as unknown as { cond?: unknown; dfa?: unknown } | undefined;
  const dfa = compiled?.dfa as Partial<Dfa> | undefined;
  if (dfa === undefined || dfa.failed !== false || typeof dfa.step !== "function" || typeof dfa.start !== "function") return null;
  if (!(dfa.latin1Class instanceof Int32Array) || typeof dfa.numClasses !== "number" || typeof dfa.runeClass !== "function") return null;
  // An expression that must begin at the start of the text is only tried there, so its DFA
  // dies (no thread left) as soon as a path's beginning rules it out.
  const cond = typeof compiled?.cond === "number" ? compiled.cond : 0;
  return { dfa: dfa as Dfa, anchor: cond >= 0 && (cond & EMPTY_BEGIN_TEXT) !== 0 ? ANCHOR_START : UNANCHORED };
}

class Failed extends Error {}

/**
 * Whether the expression matches each path of the tree, as one mark per file in the tree's
 * order; null when the DFA cannot serve and the paths are to be tested one by one.
 */
export function expressionMatches(tree: BrowserTree, expression: RE2JS): Uint8Array | null {
  const found = dfaOf(expression);
  if (found === null) return null;
  const { dfa, anchor } = found;
  const latin1 = dfa.latin1Class;
  const endClass = dfa.numClasses;
  const anchored = anchor === ANCHOR_START;

  const step = (state: DfaState, cls: number, rune: number): DfaState => {
    const table = anchored ? state.nextAnchored : state.next;
    const stepped = (table !== null ? table[cls] : null) ?? dfa.step(state, cls, rune, anchor);
    if (stepped === null) throw new Failed();
    return stepped;
  };
  // Reads text[from...] on from a state: true once a match is found, false once none can be,
  // else the state at the text's end. Characters are read as code points, as `test` reads them.
  const read = (state: DfaState, text: string, from: number): DfaState | boolean => {
    let current = state;
    for (let at = from; at < text.length; at += 1) {
      let rune = text.charCodeAt(at);
      if (rune >= 0xd800 && rune <= 0xdbff && at + 1 < text.length) {
        const low = text.charCodeAt(at + 1);
        if (low >= 0xdc00 && low <= 0xdfff) {
          rune = (rune - 0xd800) * 1024 + (low - 0xdc00) + 0x10000;
          at += 1;
        }
      }
      current = step(current, rune <= MAX_LATIN1 ? latin1[rune] : dfa.runeClass(rune), rune);
      if (current.isMatch) return true;
      if (anchored && current.nfaStates.length === 0) return false;
    }
    return current;
  };
  const atEnd = (state: DfaState): boolean => step(state, endClass, END_TEXT).isMatch;

  const marks = new Uint8Array(tree.order.length);
  // `prefix`: how much of every path below the folder its own path and "/" take.
  const visit = (folder: BrowserFolder, state: DfaState, prefix: number) => {
    for (const child of folder.folders) {
      const after = read(state, `${child.path}/`, prefix);
      if (after === true) marks.fill(1, child.first, child.end);
      else if (after !== false) visit(child, after, child.path.length + 1);
    }
    for (let at = folder.own; at < folder.end; at += 1) {
      const after = read(state, tree.order[at].path, prefix);
      if (after === true || (after !== false && atEnd(after))) marks[at] = 1;
    }
  };
  try {
    // Every path is read from its start: the state there does not depend on the path.
    const start = dfa.start({ context: () => EMPTY_BEGIN_TEXT | EMPTY_BEGIN_LINE }, 0);
    if (start === null) return null;
    visit(tree, start, 0);
  } catch (failure) {
    if (failure instanceof Failed) return null;
    throw failure;
  }
  return marks;
}
