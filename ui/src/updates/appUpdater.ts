// The updater's state and rules, apart from React: when to ask the update service, with which
// headers, what its answers mean, and the steps around an installation. Everything runs on the
// page's one thread; the running flag is the only guard against two checks at once.
import { inlineFailureText } from "../ipc/failurePresentation";
import type { FoundUpdate, UpdateCheckHeader } from "../ipc/shell";
import {
  readAnalyticsOptOut,
  readExperimentalUpdates,
  readLastUpdateCheck,
  writeAnalyticsOptOut,
  writeExperimentalUpdates,
  writeLastUpdateCheck,
} from "../preferences/preferences";
import type { InstallIdentity } from "../about/installIdentity";
import type { TelemetryEvent } from "../about/telemetry";
import { storeInstalledUpdateNotes } from "./installedNotes";
import { updateCheckHeaders, type UpdateCheckSource } from "./updateHeaders";
import { updateLabel, type InstalledUpdateNotes, type UpdaterStatus } from "./updateTexts";

export const UPDATE_CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;
export const UPDATE_CHECK_START_DELAY_MS = 1_200;
// The "update" report may hold the restart back this long at most.
export const UPDATE_REPORT_WAIT_MS = 3_000;

export type CheckOutcome = "started" | "available" | "not_available" | "error";

export interface AppUpdaterState {
  status: UpdaterStatus;
  update: FoundUpdate | null;
  error: string | null;
  installedUpdateNotes: InstalledUpdateNotes | null;
  analyticsOptOut: boolean;
  experimentalUpdates: boolean;
  installId: string;
  updateLabel: string | null;
}

export interface AppUpdaterDeps {
  check: (headers: UpdateCheckHeader[]) => Promise<FoundUpdate | null>;
  install: (rid: number) => Promise<unknown>;
  restart: () => Promise<unknown>;
  // Never awaited; its failures are the recorder's own business.
  record: (source: Exclude<UpdateCheckSource, "install">, outcome: CheckOutcome) => void;
  report: (event: TelemetryEvent, installId: string, optedOut: boolean) => Promise<void>;
  identity: () => InstallIdentity;
  installedNotes: () => InstalledUpdateNotes | null;
}

type TimerSource = "startup" | "periodic";

function waitAtMost(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((settle) => {
    const timer = setTimeout(settle, ms);
    work.then(
      () => settle(),
      () => settle(),
    ).finally(() => clearTimeout(timer));
  });
}

export class AppUpdater {
  private state: AppUpdaterState;
  private readonly listeners = new Set<() => void>();
  private readonly created: boolean;
  private running = false;
  private startupCheckDone = false;
  private reportedStart = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  // Bumped whenever the timers stop, so that a due test already under way arms nothing.
  private timerEpoch = 0;

  constructor(private readonly deps: AppUpdaterDeps) {
    const identity = deps.identity();
    this.created = identity.created;
    this.state = {
      status: "idle",
      update: null,
      error: null,
      installedUpdateNotes: deps.installedNotes(),
      analyticsOptOut: readAnalyticsOptOut(),
      experimentalUpdates: readExperimentalUpdates(),
      installId: identity.installId,
      updateLabel: null,
    };
  }

  getState = (): AppUpdaterState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(change: Partial<AppUpdaterState>): void {
    const next = { ...this.state, ...change };
    next.updateLabel = updateLabel(next.update);
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }

  // The holder's start: the start reports (once per page) and the timers.
  start(): void {
    if (!this.reportedStart) {
      this.reportedStart = true;
      this.sendStartReports(this.created);
    }
    this.restartTimers();
  }

  stop(): void {
    this.stopTimers();
  }

  private sendStartReports(firstStart: boolean): void {
    const { installId, analyticsOptOut } = this.state;
    if (firstStart) void this.deps.report("first_start", installId, analyticsOptOut);
    void this.deps.report("app_start", installId, analyticsOptOut);
  }

  private headers(source: UpdateCheckSource): UpdateCheckHeader[] {
    return updateCheckHeaders({
      source,
      installId: this.state.installId,
      analyticsOptOut: this.state.analyticsOptOut,
      experimentalUpdates: this.state.experimentalUpdates,
    });
  }

  checkForUpdates = async (source: Exclude<UpdateCheckSource, "install"> = "manual"): Promise<void> => {
    if (this.running) return;
    this.running = true;
    try {
      this.deps.record(source, "started");
      this.set({ status: "checking", error: null });
      writeLastUpdateCheck(Date.now());
      try {
        const found = await this.deps.check(this.headers(source));
        this.set({ update: found, status: found ? "available" : "not-available" });
        this.deps.record(source, found ? "available" : "not_available");
      } catch (failure) {
        this.set({ update: null, status: "error", error: inlineFailureText(failure) });
        this.deps.record(source, "error");
      }
    } finally {
      this.running = false;
    }
  };

  installUpdate = async (): Promise<void> => {
    const found = this.state.update;
    if (!found || this.state.status === "installing") return;
    this.set({ status: "installing", error: null });
    // The release is asked for once more. A server that now answers "no update" has withdrawn
    // the release, so nothing is installed; when the question fails, the release found before
    // is the one installed (it is verified all the same).
    let target = found;
    try {
      const again = await this.deps.check(this.headers("install"));
      if (!again) {
        this.set({ update: null, status: "not-available" });
        return;
      }
      target = again;
      if (again.rid !== found.rid || again.version !== found.version) this.set({ update: again });
    } catch {
      // Keep the earlier find.
    }
    try {
      await this.deps.install(target.rid);
      storeInstalledUpdateNotes({
        body: target.body ?? null,
        label: updateLabel(target) ?? "Installed update",
        version: target.version || null,
      });
      await waitAtMost(this.deps.report("update", this.state.installId, this.state.analyticsOptOut), UPDATE_REPORT_WAIT_MS);
      await this.deps.restart();
    } catch (failure) {
      this.set({ status: "error", error: inlineFailureText(failure) });
    }
  };

  setExperimentalUpdates = (on: boolean): void => {
    writeExperimentalUpdates(on);
    writeLastUpdateCheck(0);
    this.set({ experimentalUpdates: on, update: null, status: "idle", error: null });
    this.restartTimers(true);
  };

  setAnalyticsOptOut = (optedOut: boolean): void => {
    writeAnalyticsOptOut(optedOut);
    this.set({ analyticsOptOut: optedOut });
    this.sendStartReports(false);
    this.restartTimers(true);
  };

  dismissInstalledUpdateNotes = (): void => {
    this.set({ installedUpdateNotes: null });
  };

  private stopTimers(): void {
    this.timerEpoch += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  // The holder's start arms the start-up test (a remount before it ran arms it again); a change of
  // preference restarts the timers with the periodic source.
  private restartTimers(afterChange = false): void {
    this.stopTimers();
    if (afterChange) this.startupCheckDone = true;
    this.arm(UPDATE_CHECK_START_DELAY_MS, this.startupCheckDone ? "periodic" : "startup");
  }

  private arm(delay: number, source: TimerSource): void {
    const epoch = this.timerEpoch;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.dueTest(source, epoch);
    }, delay);
  }

  private async dueTest(source: TimerSource, epoch: number): Promise<void> {
    if (source === "startup") this.startupCheckDone = true;
    const last = readLastUpdateCheck();
    if (last === null || Date.now() - last >= UPDATE_CHECK_INTERVAL_MS) await this.checkForUpdates(source);
    if (epoch !== this.timerEpoch) return;
    const since = readLastUpdateCheck();
    const delay =
      since === null ? UPDATE_CHECK_INTERVAL_MS : Math.max(UPDATE_CHECK_START_DELAY_MS, UPDATE_CHECK_INTERVAL_MS - (Date.now() - since));
    this.arm(delay, "periodic");
  }
}
