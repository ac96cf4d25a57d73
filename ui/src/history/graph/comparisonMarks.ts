// Which rows a comparison marks: its two ends, and every row between them when both are loaded.
import type { HistoryRow } from "./historyRow";
import type { RowLookup } from "./rowIndex";

export interface ComparisonMarks {
  highlighted: ReadonlySet<string>;
  endpoints: ReadonlySet<string>;
}

export function comparisonMarks(
  compare: { base: string; target: string } | null | undefined,
  indexById: RowLookup,
  rows: readonly HistoryRow[],
): ComparisonMarks {
  const highlighted = new Set<string>();
  const endpoints = new Set<string>();
  if (compare) {
    const a = indexById.get(compare.base);
    const b = indexById.get(compare.target);
    endpoints.add(compare.base).add(compare.target);
    if (a !== undefined && b !== undefined) {
      for (let i = Math.min(a, b); i <= Math.max(a, b); i += 1) highlighted.add(rows[i].id);
    } else {
      highlighted.add(compare.base).add(compare.target);
    }
  }
  return { highlighted, endpoints };
}
