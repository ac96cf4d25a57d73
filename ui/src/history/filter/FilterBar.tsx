// The filter input, its chips, suggestions, recent filters and presets for one repository.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { FloatingMenu } from "../../common/FloatingMenu";
import type { FilterStore } from "./filterStore";
import { presetChanged } from "./filterModel";
import { acceptSuggestion, filterSuggestions, type SuggestionReference } from "./filterSuggestions";
import { FilterHelp } from "./FilterHelp";
import { chipTone } from "./filterTerms";
import { useTransientMessage } from "./useTransientMessage";
import "./filterBar.css";
import { FOCUS_HISTORY_FILTER_EVENT } from "../../shell/windowEvents";

export const FILTER_MESSAGE_MS = 4_500;

interface FilterBarProps {
  path: string;
  store: FilterStore;
  references: readonly SuggestionReference[];
  /** The pull-request views name their own input, suggestions, help and fixed terms. */
  label?: string;
  placeholder?: string;
  suggest?: (text: string) => string[];
  help?: ReactNode;
  fixedTerms?: readonly string[];
  focusEvent?: string | null;
}

export function FilterBar({
  path,
  store,
  references,
  label = "Filter history",
  placeholder = "Filter: main  tag:v1  author:me  msg:fix  -branch:wip",
  suggest,
  help,
  fixedTerms = [],
  focusEvent = FOCUS_HISTORY_FILTER_EVENT,
}: FilterBarProps) {
  const [text, setText] = useState("");
  const [focused, setFocused] = useState(false);
  const [recentOpen, setRecentOpen] = useState(false);
  const [message, showMessage] = useTransientMessage(FILTER_MESSAGE_MS);
  const input = useRef<HTMLInputElement>(null);
  const terms = store.termsOf(path);
  const recent = store.getState().recent;
  const suggestions = focused && !recentOpen ? (suggest ? suggest(text) : filterSuggestions(text, references)) : [];

  useEffect(() => {
    if (focusEvent === null) return;
    const focus = () =>
      requestAnimationFrame(() => {
        input.current?.focus();
        input.current?.select();
      });
    window.addEventListener(focusEvent, focus);
    return () => window.removeEventListener(focusEvent, focus);
  }, [focusEvent]);

  // True when the input was applied (or empty); a refusal keeps the focus here.
  const apply = (): boolean => {
    if (text.trim() === "") return true;
    const refused = store.addInput(path, text);
    if (refused !== null) {
      showMessage(refused);
      setRecentOpen(false);
      input.current?.focus();
      return false;
    }
    showMessage(null);
    setText("");
    return true;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      apply();
    } else if (event.key === "Tab" && !event.shiftKey) {
      if (!apply()) event.preventDefault();
    } else if (event.key === "ArrowDown" && recent.length > 0) {
      event.preventDefault();
      setRecentOpen(true);
    } else if (event.key === "Escape") {
      setRecentOpen(false);
      setText("");
      input.current?.blur();
    }
  };

  return (
    <div className="filter-bar">
      <div className="filter-input-row">
        <span className="filter-glyph" aria-hidden="true">
          ⌕
        </span>
        <input
          ref={input}
          className="filter-input"
          aria-label={label}
          placeholder={placeholder}
          value={text}
          spellCheck={false}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => setFocused(true)}
          onBlur={() => setTimeout(() => setFocused(false), 120)}
        />
        {text !== "" && <span className="filter-hint">Enter / Tab</span>}
        {(text !== "" || terms.length > 0) && (
          <button
            type="button"
            className="filter-clear"
            aria-label="Clear filters"
            title="Clear filters"
            onClick={() => {
              setText("");
              store.clearTerms(path);
            }}
          >
            ×
          </button>
        )}
        {help ?? <FilterHelp />}
        <PresetMenu path={path} store={store} onMessage={showMessage} />
      </div>
      {message && (
        <div className="filter-message" role="alert">
          {message}
        </div>
      )}
      {suggestions.length > 0 && (
        <ul className="filter-popup" role="listbox" aria-label="Filter suggestions">
          {suggestions.map((suggestion) => (
            <li key={suggestion}>
              <button type="button" onMouseDown={(event) => event.preventDefault()} onClick={() => setText(`${acceptSuggestion(text, suggestion)} `)}>
                {suggestion}
              </button>
            </li>
          ))}
        </ul>
      )}
      {recentOpen && recent.length > 0 && (
        <ul className="filter-popup" role="listbox" aria-label="Recent filters">
          {recent.map((entry) => (
            <li key={entry} className="recent-row">
              <button
                type="button"
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => {
                  const refused = store.applyRecent(path, entry);
                  if (refused) showMessage(refused);
                  setRecentOpen(false);
                }}
              >
                {entry}
              </button>
              <button type="button" className="recent-remove" aria-label={`Remove recent filter ${entry}`} onMouseDown={(event) => event.preventDefault()} onClick={() => store.removeRecent(entry)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="filter-chips" aria-label="Applied filters">
        {fixedTerms.map((term) => (
          <span key={`fixed:${term}`} className={`filter-chip fixed ${chipTone(term)}`} data-term={term} title="Fixed to this repository">
            <span className="chip-label">{term}</span>
          </span>
        ))}
        {terms.length === 0 && fixedTerms.length === 0 ? (
          <span className="filter-empty">{text.trim() === "" ? "Applied filters appear here." : "Press Enter or Tab to apply this filter."}</span>
        ) : (
          terms.map((term) => <FilterChip key={term} path={path} term={term} store={store} />)
        )}
      </div>
    </div>
  );
}

function FilterChip({ path, term, store }: { path: string; term: string; store: FilterStore }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(term);
  const [error, setError] = useState<string | null>(null);
  const editor = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) editor.current?.select();
  }, [editing]);
  if (editing) {
    const commit = () => {
      const refused = store.editTerm(path, term, draft);
      if (refused === null) {
        setEditing(false);
        setError(null);
        return;
      }
      setError(refused);
      editor.current?.select();
    };
    return (
      <span className={`filter-chip editing ${chipTone(term)}`}>
        <input
          ref={editor}
          aria-label={`Edit filter ${term}`}
          value={draft}
          size={Math.max(draft.length, 4)}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              commit();
            } else if (event.key === "Escape") {
              setEditing(false);
              setError(null);
              setDraft(term);
            }
          }}
          onBlur={() => {
            setEditing(false);
            setError(null);
            setDraft(term);
          }}
        />
        {error && <span className="chip-error">{error}</span>}
      </span>
    );
  }
  return (
    <span className={`filter-chip ${chipTone(term)}`} data-term={term}>
      <button type="button" className="chip-label" title={`Edit filter ${term}`} aria-label={`Edit filter ${term}`} onClick={() => setEditing(true)}>
        {term}
      </button>
      <button type="button" className="chip-remove" title={`Remove filter ${term}`} aria-label={`Remove filter ${term}`} onClick={() => store.removeTerm(path, term)}>
        ×
      </button>
    </span>
  );
}

type SaveStatus = "idle" | "saving" | "saved" | "failed";
type PresetPrompt = { kind: "save" | "rename" | "import"; text: string } | null;

function PresetMenu({ path, store, onMessage }: { path: string; store: FilterStore; onMessage(text: string | null): void }) {
  const [open, setOpen] = useState(false);
  const [prompt, setPrompt] = useState<PresetPrompt>(null);
  const [status, setStatus] = useState<SaveStatus>("idle");
  const presets = store.presetsOf(path);
  const active = store.activePreset(path);
  const terms = store.termsOf(path);
  const changed = presetChanged(active, terms);

  useEffect(() => {
    const reread = () => store.rereadPresets();
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key.startsWith("vellumark.filter-presets")) reread();
    };
    window.addEventListener("storage", onStorage);
    window.addEventListener("focus", reread);
    return () => {
      window.removeEventListener("storage", onStorage);
      window.removeEventListener("focus", reread);
    };
  }, [store]);

  useEffect(() => {
    if (status !== "saved" && status !== "failed") return;
    const timer = setTimeout(() => setStatus("idle"), status === "saved" ? 1_400 : 2_400);
    return () => clearTimeout(timer);
  }, [status]);

  const save = (alias: string, asNew: boolean) => {
    setStatus("saving");
    setStatus(store.saveApplied(path, alias, asNew) === null ? "saved" : "failed");
  };

  const submitPrompt = () => {
    if (!prompt) return;
    if (prompt.kind === "save") save(prompt.text, true);
    else if (prompt.kind === "rename") store.renameActive(path, prompt.text);
    else {
      const refused = store.importDefinition(path, prompt.text);
      if (refused) {
        onMessage(refused);
        return;
      }
    }
    setPrompt(null);
    setOpen(false);
  };

  const saveLabel = status === "saving" ? "Saving..." : status === "saved" ? "Saved" : status === "failed" ? "Save failed" : "Save";
  return (
    <div className="preset-menu">
      {active && (
        <span className={`preset-active${changed ? " changed" : ""}`} title={changed ? "Preset filters changed; save to update this preset" : active.alias}>
          {active.alias}
          {changed && <span className="preset-changed-dot" aria-label="Preset filters changed; save to update this preset" />}
          <button type="button" aria-label={`Turn off preset ${active.alias}`} onClick={() => store.turnOffActive(path)}>
            ×
          </button>
        </span>
      )}
      <button type="button" className="preset-toggle" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        Presets ▾
      </button>
      {open && (
        <FloatingMenu className="preset-popup">
          {presets.map((preset) => (
            <div key={preset.id} className="preset-row">
              <button type="button" role="menuitem" onClick={() => { store.applyPreset(path, preset.id); setOpen(false); }}>
                {preset.alias}
              </button>
              <button type="button" className="preset-row-action" aria-label={`Copy definition of ${preset.alias}`} title="Copy definition" onClick={() => void navigator.clipboard?.writeText(store.definitionOf(path, preset.id) ?? "")}>
                ⧉
              </button>
              <button type="button" className="preset-row-action" aria-label={`Delete preset ${preset.alias}`} title="Delete preset" onClick={() => store.deletePreset(path, preset.id)}>
                ×
              </button>
            </div>
          ))}
          {presets.length === 0 && <div className="menu-note">No presets yet.</div>}
          <hr />
          <button type="button" role="menuitem" disabled={terms.length === 0} onClick={() => (active ? save(active.alias, false) : setPrompt({ kind: "save", text: "" }))}>
            {saveLabel}
          </button>
          <button type="button" role="menuitem" disabled={terms.length === 0} onClick={() => setPrompt({ kind: "save", text: "" })}>
            Save as..
          </button>
          {active && (
            <>
              <button type="button" role="menuitem" onClick={() => setPrompt({ kind: "rename", text: active.alias })}>
                Rename preset
              </button>
              <button type="button" role="menuitem" onClick={() => void navigator.clipboard?.writeText(store.definitionOf(path, active.id) ?? "")}>
                Copy definition
              </button>
            </>
          )}
          <button type="button" role="menuitem" onClick={() => setPrompt({ kind: "import", text: "" })}>
            Paste preset definition
          </button>
          {prompt && (
            <form
              className="preset-prompt"
              onSubmit={(event) => {
                event.preventDefault();
                submitPrompt();
              }}
            >
              {prompt.kind === "import" ? (
                <textarea aria-label="Paste preset definition" value={prompt.text} rows={5} onChange={(event) => setPrompt({ ...prompt, text: event.target.value })} />
              ) : (
                <input aria-label="Preset name" placeholder="Preset name" value={prompt.text} autoFocus onChange={(event) => setPrompt({ ...prompt, text: event.target.value })} />
              )}
              <button type="submit" className="primary" disabled={prompt.text.trim() === ""}>
                {prompt.kind === "import" ? "Import" : prompt.kind === "rename" ? "Rename" : "Save"}
              </button>
            </form>
          )}
        </FloatingMenu>
      )}
    </div>
  );
}
