// The "All open agent tabs" menu of the agent column's header: every agent tab with its origin,
// last activity and agent, pinned ones first, with pin, close and a new-session button.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { Icon } from "../../common/icons";
import type { AgentKind, AgentWorkspace, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";
import { useAgentSessionActivity } from "./useAgentSessionActivity";
import {
  NO_INSTALLED_AGENT,
  NO_OPEN_AGENT_TABS,
  OPEN_AGENT_TABS_BUTTON_LABEL,
  PIN_LABEL,
  UNPIN_LABEL,
  focusTarget,
  lookUpTabTimes,
  newSessionChoice,
  newSessionLabel,
  openAgentTabsTitle,
  openTabRowTexts,
  orderOpenTabs,
} from "./openAgentTabsMenuModel";
import "./conversations.css";

/** What the menu reads from and calls on the column's state holder. */
export type OpenAgentTabsWorkspace = Pick<
  AgentWorkspace,
  "tabs" | "presentation" | "activeTabId" | "emptyOriginPath" | "selectTab" | "setPinned" | "closeTab" | "addTab" | "queryRecentAgentSessions"
>;

interface MenuProps {
  workspace: OpenAgentTabsWorkspace;
  /** Every agent tab of every repository; the column's combined list when not given. */
  tabs?: readonly CombinedAgentTab[];
  /** The name shown for an origin path (the repository tab's name); its last segment by default. */
  originName?: (path: string) => string;
  /** The button that opened the menu: the menu hangs below it and a press on it is not outside. */
  anchor?: HTMLElement | null;
  onClose: () => void;
}

const conversationKey = (entry: CombinedAgentTab) => (entry.tab.agentSessionId ? `${entry.tab.agent}\u0000${entry.tab.agentSessionId}` : "");

const hasActivityRecord = (entry: CombinedAgentTab, activity: readonly AgentSessionActivityRecord[]) =>
  activity.some((record) => record.agent === entry.tab.agent && record.sessionId === entry.tab.agentSessionId);

function placement(anchor: HTMLElement | null | undefined): CSSProperties | undefined {
  if (!anchor) return undefined;
  const box = anchor.getBoundingClientRect();
  return { top: box.bottom + 6, right: Math.max(8, window.innerWidth - box.right) };
}

export function OpenAgentTabsMenu({ workspace, tabs: given, originName, anchor, onClose }: MenuProps) {
  const tabs = given ?? workspace.tabs;
  const activity = useAgentSessionActivity();
  const [lookedUp, setLookedUp] = useState<ReadonlyMap<string, number>>(new Map());
  const [chooserOpen, setChooserOpen] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const latest = useRef({ tabs, activity, lookup: workspace.queryRecentAgentSessions });
  latest.current = { tabs, activity, lookup: workspace.queryRecentAgentSessions };

  // The backend is asked again only when the set of conversations without an activity record changes.
  const lookupKey = tabs
    .filter((entry) => !hasActivityRecord(entry, activity))
    .map(conversationKey)
    .filter(Boolean)
    .sort()
    .join("\n");
  useEffect(() => {
    let current = true;
    const { tabs: shown, activity: recorded, lookup } = latest.current;
    void lookUpTabTimes(shown, recorded, lookup).then((times) => {
      if (current) setLookedUp(times);
    });
    return () => {
      current = false;
    };
  }, [lookupKey]);

  useEffect(() => {
    panel.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
  }, []);

  useEffect(() => {
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && (panel.current?.contains(target) || anchor?.contains(target))) return;
      onClose();
    };
    // Escape with the focus outside the menu (it moved to the page) still closes it.
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || panel.current?.contains(event.target as Node | null)) return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [anchor, onClose]);

  const rows = useMemo(() => orderOpenTabs(tabs, activity, lookedUp), [tabs, activity, lookedUp]);
  const choice = newSessionChoice(workspace.presentation);
  const now = Date.now();

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      if (chooserOpen) setChooserOpen(false);
      else onClose();
      return;
    }
    const buttons = panel.current ? [...panel.current.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")] : [];
    const next = focusTarget(event.key, buttons.indexOf(document.activeElement as HTMLButtonElement), buttons.length);
    if (next === null) return;
    event.preventDefault();
    buttons[next].focus();
  };

  const startSession = (agent: AgentKind) => {
    workspace.addTab(agent);
    onClose();
  };

  return (
    <div
      ref={panel}
      className="open-agent-tabs"
      role="dialog"
      aria-label={openAgentTabsTitle(tabs.length)}
      style={placement(anchor)}
      onKeyDown={onKeyDown}
    >
      <header className="open-agent-tabs-header">
        <h2>{openAgentTabsTitle(tabs.length)}</h2>
        {choice.primary === null ? (
          <p className="open-agent-tabs-note">{NO_INSTALLED_AGENT}</p>
        ) : (
          <div className="open-agent-tabs-new">
            <button type="button" className="open-agent-tabs-new-primary" onClick={() => startSession(choice.primary as AgentKind)}>
              <Icon name="plus" />
              {newSessionLabel(choice.primary)}
            </button>
            {choice.others.length > 0 && (
              <button
                type="button"
                className="icon-button open-agent-tabs-new-more"
                aria-label="Choose another agent"
                title="Choose another agent"
                aria-haspopup="menu"
                aria-expanded={chooserOpen}
                onClick={() => setChooserOpen((open) => !open)}
              >
                <Icon name="chevronDown" />
              </button>
            )}
            {chooserOpen && (
              <div className="open-agent-tabs-chooser" role="menu">
                {choice.others.map((agent) => (
                  <button key={agent} type="button" role="menuitem" onClick={() => startSession(agent)}>
                    {newSessionLabel(agent)}
                  </button>
                ))}
              </div>
            )}
          </div>
        )}
      </header>
      {rows.length === 0 ? (
        <p className="open-agent-tabs-note">{NO_OPEN_AGENT_TABS}</p>
      ) : (
        <ul className="open-agent-tabs-list">
          {rows.map(({ entry, time }) => {
            const texts = openTabRowTexts(entry, time, now, workspace.emptyOriginPath, originName);
            const active = entry.tab.id === workspace.activeTabId;
            return (
              <li key={entry.tab.id} className={`open-agent-tab${active ? " is-active" : ""}${entry.pinned ? " is-pinned" : ""}`}>
                <button
                  type="button"
                  className="open-agent-tab-main"
                  aria-current={active ? "true" : undefined}
                  onClick={() => {
                    workspace.selectTab(entry.tab.id);
                    onClose();
                  }}
                >
                  <span className="open-agent-tab-label">{texts.label}</span>
                  <span className="open-agent-tab-origin" title={texts.originPath || undefined}>
                    {texts.origin}
                  </span>
                  <span className="open-agent-tab-meta">
                    <span>{texts.modified}</span>
                    <span className="open-agent-tab-agent">{texts.agent}</span>
                  </span>
                </button>
                <button
                  type="button"
                  className={`icon-button open-agent-tab-pin${entry.pinned ? " is-active" : ""}`}
                  aria-label={entry.pinned ? UNPIN_LABEL : PIN_LABEL}
                  title={entry.pinned ? UNPIN_LABEL : PIN_LABEL}
                  aria-pressed={entry.pinned}
                  onClick={() => workspace.setPinned(entry.tab.id, !entry.pinned)}
                >
                  <Icon name="pinMark" />
                </button>
                {texts.canClose && (
                  <button
                    type="button"
                    className="icon-button open-agent-tab-close"
                    aria-label={`Close ${texts.label}`}
                    title={`Close ${texts.label}`}
                    onClick={() => workspace.closeTab(entry.tab.id)}
                  >
                    <Icon name="close" />
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

/** The header button and the menu it opens. */
export function OpenAgentTabsButton(props: Omit<MenuProps, "anchor" | "onClose">) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  return (
    <>
      <button
        ref={button}
        type="button"
        className="icon-button open-agent-tabs-button"
        aria-label={OPEN_AGENT_TABS_BUTTON_LABEL}
        title={OPEN_AGENT_TABS_BUTTON_LABEL}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <Icon name="more" />
      </button>
      {open && <OpenAgentTabsMenu {...props} anchor={button.current} onClose={close} />}
    </>
  );
}
