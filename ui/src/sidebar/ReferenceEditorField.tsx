// The inline field of the open branch or tag editor, in the graph or in a sidebar leaf: Enter
// submits, Escape and leaving the field cancel; an upstream no fetched remote branch has shows
// "[new]"; a tag shorthand is resolved 250 ms after the last change.
import { useEffect, useRef } from "react";
import { errorMessage } from "../ipc";
import { resolvedTagNote } from "./referenceTexts";
import { hasTagShorthand, isUnknownUpstream, referenceUi, type ReferenceEditor } from "./referenceEditors";
import { resolveShorthand, submitEditor } from "./referenceController";

const PLACEHOLDERS = {
  create: "Branch name",
  rename: "New branch name",
  upstream: "Upstream remote/branch",
} as const;

const SHORTHAND_DELAY_MS = 250;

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
          if (current) referenceUi.edit(value, errorMessage(failure));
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
  return (
    <span className={`reference-editor reference-editor-${editor.placement}`} data-editor={`${editor.type}-${editor.mode}`}>
      <input
        ref={field}
        className="reference-editor-field"
        aria-label={placeholder}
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
      {unknownUpstream && (
        <span className="reference-editor-new" title="Not present in fetched remote branches">
          [new]
        </span>
      )}
      {note && <span className="reference-editor-note">{note}</span>}
    </span>
  );
}
