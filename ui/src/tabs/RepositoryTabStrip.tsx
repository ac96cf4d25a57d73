// One tab per open repository or worktree, grouped by repository, for the title bar.
import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import { PREFERENCE_KEYS } from "../preferences/preferences";
import type { RepositorySnapshot } from "../repository/types";
import { Icon } from "../common/icons";
import { useRepositoryList } from "../common/useRepositoryList";
import { listWorktrees } from "../ipc";
import { useWorkspace, workspace } from "../store/workspace";
import { TabContextMenu } from "./TabContextMenu";
import { GroupWorktreeMenu } from "./GroupWorktreeMenu";
import {
  contextMenuPosition,
  defaultTabLabel,
  dropSide,
  groupHasWorktreeButton,
  groupKeyOf,
  groupTabs,
  isDragDistance,
  renamedTabName,
  TAB_NAME_MAX_LENGTH,
  tabLabel,
  tabLabelHints,
  worktreePopupPosition,
} from "./tabRules";
import "./tabs.css";
import { TAB_NAMES_CHANGED_EVENT } from "../shell/windowEvents";


interface DragState {
  path: string;
  pointerId: number;
  startX: number;
  startY: number;
  dragging: boolean;
  target: string | null;
}

interface MenuState {
  path: string;
  left: number;
  top: number;
}

interface WorktreePopupState {
  groupKey: string;
  path: string;
  left: number;
  top: number;
  trigger: HTMLElement | null;
}

export function RepositoryTabStrip({ onOpenDialog }: { onOpenDialog: () => void }) {
  const state = useWorkspace();
  const [renaming, setRenaming] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [popup, setPopup] = useState<WorktreePopupState | null>(null);
  const [drag, setDrag] = useState<DragState | null>(null);
  const suppressClick = useRef(false);

  useEffect(() => {
    const reread = () => workspace.rereadTabPreferences();
    const onStorage = (event: StorageEvent) => {
      if (event.key === PREFERENCE_KEYS.repositoryTabNames || event.key === PREFERENCE_KEYS.lockedRepositoryTabs) reread();
    };
    window.addEventListener(TAB_NAMES_CHANGED_EVENT, reread);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(TAB_NAMES_CHANGED_EVENT, reread);
      window.removeEventListener("storage", onStorage);
    };
  }, []);

  const activePath = state.activeRepository?.path ?? null;
  // The active repository's own button shows once it has a linked worktree.
  const activeWorktrees = useRepositoryList(activePath, state.invalidation.worktrees, (path) => listWorktrees({ path }));

  if (state.tabs.length === 0) return null;
  const groups = groupTabs(state.tabs);
  const labelHints = tabLabelHints(
    groups.flatMap((group) => group.tabs.map((tab) => ({ path: tab.path, label: tabLabel(tab, group.tabs, state.tabNames) }))),
  );

  const onPointerDown = (event: PointerEvent<HTMLElement>, path: string) => {
    if (event.button !== 0) return;
    setDrag({ path, pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, dragging: false, target: null });
  };

  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const dragging = drag.dragging || isDragDistance(event.clientX - drag.startX, event.clientY - drag.startY);
    if (!dragging) return;
    if (!drag.dragging) {
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // A pointer the page did not see go down cannot be captured; the drag works without.
      }
    }
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>("[data-tab-path]");
    const target = under?.dataset.tabPath && under.dataset.tabPath !== drag.path ? under.dataset.tabPath : null;
    if (dragging !== drag.dragging || target !== drag.target) setDrag({ ...drag, dragging, target });
  };

  const onPointerUp = (event: PointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    if (drag.dragging) {
      // The click this release produces (if any) comes in the same task.
      suppressClick.current = true;
      setTimeout(() => {
        suppressClick.current = false;
      }, 0);
      if (drag.target) workspace.reorderTabs(drag.path, drag.target);
    }
    setDrag(null);
  };

  const onTabClick = (path: string) => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    workspace.activateTab(path);
  };

  const onContextMenu = (event: MouseEvent, path: string) => {
    event.preventDefault();
    setMenu({ path, ...contextMenuPosition(event.clientX, event.clientY, window.innerWidth, window.innerHeight, false) });
  };

  const openWorktreePopup = (trigger: HTMLElement, groupKey: string, path: string) => {
    const box = trigger.getBoundingClientRect();
    setPopup({ groupKey, path, trigger, ...worktreePopupPosition(box.left, box.bottom, window.innerWidth, window.innerHeight) });
  };

  const dragTarget = drag?.dragging ? drag.target : null;
  const targetGroup = dragTarget ? groupKeyOf(state.tabs.find((tab) => tab.path === dragTarget)!) : null;
  const menuTab = menu ? state.tabs.find((tab) => tab.path === menu.path) : undefined;
  const popupGroup = popup ? groups.find((group) => group.key === popup.groupKey) : undefined;

  return (
    <nav className="tab-strip" aria-label="Repository tabs" data-window-interactive>
      <div className="tab-strip-scroll" role="tablist">
        {groups.map((group) => (
          <div
            key={group.key}
            className={`tab-group${targetGroup === group.key ? " drop-group" : ""}${group.tabs.length > 1 ? " multi" : ""}`}
            style={{ "--group-color": group.color } as CSSProperties}
            data-group-key={group.key}
          >
            {group.tabs.map((tab) => (
              <RepositoryTabItem
                key={tab.path}
                tab={tab}
                label={tabLabel(tab, group.tabs, state.tabNames)}
                hint={labelHints.get(tab.path) ?? null}
                defaultLabel={defaultTabLabel(tab, group.tabs)}
                active={tab.path === activePath}
                dirty={state.dirtyPaths.has(tab.path)}
                locked={state.lockedTabs.includes(tab.path)}
                renaming={renaming === tab.path}
                dragged={drag?.dragging === true && drag.path === tab.path}
                dropSide={dragTarget === tab.path ? dropSide(state.tabs, drag!.path, tab.path) : null}
                onPointerDown={(event) => onPointerDown(event, tab.path)}
                onPointerMove={onPointerMove}
                onPointerUp={onPointerUp}
                onPointerCancel={() => setDrag(null)}
                onClick={() => onTabClick(tab.path)}
                onContextMenu={(event) => onContextMenu(event, tab.path)}
                onRenameDone={(text) => {
                  setRenaming(null);
                  if (text !== null) workspace.renameTab(tab.path, renamedTabName(text, defaultTabLabel(tab, group.tabs)));
                }}
              />
            ))}
            {groupHasWorktreeButton(group.tabs, activePath, activeWorktrees.items.length) && (
              <button
                type="button"
                className="tab-group-worktrees"
                aria-label={`Worktrees for ${group.tabs[0].name}`}
                title={`Worktrees for ${group.tabs[0].name}`}
                onClick={(event) => openWorktreePopup(event.currentTarget, group.key, group.tabs[0].path)}
              >
                <Icon name="chevronDown" />
              </button>
            )}
          </div>
        ))}
      </div>
      <button
        type="button"
        className="tab-strip-open"
        aria-label="Open"
        title="Open"
        onClick={onOpenDialog}
      >
        {state.loading ? <span className="tab-spinner" aria-hidden="true" /> : <Icon name="plus" />}
      </button>
      {menu && menuTab && (
        <TabContextMenu
          left={menu.left}
          top={menu.top}
          locked={state.lockedTabs.includes(menu.path)}
          onRename={() => {
            setRenaming(menu.path);
            setMenu(null);
          }}
          onToggleLock={() => {
            workspace.setTabLocked(menu.path, !state.lockedTabs.includes(menu.path));
            setMenu(null);
          }}
          onClose={() => setMenu(null)}
          worktrees={{ repository: menuTab, groupTabs: groups.find((g) => g.key === groupKeyOf(menuTab))?.tabs ?? [menuTab] }}
        />
      )}
      {popup && popupGroup && (
        <GroupWorktreeMenu
          className="worktree-popup"
          style={{ left: popup.left, top: popup.top }}
          repository={popupGroup.tabs.find((tab) => tab.path === popup.path) ?? popupGroup.tabs[0]}
          openTabs={state.tabs}
          activePath={activePath}
          onDone={() => {
            setPopup(null);
            popup.trigger?.focus();
          }}
        />
      )}
    </nav>
  );
}

interface TabItemProps {
  tab: RepositorySnapshot;
  label: string;
  hint: string | null;
  defaultLabel: string;
  active: boolean;
  dirty: boolean;
  locked: boolean;
  renaming: boolean;
  dragged: boolean;
  dropSide: "before" | "after" | null;
  onPointerDown(event: PointerEvent<HTMLElement>): void;
  onPointerMove(event: PointerEvent<HTMLElement>): void;
  onPointerUp(event: PointerEvent<HTMLElement>): void;
  onPointerCancel(): void;
  onClick(): void;
  onContextMenu(event: MouseEvent): void;
  onRenameDone(text: string | null): void;
}

function RepositoryTabItem(props: TabItemProps) {
  const { tab, label, active, dirty, locked, renaming } = props;
  const classes = ["repository-tab"];
  if (active) classes.push("active");
  if (props.dragged) classes.push("dragged");
  if (props.dropSide) classes.push(`drop-${props.dropSide}`);
  return (
    <div
      className={classes.join(" ")}
      role="tab"
      aria-selected={active}
      data-tab-path={tab.path}
      title={tab.path}
      onPointerDown={props.onPointerDown}
      onPointerMove={props.onPointerMove}
      onPointerUp={props.onPointerUp}
      onPointerCancel={props.onPointerCancel}
      onClick={props.onClick}
      onContextMenu={props.onContextMenu}
    >
      {renaming ? (
        <RenameField initial={label} placeholder={props.defaultLabel} onDone={props.onRenameDone} />
      ) : (
        <span className="repository-tab-label">{label}</span>
      )}
      {!renaming && props.hint && <span className="repository-tab-hint">{props.hint}</span>}
      {dirty && <span className="repository-tab-dirty" aria-label="Uncommitted changes" title="Uncommitted changes" />}
      {locked ? (
        <span className="repository-tab-lock" aria-label="Tab locked; right-click to unlock" title="Tab locked; right-click to unlock">
          <Icon name="lock" />
        </span>
      ) : (
        <button
          type="button"
          className="repository-tab-close"
          aria-label={`Close ${label}`}
          title={`Close ${label}`}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            workspace.closeTab(tab.path);
          }}
        >
          <Icon name="close" />
        </button>
      )}
    </div>
  );
}

function RenameField({ initial, placeholder, onDone }: { initial: string; placeholder: string; onDone(text: string | null): void }) {
  const [text, setText] = useState(initial.slice(0, TAB_NAME_MAX_LENGTH));
  const done = useRef(false);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.stopPropagation();
      finish(text);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      finish(null);
    }
  };
  return (
    <input
      className="repository-tab-rename"
      aria-label="Tab name"
      autoFocus
      maxLength={TAB_NAME_MAX_LENGTH}
      value={text}
      placeholder={placeholder}
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => setText(event.currentTarget.value)}
      onKeyDown={onKeyDown}
      onBlur={() => finish(text)}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
    />
  );
}
