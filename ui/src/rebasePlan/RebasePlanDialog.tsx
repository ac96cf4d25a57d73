// The interactive rebase plan in place of the history: the base picker, one row per commit
// with its drag handle, action and message, the errors that keep it from starting, and Start.
import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { Icon } from "../common/icons";
import type { InteractiveRebaseTodoAction } from "../ipc";
import { rebasePlan } from "./rebasePlanController";
import type { PlanDialogState } from "./planDialogStore";
import { ACTIONS, actionsAt, canStart, candidateLabel, FIRST_FOLDS, itemErrors, moved, rowError, swapped, withAction, withMessage } from "./planItems";
import "./rebasePlan.css";
import { shownName } from "../common/shownNames";
import { counted } from "../common/counts";
import { id8 } from "../common/shownIds";


interface Drag {
  from: number;
  over: number | null;
  placement: "before" | "after";
}

export function RebasePlanDialog({ state }: { state: PlanDialogState }) {
  const { plan, items, running } = state;
  const [drag, setDrag] = useState<Drag | null>(null);
  const list = useRef<HTMLOListElement>(null);
  const errors = [...(state.error ? [state.error] : []), ...itemErrors(items)];

  const rowUnder = (clientY: number): { index: number; upper: boolean } | null => {
    const rows = list.current ? [...list.current.querySelectorAll<HTMLElement>(".rebase-plan-row")] : [];
    for (const [index, row] of rows.entries()) {
      const box = row.getBoundingClientRect();
      if (clientY >= box.top && clientY < box.bottom) return { index, upper: clientY < box.top + box.height / 2 };
    }
    return null;
  };
  const onHandleDown = (index: number) => (event: PointerEvent<HTMLButtonElement>) => {
    if (running || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    setDrag({ from: index, over: null, placement: "before" });
  };
  const onHandleMove = (event: PointerEvent<HTMLButtonElement>) => {
    if (!drag) return;
    const under = rowUnder(event.clientY);
    setDrag({ ...drag, over: under?.index ?? null, placement: under?.upper === false ? "after" : "before" });
  };
  const onHandleUp = () => {
    if (drag?.over !== null && drag?.over !== undefined) rebasePlan.setItems(moved(items, drag.from, drag.over, drag.placement));
    setDrag(null);
  };
  const onHandleKey = (index: number) => (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    event.preventDefault();
    const direction = event.key === "ArrowUp" ? -1 : 1;
    rebasePlan.setItems(swapped(items, index, direction));
    // The handle keeps the focus as its row moves.
    const next = Math.max(0, Math.min(items.length - 1, index + direction));
    requestAnimationFrame(() => list.current?.querySelectorAll<HTMLButtonElement>(".rebase-plan-handle")[next]?.focus());
  };

  return (
    <section className="rebase-plan" role="dialog" aria-label={`Interactive rebase ${shownName(state.branch)}`}>
      <header className="rebase-plan-header">
        <div>
          <h2>Interactive rebase {shownName(state.branch)}</h2>
          {plan && (
            <p className="rebase-plan-range">
              {counted(items.length, "commit")} from {id8(plan.base)} to {id8(plan.head)}
            </p>
          )}
        </div>
        <button type="button" className="icon-button" aria-label="Close rebase plan" title="Close rebase plan" disabled={running} onClick={() => rebasePlan.close()}>
          <Icon name="close" />
        </button>
      </header>
      {plan && plan.baseCandidates.length > 1 && (
        <label className="rebase-plan-base">
          Rebase commits after
          <select value={plan.base} disabled={running} onChange={(event) => void rebasePlan.chooseBase(event.target.value)}>
            {plan.baseCandidates.some((candidate) => candidate.commit === plan.base) ? null : <option value={plan.base}>{id8(plan.base)}</option>}
            {plan.baseCandidates.map((candidate) => (
              <option key={`${candidate.name}:${candidate.commit}`} value={candidate.commit}>
                {candidateLabel(candidate)}
              </option>
            ))}
          </select>
        </label>
      )}
      {plan === null ? (
        <p className="rebase-plan-loading">Loading rebase plan…</p>
      ) : (
        <ol className="rebase-plan-rows" ref={list}>
          {items.map((item, index) => {
            const line = drag && drag.over === index && drag.from !== index ? drag.placement : null;
            const flagged = rowError(items, index);
            return (
              <li
                key={item.commit}
                className={`rebase-plan-row${drag?.from === index ? " is-dragging" : ""}${line ? ` insert-${line}` : ""}${flagged ? " has-error" : ""}`}
                data-commit={item.commit}
              >
                <button
                  type="button"
                  className="rebase-plan-handle"
                  aria-label={`Drag ${item.subject} to reorder`}
                  title="Drag to reorder; use arrow keys when focused"
                  disabled={running}
                  onPointerDown={onHandleDown(index)}
                  onPointerMove={onHandleMove}
                  onPointerUp={onHandleUp}
                  onPointerCancel={() => setDrag(null)}
                  onKeyDown={onHandleKey(index)}
                >
                  ⋮⋮
                </button>
                <select
                  className="rebase-plan-action"
                  aria-label={`Action for ${item.subject}`}
                  aria-invalid={flagged === FIRST_FOLDS ? true : undefined}
                  value={item.action}
                  disabled={running}
                  onChange={(event) => rebasePlan.setItems(withAction(items, index, event.target.value as InteractiveRebaseTodoAction))}
                >
                  {/* A fold moved to the first row stays shown, disabled, beside the error that names it. */}
                  {ACTIONS.map((entry) => (
                    <option key={entry.action} value={entry.action} disabled={!actionsAt(index).includes(entry)}>
                      {entry.label}
                    </option>
                  ))}
                </select>
                <code className="rebase-plan-id">{id8(item.commit)}</code>
                {item.action === "reword" ? (
                  <input
                    className="rebase-plan-message"
                    aria-label="New commit message"
                    placeholder="New commit message"
                    aria-invalid={flagged !== null ? true : undefined}
                    value={item.message ?? ""}
                    disabled={running}
                    onChange={(event) => rebasePlan.setItems(withMessage(items, index, event.target.value))}
                  />
                ) : (
                  <span className={`rebase-plan-subject${item.action === "drop" ? " is-dropped" : ""}`}>{item.subject}</span>
                )}
                {flagged && <span className="rebase-plan-row-error">{flagged}</span>}
              </li>
            );
          })}
        </ol>
      )}
      {errors.length > 0 && (
        <div className="rebase-plan-errors" role="alert">
          {errors.map((text) => (
            <p key={text}>{text}</p>
          ))}
        </div>
      )}
      <footer className="rebase-plan-footer">
        <button type="button" className="secondary" disabled={running} onClick={() => rebasePlan.close()}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!canStart(items, running) || plan === null} onClick={() => void rebasePlan.start()}>
          Start rebase
        </button>
      </footer>
    </section>
  );
}
