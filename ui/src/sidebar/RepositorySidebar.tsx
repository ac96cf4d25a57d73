// The left column of the repository view: the worktree switcher, the reference and stash
// sections and the status footer.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type PointerEvent, type ReactNode } from "react";
import { listenRemoteTagsUpdated, listReflog, listWorktrees, openRepositoryInIde, queryRepositoryReferences, revealWorktreeFile, showFailure } from "../ipc";
import {
  PREFERENCE_KEYS,
  readExternalIdePath,
  readPanelLayout,
  onPreferenceChange,
  writePanelLayout,
  readSidebarSections,
  storageGetJson,
  storageSetJson,
  writeSidebarSections,
} from "../preferences/preferences";
import { keepReferences, keptReferences } from "../refresh/keptLists";
import { changeCount } from "../refresh/workingTreeModel";
import type { RepositorySnapshot, WorktreeRecord } from "../repository/types";
import { Icon } from "../common/icons";
import { WorktreeMenu } from "../common/WorktreeMenu";
import { useWorkingTree } from "../store/repositoryControllers";
import { useWorkspace, workspace } from "../store/workspace";
import { prunePinnedBranches } from "./pinnedBranches";
import { rememberReferences } from "./referenceController";
import { referenceOverlay } from "./referenceOverlay";
import { allGroupIds, buildBranchTree, buildTagTree, countLeaves, filterTree, referenceMatcher, sidebarBranches, treeId, type BranchMode, type ReferenceEntry } from "./referenceTree";
import { ReferenceTree, useCollapsedGroups } from "./ReferenceTree";
import { readBranchReferenceMode, readPinnedBranches, writeBranchReferenceMode } from "../preferences/preferences";
import {
  dividerPair,
  dragSectionHeights,
  footerStatus,
  MIN_SECTION_HEIGHT,
  normaliseSectionLayout,
  emptyListText,
  repositoryDisplayName,
  sectionTrackHeights,
  visibleSections,
  worktreeShortName,
  sharesFromHeights,
  type SectionMeasure,
  type SectionSizes,
  type SidebarSectionId,
} from "./sectionLayout";
import { useRepositoryList } from "../common/useRepositoryList";
import { sidebarMenuRow, sidebarWorktreeRows } from "./worktreeRows";
import { goToStash, openMenuAt } from "../actions/actionsController";
import type { StashEntry } from "../history/types";
import { useShownStashes } from "../stashes/shownStashes";
import { reflogDetail, reflogTooltip, shortDate, stashTooltip, type ReflogEntry } from "../stashes/stashTexts";
import { OperationBanner } from "../recovery/OperationBanner";
import { focusRecoveryPane } from "../recovery/recoveryController";
import { inRecoverableState } from "../recovery/recoveryTexts";
import "./sidebar.css";
import "./references.css";
import { useGithubCliAvailable } from "../setup/githubCliAvailability";
import { ActionsSection, HostingRefreshButton, PullRequestsSection, RepositoryPullRequestsButton } from "../hosting/HostingSections";
import { useHostingRepository } from "../hosting/useHostingRepository";
import { MergedPullRequestNote, useMergedPullRequests } from "../hosting/pulls/MergedPullRequestNote";
import { pullRequestsForBranch } from "../hosting/referenceLinks";
import { pullRequestMark } from "./referenceHostingItems";
import { AddRemoteButton, RemotesSection } from "../sync/RemotesSection";
import { mergeBackTarget } from "../worktrees/mergeBack";
import { rememberWorktrees, worktreeActions } from "../worktrees/worktreeController";
import { mergeBackLabel } from "../worktrees/worktreeTexts";
import { shownName, shownText } from "../common/shownNames";
import { ideFailureContext } from "../shell/openSettingsRequest";
import { counted } from "../common/counts";
import { OPEN_SETTINGS_EVENT } from "../shell/windowEvents";

// Asks the shell to open its settings at a section.


const SECTION_TITLES: Record<SidebarSectionId, string> = {
  branches: "Branches",
  remotes: "Remotes",
  "pull-requests": "Pull requests",
  actions: "Actions",
  stashes: "Stashes",
  reflog: "Reflog",
  tags: "Tags",
};

const pickReferences = (answer: unknown): ReferenceEntry[] => {
  const references = (answer as { references?: unknown } | null)?.references;
  return Array.isArray(references) ? (references as ReferenceEntry[]) : [];
};

export function RepositorySidebar({ repository }: { repository: RepositorySnapshot }) {
  const state = useWorkspace();
  const tree = useWorkingTree();
  const path = repository.path;
  const [tagsUpdated, setTagsUpdated] = useState(0);
  // The references are asked for once the remote-tag subscription stands, so an update between
  // the two is never missed; the kept answer shows meanwhile.
  const tagsSubscription = useRef<{ path: string; standing: Promise<void> } | null>(null);
  useEffect(() => {
    let stand: () => void = () => undefined;
    tagsSubscription.current = { path, standing: new Promise<void>((resolve) => (stand = resolve)) };
    return listenRemoteTagsUpdated(() => path, () => setTagsUpdated((n) => n + 1), () => stand());
  }, [path]);
  const references = useRepositoryList<ReferenceEntry>(
    path,
    state.invalidation.references + tagsUpdated,
    async (p) => {
      if (tagsSubscription.current?.path === p) await tagsSubscription.current.standing;
      const answer = await queryRepositoryReferences({ path: p, query: "" });
      prunePinnedBranches(p, answer);
      rememberReferences(p, pickReferences(answer));
      keepReferences(p, answer);
      return answer;
    },
    pickReferences,
    keptReferences,
  );
  const stashes = useShownStashes(repository.isBare ? null : path, state.invalidation.stashes);
  const reflog = useRepositoryList<ReflogEntry>(path, state.invalidation.history, (p) => listReflog({ path: p }));
  const worktrees = useRepositoryList<WorktreeRecord>(path, state.invalidation.worktrees, async (p) => {
    const answer = await listWorktrees({ path: p });
    const listed: WorktreeRecord[] = answer.map((entry) => ({ ...entry }));
    rememberWorktrees(p, listed);
    return listed;
  });
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set(readSidebarSections()));
  const [railed, setRailed] = useState(() => readPanelLayout().sidebarCollapsed);
  useEffect(
    () =>
      onPreferenceChange((key) => {
        if (key === PREFERENCE_KEYS.panelLayout) setRailed(readPanelLayout().sidebarCollapsed);
      }),
    [],
  );
  const setCollapsedSidebar = (value: boolean) => writePanelLayout({ ...readPanelLayout(), sidebarCollapsed: value });
  const branchFilter = useFilter(path);
  const tagFilter = useFilter(path);
  useSyncExternalStore(referenceOverlay.subscribe, referenceOverlay.version, referenceOverlay.version);
  const shownReferences = referenceOverlay.references(path, references.items);
  const [collapsedGroups, changeGroups] = useCollapsedGroups();
  const [branchMode, setBranchMode] = useState<BranchMode>(() => readBranchReferenceMode());
  const pinned = readPinnedBranches()[path] ?? [];
  const branchTreeId = treeId(path, "branch");
  const tagTreeId = treeId(path, "tag");
  const branchTree = filterTree(buildBranchTree(sidebarBranches(shownReferences, branchMode)), referenceMatcher(branchFilter.applied));
  const tagTree = filterTree(buildTagTree(shownReferences.filter((entry) => entry.kind === "tag")), referenceMatcher(tagFilter.applied));
  const treeProps = { collapsed: collapsedGroups, onCollapse: changeGroups, repositoryPath: path, pinned };
  const tagCount = repository.tags + shownReferences.filter((entry) => entry.kind === "tag").length - references.items.filter((entry) => entry.kind === "tag").length;
  const [menuOpen, setMenuOpen] = useState(false);
  const worktreeButton = useRef<HTMLButtonElement>(null);

  const displayName = repositoryDisplayName(repository);
  const head = repository.head;
  const branchName = head.kind === "branch" ? head.name : head.kind === "unborn" ? head.name : null;
  const activeWorktree = worktrees.items.find((worktree) => worktree.path === (repository.worktreePath ?? path));
  const githubCliAvailable = useGithubCliAvailable();
  const sections = visibleSections(githubCliAvailable);
  const hosting = useHostingRepository(repository.remotes, githubCliAvailable);
  const mergeBack = mergeBackTarget(repository, worktrees.items);
  const merged = useMergedPullRequests(githubCliAvailable ? hosting.repository : null);
  const openPulls = hosting.snapshot?.pullRequests;
  const branchPullRequestMark = useMemo(
    () => (entry: ReferenceEntry) => pullRequestMark(pullRequestsForBranch(entry, openPulls ?? [], merged?.pulls ?? [])),
    [openPulls, merged],
  );

  useEffect(() => {
    const onFolder = () => void revealFolder(path);
    const onIde = () => void openInIde(path);
    const onWorktrees = () => setMenuOpen(true);
    window.addEventListener("open-repository-folder", onFolder);
    window.addEventListener("open-repository-in-ide", onIde);
    window.addEventListener("open-worktrees", onWorktrees);
    return () => {
      window.removeEventListener("open-repository-folder", onFolder);
      window.removeEventListener("open-repository-in-ide", onIde);
      window.removeEventListener("open-worktrees", onWorktrees);
    };
  }, [path]);

  const toggle = (id: SidebarSectionId) => {
    const next = new Set(collapsed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    writeSidebarSections([...next]);
    setCollapsed(next);
  };
  const expand = (id: SidebarSectionId) => {
    if (!collapsed.has(id)) return;
    toggle(id);
  };

  const content: Record<string, ReactNode> = {
    "pull-requests": <PullRequestsSection hosting={hosting} />,
    actions: <ActionsSection hosting={hosting} path={path} currentBranch={head.kind === "branch" ? head.name : null} />,
    branches: (
      <BranchesSection
        loading={references.loading}
        error={references.error}
        count={countLeaves(branchTree)}
        tagCount={tagCount}
        filter={branchFilter}
        mode={branchMode}
        onMode={(mode) => {
          writeBranchReferenceMode(mode);
          setBranchMode(mode);
        }}
      >
        <ReferenceTree
          kind="branch"
          id={branchTreeId}
          root={branchTree}
          {...treeProps}
          headName={head.kind === "branch" ? head.name : null}
          label="Branches"
          pullRequestMark={branchPullRequestMark}
        />
        {githubCliAvailable && <MergedPullRequestNote state={merged} />}
      </BranchesSection>
    ),
    remotes: <RemotesSection repository={repository} />,
    stashes: (
      <SimpleList
        loading={stashes.loading}
        empty="No stashes"
        loadingText="Loading stashes…"
        label="Stashes"
        items={stashes.items.map((stash: StashEntry) => ({
          key: stash.commit,
          title: shownName(stash.message),
          detail: shortDate(stash.createdAt),
          tooltip: stashTooltip(stash),
          marked: state.selection.selectedStash === stash.commit,
          open: () => goToStash(stash),
          menu: (x: number, y: number) => openMenuAt({ kind: "stash", stash }, x, y),
        }))}
      />
    ),
    reflog: (
      <SimpleList
        loading={reflog.loading}
        empty="No unreachable commits"
        loadingText="Loading reflog…"
        label="Reflog"
        items={reflog.items.map((entry) => ({
          key: entry.selector,
          title: shownName(entry.message),
          detail: reflogDetail(entry),
          tooltip: reflogTooltip(entry),
          marked: state.selection.selectedCommitId === entry.commit,
          open: () => workspace.select({ kind: "commitSelected", id: entry.commit }),
          menu: (x: number, y: number) => openMenuAt({ kind: "reflog", commit: entry.commit }, x, y),
        }))}
      />
    ),
    tags: (
      <TagsSection loading={references.loading} empty={countLeaves(tagTree) === 0} filter={tagFilter}>
        <ReferenceTree
          kind="tag"
          id={tagTreeId}
          root={tagTree}
          {...treeProps}
          headName={null}
          label="Tags"
        />
      </TagsSection>
    ),
  };
  // Counts beside the section titles: what each section lists, after its filter.
  const counts: Partial<Record<SidebarSectionId, number>> = {
    branches: countLeaves(branchTree),
    remotes: repository.remotes.length,
    stashes: stashes.items.length,
    reflog: reflog.items.length,
    tags: countLeaves(tagTree),
  };
  const filterToggle = (id: "branches" | "tags", filter: Filter) => (
    <button
      type="button"
      className={`icon-button small${filter.open ? " pressed" : ""}`}
      aria-label={id === "branches" ? "Filter branches" : "Filter tags"}
      title={id === "branches" ? "Filter branches" : "Filter tags"}
      aria-pressed={filter.open}
      onClick={() => {
        if (!filter.open) expand(id);
        filter.setOpen(!filter.open);
      }}
    >
      <Icon name="filter" />
    </button>
  );
  // "Expand all" when every group is closed, else "Collapse all".
  const bulkToggle = (id: string, tree: ReturnType<typeof buildBranchTree>) => {
    const groups = allGroupIds(id, tree);
    if (groups.length === 0) return null;
    const allClosed = groups.every((group) => collapsedGroups.has(group));
    const label = allClosed ? "Expand all" : "Collapse all";
    return (
      <button type="button" className="icon-button small" aria-label={label} title={label} onClick={() => changeGroups(groups, !allClosed)}>
        <Icon name={allClosed ? "chevronDown" : "chevronRight"} />
      </button>
    );
  };
  const actions: Record<string, ReactNode> = {
    remotes: <AddRemoteButton />,
    "pull-requests": (
      <>
        <RepositoryPullRequestsButton hosting={hosting} path={path} />
        <HostingRefreshButton hosting={hosting} />
      </>
    ),
    actions: <HostingRefreshButton hosting={hosting} />,
    branches: (
      <>
        {bulkToggle(branchTreeId, branchTree)}
        {filterToggle("branches", branchFilter)}
      </>
    ),
    tags: (
      <>
        {bulkToggle(tagTreeId, tagTree)}
        {filterToggle("tags", tagFilter)}
      </>
    ),
  };

  // Open folder, Open in IDE and the worktree menu, in the rail and in the expanded header alike.
  const repositoryButtons = (
    <>
      <button type="button" className="icon-button small" aria-label="Open folder" title="Open folder" onClick={() => void revealFolder(path)}>
        <Icon name="folder" />
      </button>
      <button type="button" className="icon-button small" aria-label="Open in IDE" title="Open in IDE" onClick={() => void openInIde(path)}>
        <Icon name="code" />
      </button>
      <button
        ref={worktreeButton}
        type="button"
        className="icon-button small"
        aria-label="Worktrees"
        title="Worktrees"
        disabled={worktrees.loading}
        onClick={() => setMenuOpen((open) => !open)}
      >
        <Icon name="worktrees" />
      </button>
    </>
  );

  const worktreeMenu = menuOpen && (
    <WorktreeMenu
      label="Worktrees"
      className="sidebar-worktree-menu"
      style={menuPosition(worktreeButton.current)}
      repositoryPath={path}
      status={worktrees.loading ? "loading" : worktrees.error ? "failed" : "ready"}
      rows={sidebarWorktreeRows(
        worktrees.items,
        displayName,
        repository.worktreePath ?? path,
        state.tabs.map((tab) => tab.path),
      ).map(sidebarMenuRow)}
      createLabel="Create worktree here"
      onDone={() => setMenuOpen(false)}
    />
  );
  const inOperation = inRecoverableState(repository.repositoryState);

  if (railed) {
    const badge = branchName ?? (head.kind === "detached" ? head.commit.slice(0, 7) : "");
    const shortName = activeWorktree ? worktreeShortName(activeWorktree.name, displayName) : null;
    return (
      <aside className="repository-sidebar rail" aria-label="Repository sidebar">
        <span className="rail-branch" title={shownName(badge)} style={{ height: Math.min(240, Math.max(96, badge.length * 7 + 28)) }}>
          {shownName(badge)}
        </span>
        {shortName && activeWorktree && activeWorktree.name !== displayName && <span className="rail-worktree">{shownName(shortName)}</span>}
        <button type="button" className="rail-name" aria-label={`Expand ${displayName}`} title={`Expand ${displayName}`} onClick={() => setCollapsedSidebar(false)}>
          {displayName.slice(0, 2)}
        </button>
        {inOperation && (
          <button type="button" className="icon-button small rail-alert" aria-label="Merge resolution in progress" title="Merge resolution in progress" onClick={focusRecoveryPane}>
            !
          </button>
        )}
        <span className="rail-spacer" />
        {repositoryButtons}
        {worktreeMenu}
      </aside>
    );
  }

  return (
    <aside className="repository-sidebar" aria-label="Repository sidebar">
      <div className="sidebar-switcher">
        <div className="sidebar-switcher-row">
          <span className="sidebar-repository-name" title={path}>
            {displayName}
          </span>
          {repositoryButtons}
        </div>
        {branchName && (
          <div className="sidebar-head">
            {worktrees.items.length > 1 && activeWorktree && (
              <button type="button" className="sidebar-worktree-name" onClick={() => setMenuOpen(true)}>
                {shownName(worktreeShortName(activeWorktree.name, displayName))}
              </button>
            )}
            <button
              type="button"
              className="sidebar-branch-badge"
              title={shownName(head.kind === "unborn" ? `${branchName} (no commits yet)` : branchName)}
              onClick={() => {
                if (state.command.pending || head.kind !== "branch" || !head.commit) return;
                workspace.select({ kind: "commitSelected", id: head.commit });
              }}
            >
              <Icon name="branch" />
              {shownName(branchName)}
            </button>
          </div>
        )}
        {mergeBack && (
          <button
            type="button"
            className="secondary small sidebar-merge-back"
            disabled={state.command.pending}
            title={shownText(`Merge ${mergeBack.worktreeBranch} into ${mergeBack.source} in ${mergeBack.sourceWorktree.path}`)}
            onClick={() => void worktreeActions.mergeBack(mergeBack)}
          >
            {mergeBackLabel(mergeBack.source)}
          </button>
        )}
        {worktreeMenu}
      </div>
      {inOperation && <OperationBanner repository={repository} />}
      <SectionGrid sections={sections} collapsed={collapsed} onToggle={toggle} content={content} actions={actions} counts={counts} repositoryPath={path} />
      <footer className="sidebar-footer">
        {state.command.pending || tree.loading ? <span className="spinner" aria-hidden="true" /> : changeCount(tree.entries) === 0 ? <Icon name="check" /> : null}
        <span>{footerStatus(state.command.pending, tree.loading, changeCount(tree.entries))}</span>
      </footer>
    </aside>
  );
}

function menuPosition(button: HTMLElement | null) {
  const box = button?.getBoundingClientRect();
  return box ? { left: Math.max(4, box.left - 140), top: box.bottom + 4 } : undefined;
}

async function revealFolder(path: string) {
  workspace.clearFeedback();
  try {
    await revealWorktreeFile({ path, filePath: "" });
  } catch (failure) {
    showFailure(workspace, failure);
  }
}

async function openInIde(path: string) {
  workspace.clearFeedback();
  const idePath = readExternalIdePath();
  if (!idePath) {
    workspace.setError("Configure an IDE command in Settings first.");
    window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: { section: "tools" } }));
    return;
  }
  try {
    await openRepositoryInIde({ path, idePath });
  } catch (failure) {
    showFailure(workspace, failure, ideFailureContext);
  }
}

function SectionGrid({
  sections,
  collapsed,
  onToggle,
  content,
  actions,
  counts,
  repositoryPath,
}: {
  sections: SidebarSectionId[];
  collapsed: ReadonlySet<string>;
  onToggle(id: SidebarSectionId): void;
  content: Record<string, ReactNode>;
  actions: Record<string, ReactNode>;
  counts: Partial<Record<SidebarSectionId, number>>;
  repositoryPath: string;
}) {
  const area = useRef<HTMLDivElement>(null);
  const [areaHeight, setAreaHeight] = useState<number | null>(null);
  const [measures, setMeasures] = useState<Partial<Record<SidebarSectionId, SectionMeasure>>>({});
  const [manual, setManual] = useState<Partial<Record<SidebarSectionId, number>> | null>(null);
  const [layout, setLayout] = useState(() => normaliseSectionLayout(storageGetJson(PREFERENCE_KEYS.sidebarSectionLayout)));
  const drag = useRef<{ upper: SidebarSectionId; lower: SidebarSectionId; startY: number; start: Partial<Record<SidebarSectionId, SectionSizes>> } | null>(null);

  useEffect(() => setManual(null), [collapsed, repositoryPath]);

  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = () => {
      setAreaHeight(element.clientHeight);
      const next: Partial<Record<SidebarSectionId, SectionMeasure>> = {};
      for (const section of element.querySelectorAll<HTMLElement>("[data-section-id]")) {
        const id = section.dataset.sectionId as SidebarSectionId;
        const header = section.querySelector<HTMLElement>(".sidebar-section-header")?.offsetHeight ?? 28;
        next[id] = { natural: header + contentHeight(section) + 7, minimum: MIN_SECTION_HEIGHT };
        markOverflow(section.querySelector<HTMLElement>(".sidebar-section-body"));
      }
      setMeasures((current) => (JSON.stringify(current) === JSON.stringify(next) ? current : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    for (const content of element.querySelectorAll(".sidebar-section-content")) observer.observe(content);
    return () => observer.disconnect();
  });

  const heights = areaHeight === null ? null : sectionTrackHeights(sections, collapsed, layout, areaHeight, measures);
  const tracks = sections.map((id) => {
    if (collapsed.has(id)) return heights ? `${Math.round(heights[id])}px` : "31px";
    if (manual?.[id] !== undefined) return `${Math.round(manual[id])}px`;
    return heights ? `${Math.round(heights[id])}px` : "minmax(72px, 1fr)";
  });

  const beginDrag = (event: PointerEvent<HTMLDivElement>, index: number) => {
    const pair = dividerPair(sections, collapsed, index);
    if (!pair || event.button !== 0 || collapsed.has(sections[index - 1])) return;
    const start: Partial<Record<SidebarSectionId, SectionSizes>> = {};
    for (const element of area.current?.querySelectorAll<HTMLElement>("[data-section-id]") ?? []) {
      const id = element.dataset.sectionId as SidebarSectionId;
      if (!collapsed.has(id)) start[id] = { height: element.offsetHeight, minimum: measures[id]?.minimum ?? MIN_SECTION_HEIGHT };
    }
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // Without capture the drag still follows moves over the divider.
    }
    drag.current = { ...pair, startY: event.clientY, start };
  };
  const moveDrag = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current) return;
    const next = dragSectionHeights(current.start, current.upper, current.lower, event.clientY - current.startY);
    setManual(next);
    const shares = sharesFromHeights(layout, next);
    setLayout(shares);
    storageSetJson(PREFERENCE_KEYS.sidebarSectionLayout, shares);
  };
  const endDrag = () => {
    drag.current = null;
  };
  useEffect(() => {
    window.addEventListener("blur", endDrag);
    return () => window.removeEventListener("blur", endDrag);
  }, []);

  return (
    <div ref={area} className="sidebar-sections" style={{ gridTemplateRows: tracks.join(" 3px ") }}>
      {sections.map((id, index) => (
        <SectionFrame
          key={id}
          id={id}
          index={index}
          collapsed={collapsed.has(id)}
          onToggle={() => onToggle(id)}
          actions={actions[id]}
          count={counts[id]}
          divider={
            index > 0 && (
              <div
                className={`sidebar-divider${dividerPair(sections, collapsed, index) ? "" : " disabled"}`}
                role="separator"
                aria-orientation="horizontal"
                onPointerDown={(event) => beginDrag(event, index)}
                onPointerMove={moveDrag}
                onPointerUp={endDrag}
                onPointerCancel={endDrag}
              />
            )
          }
        >
          {content[id]}
        </SectionFrame>
      ))}
    </div>
  );
}

// The height a section's content wants, with the body's padding: measured on the content itself,
// because the body fills its track and would report at least the track's height.
function contentHeight(section: HTMLElement): number {
  const body = section.querySelector<HTMLElement>(".sidebar-section-body");
  const content = body?.querySelector<HTMLElement>(".sidebar-section-content");
  if (!body || !content) return 0;
  const style = getComputedStyle(body);
  return content.offsetHeight + (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
}

// A body whose rows go on below its track fades at the foot until it is scrolled to the end.
function markOverflow(body: HTMLElement | null) {
  if (!body) return;
  body.classList.toggle("overflowing", body.scrollHeight > body.clientHeight + 1);
  body.classList.toggle("at-end", body.scrollTop + body.clientHeight >= body.scrollHeight - 1);
}

function SectionFrame({
  id,
  collapsed,
  onToggle,
  actions,
  count,
  divider,
  children,
}: {
  id: SidebarSectionId;
  index: number;
  collapsed: boolean;
  onToggle(): void;
  actions?: ReactNode;
  count?: number;
  divider: ReactNode;
  children: ReactNode;
}) {
  const title = SECTION_TITLES[id];
  return (
    <>
      {divider}
      <section className={`sidebar-section${collapsed ? " collapsed" : ""}`} data-section-id={id} aria-label={title}>
        <header className="sidebar-section-header">
          <button type="button" className="sidebar-section-toggle" aria-expanded={!collapsed} onClick={onToggle}>
            <Icon name={collapsed ? "chevronRight" : "chevronDown"} />
            {title}
          </button>
          {count !== undefined && count > 0 && (
            <span className="sidebar-section-count" data-count-of={id}>
              {count}
            </span>
          )}
          {actions && <span className="sidebar-section-actions">{actions}</span>}
        </header>
        {!collapsed && (
          <div className="sidebar-section-body" onScroll={(event) => markOverflow(event.currentTarget)}>
            <div className="sidebar-section-content">{children}</div>
          </div>
        )}
      </section>
    </>
  );
}

function FilterField({ label, onApply, onClose }: { label: string; onApply(text: string): void; onClose(): void }) {
  const [draft, setDraft] = useState("");
  return (
    <input
      className="sidebar-filter"
      autoFocus
      value={draft}
      placeholder={`Filter ${label} (text or /regex/)`}
      onChange={(event) => setDraft(event.currentTarget.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") onApply(draft);
        if (event.key === "Escape") {
          event.stopPropagation();
          onClose();
        }
      }}
    />
  );
}

interface Filter {
  open: boolean;
  setOpen(open: boolean): void;
  applied: string;
  setApplied(text: string): void;
}

function useFilter(path: string): Filter {
  const [open, setOpen] = useState(false);
  const [applied, setApplied] = useState("");
  useEffect(() => {
    setOpen(false);
    setApplied("");
  }, [path]);
  return { open, setOpen, applied, setApplied };
}

function BranchesSection({
  loading,
  error,
  count,
  tagCount,
  filter,
  mode,
  onMode,
  children,
}: {
  loading: boolean;
  error: string | null;
  count: number;
  tagCount: number;
  filter: Filter;
  mode: BranchMode;
  onMode(mode: BranchMode): void;
  children: ReactNode;
}) {
  return (
    <div className="reference-section">
      {filter.open && (
        <FilterField
          label="branches"
          onApply={filter.setApplied}
          onClose={() => {
            filter.setOpen(false);
            filter.setApplied("");
          }}
        />
      )}
      <div className="reference-tools">
        <div className="segmented" role="group" aria-label="Branch display">
          {(
            [
              ["local", "Local", "Show local branches only"],
              ["remote", "Remote", "Show each remote-tracking branch separately"],
              ["combined", "Combined", "Merge local and remote branches into one row"],
            ] as const
          ).map(([value, label, title]) => (
            <button key={value} type="button" title={title} aria-pressed={mode === value} onClick={() => onMode(value)}>
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="reference-counts">
        <span>{counted(count, "branch", "branches")}</span>
        <span>{counted(tagCount, "tag")}</span>
      </div>
      {error && <p className="sidebar-note error">{error}</p>}
      {count === 0 ? <p className="sidebar-note">{loading ? "Loading branches…" : emptyListText("branches", filter.applied)}</p> : children}
    </div>
  );
}

function TagsSection({ loading, empty, filter, children }: { loading: boolean; empty: boolean; filter: Filter; children: ReactNode }) {
  return (
    <div className="reference-section">
      {filter.open && (
        <FilterField
          label="tags"
          onApply={filter.setApplied}
          onClose={() => {
            filter.setOpen(false);
            filter.setApplied("");
          }}
        />
      )}
      {empty ? <p className="sidebar-note">{loading ? "Loading tags…" : emptyListText("tags", filter.applied)}</p> : children}
    </div>
  );
}

interface ListRow {
  key: string;
  title: string;
  detail: string;
  tooltip: string;
  marked: boolean;
  open(): void;
  menu(x: number, y: number): void;
}

// Rows of the stash and reflog sections: a click or a double click opens the row, a right
// click opens its menu at the pointer.
function SimpleList({ loading, empty, loadingText, label, items }: { loading: boolean; empty: string; loadingText: string; label: string; items: ListRow[] }) {
  if (items.length === 0) return <p className="sidebar-note">{loading ? loadingText : empty}</p>;
  return (
    <ul className="reference-list two-line" aria-label={label}>
      {items.map((item) => (
        <li key={item.key} title={item.tooltip} className={item.marked ? "selected" : undefined}>
          <button
            type="button"
            className="reference-row-button"
            aria-current={item.marked || undefined}
            onClick={item.open}
            onDoubleClick={item.open}
            onContextMenu={(event) => {
              event.preventDefault();
              item.menu(event.clientX, event.clientY);
            }}
          >
            <span className="reference-name">{item.title}</span>
            <span className="reference-detail">{item.detail}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
