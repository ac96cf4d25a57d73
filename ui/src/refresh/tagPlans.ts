// The tags a fetch found moved upstream, one reconciliation plan per remote, shown as banners
// over the history, and the plans the user chose to ignore for the life of the window.
import type { TagReconciliationPlan } from "../ipc/generated/commandArguments";
import type { RepositorySnapshot } from "../repository/types";
import { clobberedTags, hasOtherFailure } from "./fetchFailure";

export const IGNORED_TAG_PLANS_MAX = 256;

type Repository = Pick<RepositorySnapshot, "gitCommonDirectory" | "gitDirectory" | "path">;

/** One ignored plan: the repository's common git directory and the plan as it came. */
export const ignoreKey = (repository: Repository, plan: TagReconciliationPlan): string =>
  JSON.stringify([repository.gitCommonDirectory ?? repository.gitDirectory ?? repository.path, plan]);

export interface OfferedTagPlans {
  path: string;
  plans: readonly TagReconciliationPlan[];
}

const NONE: OfferedTagPlans = { path: "", plans: [] };

export type ChangedTagsQuery = (path: string, names: string[]) => Promise<TagReconciliationPlan[]>;

export class TagPlans {
  private offered: OfferedTagPlans = NONE;
  // Insertion order is age: the first key is the oldest.
  private readonly ignored: string[] = [];
  private readonly listeners = new Set<() => void>();

  constructor(private readonly changedTags: ChangedTagsQuery) {}

  getState = (): OfferedTagPlans => this.offered;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(next: OfferedTagPlans): void {
    if (next.plans.length === 0 && this.offered.plans.length === 0) return;
    this.offered = next;
    for (const listener of this.listeners) listener();
  }

  clear(): void {
    this.set(NONE);
  }

  /** The plans of another repository go when it is no longer shown. */
  keepOnly(path: string | null): void {
    if (this.offered.path !== path) this.clear();
  }

  ignore(repository: Repository, plan: TagReconciliationPlan): void {
    const key = ignoreKey(repository, plan);
    if (!this.ignored.includes(key)) this.ignored.push(key);
    if (this.ignored.length > IGNORED_TAG_PLANS_MAX) this.ignored.shift();
    this.drop(plan);
  }

  isIgnored = (repository: Repository, plan: TagReconciliationPlan): boolean => this.ignored.includes(ignoreKey(repository, plan));

  /** A plan that was reconciled or ignored leaves the banners. */
  drop(plan: TagReconciliationPlan): void {
    this.set({ ...this.offered, plans: this.offered.plans.filter((offered) => offered !== plan) });
  }

  /**
   * A fetch failed naming tags it would clobber: asks which of them moved upstream and offers
   * the plans (an automatic fetch leaves out the ignored ones). True when the failure is only
   * that, so nothing else needs showing.
   */
  async offerFromFetchFailure(repository: Repository, text: string, automatic: boolean): Promise<boolean> {
    const names = clobberedTags(text);
    if (names.length === 0) return false;
    const plans = await this.changedTags(repository.path, names);
    this.set({ path: repository.path, plans: automatic ? plans.filter((plan) => !this.isIgnored(repository, plan)) : plans });
    return plans.length > 0 && !hasOtherFailure(text);
  }
}
