// The agent column at the window's right: its splitter, the tab strip, the active tab's
// conversation and, when asked for, the agent choice. It answers the keyboard's rotate and
// close requests for its tabs and is not drawn while the workspace keeps it closed.
import { useEffect, useMemo, useRef, useState, type CSSProperties, type PointerEvent, type ReactNode } from "react";
import { inlineFailureText } from "../../ipc";
import { ConversationOriginContext, EMPTY_ORIGIN_NAME, originChoices, type ConversationOrigin, type OriginRepository } from "../conversation/conversationOrigin";
import { onPreferenceChange, PREFERENCE_KEYS, readPanelLayout, writePanelLayout, type PanelLayout } from "../../preferences/preferences";
import { resetPanel, resizePanel, resizePanelByKey } from "../../shell/panelResize";
import type { AgentKind, AgentWorkspace, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { AgentChoicePanel } from "./AgentChoicePanel";
import { AgentSetupState } from "./AgentSetupState";
import { AgentTabContent, conversationPath } from "./AgentTabContent";
import { AgentTabHeader } from "./AgentTabHeader";
import { focusAgentColumnSoon } from "./agentColumnFocus";
import { newSessionAgent } from "./newSessionAction";
import "./column.css";
import {
  CLOSE_AGENT_TAB_EVENT,
  OPEN_AGENT_COLUMN_EVENT,
  ROTATE_AGENT_TAB_EVENT,
  TOGGLE_AGENT_COLUMN_EVENT,
} from "../../shell/windowEvents";

/** What the column needs beyond the workspace: names of repositories and the list slots. */
export interface AgentColumnSlots {
  repositoryName: (path: string) => string;
  earlierConversations: (entry: CombinedAgentTab) => ReactNode;
  openTabsMenu?: (close: () => void, anchor: HTMLElement | null) => ReactNode;
  /** The open repositories a conversation may start in or move to. */
  repositories?: readonly OriginRepository[];
  /** Shows a repository's tab. */
  showRepository?: (path: string) => void;
}

// The choice remembers the agent as the repository's preference and its access, then opens it.
function choose(workspace: AgentWorkspace, agent: AgentKind): void {
  if (workspace.chooseAgent) {
    workspace.chooseAgent(agent);
    return;
  }
  const path = workspace.choicePath ?? workspace.selectedRepositoryPath;
  workspace.selectDefaultAgent(agent);
  if (path !== null) workspace.open(path, agent);
}

function useAgentWidth(): PanelLayout {
  const [layout, setLayout] = useState(readPanelLayout);
  useEffect(
    () =>
      onPreferenceChange((key) => {
        if (key === PREFERENCE_KEYS.panelLayout) setLayout(readPanelLayout());
      }),
    [],
  );
  return layout;
}

// The splitter left of the column: it grows when dragged left, 12 px per arrow key, and a
// double click gives back the default width. Every change is stored at once.
function AgentSplitter({ layout }: { layout: PanelLayout }) {
  const drag = useRef<{ x: number; start: PanelLayout } | null>(null);
  useEffect(() => {
    const end = () => {
      drag.current = null;
    };
    window.addEventListener("blur", end);
    return () => window.removeEventListener("blur", end);
  }, []);
  const onDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Moves over the splitter still resize without capture.
    }
    drag.current = { x: event.clientX, start: layout };
  };
  const onMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current) writePanelLayout(resizePanel(current.start, "agent", event.clientX - current.x));
  };
  const onEnd = () => {
    drag.current = null;
  };
  return (
    <div
      className="agent-splitter"
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize agent panel"
      aria-valuenow={layout.agentWidth}
      tabIndex={0}
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onEnd}
      onPointerCancel={onEnd}
      onDoubleClick={() => writePanelLayout(resetPanel(layout, "agent"))}
      onKeyDown={(event) => {
        const next = resizePanelByKey(layout, "agent", event.key);
        if (!next) return;
        event.preventDefault();
        writePanelLayout(next);
      }}
    />
  );
}

/** No agent can run and none has a tab to show: the shortcut shows the setup state instead. */
export const showsSetupState = (workspace: Pick<AgentWorkspace, "availableAgents" | "presentation" | "columnOpen">): boolean =>
  workspace.availableAgents !== null && !workspace.presentation.available && !workspace.columnOpen;

// The shortcuts' rotate and close requests while the column is open (a request handled is
// cancelled so its sender knows), and their toggle and open of the column; without an agent
// they toggle and open the setup state.
function useTabShortcuts(workspace: AgentWorkspace, setSetupShown: (change: (shown: boolean) => boolean) => void): void {
  const latest = useRef(workspace);
  latest.current = workspace;
  useEffect(() => {
    const onRotate = (event: Event) => {
      const current = latest.current;
      const direction = (event as CustomEvent<{ direction?: number }>).detail?.direction === -1 ? -1 : 1;
      if (current.columnOpen && current.rotateTab?.(direction)) event.preventDefault();
    };
    const onClose = (event: Event) => {
      const current = latest.current;
      if (current.columnOpen && current.closeActiveTab?.()) event.preventDefault();
    };
    // Toggling opens with the focus in the column; opening also focuses a column already open.
    const onToggle = () => {
      const current = latest.current;
      if (showsSetupState(current)) setSetupShown((shown) => !shown);
      if (!current.presentation.available) return;
      const opening = !current.columnOpen;
      current.toggle();
      if (opening) focusAgentColumnSoon();
    };
    const onOpen = () => {
      const current = latest.current;
      if (showsSetupState(current)) setSetupShown(() => true);
      if (!current.presentation.available) return;
      if (!current.columnOpen) current.toggle();
      focusAgentColumnSoon();
    };
    window.addEventListener(ROTATE_AGENT_TAB_EVENT, onRotate);
    window.addEventListener(CLOSE_AGENT_TAB_EVENT, onClose);
    window.addEventListener(TOGGLE_AGENT_COLUMN_EVENT, onToggle);
    window.addEventListener(OPEN_AGENT_COLUMN_EVENT, onOpen);
    return () => {
      window.removeEventListener(ROTATE_AGENT_TAB_EVENT, onRotate);
      window.removeEventListener(CLOSE_AGENT_TAB_EVENT, onClose);
      window.removeEventListener(TOGGLE_AGENT_COLUMN_EVENT, onToggle);
      window.removeEventListener(OPEN_AGENT_COLUMN_EVENT, onOpen);
    };
  }, [setSetupShown]);
}

function originNameOf(entry: CombinedAgentTab, slots: AgentColumnSlots): string {
  if (entry.tab.emptyOrigin) return "Empty origin";
  return slots.repositoryName(conversationPath(entry));
}

// The active tab's origin and what may be done with it, for its start surface and header line.
function TabOrigin({ entry, workspace, slots, children }: { entry: CombinedAgentTab; workspace: AgentWorkspace; slots: AgentColumnSlots; children: ReactNode }) {
  const [converting, setConverting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { tab } = entry;
  const emptyOrigin = tab.emptyOrigin === true;
  const path = emptyOrigin ? null : conversationPath(entry);
  const hasConversation = Boolean(tab.agentSessionId);
  const { convertTabOrigin, moveConversationOrigin } = workspace;
  const name = emptyOrigin ? EMPTY_ORIGIN_NAME : slots.repositoryName(conversationPath(entry));
  const value = useMemo<ConversationOrigin>(
    () => ({
      emptyOrigin,
      path,
      name,
      choices: originChoices(slots.repositories ?? [], path, hasConversation),
      converting,
      error,
      convert:
        !hasConversation && convertTabOrigin
          ? (destination) => {
              setConverting(true);
              setError(null);
              void convertTabOrigin(tab.id, destination)
                .catch((failure: unknown) => setError(inlineFailureText(failure)))
                .finally(() => setConverting(false));
            }
          : undefined,
      move: hasConversation && moveConversationOrigin ? (to) => moveConversationOrigin(tab.id, to) : undefined,
      showRepository: slots.showRepository,
      runtimeSessionId: `${tab.agent}-${tab.id}`,
    }),
    [emptyOrigin, path, name, slots.repositories, slots.showRepository, hasConversation, converting, error, convertTabOrigin, moveConversationOrigin, tab.id, tab.agent],
  );
  return <ConversationOriginContext.Provider value={value}>{children}</ConversationOriginContext.Provider>;
}

function EmptyColumn({ workspace }: { workspace: AgentWorkspace }) {
  const agent = newSessionAgent(workspace);
  const agents = workspace.availableAgents;
  const installed = agents ? (["claude", "codex"] as const).filter((kind) => agents[kind]) : [];
  return (
    <div className="agent-column-empty">
      <p>No open agent tabs</p>
      {agent === null ? (
        agents && <p className="agent-column-empty-note">No installed agent is available</p>
      ) : (
        <div className="agent-column-empty-actions">
          {installed.map((kind) => (
            <button key={kind} type="button" className="secondary" onClick={() => workspace.addTab(kind)}>
              New {kind === "claude" ? "Claude" : "Codex"} session
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function AgentColumn({ workspace, slots }: { workspace: AgentWorkspace; slots: AgentColumnSlots }) {
  const layout = useAgentWidth();
  const [setupShown, setSetupShown] = useState(false);
  useTabShortcuts(workspace, setSetupShown);
  if (!workspace.columnOpen) {
    if (!setupShown || !showsSetupState(workspace)) return null;
    return (
      <div className="agent-column-slot" style={{ "--agent-width": `${layout.agentWidth}px` } as CSSProperties}>
        <AgentSplitter layout={layout} />
        <aside className="agent-column" aria-label="Agent panel">
          <AgentSetupState onClose={() => setSetupShown(false)} />
        </aside>
      </div>
    );
  }
  const active = workspace.tabs.find((entry) => entry.tab.id === workspace.activeTabId) ?? null;
  const choosing = workspace.choicePath !== null;
  const agents = workspace.availableAgents;
  return (
    <div className="agent-column-slot" style={{ "--agent-width": `${layout.agentWidth}px` } as CSSProperties}>
      <AgentSplitter layout={layout} />
      <aside className="agent-column" aria-label="Agent panel" data-active-tab-id={active?.tab.id ?? ""}>
        <AgentTabHeader workspace={workspace} openTabsMenu={slots.openTabsMenu} />
        <div className="agent-column-body">
          {active ? (
            <TabOrigin key={active.tab.id} entry={active} workspace={workspace} slots={slots}>
              <AgentTabContent entry={active} availableAgents={agents} originName={originNameOf(active, slots)} earlierConversations={slots.earlierConversations(active)} />
            </TabOrigin>
          ) : (
            !choosing && <EmptyColumn workspace={workspace} />
          )}
          {choosing && (
            <div className="agent-choice-layer">
              <AgentChoicePanel
                available={{ claude: agents?.claude === true, codex: agents?.codex === true }}
                onChoose={(agent) => choose(workspace, agent)}
                onDismiss={workspace.dismissChoice}
              />
            </div>
          )}
        </div>
      </aside>
    </div>
  );
}
