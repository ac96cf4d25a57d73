// The "Tree" and "List" switch of a list of changed files.
export function FileViewSwitch({ view, onChange }: { view: "tree" | "list"; onChange(view: "tree" | "list"): void }) {
  return (
    <span className="draft-view-switch" role="group" aria-label="File view">
      {(["tree", "list"] as const).map((mode) => (
        <button key={mode} type="button" className={view === mode ? "active" : ""} aria-pressed={view === mode} onClick={() => onChange(mode)}>
          {mode === "tree" ? "Tree" : "List"}
        </button>
      ))}
    </span>
  );
}
