// The inline commit message editor of the review panel: title and description, saved with
// Ctrl+Enter (Cmd+Enter) and dropped with Escape.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { useWorkspace } from "../store/workspace";
import { cancelReword, editReword, saveRewordEditor } from "./rewordController";
import { remoteNotice, type RewordEditor } from "./rewordActions";
import "./recompose.css";

export function RewordEditorForm({ editor }: { editor: RewordEditor }) {
  const pending = useWorkspace().command.pending;
  const title = useRef<HTMLInputElement>(null);
  const description = useRef<HTMLTextAreaElement>(null);
  // Focus goes where the user clicked when the editor opens, not on every keystroke.
  useEffect(() => {
    (editor.focus === "title" ? title.current : description.current)?.focus();
  }, [editor.commit, editor.focus]);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void saveRewordEditor();
    } else if (event.key === "Escape") {
      event.preventDefault();
      cancelReword();
    }
  };
  return (
    <form
      className="reword-editor"
      aria-label="Edit commit message"
      onSubmit={(event) => {
        event.preventDefault();
        void saveRewordEditor();
      }}
    >
      {editor.remoteRefs.length > 0 && <p className="reword-remote-notice">{remoteNotice(editor.remoteRefs)}</p>}
      <input
        ref={title}
        className="reword-title"
        aria-label="Commit title"
        placeholder="Commit title"
        value={editor.title}
        onChange={(event) => editReword({ title: event.target.value })}
        onKeyDown={onKeyDown}
      />
      <textarea
        ref={description}
        className="reword-description"
        aria-label="Optional description"
        placeholder="Optional description"
        value={editor.description}
        rows={5}
        onChange={(event) => editReword({ description: event.target.value })}
        onKeyDown={onKeyDown}
      />
      <div className="reword-buttons">
        <button type="submit" className="primary" disabled={pending}>
          Save commit message
        </button>
        <button type="button" className="secondary" onClick={cancelReword}>
          Cancel
        </button>
      </div>
    </form>
  );
}
