// "Terminal shell" in Settings → Tools: a detected shell, a command of the user's own, or the
// system default; what new terminals start.
import { useEffect, useRef, useState } from "react";
import { listInstalledTerminalShells } from "../ipc";
import { useToolDiscoveryGeneration } from "../common/useToolDiscoveryGeneration";
import { ComboBoxField, ComboBoxList, useComboBoxIds } from "./ComboBoxField";
import {
  SHELL_FIELD_PLACEHOLDER,
  movedHighlight,
  shellHelpText,
  shellOptionHint,
  shellOptions,
  shellShownValue,
  shellSuggestions,
  type ShellListState,
} from "./shellChoice";

export function TerminalShellField({ stored, onStore }: { stored: string; onStore: (value: string) => void }) {
  const generation = useToolDiscoveryGeneration();
  const [state, setState] = useState<ShellListState>({ kind: "loading" });
  const [focused, setFocused] = useState(false);
  const [text, setText] = useState("");
  const [typed, setTyped] = useState(false);
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const ids = useComboBoxIds();

  useEffect(() => {
    let alive = true;
    setState({ kind: "loading" });
    listInstalledTerminalShells().then(
      (list) => alive && setState({ kind: "loaded", list }),
      () => alive && setState({ kind: "failed" }),
    );
    return () => {
      alive = false;
    };
  }, [generation]);

  const options = shellOptions(state);
  const shown = shellShownValue(stored, options);
  const suggestions = shellSuggestions(options, typed ? text : null);

  const leave = () => input.current?.blur();
  const choose = (index: number) => {
    const option = suggestions[index];
    if (!option) return;
    onStore(option.path);
    leave();
  };

  return (
    <ComboBoxField label="Terminal shell" help={shellHelpText(state)} ids={ids}>
      <input
        ref={input}
        {...ids.inputProps(focused)}
        aria-activedescendant={focused && highlighted !== null ? `${ids.listId}-${highlighted}` : undefined}
        placeholder={SHELL_FIELD_PLACEHOLDER}
        value={focused ? text : shown}
        onFocus={() => {
          setText(stored);
          setTyped(false);
          setHighlighted(null);
          setFocused(true);
        }}
        onBlur={() => setFocused(false)}
        onChange={(event) => {
          setText(event.target.value);
          setTyped(true);
          setHighlighted(null);
          onStore(event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            setHighlighted(movedHighlight(highlighted, suggestions.length, event.key === "ArrowDown" ? 1 : -1));
          } else if (event.key === "Enter") {
            event.preventDefault();
            if (highlighted !== null) choose(highlighted);
            else leave();
          } else if (event.key === "Escape") {
            // The open list keeps the settings open; Escape only leaves the field.
            event.preventDefault();
            leave();
          }
        }}
      />
      {focused && (
        <ComboBoxList
          id={ids.listId}
          label="Terminal shells"
          options={suggestions.map((option) => ({ key: option.path || "default", name: option.name, detail: shellOptionHint(option) }))}
          highlighted={highlighted}
          onChoose={choose}
        />
      )}
    </ComboBoxField>
  );
}
