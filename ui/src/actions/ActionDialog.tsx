// The window's one modal question: a heading, the question's text laid out (lists as lists,
// commands in the code face, the consequence set apart), and a Cancel button beside a button
// that names what it does, drawn in the destructive style when it throws work away. A notice
// has only OK, a prompt one text field, a choice one card per answer. Focus starts on Cancel
// where the answer throws work away, else on the button that goes on (the prompt's field, the
// chosen card); Escape cancels (a notice's Escape is its OK) and Enter presses the focused button.
import { useEffect, useId, useRef, useState, useSyncExternalStore } from "react";
import type { DialogQueue, ShownQuestion } from "./dialogQueue";
import "../workspace/dialogs.css";
import "./actions.css";
import { shownName, shownText } from "../common/shownNames";
import { dialogBlocks, type Segment } from "../common/dialog/dialogLayout";

export function ActionDialog({ queue }: { queue: DialogQueue }) {
  const question = useSyncExternalStore(queue.subscribe, queue.current, queue.current);
  if (!question) return null;
  // A new question is a new dialog, with its own field and focus.
  return <QuestionDialog key={question.id} question={question} queue={queue} />;
}

// Without a heading of its own, a question's first line is its heading.
function headingAndBody(question: ShownQuestion): { heading: string; body: string } {
  if (question.title) return { heading: question.title, body: question.text };
  const [first, ...rest] = question.text.split("\n\n");
  if (!first.includes("\n")) return { heading: first, body: rest.join("\n\n") };
  return { heading: "", body: question.text };
}

function affirmativeLabel(question: ShownQuestion): string {
  if (question.kind === "notice") return "OK";
  return question.okLabel || "OK";
}

function Line({ line }: { line: Segment[] }) {
  return (
    <>
      {line.map((piece, index) =>
        piece.code ? (
          <code key={index} className="action-dialog-command">
            {shownText(piece.text)}
          </code>
        ) : (
          <span key={index}>{shownText(piece.text)}</span>
        ),
      )}
    </>
  );
}

function QuestionBody({ body, consequence }: { body: string; consequence: string | undefined }) {
  return (
    <>
      {dialogBlocks(body, consequence).map((block, index) =>
        block.kind === "list" ? (
          <ul key={index} className="action-dialog-list">
            {block.items.map((item, itemIndex) => (
              <li key={itemIndex}>
                <Line line={item} />
              </li>
            ))}
          </ul>
        ) : (
          <p key={index} className={block.consequence ? "action-dialog-consequence" : undefined}>
            {block.lines.map((line, lineIndex) => (
              <span key={lineIndex} className="action-dialog-line">
                <Line line={line} />
              </span>
            ))}
          </p>
        ),
      )}
    </>
  );
}

function QuestionDialog({ question, queue }: { question: ShownQuestion; queue: DialogQueue }) {
  const titleId = useId();
  const textId = useId();
  const [value, setValue] = useState(question.kind === "prompt" ? question.defaultValue : question.kind === "choose" ? question.initial : "");
  const safeButton = useRef<HTMLButtonElement>(null);
  const okButton = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const chosen = useRef<HTMLInputElement>(null);
  const ok = () => queue.answer({ ok: true, value });
  const cancel = () => queue.answer(question.kind === "notice" ? { ok: true } : { ok: false });
  const destructive = question.kind === "confirm" && question.destructive === true;
  const { heading, body } = headingAndBody(question);

  useEffect(() => {
    if (field.current) {
      field.current.focus();
      field.current.select();
    } else if (chosen.current) chosen.current.focus();
    else ((destructive ? safeButton.current : null) ?? okButton.current)?.focus();
    // A question is one dialog: focus is placed once, when it opens.
  }, [destructive]);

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
        aria-labelledby={heading ? titleId : undefined}
        aria-describedby={textId}
        data-question={question.kind}
        data-destructive={destructive ? "true" : undefined}
        onSubmit={(event) => {
          event.preventDefault();
          ok();
        }}
      >
        {heading && (
          <h2 id={titleId} className="action-dialog-title">
            {shownText(heading)}
          </h2>
        )}
        {question.kind === "confirm" && question.subject && (
          <p className="action-dialog-subject">
            <code>{shownName(question.subject)}</code>
          </p>
        )}
        <div id={textId} className="action-dialog-text" data-text={question.text}>
          <QuestionBody body={body} consequence={question.kind === "confirm" ? question.consequence : undefined} />
        </div>
        {question.kind === "prompt" && (
          <label className="dialog-field action-dialog-answer">
            <span>{question.fieldLabel ?? "Answer"}</span>
            <input
              ref={field}
              className="action-dialog-field"
              value={value}
              spellCheck={false}
              onChange={(event) => setValue(event.currentTarget.value)}
            />
          </label>
        )}
        {question.kind === "choose" && (
          <div className="action-dialog-choices" role="radiogroup" aria-labelledby={heading ? titleId : undefined}>
            {question.choices.map((choice) => (
              <label key={choice.value} className={`action-dialog-choice${choice.value === value ? " chosen" : ""}`} data-choice={choice.value}>
                <input
                  ref={choice.value === question.initial ? chosen : undefined}
                  type="radio"
                  name={`choice-${question.id}`}
                  value={choice.value}
                  checked={choice.value === value}
                  onChange={() => setValue(choice.value)}
                />
                <span className="action-dialog-choice-label">{shownText(choice.label)}</span>
                {choice.detail && <span className="action-dialog-choice-detail">{shownText(choice.detail)}</span>}
              </label>
            ))}
          </div>
        )}
        <footer className="dialog-actions">
          {question.kind !== "notice" && (
            <button ref={safeButton} type="button" className="secondary" data-answer="cancel" onClick={cancel}>
              Cancel
            </button>
          )}
          <button ref={okButton} type="submit" className={destructive ? "primary destructive" : "primary"} data-answer="ok">
            {shownText(affirmativeLabel(question))}
          </button>
        </footer>
      </form>
    </div>
  );
}
