// Shown once after the restart that finished an installation: what the update brought.
import { useEffect, useId, useRef } from "react";
import { Icon } from "../common/icons";
import { parseReleaseHighlightsMarkdown } from "./releaseNotes";
import { ReleaseNotesBlocks } from "./ReleaseNotesBlocks";
import { installedUpdateNotesTitle, type InstalledUpdateNotes } from "./updateTexts";

export function InstalledNotesPopover({ notes, onClose }: { notes: InstalledUpdateNotes; onClose: () => void }) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const blocks = parseReleaseHighlightsMarkdown(notes.body);

  // A press anywhere outside the popover closes it; a press inside never moves the window.
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented) onClose();
    };
    document.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey);
    panel.current?.focus();
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  return (
    <div ref={panel} className="installed-update-popover" data-window-interactive role="dialog" aria-modal="true" aria-label="Installed update changes" tabIndex={-1}>
      <header className="installed-update-header">
        <div>
          <h3 id={titleId}>{installedUpdateNotesTitle(notes)}</h3>
          {notes.version && <span className="installed-update-label">{notes.label}</span>}
        </div>
        <button type="button" className="icon-button" aria-label="Close installed update changes" title="Close installed update changes" onClick={onClose}>
          <Icon name="dismiss" />
        </button>
      </header>
      <p className="installed-update-success">Updated successfully.</p>
      {blocks.length > 0 && (
        <section className="installed-update-notes" aria-label="Release notes">
          <h4 className="installed-update-notes-title">Release notes</h4>
          <ReleaseNotesBlocks blocks={blocks} />
        </section>
      )}
    </div>
  );
}
