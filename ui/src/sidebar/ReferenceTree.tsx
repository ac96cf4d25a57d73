// A branch or tag tree of the sidebar: folders and version series that open and close (kept
// across restarts), leaves with their divergence, remotes and pins, the keys of the tree, a
// click that jumps the history and the reference menu.
import { activateReference } from "../sync/syncController";
import { useRef, useState, type KeyboardEvent } from "react";
import { openMenuAt } from "../actions/actionsController";
import { Icon } from "../common/icons";
import { historyList } from "../history/list/historyController";
import { readReferenceTreeState, writeReferenceTreeState } from "../preferences/preferences";
import { useReferenceUi } from "./referenceEditors";
import { referenceCommit } from "./referenceMenus";
import { goToReference } from "./referenceController";
import { ReferenceEditorField } from "./ReferenceEditorField";
import type { PullRequestMark } from "./referenceHostingItems";
import {
  branchDivergence,
  branchDivergenceExplanation,
  leafTitle,
  remoteColor,
  tagCategory,
  tagCategoryColours,
  tagGroupCategory,
  treeKeyEffect,
  visibleItems,
  VIRTUAL_GROUP,
  type ReferenceEntry,
  type ReferenceGroup,
  type TreeKind,
} from "./referenceTree";
import { shownName } from "../common/shownNames";

const INDENT_PX = 12;

/** The collapsed group ids, stored for every tree alike. */
export function useCollapsedGroups(): [ReadonlySet<string>, (ids: Iterable<string>, collapse: boolean) => void] {
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set(readReferenceTreeState()));
  const change = (ids: Iterable<string>, collapse: boolean) => {
    const next = new Set(readReferenceTreeState());
    for (const id of ids) {
      if (collapse) next.add(id);
      else next.delete(id);
    }
    writeReferenceTreeState([...next]);
    setCollapsed(next);
  };
  return [collapsed, change];
}

function focusReviewPanel(): void {
  const target = document.querySelector<HTMLElement>(".review-file-list, .diff-scroll, .review-panel, .history-list");
  target?.focus();
}

interface TreeProps {
  kind: TreeKind;
  id: string;
  root: ReferenceGroup;
  collapsed: ReadonlySet<string>;
  onCollapse(ids: Iterable<string>, collapse: boolean): void;
  repositoryPath: string;
  headName: string | null;
  pinned: readonly string[];
  label: string;
  /** The pull-request mark of a branch row, if it has one. */
  pullRequestMark?: (entry: ReferenceEntry) => PullRequestMark | null;
}

export function ReferenceTree({ kind, id, root, collapsed, onCollapse, repositoryPath, headName, pinned, label, pullRequestMark }: TreeProps) {
  const items = visibleItems(id, root, collapsed);
  const [focused, setFocused] = useState<string | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const { editor } = useReferenceUi();
  const categories = tagCategories(root);

  const focusItem = (itemId: string) => {
    setFocused(itemId);
    list.current?.querySelector<HTMLElement>(`[data-item-id="${CSS.escape(itemId)}"]`)?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target instanceof HTMLInputElement || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === "Tab" && event.shiftKey) return;
    const effect = treeKeyEffect(items, focused, event.key, collapsed);
    if (!effect) return;
    event.preventDefault();
    if (effect.kind === "focus") focusItem(effect.id);
    else if (effect.kind === "collapse") onCollapse([effect.id], true);
    else if (effect.kind === "expand") onCollapse([effect.id], false);
    else focusReviewPanel();
  };

  return (
    <ul ref={list} className="reference-list reference-tree" role="tree" aria-label={label} onKeyDown={onKeyDown}>
      {items.map((item) => {
        const indent = { paddingLeft: 6 + item.depth * INDENT_PX };
        if (item.node.kind === "group") {
          const open = !collapsed.has(item.id);
          const group = item.node;
          const colours = kind === "tag" ? tagCategoryColours(categories.get(group) ?? VIRTUAL_GROUP) : null;
          return (
            <li key={item.id} role="treeitem" aria-expanded={open} className="reference-group" style={indent}>
              <button
                type="button"
                className="reference-row-button"
                data-item-id={item.id}
                tabIndex={focused === item.id || (focused === null && item === items[0]) ? 0 : -1}
                onFocus={() => setFocused(item.id)}
                onClick={() => onCollapse([item.id], open)}
              >
                <Icon name={open ? "chevronDown" : "chevronRight"} />
                {colours && <span className="reference-tag-mark" style={{ background: colours.background }} aria-hidden="true" />}
                <span className="reference-name">{shownName(group.name)}</span>
              </button>
            </li>
          );
        }
        const entry = item.node.reference;
        const editing =
          editor?.placement === "sidebar" &&
          ((editor.type === "branch" && kind === "branch" && entry.kind === "branch" && editor.branch === entry.displayName) ||
            (editor.type === "tag" && kind === "tag" && editor.tag === entry.displayName));
        return (
          <li
            key={item.id}
            role="treeitem"
            className={kind === "branch" && entry.kind === "branch" && entry.displayName === headName ? "head" : undefined}
            style={indent}
            title={shownName(leafTitle(entry))}
          >
            {editing && editor ? (
              <ReferenceEditorField editor={editor} repositoryPath={repositoryPath} />
            ) : (
              <LeafButton
                kind={kind}
                entry={entry}
                name={item.node.name}
                itemId={item.id}
                tabbable={focused === item.id || (focused === null && item === items[0])}
                pinned={pinned}
                pullRequest={pullRequestMark?.(entry) ?? null}
                onFocus={() => setFocused(item.id)}
              />
            )}
          </li>
        );
      })}
    </ul>
  );
}

function LeafButton({
  kind,
  entry,
  name,
  itemId,
  tabbable,
  pinned,
  pullRequest,
  onFocus,
}: {
  kind: TreeKind;
  entry: ReferenceEntry;
  name: string;
  itemId: string;
  tabbable: boolean;
  pinned: readonly string[];
  pullRequest: PullRequestMark | null;
  onFocus(): void;
}) {
  const divergence = kind === "branch" ? branchDivergence(entry) : null;
  const pin = kind === "branch" && entry.kind === "branch" ? pinned.indexOf(entry.displayName) : -1;
  const colours = kind === "tag" ? tagCategoryColours(tagCategory(entry.displayName)) : null;
  const commit = referenceCommit(entry);
  return (
    <button
      type="button"
      className="reference-row-button"
      data-item-id={itemId}
      data-reference={entry.fullName}
      tabIndex={tabbable ? 0 : -1}
      onFocus={onFocus}
      onClick={() => void goToReference(entry)}
      onDoubleClick={() => {
        if (kind === "tag") void historyList.jumpTo(commit);
        else activateReference(entry);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        openMenuAt({ kind: "reference", entry, placement: "sidebar" }, event.clientX, event.clientY);
      }}
    >
      {colours ? (
        <span className="reference-tag-mark" style={{ background: colours.background }} aria-hidden="true" />
      ) : (
        <Icon name="branch" />
      )}
      <span className="reference-name">{shownName(name)}</span>
      {pin >= 0 && (
        <span className="reference-pin" title="Pinned branch">
          <Icon name="pinMark" />
        </span>
      )}
      {entry.remoteNames.map((remote) => (
        <span key={remote} className="reference-remote" title={shownName(remote)} style={{ color: remoteColor(remote) }}>
          <Icon name="remoteMark" />
        </span>
      ))}
      {pullRequest && (
        <span className={`reference-pull-request${pullRequest.merged ? " merged" : ""}`} title={pullRequest.title}>
          {pullRequest.text}
        </span>
      )}
      {divergence && (
        <span className="reference-track" title={branchDivergenceExplanation(entry) ?? undefined}>
          {divergence}
        </span>
      )}
    </button>
  );
}

/** Each tag group's category, inherited downwards. */
function tagCategories(root: ReferenceGroup): Map<ReferenceGroup, string> {
  const found = new Map<ReferenceGroup, string>();
  const walk = (group: ReferenceGroup, inherited: string) => {
    for (const child of group.children) {
      if (child.kind !== "group") continue;
      const category = tagGroupCategory(child, inherited);
      found.set(child, category);
      walk(child, category);
    }
  };
  walk(root, VIRTUAL_GROUP);
  return found;
}
