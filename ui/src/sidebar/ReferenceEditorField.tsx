// The open branch or tag editor: in the graph a labelled pop-over that hangs from the commit's
// row, in a sidebar leaf the field alone. Enter submits, Escape and leaving the field cancel (the
// pop-over says so); an upstream no fetched remote branch has shows "[new]"; a tag shorthand is
// resolved 250 ms after the last change.
import { useEffect, useRef } from "react";
import { inlineFailureText } from "../ipc";
import { shownName } from "../common/shownNames";
import { resolvedTagNote } from "./referenceTexts";
import { hasTagShorthand, isUnknownUpstream, referenceUi, type ReferenceEditor } from "./referenceEditors";
import { resolveShorthand, submitEditor } from "./referenceController";
import { id7 } from "../common/shownIds";

const PLACEHOLDERS = {
  create: "Branch name",
  rename: "New branch name",
  upstream: "Upstream remote/branch",
} as const;

const SHORTHAND_DELAY_MS = 250;

/** The pop-over's heading and what Enter does there. */
function editorLabel(editor: ReferenceEditor): { heading: string; enter: string } {
  if (editor.type === "tag") {
    return editor.mode === "create"
      ? { heading: `Create tag at ${id7(editor.commitId)}`, enter: "create" }
      : { heading: `Rename tag ${editor.tag}`, enter: "rename" };
  }
  if (editor.mode === "create") return { heading: `Create branch at ${id7(editor.commitId)}`, enter: "create" };
  if (editor.mode === "rename") return { heading: `Rename branch ${editor.branch}`, enter: "rename" };
  return { heading: `Upstream of ${editor.branch}`, enter: "set" };
}

export function ReferenceEditorField({ editor, repositoryPath }: { editor: ReferenceEditor; repositoryPath: string }) {
  const field = useRef<HTMLInputElement>(null);
  const submitted = useRef(false);
  const placeholder = editor.type === "branch" ? PLACEHOLDERS[editor.mode] : editor.mode === "create" ? "Tag name" : "New tag name";

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  // The shorthand resolves while typing; a newer change cancels the older request.
  const value = editor.value;
  useEffect(() => {
    if (editor.type !== "tag" || editor.mode !== "create" || !hasTagShorthand(value)) return;
    let current = true;
    const input = value.trim();
    const timer = setTimeout(() => {
      resolveShorthand(repositoryPath, input, editor.commitId).then(
        (resolution) => {
          const shown = referenceUi.getState().editor;
          if (!current || !resolution.changed || shown?.value !== value) return;
          referenceUi.edit(resolution.resolved, resolvedTagNote(input, resolution.resolved));
        },
        (failure) => {
          if (current) referenceUi.edit(value, inlineFailureText(failure));
        },
      );
    }, SHORTHAND_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [editor.type, editor.mode, editor.commitId, value, repositoryPath]);

  const unknownUpstream = editor.type === "branch" && editor.mode === "upstream" && isUnknownUpstream(value, editor.remoteBranches ?? []);
  const note = editor.type === "tag" ? editor.note : undefined;
  const graph = editor.placement === "graph";
  const { heading, enter } = editorLabel(editor);
  const input = (
    <input
      ref={field}
      className="reference-editor-field"
      aria-label={graph ? heading : placeholder}
      placeholder={placeholder}
      spellCheck={false}
      value={value}
      onChange={(event) => referenceUi.edit(event.currentTarget.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") {
          event.preventDefault();
          submitted.current = true;
          void submitEditor(editor, value);
        } else if (event.key === "Escape") {
          event.preventDefault();
          submitted.current = true;
          referenceUi.close();
        }
      }}
      onBlur={() => {
        if (!submitted.current && referenceUi.getState().editor === editor) referenceUi.close();
      }}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
    />
  );
  const newUpstream = unknownUpstream && (
    <span className="reference-editor-new" title="Not present in fetched remote branches">
      [new]
    </span>
  );
  if (!graph) {
    return (
      <span className={`reference-editor reference-editor-${editor.placement}`} data-editor={`${editor.type}-${editor.mode}`} title={`Enter to ${enter}, Esc to cancel`}>
        {input}
        {newUpstream}
        {note && <span className="reference-editor-note">{note}</span>}
      </span>
    );
  }
  return (
    // A press on the pop-over's own text keeps the field focused: leaving it would cancel.
    <span
      className="reference-editor reference-editor-graph reference-editor-popover"
      data-editor={`${editor.type}-${editor.mode}`}
      role="group"
      aria-label={heading}
      onMouseDown={(event) => {
        if (event.target !== field.current) event.preventDefault();
      }}
      onClick={(event) => event.stopPropagation()}
    >
      <span className="reference-editor-heading">{shownName(heading)}</span>
      <span className="reference-editor-row">
        {input}
        {newUpstream}
      </span>
      {note && <span className="reference-editor-note">{note}</span>}
      <span className="reference-editor-hints">
        <kbd>Enter</kbd> {enter} <span aria-hidden="true">·</span> <kbd>Esc</kbd> cancel
      </span>
    </span>
  );
}
