// The history search: text, the body toggle, the result counter and the result buttons.
import { useEffect, useRef } from "react";
import type { HistoryStore, HistorySearchState } from "./historyStore";
import { searchCounter } from "./historySearch";

export function HistorySearchBar({ store, search, onClose }: { store: HistoryStore; search: HistorySearchState; onClose(): void }) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, [search.open]);
  return (
    <div className="history-search" role="search">
      <input
        ref={input}
        className="history-search-input"
        aria-label="Find in history"
        placeholder="Find in history"
        value={search.text}
        spellCheck={false}
        onChange={(event) => store.setSearchText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void store.enter();
          } else if (event.key === "Escape") {
            event.preventDefault();
            onClose();
          } else if (event.key === "ArrowDown" || event.key === "ArrowRight") {
            event.preventDefault();
            void store.step(1);
          } else if (event.key === "ArrowUp" || event.key === "ArrowLeft") {
            event.preventDefault();
            void store.step(-1);
          }
        }}
      />
      <span className="history-search-count" aria-live="polite">
        {searchCounter(search.text, search.index, search.results.length)}
      </span>
      <label className="history-search-toggle">
        <input type="checkbox" checked={search.includeBody} onChange={(event) => store.setIncludeBody(event.target.checked)} />
        Search commit descriptions
      </label>
      <button type="button" className="icon-button small" aria-label="Previous result" title="Previous result" onClick={() => void store.step(-1)}>
        ↑
      </button>
      <button type="button" className="icon-button small" aria-label="Next result" title="Next result" onClick={() => void store.step(1)}>
        ↓
      </button>
      <button type="button" className="icon-button small" aria-label="Close search" title="Close search" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
