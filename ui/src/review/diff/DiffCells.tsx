// The cells of a diff row besides its code: the line and hunk actions, the drag handle, the
// blame, the marks in the code and the line editor.
import { useEffect, useRef, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { relativeTimeText, secondsDateTimeText } from "../../common/shownDates";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { DiffDisplayMode } from "../reviewDiffStore";
import type { HunkAction } from "./diffActions";
import type { BlameColumn, DraftAbilities } from "./DiffView";
import type { Range } from "./inlineHighlights";
import type { EditableLine } from "./lineEditing";

/** A row's code with marks over the ranges. */
export function Marked({ text, ranges, className }: { text: string; ranges: readonly Range[]; className: string }): ReactNode {
  if (ranges.length === 0) return text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const [position, range] of ranges.entries()) {
    if (range.start > at) parts.push(text.slice(at, range.start));
    parts.push(
      <mark key={position} className={className}>
        {text.slice(range.start, range.end)}
      </mark>,
    );
    at = range.end;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

/** Stage and discard (or unstage) of one added or deleted line. */
export function LineActions({ draft, line }: { draft: DraftAbilities | null; line: PatchLine }): ReactNode {
  if (!draft || draft.conflicted || (line.kind !== "addition" && line.kind !== "deletion")) return null;
  if (draft.untracked && (line.kind !== "addition" || draft.file.staged)) return null;
  const act = (action: HunkAction) => () => void draft.actions.line(draft.file, line, action);
  return draft.file.staged ? (
    <button type="button" className="diff-line-action" title="Unstage line" aria-label="Unstage line" disabled={draft.pending} onClick={act("unstage")}>
      −
    </button>
  ) : (
    <>
      <button type="button" className="diff-line-action" title="Stage line" aria-label="Stage line" disabled={draft.pending} onClick={act("stage")}>
        +
      </button>
      <button type="button" className="diff-line-action" title="Discard line" aria-label="Discard line" disabled={draft.pending} onClick={act("discard")}>
        −
      </button>
    </>
  );
}

/** The handle an editable line is dragged by. */
export function DragHandle({ line, target, onStart }: { line: PatchLine; target: EditableLine | undefined; onStart(event: ReactPointerEvent, line: EditableLine): void }): ReactNode {
  if (target === undefined || line.newLine === null) return null;
  return (
    <span className="diff-drag-handle" role="button" tabIndex={-1} title="Drag line" aria-label={`Move line ${line.newLine}`} onPointerDown={(event) => onStart(event, target)}>
      ⋮
    </span>
  );
}

/** Who last changed a line and when; a click opens the commit. */
export function BlameCell({ blame, line, scrollTop }: { blame: BlameColumn; line: PatchLine | null; scrollTop: () => number }): ReactNode {
  const entry = line ? blame.entryOf(line) : undefined;
  if (entry === "uncommitted") {
    return (
      <span className="diff-blame" title="This line has not been committed yet.">
        Uncommitted
      </span>
    );
  }
  if (!entry) return <span className="diff-blame" />;
  return (
    <button
      type="button"
      className="diff-blame"
      title={`${entry.authorName} · ${secondsDateTimeText(entry.authoredAt)} · ${entry.subject} · Click to open commit`}
      onClick={() => line && blame.open(entry, line, scrollTop())}
    >
      {relativeTimeText(entry.authoredAt, Date.now() / 1000)} · {entry.authorName}
    </button>
  );
}

/** A hunk header's context buttons and its stage, unstage and discard actions. */
export function HunkTools({
  lines,
  hunk,
  extra,
  displayMode,
  draft,
  onContext,
}: {
  lines: readonly PatchLine[];
  hunk: number;
  /** Context lines added to the hunk so far. */
  extra: number;
  displayMode: DiffDisplayMode;
  draft: DraftAbilities | null;
  onContext(hunk: number, more: boolean): void;
}): ReactNode {
  const act = (action: HunkAction) => () => draft && void draft.actions.hunk(draft.file, lines, hunk, action);
  return (
    <span className="diff-hunk-tools">
      {displayMode === "hunk" && (
        <>
          <button type="button" title="Show 5 more context lines" aria-label="Show 5 more context lines" onClick={() => onContext(hunk, true)}>
            ↕+
          </button>
          {extra > 0 && (
            <button type="button" title="Show 5 fewer context lines" aria-label="Show 5 fewer context lines" onClick={() => onContext(hunk, false)}>
              ↕−
            </button>
          )}
        </>
      )}
      {draft && !draft.conflicted && !draft.untracked && (
        <>
          <button type="button" className="diff-hunk-action" disabled={draft.pending} onClick={act(draft.file.staged ? "unstage" : "stage")}>
            {draft.file.staged ? "Unstage hunk" : "Stage hunk"}
          </button>
          {!draft.file.staged && (
            <button type="button" className="diff-hunk-action" disabled={draft.pending} onClick={act("discard")}>
              Discard hunk
            </button>
          )}
        </>
      )}
    </span>
  );
}

export function LineEditor({ line, caret, onKey, onLeave }: { line: EditableLine; caret: number; onKey(event: KeyboardEvent<HTMLInputElement>, line: EditableLine): void; onLeave(text: string): void }) {
  const ref = useRef<HTMLInputElement>(null);
  const left = useRef(false);
  useEffect(() => {
    const input = ref.current;
    if (!input) return;
    input.focus({ preventScroll: true });
    input.setSelectionRange(caret, caret);
  }, [caret]);
  return (
    <input
      ref={ref}
      className="diff-line-editor"
      aria-label={`Edit line ${line.newLine}`}
      defaultValue={line.text}
      spellCheck={false}
      onInput={(event) => {
        const input = event.currentTarget;
        if (/[\r\n]/.test(input.value)) input.value = input.value.replace(/[\r\n]/g, "");
      }}
      onKeyDown={(event) => {
        onKey(event, line);
        // A key that saved, split, joined or cancelled ends the editor: its blur saves nothing.
        if (event.defaultPrevented) left.current = true;
      }}
      onBlur={(event) => {
        if (!left.current) onLeave(event.currentTarget.value);
      }}
    />
  );
}
