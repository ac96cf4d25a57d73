// The left column of the repository view: the worktree switcher, the reference and stash
// sections and the status footer.
import { useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { goToStash, openMenuAt } from "../actions/actionsController";
import { Icon } from "../common/icons";
import { shownName } from "../common/shownNames";
import { useRepositoryList } from "../common/useRepositoryList";
import { WorktreeMenu } from "../common/WorktreeMenu";
import { ActionsSection, HostingRefreshButton, PullRequestsSection, RepositoryPullRequestsButton } from "../hosting/HostingSections";
import { MergedPullRequestNote, useMergedPullRequests } from "../hosting/pulls/MergedPullRequestNote";
import { pullRequestsForBranch } from "../hosting/referenceLinks";
import { useHostingRepository } from "../hosting/useHostingRepository";
import type { StashEntry } from "../history/types";
import { listReflog } from "../ipc";
import { readBranchReferenceMode, readPinnedBranches, writeBranchReferenceMode } from "../preferences/preferences";
import { OperationBanner } from "../recovery/OperationBanner";
import { inRecoverableState } from "../recovery/recoveryTexts";
import { changeCount } from "../refresh/workingTreeModel";
import type { RepositorySnapshot } from "../repository/types";
import { useGithubCliAvailable } from "../setup/githubCliAvailability";
import { useShownStashes } from "../stashes/shownStashes";
import { reflogDetail, reflogTooltip, shortDate, stashTooltip, type ReflogEntry } from "../stashes/stashTexts";
import { useWorkingTree } from "../store/repositoryControllers";
import { useWorkspace, workspace } from "../store/workspace";
import { AddRemoteButton, RemotesSection } from "../sync/RemotesSection";
import { mergeBackTarget } from "../worktrees/mergeBack";
import { pullRequestMark } from "./referenceHostingItems";
import { referenceOverlay } from "./referenceOverlay";
import { BranchesSection, TagsSection, useFilter, type Filter } from "./ReferenceSections";
import { ReferenceTree, useCollapsedGroups } from "./ReferenceTree";
import { allGroupIds, buildBranchTree, buildTagTree, countLeaves, filterTree, referenceMatcher, sidebarBranches, treeId, type BranchMode, type ReferenceEntry } from "./referenceTree";
import { menuPosition, RepositoryButtons, useRepositoryMenuEvents } from "./RepositoryButtons";
import { SectionGrid } from "./SectionGrid";
import { MergeBackButton, SidebarHead, SidebarRail } from "./SidebarHeads";
import { footerStatus, repositoryDisplayName, visibleSections, worktreeShortName, type SidebarSectionId } from "./sectionLayout";
import { SimpleList } from "./SimpleList";
import { useSidebarReferences, useSidebarWorktrees } from "./useSidebarLists";
import { useCollapsedSections, useSidebarRail } from "./useSidebarPanels";
import { sidebarMenuRow, sidebarWorktreeRows } from "./worktreeRows";
import "./sidebar.css";
import "./references.css";

export function RepositorySidebar({ repository }: { repository: RepositorySnapshot }) {
  const state = useWorkspace();
  const tree = useWorkingTree();
  const path = repository.path;
  const references = useSidebarReferences(path, state.invalidation.references);
  const stashes = useShownStashes(repository.isBare ? null : path, state.invalidation.stashes);
  const reflog = useRepositoryList<ReflogEntry>(path, state.invalidation.history, (p) => listReflog({ path: p }));
  const worktrees = useSidebarWorktrees(path, state.invalidation.worktrees);
  const { collapsed, toggle, expand } = useCollapsedSections();
  const { railed, setRail: setCollapsedSidebar } = useSidebarRail();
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

  useRepositoryMenuEvents(path, () => setMenuOpen(true));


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

  const repositoryButtons = (
    <RepositoryButtons path={path} worktreeButton={worktreeButton} worktreesLoading={worktrees.loading} onToggleWorktrees={() => setMenuOpen((open) => !open)} />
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
    return (
      <SidebarRail head={head} branchName={branchName} activeWorktree={activeWorktree} displayName={displayName} inOperation={inOperation} onExpand={() => setCollapsedSidebar(false)}>
        {repositoryButtons}
        {worktreeMenu}
      </SidebarRail>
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
          <SidebarHead
            head={head}
            branchName={branchName}
            worktreeName={worktrees.items.length > 1 && activeWorktree ? worktreeShortName(activeWorktree.name, displayName) : null}
            pending={state.command.pending}
            onWorktrees={() => setMenuOpen(true)}
          />
        )}
        {mergeBack && <MergeBackButton mergeBack={mergeBack} pending={state.command.pending} />}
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
