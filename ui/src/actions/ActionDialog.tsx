// The modal question an action waits on: a confirmation (OK / Cancel), a notice (OK) or a
// prompt with one text field. Escape cancels (a notice's Escape is its OK); Enter answers OK.
import { useEffect, useId, useRef, useState, useSyncExternalStore } from "react";
import type { DialogQueue, ShownQuestion } from "./dialogQueue";
import "../workspace/dialogs.css";
import "./actions.css";
import { shownText } from "../common/shownNames";

export function ActionDialog({ queue }: { queue: DialogQueue }) {
  const question = useSyncExternalStore(queue.subscribe, queue.current, queue.current);
  if (!question) return null;
  // A new question is a new dialog, with its own field and focus.
  return <QuestionDialog key={question.id} question={question} queue={queue} />;
}

function QuestionDialog({ question, queue }: { question: ShownQuestion; queue: DialogQueue }) {
  const textId = useId();
  const [value, setValue] = useState(question.kind === "prompt" ? question.defaultValue : "");
  const okButton = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const ok = () => queue.answer({ ok: true, value });
  const cancel = () => queue.answer(question.kind === "notice" ? { ok: true } : { ok: false });

  useEffect(() => {
    if (field.current) {
      field.current.focus();
      field.current.select();
    } else okButton.current?.focus();
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      cancel();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  return (
    <div className="modal-backdrop modal-centre action-dialog-backdrop">
      <form
        className="modal-panel action-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-describedby={textId}
        data-question={question.kind}
        onSubmit={(event) => {
          event.preventDefault();
          ok();
        }}
      >
        {question.kind === "confirm" && question.title && <h2 className="action-dialog-title">{shownText(question.title)}</h2>}
        <div id={textId} className="action-dialog-text">
          {shownText(question.text)}
        </div>
        {question.kind === "prompt" && (
          <div className="dialog-field action-dialog-answer">
            <input
              ref={field}
              className="action-dialog-field"
              aria-label="Answer"
              value={value}
              spellCheck={false}
              onChange={(event) => setValue(event.currentTarget.value)}
            />
          </div>
        )}
        <footer className="dialog-actions">
          {question.kind !== "notice" && (
            <button type="button" className="secondary" onClick={cancel}>
              Cancel
            </button>
          )}
          <button ref={okButton} type="submit" className="primary">
            {(question.kind === "confirm" && question.okLabel) || "OK"}
          </button>
        </footer>
      </form>
    </div>
  );
}
