// The git or gh location of the "Tools" section, saved in the backend's tool settings.
import { useEffect, useRef, useState } from "react";
import type { OnboardingState } from "../ipc/generated/commandResults";
import { inlineFailureText, querySetup, setSetupToolPath } from "../ipc";

export function ToolExecutablePathSetting({
  tool,
  refreshKey,
  onSaved,
  onRefused,
}: {
  tool: "git" | "gh";
  refreshKey: number;
  onSaved: () => void;
  /** Whether the path typed last was refused; false again once the field is read anew or left. */
  onRefused: (refused: boolean) => void;
}) {
  const [text, setText] = useState("");
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [refused, setRefused] = useState(false);
  const [saved, setSaved] = useState(false);
  const errorId = `tool-path-${tool}-error`;
  const reportRefused = useRef(onRefused);
  reportRefused.current = onRefused;
  useEffect(() => reportRefused.current(refused), [refused]);
  useEffect(() => () => reportRefused.current(false), []);
  const name = tool === "git" ? "Git" : "GitHub CLI";
  const pathOf = (state: OnboardingState) => (tool === "git" ? state.gitPath : state.ghPath) ?? "";

  useEffect(() => {
    let alive = true;
    setError(null);
    setRefused(false);
    setLoading(true);
    querySetup().then(
      (state) => {
        if (!alive) return;
        setText(pathOf(state));
        setLoading(false);
      },
      (failure) => {
        if (alive) setError(inlineFailureText(failure));
      },
    );
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tool, refreshKey]);

  return (
    <form
      className="tool-path-setting"
      onSubmit={(event) => {
        event.preventDefault();
        if (loading || saving) return;
        setError(null);
        setRefused(false);
        setSaved(false);
        setSaving(true);
        setSetupToolPath({ tool, path: text.trim() })
          .then((state) => {
            setText(pathOf(state));
            setSaved(true);
            onSaved();
          })
          .catch((failure) => {
            setError(inlineFailureText(failure));
            setRefused(true);
          })
          .finally(() => setSaving(false));
      }}
    >
      <fieldset disabled={loading || saving}>
        <label htmlFor={`tool-path-${tool}`}>Executable path</label>
        <p className="muted">Leave empty to detect automatically, or use a full executable path.</p>
        <div className="setup-path-row">
          <input
            id={`tool-path-${tool}`}
            aria-label={`${name} executable path`}
            placeholder="Automatic detection"
            spellCheck={false}
            value={text}
            aria-invalid={error !== null}
            aria-describedby={error !== null ? errorId : undefined}
            onChange={(event) => {
              setText(event.target.value);
              setSaved(false);
            }}
          />
          <button type="submit" className="secondary">
            {saving ? "Saving…" : "Save path"}
          </button>
        </div>
      </fieldset>
      {saved && <p className="tool-path-saved">Executable path saved.</p>}
      {error && (
        <p id={errorId} className="setup-error" role="alert">
          {error}
        </p>
      )}
    </form>
  );
}
