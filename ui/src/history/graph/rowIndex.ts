// The row index of every id, shared between a model and the models that append pages to it:
// copying a map of every loaded row on each page made page arrival grow with the history.
import type { HistoryRow } from "./historyRow";

/** What readers of the index use. */
export type RowLookup = Pick<ReadonlyMap<string, number>, "get" | "has">;

interface SharedRows {
  map: Map<string, number>;
  /** How many rows the map holds: the length of the index that extended it last. */
  length: number;
}

export class RowIndex implements RowLookup {
  private constructor(
    private readonly shared: SharedRows,
    private readonly length: number,
  ) {}

  static of(rows: readonly HistoryRow[]): RowIndex {
    const map = new Map<string, number>();
    rows.forEach((row, i) => map.set(row.id, i));
    return new RowIndex({ map, length: rows.length }, rows.length);
  }

  get size(): number {
    return this.length;
  }

  get(id: string): number | undefined {
    const index = this.shared.map.get(id);
    return index !== undefined && index < this.length ? index : undefined;
  }

  has(id: string): boolean {
    return this.get(id) !== undefined;
  }

  /**
   * The index of `rows`, which are this index's rows followed by new ones. The map is extended
   * in place while this index is its latest; an older index, or a new id already in the map,
   * gets a copy so no index ever sees another's rows.
   */
  extended(rows: readonly HistoryRow[]): RowIndex {
    const inPlace = this.shared.length === this.length && rows.slice(this.length).every((row) => !this.shared.map.has(row.id));
    const shared = inPlace ? this.shared : { map: this.copy(), length: this.length };
    for (let i = this.length; i < rows.length; i += 1) shared.map.set(rows[i].id, i);
    shared.length = rows.length;
    return new RowIndex(shared, rows.length);
  }

  private copy(): Map<string, number> {
    const map = new Map<string, number>();
    this.shared.map.forEach((index, id) => {
      if (index < this.length) map.set(id, index);
    });
    return map;
  }
}
