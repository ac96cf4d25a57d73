// What the list shows in place of rows: the failure, the first load and the empty history.
export function HistoryListState({ error, loading, empty, onRetry }: { error: string | null; loading: boolean; empty: boolean; onRetry(): void }) {
  if (error !== null) {
    return (
      <div className="history-state error" role="alert">
        <strong>Could not load commit history</strong>
        <p>{error}</p>
        <button type="button" className="secondary" onClick={onRetry}>
          Retry
        </button>
      </div>
    );
  }
  if (loading) {
    return (
      <div className="history-state" role="status">
        <span className="spinner" aria-hidden="true" />
        <strong>Loading commit history</strong>
        <p>Walking the selected reference roots…</p>
      </div>
    );
  }
  if (empty) {
    return (
      <div className="history-state">
        <strong>No reachable commits</strong>
        <p>The repository is empty or no references match this filter.</p>
      </div>
    );
  }
  return null;
}
