// The commit composer: the action picker, the subject and description, skipping hooks and the
// submit button. The fields edit a local copy that reaches the composer 400 ms after the last
// change, and at once before any submit.
import { useCallback, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { ComposerAgentNotice } from "../agents/requests/ComposerAgentNotice";
import { GenerateCommitMessageButton } from "../agents/requests/GenerateCommitMessageButton";
import type { RepositorySnapshot } from "../repository/types";
import { joinMessage, splitMessage, type CommitMessage } from "./commitMessage";
import { headCommitOf } from "../history/list/historyController";
import { pastedMessage, wholeMessageKey } from "./messageEditing";
import { composer, useComposer } from "./reviewController";
import { keyboardSubmitAllowed, submitDisabled, submitKeyOf, submitLabel, type ComposerAction, type SubmitContext } from "./submitRules";
import { FOCUS_COMPOSER_EVENT } from "../shell/windowEvents";

export const HAND_OVER_MS = 400;

interface Props {
  repository: RepositorySnapshot;
  stagedCount: number;
  /** Unstaged and untracked entries, which an agent-written message leaves out. */
  unstagedCount: number;
  /** Where Escape in the fields sends the focus when nothing was remembered. */
  onEscape(): void;
}

const stashPlaceholder = (repository: RepositorySnapshot) =>
  `Stash on ${repository.head.kind === "detached" ? "detached HEAD" : repository.head.name}`;

export function CommitComposer({ repository, stagedCount, unstagedCount, onEscape }: Props) {
  const state = useComposer();
  const [local, setLocal] = useState<CommitMessage>({ subject: state.subject, description: state.description });
  const [wholeSelected, setWholeSelected] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const localRef = useRef(local);
  const subjectRef = useRef<HTMLInputElement>(null);
  const descriptionRef = useRef<HTMLTextAreaElement>(null);
  const returnFocus = useRef<HTMLElement | null>(null);
  const stash = state.action === "stash";

  // A change from outside replaces the local copy; a hand-over still waiting is dropped.
  useEffect(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const next = { subject: composer.getState().subject, description: composer.getState().description };
    localRef.current = next;
    setLocal(next);
    setWholeSelected(false);
  }, [state.outsideChange]);

  const flush = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    composer.edit(localRef.current);
  }, []);
  useEffect(() => flush, [flush]);

  const change = (next: CommitMessage) => {
    localRef.current = next;
    setLocal(next);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(flush, HAND_OVER_MS);
  };

  // "c" anywhere in the pane outside a field focuses the subject and remembers where focus was.
  useEffect(() => {
    const onFocus = (event: Event) => {
      returnFocus.current = (event as CustomEvent<HTMLElement | null>).detail ?? null;
      subjectRef.current?.focus();
    };
    window.addEventListener(FOCUS_COMPOSER_EVENT, onFocus);
    return () => window.removeEventListener(FOCUS_COMPOSER_EVENT, onFocus);
  }, []);

  const context = (message: CommitMessage): SubmitContext => ({
    action: state.action,
    stagedCount,
    subject: message.subject,
    commitPending: state.commitPending,
    amendLoading: state.amendLoading,
    canAmend: headCommitOf(repository) !== null,
  });

  const submit = (kind?: ComposerAction) => {
    flush();
    void composer.submit(kind);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    const submitKind = submitKeyOf(event);
    if (submitKind !== null) {
      event.preventDefault();
      if (keyboardSubmitAllowed(submitKind, context(localRef.current))) submit(submitKind);
      return;
    }
    if (!stash) {
      const step = wholeMessageKey(event, wholeSelected);
      if (step.kind === "select") {
        event.preventDefault();
        setWholeSelected(true);
        return;
      }
      if (step.kind === "replace") {
        event.preventDefault();
        setWholeSelected(false);
        change(step.message);
        subjectRef.current?.focus();
        return;
      }
      if (step.kind === "end") setWholeSelected(false);
    }
    if (event.key === "Escape") {
      event.preventDefault();
      const target = returnFocus.current;
      returnFocus.current = null;
      if (target?.isConnected) target.focus();
      else onEscape();
    }
  };

  const onPaste = (field: "subject" | "description") => (event: ClipboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    const text = event.clipboardData.getData("text/plain");
    if (wholeSelected && !stash) {
      event.preventDefault();
      setWholeSelected(false);
      change(splitMessage(text));
      return;
    }
    if (stash) return;
    const message = pastedMessage(field, text, localRef.current.description);
    if (message === null) return;
    event.preventDefault();
    change(message);
  };

  const onCopy = (cut: boolean) => (event: ClipboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    if (!wholeSelected || stash) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", joinMessage(localRef.current));
    if (cut) {
      setWholeSelected(false);
      change({ subject: "", description: "" });
    }
  };

  const fieldClass = wholeSelected ? " whole-selected" : "";
  return (
    <section className="commit-composer" aria-label="Commit composer">
      <div className="composer-row">
        <select
          className="composer-action"
          aria-label="Working tree action"
          value={state.action}
          disabled={state.commitPending}
          onChange={(event) => {
            flush();
            void composer.chooseAction(event.target.value as ComposerAction);
          }}
        >
          <option value="commit">Commit</option>
          <option value="amend" disabled={headCommitOf(repository) === null}>
            Amend
          </option>
          <option value="stash">Stash</option>
        </select>
        <label className="composer-skip-hooks" title="Run the commit without the repository's hooks">
          <input type="checkbox" checked={state.skipHooks} disabled={stash} onChange={(event) => composer.setSkipHooks(event.target.checked)} />
          Skip Git hooks
        </label>
      </div>
      <div className="composer-subject-row">
        <input
          ref={subjectRef}
          className={`composer-subject${fieldClass}`}
          aria-label={stash ? "Stash message" : "Commit subject"}
          placeholder={stash ? "" : "Commit subject"}
          value={local.subject}
          disabled={state.amendLoading}
          onChange={(event) => change({ ...localRef.current, subject: event.target.value })}
          onKeyDown={onKeyDown}
          onPaste={onPaste("subject")}
          onCopy={onCopy(false)}
          onCut={onCopy(true)}
          onPointerDown={() => setWholeSelected(false)}
          onBlur={(event) => {
            if (event.relatedTarget !== descriptionRef.current) setWholeSelected(false);
          }}
        />
        <GenerateCommitMessageButton repositoryPath={repository.path} stagedCount={stagedCount} unstagedCount={unstagedCount} stash={stash} />
      </div>
      <textarea
        ref={descriptionRef}
        className={`composer-description${fieldClass}`}
        aria-label="Description"
        placeholder={stash ? stashPlaceholder(repository) : "Optional description"}
        value={local.description}
        disabled={state.amendLoading}
        onChange={(event) => change({ ...localRef.current, description: event.target.value })}
        onKeyDown={onKeyDown}
        onPaste={onPaste("description")}
        onCopy={onCopy(false)}
        onCut={onCopy(true)}
        onPointerDown={(event) => {
          setWholeSelected(false);
          if (!stash && localRef.current.subject.trim() === "") {
            event.preventDefault();
            subjectRef.current?.focus();
          }
        }}
        onBlur={(event) => {
          if (event.relatedTarget !== subjectRef.current) setWholeSelected(false);
        }}
      />
      <ComposerAgentNotice repositoryPath={repository.path} />
      {state.error !== null && (
        <div className="composer-error" role="alert">
          <pre>{state.error}</pre>
        </div>
      )}
      <button type="button" className="primary composer-submit" disabled={submitDisabled(context(local))} onClick={() => submit()}>
        {submitLabel(state.action, stagedCount)}
      </button>
    </section>
  );
}
