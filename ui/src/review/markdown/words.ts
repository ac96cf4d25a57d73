// Words of rendered text and the bounded longest common subsequence that pairs two word lists.
// The table grows with the product of the two lengths, so past a bound the caller marks the
// whole block instead of freezing the page.

/** Runs of letters and digits (with "_", apostrophes, "/" and "-" inside) or one other character. */
const WORD = /[\p{L}\p{N}_]+(?:['’/-]+[\p{L}\p{N}_]+)*|[^\s\p{L}\p{N}_]/gu;

export interface WordToken {
  text: string;
  start: number;
  end: number;
}

export function wordTokens(text: string): WordToken[] {
  const tokens: WordToken[] = [];
  for (const match of text.matchAll(WORD)) tokens.push({ text: match[0], start: match.index, end: match.index + match[0].length });
  return tokens;
}

export const wordsOf = (text: string): string[] => wordTokens(text).map((token) => token.text);

/** The largest table the comparison builds; about 16 MB of counters. */
export const LCS_CELL_LIMIT = 4_000_000;

export interface Common {
  /** For each element of the first list, whether it is in the common part. */
  left: boolean[];
  right: boolean[];
}

/**
 * Marks the common subsequence of two lists. Equal heads and tails are taken first, so one
 * changed word in a long paragraph stays cheap; returns null when the rest is past the bound.
 */
export function commonSubsequence(left: readonly string[], right: readonly string[], limit = LCS_CELL_LIMIT): Common | null {
  const leftCommon = new Array<boolean>(left.length).fill(false);
  const rightCommon = new Array<boolean>(right.length).fill(false);
  let head = 0;
  while (head < left.length && head < right.length && left[head] === right[head]) {
    leftCommon[head] = rightCommon[head] = true;
    head += 1;
  }
  let tail = 0;
  while (tail < left.length - head && tail < right.length - head && left[left.length - 1 - tail] === right[right.length - 1 - tail]) {
    leftCommon[left.length - 1 - tail] = rightCommon[right.length - 1 - tail] = true;
    tail += 1;
  }
  const rows = left.length - head - tail;
  const columns = right.length - head - tail;
  if (rows === 0 || columns === 0) return { left: leftCommon, right: rightCommon };
  if (rows * columns > limit) return null;
  const width = columns + 1;
  const table = new Uint32Array((rows + 1) * width);
  for (let i = rows - 1; i >= 0; i -= 1) {
    for (let j = columns - 1; j >= 0; j -= 1) {
      table[i * width + j] = left[head + i] === right[head + j] ? table[(i + 1) * width + j + 1] + 1 : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < rows && j < columns) {
    if (left[head + i] === right[head + j]) {
      leftCommon[head + i] = rightCommon[head + j] = true;
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) i += 1;
    else j += 1;
  }
  return { left: leftCommon, right: rightCommon };
}

/** Whether two blocks read alike: at least two common words, and at least 55 % of the shorter list. */
export function alike(left: readonly string[], right: readonly string[]): boolean {
  const common = commonSubsequence(left, right);
  if (common === null) return false;
  const shared = common.left.filter(Boolean).length;
  return shared >= 2 && shared >= 0.55 * Math.min(left.length, right.length);
}
