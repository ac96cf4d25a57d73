// The worktree menu of a repository, for the tab strip and the sidebar alike: one row per linked
// worktree (switch to it, or remove it) and a last entry that creates a new one. The rows' texts
// differ between the two places, so each builds its own rows.
import type { CSSProperties } from "react";
import type { WorktreeRecord } from "../repository/types";
import { workspace } from "../store/workspace";
import { FloatingMenu } from "./FloatingMenu";
import { Icon } from "./icons";
import "./worktreeMenu.css";
import { shownText } from "./shownNames";
import { CREATE_WORKTREE_EVENT, REMOVE_WORKTREE_EVENT } from "../shell/windowEvents";

// Asked of the worktree actions, which listen for these window events.

/** What a row shows inside its button, in order. */
export type WorktreeRowPart =
  | { kind: "label"; text: string }
  | { kind: "name"; text: string }
  | { kind: "badge"; text: string; check?: boolean }
  | { kind: "check" };

export interface WorktreeMenuRow {
  worktree: WorktreeRecord;
  parts: readonly WorktreeRowPart[];
  disabled: boolean;
  tooltip: string;
  accessibleName?: string;
  remove: { label: string; title: string } | null;
}

export type WorktreeListStatus = "loading" | "failed" | "ready";

interface Props {
  label: string;
  repositoryPath: string;
  status: WorktreeListStatus;
  rows: readonly WorktreeMenuRow[];
  createLabel: string;
  onDone(): void;
  /** Runs before a removal or creation is asked for (the tab strip activates the repository). */
  beforeAction?(): void;
  /** The menu takes focus when it opens (an embedded one never does). */
  focusable?: boolean;
  /** Shown inside another menu, which does the dismissing. */
  embedded?: boolean;
  className?: string;
  style?: CSSProperties;
}

export function WorktreeMenu(props: Props) {
  const { rows, status, embedded = false, focusable = false, onDone } = props;
  const ask = (event: string, detail: object) => {
    props.beforeAction?.();
    onDone();
    window.dispatchEvent(new CustomEvent(event, { detail: { repositoryPath: props.repositoryPath, ...detail } }));
  };

  return (
    <FloatingMenu
      className={`worktree-menu ${props.className ?? ""}`}
      style={props.style}
      label={props.label}
      onDismiss={embedded ? undefined : onDone}
      focus={focusable && !embedded ? "menu" : "none"}
    >
      <div className="worktree-menu-list">
        {rows.length === 0 && <div className="menu-note">{EMPTY_NOTES[status]}</div>}
        {rows.map((row) => (
          <div className="worktree-row" key={row.worktree.path}>
            <button
              type="button"
              role="menuitem"
              className="worktree-row-main"
              disabled={row.disabled}
              title={row.tooltip}
              aria-label={row.accessibleName}
              onClick={() => {
                onDone();
                workspace.goToWorktree(row.worktree.path);
              }}
            >
              {row.parts.map((part, index) => (
                <RowPart key={index} part={part} />
              ))}
            </button>
            {row.remove && (
              <button
                type="button"
                className="icon-button small"
                aria-label={row.remove.label}
                title={row.remove.title}
                onClick={() => ask(REMOVE_WORKTREE_EVENT, { worktree: row.worktree })}
              >
                <Icon name="trash" />
              </button>
            )}
          </div>
        ))}
      </div>
      <button type="button" role="menuitem" className="worktree-create" onClick={() => ask(CREATE_WORKTREE_EVENT, {})}>
        <Icon name="plus" /> {props.createLabel}
      </button>
    </FloatingMenu>
  );
}

const EMPTY_NOTES: Record<WorktreeListStatus, string> = {
  loading: "Loading worktrees…",
  failed: "Worktrees unavailable",
  ready: "No worktrees",
};

function RowPart({ part }: { part: WorktreeRowPart }) {
  switch (part.kind) {
    case "label":
      return <span className="worktree-row-label">{shownText(part.text)}</span>;
    case "name":
      return <span className="worktree-row-name">{shownText(part.text)}</span>;
    case "badge":
      return part.check ? (
        <span className="worktree-row-badge">
          <Icon name="check" /> {part.text}
        </span>
      ) : (
        <span className="worktree-row-badge">{part.text}</span>
      );
    case "check":
      return <Icon name="check" />;
  }
}
