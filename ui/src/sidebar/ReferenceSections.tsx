// The branch and tag sections: their filter field, the branch display switch and the counts.
import { useEffect, useState, type ReactNode } from "react";
import { counted } from "../common/counts";
import type { BranchMode } from "./referenceTree";
import { emptyListText } from "./sectionLayout";

export interface Filter {
  open: boolean;
  setOpen(open: boolean): void;
  applied: string;
  setApplied(text: string): void;
}

export function useFilter(path: string): Filter {
  const [open, setOpen] = useState(false);
  const [applied, setApplied] = useState("");
  useEffect(() => {
    setOpen(false);
    setApplied("");
  }, [path]);
  return { open, setOpen, applied, setApplied };
}

function FilterField({ label, onApply, onClose }: { label: string; onApply(text: string): void; onClose(): void }) {
  const [draft, setDraft] = useState("");
  return (
    <input
      className="sidebar-filter"
      autoFocus
      value={draft}
      placeholder={`Filter ${label} (text or /regex/)`}
      onChange={(event) => setDraft(event.currentTarget.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") onApply(draft);
        if (event.key === "Escape") {
          event.stopPropagation();
          onClose();
        }
      }}
    />
  );
}

export function BranchesSection({
  loading,
  error,
  count,
  tagCount,
  filter,
  mode,
  onMode,
  children,
}: {
  loading: boolean;
  error: string | null;
  count: number;
  tagCount: number;
  filter: Filter;
  mode: BranchMode;
  onMode(mode: BranchMode): void;
  children: ReactNode;
}) {
  return (
    <div className="reference-section">
      {filter.open && (
        <FilterField
          label="branches"
          onApply={filter.setApplied}
          onClose={() => {
            filter.setOpen(false);
            filter.setApplied("");
          }}
        />
      )}
      <div className="reference-tools">
        <div className="segmented" role="group" aria-label="Branch display">
          {(
            [
              ["local", "Local", "Show local branches only"],
              ["remote", "Remote", "Show each remote-tracking branch separately"],
              ["combined", "Combined", "Merge local and remote branches into one row"],
            ] as const
          ).map(([value, label, title]) => (
            <button key={value} type="button" title={title} aria-pressed={mode === value} onClick={() => onMode(value)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="reference-counts">
        <span>{counted(count, "branch", "branches")}</span>
        <span>{counted(tagCount, "tag")}</span>
      </div>
      {error && <p className="sidebar-note error">{error}</p>}
      {count === 0 ? <p className="sidebar-note">{loading ? "Loading branches…" : emptyListText("branches", filter.applied)}</p> : children}
    </div>
  );
}

export function TagsSection({ loading, empty, filter, children }: { loading: boolean; empty: boolean; filter: Filter; children: ReactNode }) {
  return (
    <div className="reference-section">
      {filter.open && (
        <FilterField
          label="tags"
          onApply={filter.setApplied}
          onClose={() => {
            filter.setOpen(false);
            filter.setApplied("");
          }}
        />
      )}
      {empty ? <p className="sidebar-note">{loading ? "Loading tags…" : emptyListText("tags", filter.applied)}</p> : children}
    </div>
  );
}
