// The line actions of the rendered block under the pointer: stage or unstage its source line,
// edit it in place, put a page break after the block or take one out, and drag the line.
import type { PointerEvent as ReactPointerEvent, ReactNode } from "react";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { DraftAbilities } from "../diff/DiffView";
import { savedText, type EditableLine } from "../diff/lineEditing";
import { ACTION_TEXT, lineTarget } from "./lineTargets";
import { insertPageBreakSteps, removePageBreakSteps, type PageBreakStep } from "./pageBreakEdits";
import { blockOfKey, type ShownRow } from "./shownRows";

/** The source line under the pointer, and where its block's actions are drawn. */
export interface LineHover {
  key: string;
  side: "old" | "new";
  line: number;
  top: number;
}

/** A source line being edited in place. */
export interface LineEditing {
  key: string;
  line: number;
  text: string;
}

export interface LineActionsContext {
  draft: DraftAbilities | null;
  hover: LineHover | null;
  lines: readonly PatchLine[];
  /** The rows drawn, the row of each block key, and the new version's source lines. */
  shownList: readonly ShownRow[];
  rowIndex: ReadonlyMap<string, number>;
  newLines: readonly string[];
  editing: LineEditing | null;
  setEditing(editing: LineEditing | null): void;
  startDrag(event: ReactPointerEvent, from: EditableLine): void;
}

export function markdownLineActions({ draft, hover, lines, shownList, rowIndex, newLines, editing, setEditing, startDrag }: LineActionsContext): ReactNode {
  if (!draft || !hover) return null;
  const abilities = { staged: draft.file.staged, untracked: draft.untracked, conflicted: draft.conflicted };
  const target = lineTarget(lines, hover.side, hover.line, abilities);
  const editable = target.editable;
  const canEdit = editable !== null && hover.side === "new";
  const hoveredRow = hover.side === "new" ? rowIndex.get(hover.key) : undefined;
  const block = hoveredRow === undefined ? null : blockOfKey(shownList[hoveredRow], hover.key);
  const kindOf = (line: number) => lineTarget(lines, "new", line, abilities).editable?.kind ?? null;
  const pageBreak = block && canEdit ? (block.pageBreak ? removePageBreakSteps(newLines, kindOf, block.startLine) : insertPageBreakSteps(newLines, kindOf, block.endLine)) : null;
  if (target.actions.length === 0 && !canEdit) return null;
  if (editing && editing.key === hover.key && editable) {
    return (
      <div className="md-line-actions editing" style={{ top: hover.top }}>
        <input
          aria-label={`Edit line ${editing.line}`}
          autoFocus
          value={editing.text}
          spellCheck={false}
          onChange={(event) => setEditing({ ...editing, text: event.target.value.replace(/[\r\n]/g, "") })}
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              setEditing(null);
            } else if (event.key === "Enter") {
              event.preventDefault();
              event.stopPropagation();
              const text = savedText(editing.text);
              setEditing(null);
              if (text !== editable.text) void draft.actions.edit(draft.file, editable, text);
            }
          }}
          onBlur={() => setEditing(null)}
        />
      </div>
    );
  }
  return (
    <div className="md-line-actions" style={{ top: hover.top }} role="toolbar" aria-label={`Line ${hover.line}`}>
      {target.line &&
        target.actions.map((action) => (
          <button key={action} type="button" title={ACTION_TEXT[action]} aria-label={ACTION_TEXT[action]} disabled={draft.pending} onClick={() => target.line && void draft.actions.line(draft.file, target.line, action)}>
            {action === "stage" ? "+" : "−"}
          </button>
        ))}
      {canEdit && (
        <button type="button" title="Edit markdown source line" aria-label="Edit markdown source line" disabled={draft.pending} onClick={() => setEditing({ key: hover.key, line: hover.line, text: editable.text })}>
          ✎
        </button>
      )}
      {pageBreak && block && (
        <button
          type="button"
          title={block.pageBreak ? "Remove this page break" : "Insert page break after this block"}
          aria-label={block.pageBreak ? "Remove this page break" : "Insert page break after this block"}
          disabled={draft.pending}
          onClick={() => void runSteps(draft, pageBreak)}
        >
          {block.pageBreak ? "⨯" : "↧"}
        </button>
      )}
      {canEdit && !draft.pending && (
        <span className="md-drag-handle" role="button" tabIndex={-1} title="Drag line" aria-label={`Move line ${hover.line}`} onPointerDown={(event) => startDrag(event, editable)}>
          ⋮
        </span>
      )}
    </div>
  );
}

// Page breaks go in and out as line edits of the new version, one after another.
async function runSteps(draft: DraftAbilities, steps: readonly PageBreakStep[]): Promise<void> {
  for (const step of steps) {
    const line = { index: -1, kind: step.line.kind, text: step.line.text, newLine: step.line.newLine };
    const done =
      step.action === "split"
        ? await draft.actions.split(draft.file, line, step.left, step.right)
        : step.action === "mergeWithPrevious"
          ? await draft.actions.mergeWithPrevious(draft.file, line, step.newContent)
          : await draft.actions.mergeWithNext(draft.file, line, step.newContent);
    if (!done) return;
  }
}
