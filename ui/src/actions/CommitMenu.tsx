// The commit context menu at the pointer: draws the entries of commitMenu.ts and runs the one
// chosen.
import { useState } from "react";
import { FloatingMenu } from "../common/FloatingMenu";
import { Icon } from "../common/icons";
import { useWorkspace } from "../store/workspace";
import { closeCommitMenu, menuEntriesFor, runCommitMenuAction, type OpenCommitMenu } from "./actionsController";
import type { CommitMenuEntry } from "./commitMenu";
import "./actions.css";
import { shownText } from "../common/shownNames";

const MENU_WIDTH = 230;
const MENU_HEIGHT = 170;
const MENU_LABELS: Record<OpenCommitMenu["kind"], string> = {
  commit: "Commit actions",
  reflog: "Recovery actions",
  stash: "Stash actions",
  draft: "Working tree actions",
  reference: "Reference actions",
};

const commitMenuPlace = (menu: OpenCommitMenu) => ({
  left: Math.max(4, Math.min(menu.x, window.innerWidth - MENU_WIDTH - 4)),
  top: Math.max(4, Math.min(menu.y, window.innerHeight - MENU_HEIGHT - 4)),
});

// A branch or tag menu keeps 8 px from the left, 420 px from the right (room for its submenus)
// and 72 px from the bottom.
const ENTRY_HEIGHT = 30;
const referenceMenuPlace = (menu: OpenCommitMenu, entries: number) => ({
  left: Math.max(8, Math.min(menu.x, window.innerWidth - 420)),
  top: Math.max(4, Math.min(menu.y, window.innerHeight - 72 - entries * ENTRY_HEIGHT)),
});

export function CommitMenu({ menu }: { menu: OpenCommitMenu }) {
  // Read for its pending flag and selection: the entries follow them while the menu is open.
  const pending = useWorkspace().command.pending;
  const [submenu, setSubmenu] = useState<string | null>(null);
  const entries = menuEntriesFor(menu);
  const { left, top } = menu.kind === "reference" ? referenceMenuPlace(menu, entries.length) : commitMenuPlace(menu);
  const opensLeft = left + 2 * MENU_WIDTH > window.innerWidth;
  return (
    <FloatingMenu className="commit-menu" style={{ left, top }} label={MENU_LABELS[menu.kind]} onDismiss={closeCommitMenu} focus="first">
      {pending && (
        <div className="menu-busy-note" role="note">
          Busy: a Git action is running
        </div>
      )}
      {entries.map((entry) => [
        entry.separatorBefore && <div key={`${entry.label}-separator`} className="menu-separator" role="separator" />,
        entry.submenu ? (
          <div key={entry.label} className="menu-submenu" onPointerEnter={() => setSubmenu(entry.label)}>
            <button
              type="button"
              role="menuitem"
              className={entry.destructive ? "menu-entry-destructive" : undefined}
              aria-haspopup="menu"
              aria-expanded={submenu === entry.label}
              disabled={!entry.enabled}
              title={entry.title}
              onFocus={() => setSubmenu(entry.label)}
              onClick={() => setSubmenu(entry.label)}
            >
              <span className="menu-entry-text">
                <EntryText entry={entry} />
              </span>
              <Icon name="chevronRight" className="menu-chevron" />
            </button>
            {submenu === entry.label && entry.enabled && (
              <div className={`floating-menu commit-submenu ${opensLeft ? "submenu-left" : "submenu-right"}`} role="menu" aria-label={entry.label}>
                {entry.submenu.map((item) => (
                  <MenuItem key={item.label} entry={item} />
                ))}
              </div>
            )}
          </div>
        ) : (
          <div key={entry.label} onPointerEnter={() => setSubmenu(null)}>
            <MenuItem entry={entry} />
          </div>
        ),
      ])}
    </FloatingMenu>
  );
}

function MenuItem({ entry }: { entry: CommitMenuEntry }) {
  const action = entry.action;
  return (
    <button
      type="button"
      role="menuitem"
      className={entryClass(entry)}
      title={entry.title}
      disabled={!entry.enabled || !action}
      onClick={() => action && runCommitMenuAction(action)}
    >
      <EntryText entry={entry} />
    </button>
  );
}

const entryClass = (entry: CommitMenuEntry): string | undefined =>
  [entry.detail ? "menu-entry-with-detail" : "", entry.destructive ? "menu-entry-destructive" : ""].filter(Boolean).join(" ") || undefined;

function EntryText({ entry }: { entry: CommitMenuEntry }) {
  if (!entry.detail) return <>{shownText(entry.label)}</>;
  return (
    <>
      <span className="menu-entry-label">{shownText(entry.label)}</span>
      <span className="menu-entry-detail">{shownText(entry.detail)}</span>
    </>
  );
}
