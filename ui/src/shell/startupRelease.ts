// When the hidden main window is released: once the minimum start-up time has passed and the
// repository bootstrap has settled, or at the latest when the maximum has passed.
export const STARTUP_SCREEN_MS = 2800;
export const STARTUP_SCREEN_MAX_MS = 10000;

export interface StartupTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export function scheduleStartupRelease(
  bootstrap: Promise<unknown>,
  release: () => void,
  timers: StartupTimers = globalThis,
): void {
  let minimumPassed = false;
  let settled = false;
  let maximumPassed = false;
  let released = false;
  const maybeRelease = () => {
    if (released || !minimumPassed || !(settled || maximumPassed)) return;
    released = true;
    timers.clearTimeout(maximum);
    release();
  };
  timers.setTimeout(() => {
    minimumPassed = true;
    maybeRelease();
  }, STARTUP_SCREEN_MS);
  const maximum = timers.setTimeout(() => {
    maximumPassed = true;
    maybeRelease();
  }, STARTUP_SCREEN_MAX_MS);
  const settle = () => {
    settled = true;
    maybeRelease();
  };
  bootstrap.then(settle, settle);
}
