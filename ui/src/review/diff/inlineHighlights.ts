// Inline word highlights of a changed line: the tokens the old and the new text do not share,
// when they share enough to be read as one line edited.
const TOKEN = /\s+|[\p{L}\p{N}_]+|[^\s\p{L}\p{N}_]+/gu;
const SHARED_SHARE = 0.45;
/** Past this many table cells the common subsequence is not worked out (very long lines). */
export const HIGHLIGHT_CELL_LIMIT = 1_000_000;

export interface Range {
  start: number;
  end: number;
}

export interface LineHighlights {
  deletion: Range[];
  addition: Range[];
}

interface Token {
  text: string;
  start: number;
  blank: boolean;
}

export function tokenize(text: string): Token[] {
  return [...text.matchAll(TOKEN)].map((match) => ({ text: match[0], start: match.index, blank: /^\s/u.test(match[0]) }));
}

/** Which tokens of each side are in the longest common subsequence; a tie steps on the old side. */
function commonTokens(left: Token[], right: Token[]): [boolean[], boolean[]] {
  const columns = right.length + 1;
  const table = new Uint32Array((left.length + 1) * columns);
  for (let i = left.length - 1; i >= 0; i -= 1) {
    for (let j = right.length - 1; j >= 0; j -= 1) {
      table[i * columns + j] =
        left[i].text === right[j].text ? table[(i + 1) * columns + j + 1] + 1 : Math.max(table[(i + 1) * columns + j], table[i * columns + j + 1]);
    }
  }
  const inLeft = left.map(() => false);
  const inRight = right.map(() => false);
  let i = 0;
  let j = 0;
  while (i < left.length && j < right.length) {
    if (left[i].text === right[j].text) {
      inLeft[i] = true;
      inRight[j] = true;
      i += 1;
      j += 1;
    } else if (table[(i + 1) * columns + j] >= table[i * columns + j + 1]) i += 1;
    else j += 1;
  }
  return [inLeft, inRight];
}

const nonWhite = (tokens: Token[], keep: (index: number) => boolean) =>
  tokens.reduce((sum, token, index) => (token.blank || !keep(index) ? sum : sum + token.text.length), 0);

function ranges(tokens: Token[], shared: boolean[]): Range[] {
  const marked = tokens.map((_, index) => !shared[index]);
  // A shared blank between changes joins them.
  for (let index = 0; index + 1 < tokens.length; index += 1) if (tokens[index].blank && shared[index] && !shared[index + 1]) marked[index] = true;
  const out: Range[] = [];
  let index = 0;
  while (index < tokens.length) {
    if (!marked[index]) {
      index += 1;
      continue;
    }
    let end = index;
    while (end + 1 < tokens.length && marked[end + 1]) end += 1;
    let first = index;
    let last = end;
    while (first <= last && tokens[first].blank) first += 1;
    while (last >= first && tokens[last].blank) last -= 1;
    if (first <= last) out.push({ start: tokens[first].start, end: tokens[last].start + tokens[last].text.length });
    index = end + 1;
  }
  return out;
}

/** The highlighted ranges of both texts (without their prefix); none when they share too little. */
export function lineHighlights(oldText: string, newText: string): LineHighlights {
  const none = { deletion: [], addition: [] };
  const left = tokenize(oldText);
  const right = tokenize(newText);
  if (left.length * right.length > HIGHLIGHT_CELL_LIMIT) return none;
  const [inLeft, inRight] = commonTokens(left, right);
  const shared = nonWhite(left, (index) => inLeft[index]);
  const larger = Math.max(
    nonWhite(left, () => true),
    nonWhite(right, () => true),
  );
  if (larger === 0 || shared < SHARED_SHARE * larger) return none;
  return { deletion: ranges(left, inLeft), addition: ranges(right, inRight) };
}
