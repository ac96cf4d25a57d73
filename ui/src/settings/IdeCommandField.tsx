// "Open in IDE" in Settings → Tools: the installed applications to pick from, or a command of
// the user's own; what the sidebar's "Open in IDE" and the review's file opening start.
import { useEffect, useRef, useState } from "react";
import { listInstalledIdeApplications } from "../ipc";
import { useToolDiscoveryGeneration } from "../common/useToolDiscoveryGeneration";
import { ComboBoxField, ComboBoxList, useComboBoxIds } from "./ComboBoxField";
import { IDE_FIELD_PLACEHOLDER, ideCommittedValue, ideHelpText, ideShownValue, ideSuggestions, type IdeListState } from "./ideChoice";

// Leaving the field commits a little later, so that a click in the list is what counts.
const BLUR_COMMIT_DELAY_MS = 100;

export function IdeCommandField({ stored, onStore }: { stored: string; onStore: (value: string) => void }) {
  const generation = useToolDiscoveryGeneration();
  const [state, setState] = useState<IdeListState>({ loading: true, applications: [] });
  const [focused, setFocused] = useState(false);
  // The typed text, null until the user types; the ref answers a commit that runs before the
  // next render (leaving the field right after Escape).
  const [draft, setDraftState] = useState<string | null>(null);
  const draftNow = useRef<string | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const blurTimer = useRef<number | undefined>(undefined);
  const ids = useComboBoxIds();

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
  const suggestions = ideSuggestions(applications, draft ?? "");
  const listOpen = focused && !dismissed && suggestions.length > 0;

  // Until the user types, the field follows what it shows (an alias may name an application
  // once the list comes back).
  const setDraft = (value: string | null) => {
    draftNow.current = value;
    setDraftState(value);
  };
  const settle = () => {
    setDraft(null);
    setDismissed(true);
  };
  const commit = () => {
    const typed = draftNow.current;
    if (typed === null) return;
    const value = ideCommittedValue(typed, shown, applications);
    if (value !== null) onStore(value);
    settle();
  };
  const commitLater = useRef(commit);
  commitLater.current = commit;
  const choose = (index: number) => {
    const application = suggestions[index];
    if (!application) return;
    window.clearTimeout(blurTimer.current);
    onStore(application.path);
    settle();
  };

  return (
    <ComboBoxField label="Open in IDE" help={ideHelpText(state)} ids={ids}>
      <input
        {...ids.inputProps(listOpen)}
        placeholder={IDE_FIELD_PLACEHOLDER}
        value={focused && draft !== null ? draft : shown}
        onFocus={() => {
          window.clearTimeout(blurTimer.current);
          setDismissed(false);
          setFocused(true);
        }}
        onBlur={() => {
          window.clearTimeout(blurTimer.current);
          blurTimer.current = window.setTimeout(() => {
            commitLater.current();
            setFocused(false);
          }, BLUR_COMMIT_DELAY_MS);
        }}
        onChange={(event) => {
          setDraft(event.target.value);
          setDismissed(false);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            commit();
          } else if (event.key === "Escape") {
            // An open list closes first; the settings close on the next Escape.
            if (listOpen) event.preventDefault();
            settle();
          }
        }}
      />
      {listOpen && (
        <ComboBoxList
          id={ids.listId}
          label="Installed applications"
          options={suggestions.map((application) => ({ key: application.path, name: application.name, detail: application.path }))}
          onChoose={choose}
        />
      )}
    </ComboBoxField>
  );
}
