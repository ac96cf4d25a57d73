// The lists the sidebar reads for a repository: its references (after the remote-tag
// subscription stands) and its worktrees, each kept where the rest of the window reads them.
import { useEffect, useRef, useState } from "react";
import { listenRemoteTagsUpdated, listWorktrees, queryRepositoryReferences } from "../ipc";
import { keepReferences, keptReferences } from "../refresh/keptLists";
import type { WorktreeRecord } from "../repository/types";
import { useRepositoryList } from "../common/useRepositoryList";
import { rememberWorktrees } from "../worktrees/worktreeController";
import { prunePinnedBranches } from "./pinnedBranches";
import { rememberReferences } from "./referenceController";
import type { ReferenceEntry } from "./referenceTree";

const pickReferences = (answer: unknown): ReferenceEntry[] => {
  const references = (answer as { references?: unknown } | null)?.references;
  return Array.isArray(references) ? (references as ReferenceEntry[]) : [];
};

export function useSidebarReferences(path: string, invalidation: number) {
  const [tagsUpdated, setTagsUpdated] = useState(0);
  // The references are asked for once the remote-tag subscription stands, so an update between
  // the two is never missed; the kept answer shows meanwhile.
  const tagsSubscription = useRef<{ path: string; standing: Promise<void> } | null>(null);
  useEffect(() => {
    let stand: () => void = () => undefined;
    tagsSubscription.current = { path, standing: new Promise<void>((resolve) => (stand = resolve)) };
    return listenRemoteTagsUpdated(() => path, () => setTagsUpdated((n) => n + 1), () => stand());
  }, [path]);
  return useRepositoryList<ReferenceEntry>(
    path,
    invalidation + tagsUpdated,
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
}

export function useSidebarWorktrees(path: string, invalidation: number) {
  return useRepositoryList<WorktreeRecord>(path, invalidation, async (p) => {
    const answer = await listWorktrees({ path: p });
    const listed: WorktreeRecord[] = answer.map((entry) => ({ ...entry }));
    rememberWorktrees(p, listed);
    return listed;
  });
}
