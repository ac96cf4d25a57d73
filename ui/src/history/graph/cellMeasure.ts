// What the date, SHA and size columns need at the current text size: the view keeps a hidden
// sample of each cell's text, drawn by commitGraph.css with the faces, sizes and digit forms of
// the real cells, and reads their widths back.

/** A cell's padding on both sides, and a little room for rounding. */
const CELL_CHROME = 22;

/** The samples: a date with the most digits the format shows, a short id, a three-digit pair. */
export const SAMPLE_SHORT_ID = "0000000";
export const SAMPLE_SIZE = ["+999", "-999"] as const;

export interface MeasuredCells {
  date: number;
  sha: number;
  size: number;
  /** The compact rows' short id, without padding. */
  facts: number;
}

export const UNMEASURED: MeasuredCells = { date: 0, sha: 0, size: 0, facts: 0 };

/** Reads the samples' widths inside `root` (the element holding the hidden samples). */
export function measureCells(root: ParentNode): MeasuredCells {
  const width = (part: string) => root.querySelector(`.commit-measure-${part}`)?.getBoundingClientRect().width ?? 0;
  return {
    date: Math.ceil(width("date") + CELL_CHROME),
    sha: Math.ceil(width("sha") + CELL_CHROME),
    size: Math.ceil(width("size") + CELL_CHROME),
    facts: Math.ceil(width("facts")) + 2,
  };
}

export const sameMeasure = (a: MeasuredCells, b: MeasuredCells): boolean =>
  a.date === b.date && a.sha === b.sha && a.size === b.size && a.facts === b.facts;
