// Editing a line of the working tree in place: double-click or "i" opens the editor, Enter
// saves, Shift+Enter splits the line, Backspace at its start and Delete at its end join it with
// its neighbour, the arrows save and move on, Escape cancels. After a split or a join the editor
// reopens on the line it leads to once the patch shows it.
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import type { PatchLine } from "../../ipc/generated/commandResults";
import type { DraftAbilities } from "./DiffView";
import { joinTexts, savedText, type EditableLine } from "./lineEditing";
import { keepScroll } from "./useDiffScrolling";

export interface LineEditing {
  index: number;
  caret: number;
}

export function useDiffLineEditing(
  scrollRef: RefObject<HTMLDivElement | null>,
  draft: DraftAbilities | null,
  lines: readonly PatchLine[],
  editable: readonly EditableLine[],
  editableByIndex: ReadonlyMap<number, number>,
  path: string,
) {
  const [editing, setEditing] = useState<LineEditing | null>(null);
  // Where the editor reopens once a newer patch than `after` shows the edited lines.
  const reopen = useRef<{ newLine: number; caret: number; after: readonly PatchLine[] } | null>(null);

  // After a split the editor reopens on the new next line once the patch shows it.
  useEffect(() => {
    const wanted = reopen.current;
    if (!wanted || wanted.after === lines) return;
    const line = editable.find((candidate) => candidate.newLine === wanted.newLine);
    if (line) {
      reopen.current = null;
      setEditing({ index: line.index, caret: wanted.caret });
    }
  }, [editable, lines]);
  useEffect(() => setEditing(null), [path, draft?.file.staged]);

  const startEdit = (line: EditableLine, caret: number) => {
    if (draft?.pending) return;
    setEditing({ index: line.index, caret });
  };

  const finishEdit = async (line: EditableLine, text: string, then?: "previous" | "next") => {
    setEditing(null);
    if (!draft) return;
    const saved = savedText(text);
    if (saved !== line.text) {
      keepScroll(scrollRef.current);
      await draft.actions.edit(draft.file, line, saved);
    }
    const position = editableByIndex.get(line.index);
    if (then && position !== undefined) {
      const next = editable[position + (then === "next" ? 1 : -1)];
      if (next) setEditing({ index: next.index, caret: next.text.length });
    }
  };

  const editorKey = async (event: KeyboardEvent<HTMLInputElement>, line: EditableLine) => {
    if (!draft) return;
    const input = event.currentTarget;
    const caret = input.selectionStart ?? 0;
    const position = editableByIndex.get(line.index) ?? -1;
    if (event.key === "Escape") {
      event.preventDefault();
      setEditing(null);
      scrollRef.current?.focus();
    } else if (event.key === "Enter" && event.shiftKey) {
      event.preventDefault();
      const text = input.value;
      setEditing(null);
      keepScroll(scrollRef.current);
      reopen.current = { newLine: line.newLine + 1, caret: 0, after: lines };
      if (!(await draft.actions.split(draft.file, line, text.slice(0, caret), text.slice(caret)))) reopen.current = null;
    } else if (event.key === "Enter") {
      event.preventDefault();
      void finishEdit(line, input.value);
    } else if (event.key === "Backspace" && !event.shiftKey && caret === 0 && input.selectionEnd === 0) {
      const previous = editable[position - 1];
      if (!previous) return;
      event.preventDefault();
      const joined = joinTexts(previous.text, input.value);
      setEditing(null);
      keepScroll(scrollRef.current);
      reopen.current = { newLine: previous.newLine, caret: joined.caret, after: lines };
      if (!(await draft.actions.mergeWithPrevious(draft.file, line, joined.text))) reopen.current = null;
    } else if ((event.key === "Delete" || (event.key === "Backspace" && event.shiftKey)) && caret === input.value.length) {
      const next = editable[position + 1];
      if (!next || next.newLine !== line.newLine + 1) return;
      event.preventDefault();
      const joined = joinTexts(input.value, next.text);
      setEditing(null);
      keepScroll(scrollRef.current);
      reopen.current = { newLine: line.newLine, caret: joined.caret, after: lines };
      if (!(await draft.actions.mergeWithNext(draft.file, line, joined.text))) reopen.current = null;
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      void finishEdit(line, input.value, event.key === "ArrowUp" ? "previous" : "next");
    }
  };
  return { editing, startEdit, finishEdit, editorKey };
}
