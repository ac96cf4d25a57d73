// Change marks inside rendered blocks. A changed block's words are compared with the facing
// block's (lists item by item, tables cell by cell when their shapes match) and the words
// outside the common part are wrapped; code blocks mark their changed lines in a gutter. Past
// the comparison's bound the block is marked whole.
import type { Block } from "./blocks";
import { commonSubsequence, wordTokens, type WordToken } from "./words";

export type MarkSide = "add" | "del";

interface Slot extends WordToken {
  node: Text;
}

const CHANGE_HOLDERS = "li, tr, p, h1, h2, h3, h4, h5, h6, blockquote";

export function parseBlock(html: string): HTMLElement {
  const template = document.createElement("template");
  template.innerHTML = html;
  const root = document.createElement("div");
  root.append(template.content);
  return root;
}

/** The word slots of an element's text, in document order; code can be left out. */
function slotsOf(root: Element, withCode: boolean): Slot[] {
  const slots: Slot[] = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (!withCode && node.parentElement?.closest("pre")) continue;
    for (const token of wordTokens(node.data)) slots.push({ ...token, node });
  }
  return slots;
}

const markElement = (side: MarkSide, text: string) => {
  const mark = document.createElement("mark");
  mark.className = `md-change md-${side}`;
  mark.textContent = text;
  return mark;
};

/**
 * Wraps the unkept slots in marks of `side`, and puts `inserts` (deleted words) before the slot
 * of the given position, or at the end for the position `slots.length`.
 */
function applyMarks(root: Element, slots: readonly Slot[], kept: readonly boolean[], side: MarkSide, inserts: ReadonlyMap<number, string[]> = new Map()): void {
  const byNode = new Map<Text, number[]>();
  slots.forEach((slot, position) => {
    const list = byNode.get(slot.node) ?? [];
    list.push(position);
    byNode.set(slot.node, list);
  });
  const trailing = inserts.get(slots.length);
  if (trailing?.length) {
    const last = slots.at(-1)?.node.parentNode ?? root;
    last.appendChild(document.createTextNode(" "));
    last.appendChild(markElement("del", trailing.join(" ")));
  }
  for (const [node, positions] of byNode) {
    if (!positions.some((position) => !kept[position] || inserts.has(position))) continue;
    const parts: Node[] = [];
    let at = 0;
    let run: { start: number; end: number } | null = null;
    const flush = () => {
      if (!run) return;
      parts.push(markElement(side, node.data.slice(run.start, run.end)));
      at = run.end;
      run = null;
    };
    for (const position of positions) {
      const slot = slots[position];
      const removed = inserts.get(position);
      if (removed?.length) {
        flush();
        if (slot.start > at) parts.push(document.createTextNode(node.data.slice(at, slot.start)));
        parts.push(markElement("del", removed.join(" ")), document.createTextNode(" "));
        at = slot.start;
      }
      if (kept[position]) {
        flush();
        continue;
      }
      if (run) run.end = slot.end;
      else {
        if (slot.start > at) parts.push(document.createTextNode(node.data.slice(at, slot.start)));
        run = { start: slot.start, end: slot.end };
      }
    }
    flush();
    if (at < node.data.length) parts.push(document.createTextNode(node.data.slice(at)));
    node.replaceWith(...parts);
  }
}

function markHolders(root: Element): void {
  for (const mark of root.querySelectorAll("mark.md-change")) mark.parentElement?.closest(CHANGE_HOLDERS)?.classList.add("md-changed");
}

/** Marks every word of `element`. */
function markAll(element: Element, side: MarkSide, withCode: boolean): void {
  const slots = slotsOf(element, withCode);
  applyMarks(element, slots, slots.map(() => false), side);
}

/**
 * Compares `element` with `facing` word by word and marks `element`'s words outside the common
 * part; with `combined` the facing side's lost words go in as deletion marks too. False when
 * past the bound.
 */
function markWords(element: Element, facing: Element, side: MarkSide, combined: boolean, withCode: boolean): boolean {
  const slots = slotsOf(element, withCode);
  const other = slotsOf(facing, withCode);
  const common = commonSubsequence(
    other.map((slot) => slot.text),
    slots.map((slot) => slot.text),
  );
  if (common === null) return false;
  const inserts = new Map<number, string[]>();
  if (combined) {
    // The facing side's lost words go before the first word that follows the common word
    // before them.
    let previous = -1;
    let lost: string[] = [];
    other.forEach((slot, position) => {
      if (!common.left[position]) {
        lost.push(slot.text);
        return;
      }
      if (lost.length) inserts.set(previous + 1, lost);
      lost = [];
      previous += 1;
      while (previous < slots.length && !common.right[previous]) previous += 1;
    });
    if (lost.length) inserts.set(previous + 1, lost);
  }
  applyMarks(element, slots, common.right, side, inserts);
  return true;
}

const normalisedText = (element: Element) => (element.textContent ?? "").replace(/\s+/g, " ").trim();
const topItems = (root: Element) => {
  const list = root.querySelector("ul, ol");
  return list ? [...list.children].filter((child) => child.tagName === "LI") : [];
};
const cellsOf = (root: Element) => [...root.querySelectorAll("tr")].map((row) => [...row.children]);

interface MarkOptions {
  side: MarkSide;
  /** The unified layout's one block built on the new side: the old words go in as deletions. */
  combined?: boolean;
}

/** The marked HTML of `block` against `facing`, or the whole block marked when there is none. */
export function markedBlockHtml(block: Block, facing: Block | null, changedLines: ReadonlySet<number>, options: MarkOptions): string {
  const root = parseBlock(block.sourceHtml);
  const { side } = options;
  const combined = options.combined ?? false;
  if (block.kind === "code") {
    for (const line of root.querySelectorAll(".md-code-line")) if (changedLines.has(Number(line.getAttribute("data-line")))) line.classList.add(`md-code-${side}`);
    if (!combined || !facing) return root.innerHTML;
  }
  const other = facing && facing.kind === block.kind ? parseBlock(facing.sourceHtml) : null;
  const withCode = combined || block.kind !== "code";
  let bounded = true;
  if (other === null) {
    markAll(root, side, withCode);
  } else if (block.kind === "list") {
    const items = topItems(root);
    const otherItems = topItems(other);
    const pairs = commonSubsequence(otherItems.map(normalisedText), items.map(normalisedText));
    if (pairs === null) bounded = false;
    else {
      // Unequal items pair in order within each gap between equal ones.
      const gaps = pairGaps(pairs.left, pairs.right);
      items.forEach((item, position) => {
        if (pairs.right[position]) return;
        const partner = gaps.get(position);
        if (partner === undefined) markAll(item, side, withCode);
        else bounded = markWords(item, otherItems[partner], side, combined, withCode) && bounded;
      });
      if (combined) {
        const unmatched = otherItems.filter((_, position) => !pairs.left[position] && ![...gaps.values()].includes(position));
        for (const lost of unmatched) {
          const copy = lost.cloneNode(true) as Element;
          markAll(copy, "del", true);
          copy.classList.add("md-lost-item");
          (items.at(-1)?.parentElement ?? root).append(copy);
        }
      }
    }
  } else if (block.kind === "table" && sameShape(cellsOf(root), cellsOf(other))) {
    const cells = cellsOf(root).flat();
    const otherCells = cellsOf(other).flat();
    cells.forEach((cell, position) => {
      if (normalisedText(cell) !== normalisedText(otherCells[position])) bounded = markWords(cell, otherCells[position], side, combined, withCode) && bounded;
    });
  } else {
    bounded = markWords(root, other, side, combined, withCode);
  }
  if (!bounded) return `<div class="md-whole-change md-whole-${side}">${block.sourceHtml}</div>`;
  markHolders(root);
  return root.innerHTML;
}

function sameShape(left: readonly Element[][], right: readonly Element[][]): boolean {
  return left.length === right.length && left.every((row, position) => row.length === right[position].length);
}

/** Unequal items of the second list paired with the first list's in the same gap, in order. */
function pairGaps(left: readonly boolean[], right: readonly boolean[]): Map<number, number> {
  const pairs = new Map<number, number>();
  let i = 0;
  let j = 0;
  while (i < left.length || j < right.length) {
    const gapLeft: number[] = [];
    const gapRight: number[] = [];
    while (i < left.length && !left[i]) gapLeft.push(i++);
    while (j < right.length && !right[j]) gapRight.push(j++);
    gapRight.forEach((position, offset) => {
      if (offset < gapLeft.length) pairs.set(position, gapLeft[offset]);
    });
    i += 1;
    j += 1;
  }
  return pairs;
}
