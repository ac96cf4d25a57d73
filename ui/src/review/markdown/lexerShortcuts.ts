// The web view's regular-expression engine runs some of the Markdown lexer's block rules very
// slowly: the setext heading's rule alone costs microseconds per character of every paragraph,
// each time a block is tried, which made a streamed reply miss its frames. Each rule here first
// checks what its expression needs at the start of the text, and hands over to the lexer's own
// rule (by answering false) only when that holds; a text that cannot match is passed over, as the
// rule itself would pass it over, without running the expression.
import type { MarkedExtension } from "marked";

// A setext heading's text cannot run past a blank line, and its underline is "=" or "-" after at
// most three spaces at the start of a line.
const BLANK_LINE = /\n\s*\n/;
const UNDERLINE_START = /\n {0,3}[=-]/;

function setextPossible(src: string): boolean {
  const blank = src.search(BLANK_LINE);
  return UNDERLINE_START.test(blank < 0 ? src : src.slice(0, blank + 1));
}

// A table's delimiter row is its second line, and begins with "|", ":" or "-".
function tablePossible(src: string): boolean {
  const end = src.indexOf("\n");
  return end >= 0 && /^ {0,3}[|:-]/.test(src.slice(end + 1, end + 5));
}

const handOver = (possible: boolean): false | undefined => (possible ? false : undefined);

export const lexerShortcuts: MarkedExtension = {
  tokenizer: {
    lheading: (src) => handOver(setextPossible(src)),
    table: (src) => handOver(tablePossible(src)),
    html: (src) => handOver(/^ {0,3}</.test(src)),
    blockquote: (src) => handOver(/^ {0,3}>/.test(src)),
    hr: (src) => handOver(/^ {0,3}[-_*]/.test(src)),
  },
};
