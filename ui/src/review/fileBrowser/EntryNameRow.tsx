// The name field of a new or renamed entry: Enter submits a name that can be sent, Escape
// cancels, and leaving the field with no name cancels too.
import { useEffect, useRef, useState } from "react";
import { isBlankName, nameProblem } from "./entryNames";

interface Props {
  placeholder: string;
  initial: string;
  submitting: boolean;
  onSubmit(name: string): Promise<boolean>;
  onCancel(): void;
}

export function EntryNameRow({ placeholder, initial, submitting, onSubmit, onCancel }: Props) {
  const [name, setName] = useState(initial);
  const input = useRef<HTMLInputElement>(null);
  // A rename starts with the whole name selected.
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const problem = isBlankName(name) ? null : nameProblem(name);
  return (
    <span className="file-browser-name-field">
      <input
        ref={input}
        type="text"
        aria-label={placeholder}
        placeholder={placeholder}
        value={name}
        aria-invalid={problem !== null}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key === "Escape") {
            event.preventDefault();
            onCancel();
          } else if (event.key === "Enter") {
            event.preventDefault();
            if (isBlankName(name)) onCancel();
            else if (problem === null && !submitting) void onSubmit(name);
          }
        }}
        onBlur={() => {
          if (isBlankName(name)) onCancel();
        }}
      />
      {problem !== null && (
        <span className="file-browser-name-problem" role="status">
          {problem}
        </span>
      )}
    </span>
  );
}
