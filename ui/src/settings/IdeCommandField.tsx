// "Open in IDE" in Settings → Tools: the installed applications to pick from, or a command of
// the user's own; what the sidebar's "Open in IDE" and the review's file opening start.
import { useEffect, useId, useRef, useState } from "react";
import { listInstalledIdeApplications } from "../ipc";
import { useToolDiscoveryGeneration } from "../common/useToolDiscoveryGeneration";
import { ComboBoxList } from "./ComboBoxList";
import { IDE_FIELD_PLACEHOLDER, ideCommittedValue, ideHelpText, ideShownValue, ideSuggestions, type IdeListState } from "./ideChoice";

// Leaving the field commits a little later, so that a click in the list is what counts.
const BLUR_COMMIT_DELAY_MS = 100;

export function IdeCommandField({ stored, onStore }: { stored: string; onStore: (value: string) => void }) {
  const generation = useToolDiscoveryGeneration();
  const [state, setState] = useState<IdeListState>({ loading: true, applications: [] });
  const [focused, setFocused] = useState(false);
  const [text, setText] = useState("");
  const [typed, setTyped] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const blurTimer = useRef<number | undefined>(undefined);
  const listId = useId();
  const helpId = useId();

  // The configured command goes along, so the backend can say which application it names.
  useEffect(() => {
    let alive = true;
    setState((before) => ({ ...before, loading: true }));
    listInstalledIdeApplications({ configuredPath: stored || null }).then(
      (applications) => alive && setState({ loading: false, applications }),
      () => alive && setState({ loading: false, applications: [] }),
    );
    return () => {
      alive = false;
    };
  }, [stored, generation]);

  useEffect(() => () => window.clearTimeout(blurTimer.current), []);

  const applications = state.applications;
  const shown = ideShownValue(stored, applications);
  const suggestions = ideSuggestions(applications, typed ? text : "");
  const listOpen = focused && !dismissed && suggestions.length > 0;

  const settle = (value: string) => {
    setText(value);
    setTyped(false);
    setDismissed(true);
  };
  const commit = () => {
    const value = ideCommittedValue(text, shown, applications);
    if (value !== null) onStore(value);
    settle(text.trim());
  };
  const choose = (index: number) => {
    const application = suggestions[index];
    if (!application) return;
    window.clearTimeout(blurTimer.current);
    onStore(application.path);
    settle(application.name);
  };

  return (
    <div className="settings-field combo-box-field">
      <label htmlFor={`${listId}-input`}>Open in IDE</label>
      <p className="muted" id={helpId}>
        {ideHelpText(state)}
      </p>
      <input
        id={`${listId}-input`}
        role="combobox"
        aria-expanded={listOpen}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-describedby={helpId}
        placeholder={IDE_FIELD_PLACEHOLDER}
        spellCheck={false}
        autoComplete="off"
        value={focused ? text : shown}
        onFocus={() => {
          window.clearTimeout(blurTimer.current);
          if (!focused) settle(shown);
          setDismissed(false);
          setFocused(true);
        }}
        onBlur={() => {
          window.clearTimeout(blurTimer.current);
          blurTimer.current = window.setTimeout(() => {
            commit();
            setFocused(false);
          }, BLUR_COMMIT_DELAY_MS);
        }}
        onChange={(event) => {
          setText(event.target.value);
          setTyped(true);
          setDismissed(false);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            commit();
          } else if (event.key === "Escape") {
            // An open list closes first; the settings close on the next Escape.
            if (listOpen) event.preventDefault();
            settle(shown);
          }
        }}
      />
      {listOpen && (
        <ComboBoxList
          id={listId}
          label="Installed applications"
          options={suggestions.map((application) => ({ key: application.path, name: application.name, detail: application.path }))}
          onChoose={choose}
        />
      )}
    </div>
  );
}
