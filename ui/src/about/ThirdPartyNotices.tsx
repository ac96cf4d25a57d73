// The settings row that opens the list of shipped components and their licence notices. The file
// is loaded on the first opening and kept while the row stays shown.
import { useRef, useState } from "react";
import { SettingsRow } from "../settings/SettingsRow";
import { ComponentNotices } from "./ComponentNotices";
import { componentCountText, filterNotices, isSupporting, loadNotices, NOTICES_NOT_LOADED, type NoticesFile } from "./notices";
import "./about.css";

type Load = { phase: "idle" } | { phase: "loading" } | { phase: "loaded"; notices: NoticesFile } | { phase: "error"; message: string };

function NoticesList({ notices }: { notices: NoticesFile }) {
  const [query, setQuery] = useState("");
  const [showSupporting, setShowSupporting] = useState(false);
  const shown = filterNotices(notices.packages, query, showSupporting);
  const supporting = notices.packages.filter(isSupporting).length;
  return (
    <div className="notices-list">
      <input
        type="search"
        aria-label="Filter licenses"
        placeholder="Search components or licenses"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="notices-summary">
        <span>{componentCountText(shown.length)}</span>
        {query.trim() === "" && supporting > 0 && (
          <button type="button" className="link-button" aria-pressed={showSupporting} onClick={() => setShowSupporting(!showSupporting)}>
            {showSupporting ? "Hide supporting libraries" : `Show supporting libraries (${supporting})`}
          </button>
        )}
      </div>
      {shown.length === 0 ? (
        <p className="notices-empty">No matching components.</p>
      ) : (
        shown.map((item) => <ComponentNotices key={`${item.ecosystem}:${item.name}:${item.version}`} item={item} texts={notices.texts} />)
      )}
    </div>
  );
}

export function ThirdPartyNotices() {
  const [open, setOpen] = useState(false);
  const [load, setLoad] = useState<Load>({ phase: "idle" });
  const loading = useRef(false);

  const start = () => {
    if (loading.current) return;
    loading.current = true;
    setLoad({ phase: "loading" });
    loadNotices()
      .then((notices) => setLoad({ phase: "loaded", notices }))
      .catch((failure: unknown) =>
        setLoad({ phase: "error", message: failure instanceof Error && failure.message ? failure.message : NOTICES_NOT_LOADED }),
      )
      .finally(() => {
        loading.current = false;
      });
  };

  const toggle = () => {
    const next = !open;
    setOpen(next);
    if (next && load.phase === "idle") start();
  };

  return (
    <div className="third-party-notices">
      <SettingsRow title="Third-party software" description="Third-party licenses and notices.">
        <button type="button" className="secondary" aria-expanded={open} onClick={toggle}>
          {open ? "Hide licenses" : "View licenses"}
        </button>
      </SettingsRow>
      {open && (
        <div className="notices-panel">
          {load.phase === "loading" && <p className="notices-loading">Loading licenses…</p>}
          {load.phase === "error" && (
            <div className="notices-error">
              <span role="alert">{load.message}</span>
              <button type="button" className="secondary" disabled={loading.current} onClick={start}>
                Retry
              </button>
            </div>
          )}
          {load.phase === "loaded" && <NoticesList notices={load.notices} />}
        </div>
      )}
    </div>
  );
}
