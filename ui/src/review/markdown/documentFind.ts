// Find inside the rendered document: the matches of each block's text, in document order.
export interface DocumentMatch {
  block: number;
  start: number;
  end: number;
}

/** Non-overlapping occurrences of the trimmed query, case-insensitive unless `matchCase`. */
export function findInBlocks(texts: readonly string[], query: string, matchCase: boolean): DocumentMatch[] {
  const wanted = query.trim();
  if (wanted === "") return [];
  const needle = matchCase ? wanted : wanted.toLowerCase();
  const matches: DocumentMatch[] = [];
  texts.forEach((text, block) => {
    const haystack = matchCase ? text : text.toLowerCase();
    for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) matches.push({ block, start: at, end: at + needle.length });
  });
  return matches;
}

/** The match counts per block. */
export function countsPerBlock(matches: readonly DocumentMatch[], blocks: number): number[] {
  const counts = new Array<number>(blocks).fill(0);
  for (const match of matches) counts[match.block] += 1;
  return counts;
}

/** A text range of `root` from character offsets of its text. */
export function textRange(root: Node, start: number, end: number): Range | null {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  let at = 0;
  let started = false;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const next = at + node.data.length;
    if (!started && start < next) {
      range.setStart(node, start - at);
      started = true;
    }
    if (started && end <= next) {
      range.setEnd(node, end - at);
      return range;
    }
    at = next;
  }
  return null;
}
