// The conflict view of a conflicted file in the diff overlay: a block per conflict with its
// source groups and an editable result, or the choice of a delete/modify conflict, or what to
// do outside the app; and the planned result of an accepted file. Results stay planned until
// the file is staged or the operation continues.
import { useEffect, useState, type DragEvent } from "react";
import { lineHighlights, type Range } from "../diff/inlineHighlights";
import {
  bothSides,
  conflictCountText,
  conflictRows,
  contentLines,
  editedLine,
  linesText,
  movedResultLine,
  plannedBlock,
  resolvedLineCount,
  resultFromBlock,
  shortLabel,
  sideLines,
  withoutLine,
  withSourceLine,
  type ConflictRegion,
  type ResultLine,
} from "./conflictPlan";
import { plannedResultRows } from "./conflictRecovery";
import type { ConflictStore, ConflictViewState } from "./conflictStore";
import "./conflictView.css";

interface Props {
  store: ConflictStore;
  view: ConflictViewState;
  filePath: string;
  hunkMode: boolean;
  openMergeTool(): void;
  openFile(): void;
}

export function ConflictView({ store, view, filePath, hunkMode, openMergeTool, openFile }: Props) {
  useEffect(() => {
    void store.show(filePath);
  }, [store, filePath]);
  const error = view.actionError && <p className="conflict-error" role="alert">{view.actionError}</p>;
  if (view.error !== null) {
    return (
      <div className="review-state error">
        <strong>Conflict review could not be loaded</strong>
        <p>{view.error}</p>
      </div>
    );
  }
  const state = view.path === filePath ? view.state : null;
  if (state === null) return <div className="review-state">Loading conflict review</div>;
  const outside = (title: string, fallback: string) => (
    <div className="review-state conflict-outside">
      <strong>{title}</strong>
      <p>{state.resolutionReason ?? fallback}</p>
      <span className="review-state-actions">
        <button type="button" onClick={openMergeTool}>
          Open merge tool
        </button>
        <button type="button" onClick={openFile}>
          Open file
        </button>
      </span>
      {error}
    </div>
  );
  switch (state.resolutionState) {
    case "chooseCurrentOrRemove":
    case "chooseIncomingOrRemove": {
      const keepsCurrent = state.resolutionState === "chooseCurrentOrRemove";
      const [exists, removed] = keepsCurrent ? [state.currentLabel, state.incomingLabel] : [state.incomingLabel, state.currentLabel];
      return (
        <div className="review-state conflict-choice">
          <p>{`Exists on ${exists} but has been removed on ${removed}.`}</p>
          <p>How would you like to resolve this?</p>
          <span className="review-state-actions">
            <button type="button" onClick={() => void store.choose(filePath, keepsCurrent ? "current" : "incoming")}>
              Keep existing
            </button>
            <button type="button" onClick={() => void store.choose(filePath, keepsCurrent ? "incoming" : "current")}>
              Remove
            </button>
          </span>
          {error}
        </div>
      );
    }
    case "external":
      return outside("External resolver required", "Resolve this conflict with an external merge tool, then stage it to continue.");
    case "manual":
      return outside("Manual resolution required", "Resolve this path outside the inline conflict view, then stage it to continue.");
    default:
      break;
  }
  if (state.conflicts.length === 0) {
    return (
      <div className="review-state">
        <strong>No conflict markers remain</strong>
        <p>Accept the resolved file to continue.</p>
        <span className="review-state-actions">
          <button type="button" onClick={openFile}>
            Open file
          </button>
        </span>
        {error}
      </div>
    );
  }
  const planned = store.plannedFor(filePath);
  return (
    <div className="conflict-view">
      <div className="conflict-heading">
        <strong>{conflictCountText(state.conflicts.length)}</strong>
        <span>Pick all from</span>
        <button type="button" title={state.currentLabel} onClick={() => store.pickAll(filePath, "current")}>
          {shortLabel(state.currentLabel)}
        </button>
        <button type="button" title={state.incomingLabel} onClick={() => store.pickAll(filePath, "incoming")}>
          {shortLabel(state.incomingLabel)}
        </button>
      </div>
      {error}
      <div className="conflict-rows">
        {conflictRows(state, hunkMode).map((row, index) =>
          row.kind === "context" ? (
            <div key={index} className="conflict-context">
              <span className="patch-number">{row.line}</span>
              <span className="patch-code">{row.text}</span>
            </div>
          ) : row.kind === "gap" ? (
            <div key={index} className="conflict-gap">⋯</div>
          ) : (
            <ConflictBlock
              key={`${row.region.index}:${row.region.startLine}`}
              region={row.region}
              firstLine={row.firstLine}
              result={resultFromBlock(row.region, planned.get(row.region.index))}
              onChange={(result) => store.setBlock(filePath, plannedBlock(row.region.index, result))}
            />
          ),
        )}
      </div>
    </div>
  );
}

function SourceGroup({ label, lines, side, other, onAdd }: { label: string; lines: string[]; side: "current" | "incoming" | "base"; other: string[] | null; onAdd?: (line: number) => void }) {
  return (
    <div className={`conflict-source ${side}`}>
      <div className="conflict-source-label">{label}</div>
      {lines.map((text, line) => {
        const against = other?.[line];
        const ranges: Range[] = against === undefined ? [] : side === "current" ? lineHighlights(text, against).deletion : lineHighlights(against, text).addition;
        return (
          <button key={line} type="button" className="conflict-source-line" title="Add this line to the result" disabled={!onAdd} onClick={() => onAdd?.(line)}>
            {ranges.length === 0 ? text : <Highlighted text={text} ranges={ranges} />}
          </button>
        );
      })}
    </div>
  );
}

function Highlighted({ text, ranges }: { text: string; ranges: Range[] }) {
  const parts = [];
  let at = 0;
  for (const [index, range] of ranges.entries()) {
    parts.push(text.slice(at, range.start), <mark key={index} className="word-change">{text.slice(range.start, range.end)}</mark>);
    at = range.end;
  }
  parts.push(text.slice(at));
  return <>{parts}</>;
}

function ConflictBlock({ region, firstLine, result, onChange }: { region: ConflictRegion; firstLine: number; result: ResultLine[]; onChange(result: ResultLine[]): void }) {
  const current = contentLines(region.current);
  const incoming = contentLines(region.incoming);
  const [dragging, setDragging] = useState<number | null>(null);
  const untouched = (side: "current" | "incoming") => JSON.stringify(result) === JSON.stringify(sideLines(region, side));
  const drop = (event: DragEvent, before: number) => {
    event.preventDefault();
    if (dragging !== null) onChange(movedResultLine(result, dragging, before));
    setDragging(null);
  };
  return (
    <section className="conflict-block" data-conflict={region.index}>
      <header className="conflict-block-head">
        <span>{linesText(firstLine, resolvedLineCount(region))}</span>
        <button type="button" className={untouched("current") ? "active" : ""} onClick={() => onChange(sideLines(region, "current"))}>
          {`Pick ${shortLabel(region.currentLabel)}`}
        </button>
        <button type="button" className={untouched("incoming") ? "active" : ""} onClick={() => onChange(sideLines(region, "incoming"))}>
          {`Pick ${shortLabel(region.incomingLabel)}`}
        </button>
        <button type="button" onClick={() => onChange(bothSides(region))}>
          Both
        </button>
      </header>
      <div className="conflict-block-body">
        <div className="conflict-review">
          <div className="conflict-column-title">Review</div>
          {region.base !== null && <SourceGroup label={region.baseLabel ?? "Base"} lines={contentLines(region.base)} side="base" other={null} />}
          <SourceGroup label={region.currentLabel} lines={current} side="current" other={incoming} onAdd={(line) => onChange(withSourceLine(result, region, "current", line))} />
          <SourceGroup label={region.incomingLabel} lines={incoming} side="incoming" other={current} onAdd={(line) => onChange(withSourceLine(result, region, "incoming", line))} />
        </div>
        <div className="conflict-result" onDragOver={(event) => event.preventDefault()} onDrop={(event) => drop(event, result.length)}>
          <div className="conflict-column-title">Result</div>
          {result.map((line, index) => (
            <div
              key={`${index}:${line.source ?? "edited"}`}
              className={`conflict-result-line ${line.origin}`}
              onDragOver={(event) => event.preventDefault()}
              onDrop={(event) => {
                event.stopPropagation();
                drop(event, index);
              }}
            >
              {result.length >= 2 && (
                <span className="conflict-drag" draggable title="Drag to move this line" onDragStart={() => setDragging(index)} onDragEnd={() => setDragging(null)}>
                  ⋮⋮
                </span>
              )}
              <input
                className="conflict-result-input"
                aria-label={`Result line ${index + 1}`}
                value={line.content}
                spellCheck={false}
                onChange={(event) => onChange(editedLine(result, index, event.target.value))}
              />
              <button
                type="button"
                title="Edit this line"
                aria-label="Edit this line"
                onClick={(event) => {
                  const input = event.currentTarget.parentElement?.querySelector("input");
                  input?.focus();
                  input?.select();
                }}
              >
                ✎
              </button>
              <button type="button" title="Remove this line" aria-label="Remove this line" onClick={() => onChange(withoutLine(result, index))}>
                ×
              </button>
            </div>
          ))}
        </div>
      </div>
    </section>
  );
}

/** The staged side of a file whose resolution is planned: what staging it will write. */
export function PlannedResultView({ store, view, filePath, hunkMode }: { store: ConflictStore; view: ConflictViewState; filePath: string; hunkMode: boolean }) {
  useEffect(() => {
    void store.show(filePath);
  }, [store, filePath]);
  const state = view.path === filePath ? view.state : null;
  if (view.error !== null) {
    return (
      <div className="review-state error">
        <strong>Planned result could not be loaded</strong>
        <p>{view.error}</p>
      </div>
    );
  }
  if (state === null) return <div className="review-state">Loading planned result</div>;
  return (
    <div className="conflict-view planned-result">
      <div className="conflict-heading">
        <strong>Planned result</strong>
      </div>
      <div className="conflict-rows">
        {plannedResultRows(state, store.plannedFor(filePath), hunkMode).map((row, index) =>
          row.kind === "gap" ? (
            <div key={index} className="conflict-gap">⋯</div>
          ) : (
            <div key={index} className={row.kind === "planned" ? `conflict-context planned ${row.tone}` : "conflict-context"}>
              <span className="patch-number">{row.line}</span>
              <span className="patch-code">{row.text}</span>
            </div>
          ),
        )}
      </div>
    </div>
  );
}
