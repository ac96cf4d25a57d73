// When the working-tree status of the active repository is read again in the background.
export const BACKGROUND_REFRESH_INTERVAL_MS = 10_000;
export const MIN_BACKGROUND_GAP_MS = 2_000;
const MAX_PAUSE_MS = 60_000;

// The pause after a refresh that took `duration` ms: four times as long, 2 s to 60 s.
export function pauseAfterRefresh(duration: number): number {
  return Math.min(MAX_PAUSE_MS, Math.max(MIN_BACKGROUND_GAP_MS, 4 * duration));
}

export interface BackgroundGate {
  inFlight: number;
  pageHidden: boolean;
  now: number;
  nextBackgroundAt: number;
  lastStartedAt: number | null;
}

export function mayStartBackgroundRefresh(gate: BackgroundGate): boolean {
  if (gate.inFlight > 0 || gate.pageHidden) return false;
  if (gate.now < gate.nextBackgroundAt) return false;
  return gate.lastStartedAt === null || gate.now - gate.lastStartedAt >= MIN_BACKGROUND_GAP_MS;
}
