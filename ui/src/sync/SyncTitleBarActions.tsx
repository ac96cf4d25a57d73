// The title bar's Pull, Push and Sync for the active repository, with the stored pull and push
// options in their menus; each shows a spinner while its operation runs.
import { useRef, useState, type ReactNode } from "react";
import { Icon, type IconName } from "../common/icons";
import { useDismiss } from "../common/useDismiss";
import { readPushOptions, readSyncFetchOptions, writePushOptions, writeSyncFetchOptions, type FetchTagMode } from "../preferences/preferences";
import { useWorkspace } from "../store/workspace";
import { pullCurrent, pushCurrent, syncCurrent } from "./syncController";
import "../common/menu.css";
import "./sync.css";

const TAG_MODES: [FetchTagMode, string, string][] = [
  ["normal", "Auto-follow tags", "Fetch tags that point into fetched branch history"],
  ["all", "All tags", "Fetch every tag advertised by the remotes"],
  ["none", "No tags", "Fetch branch updates without importing tags"],
];

type OpenMenu = "pull" | "push" | null;

export function SyncTitleBarActions() {
  const { activeRepository, command } = useWorkspace();
  const [menu, setMenu] = useState<OpenMenu>(null);
  const [tags, setTags] = useState(() => readSyncFetchOptions().tags);
  const [recentTags, setRecentTags] = useState(() => readPushOptions().includeRecentTags);
  const disabled = activeRepository === null || command.pending;
  const running = command.syncOperation?.operation ?? null;
  const toggle = (which: Exclude<OpenMenu, null>) => setMenu((open) => (open === which ? null : which));

  return (
    <div className="sync-actions" data-window-interactive>
      <SplitButton
        icon="pull"
        label="Pull"
        title="Fetch and pull from remote"
        optionsLabel="Pull options"
        busy={running === "pull"}
        disabled={disabled}
        open={menu === "pull"}
        onRun={() => void pullCurrent()}
        onToggle={() => toggle("pull")}
        onClose={() => setMenu(null)}
      >
        {TAG_MODES.map(([mode, label, title]) => (
          <button
            key={mode}
            type="button"
            role="menuitemradio"
            aria-checked={tags === mode}
            title={title}
            onClick={() => {
              writeSyncFetchOptions({ tags: mode });
              setTags(mode);
              setMenu(null);
            }}
          >
            <span className="sync-menu-check">{tags === mode && <Icon name="check" />}</span>
            {label}
          </button>
        ))}
      </SplitButton>
      <SplitButton
        icon="push"
        label="Push"
        title="Push current branch"
        optionsLabel="Push options"
        busy={running === "push"}
        disabled={disabled}
        open={menu === "push"}
        onRun={() => void pushCurrent()}
        onToggle={() => toggle("push")}
        onClose={() => setMenu(null)}
      >
        <button
          type="button"
          role="menuitemcheckbox"
          aria-checked={recentTags}
          title="Push local tags created in the last hour that are missing on the remote."
          onClick={() => {
            writePushOptions({ includeRecentTags: !recentTags });
            setRecentTags(!recentTags);
            setMenu(null);
          }}
        >
          <span className="sync-menu-check">{recentTags && <Icon name="check" />}</span>
          Include recent tags
        </button>
      </SplitButton>
      <button type="button" className="titlebar-button sync-button" title="Fetch, then pull or push the current branch" disabled={disabled} onClick={() => void syncCurrent()}>
        <Icon name="sync" />
        Sync
      </button>
    </div>
  );
}

function SplitButton(props: {
  icon: IconName;
  label: string;
  title: string;
  optionsLabel: string;
  busy: boolean;
  disabled: boolean;
  open: boolean;
  onRun(): void;
  onToggle(): void;
  onClose(): void;
  children: ReactNode;
}) {
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useDismiss(panel, props.onClose, trigger.current, props.open);
  return (
    <span className="sync-split">
      <button type="button" className="titlebar-button sync-button" title={props.title} aria-busy={props.busy || undefined} disabled={props.disabled} onClick={props.onRun}>
        {props.busy ? <span className="spinner" aria-hidden="true" /> : <Icon name={props.icon} />}
        {props.label}
      </button>
      <button
        ref={trigger}
        type="button"
        className={`titlebar-button sync-options${props.open ? " active" : ""}`}
        aria-label={props.optionsLabel}
        title={props.optionsLabel}
        aria-haspopup="menu"
        aria-expanded={props.open}
        disabled={props.disabled}
        onClick={props.onToggle}
      >
        <Icon name="chevronDown" />
      </button>
      {props.open && (
        <div ref={panel} className="floating-menu sync-menu" role="menu" aria-label={props.optionsLabel}>
          {props.children}
        </div>
      )}
    </span>
  );
}
