export interface ListRow {
  key: string;
  title: string;
  detail: string;
  tooltip: string;
  marked: boolean;
  open(): void;
  menu(x: number, y: number): void;
}

// Rows of the stash and reflog sections: a click or a double click opens the row, a right
// click opens its menu at the pointer.
export function SimpleList({ loading, empty, loadingText, label, items }: { loading: boolean; empty: string; loadingText: string; label: string; items: ListRow[] }) {
  if (items.length === 0) return <p className="sidebar-note">{loading ? loadingText : empty}</p>;
  return (
    <ul className="reference-list two-line" aria-label={label}>
      {items.map((item) => (
        <li key={item.key} title={item.tooltip} className={item.marked ? "selected" : undefined}>
          <button
            type="button"
            className="reference-row-button"
            aria-current={item.marked || undefined}
            onClick={item.open}
            onDoubleClick={item.open}
            onContextMenu={(event) => {
              event.preventDefault();
              item.menu(event.clientX, event.clientY);
            }}
          >
            <span className="reference-name">{item.title}</span>
            <span className="reference-detail">{item.detail}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
