// The length of one automatic-fetch minute. Only a page driven by WebDriver (the test build;
// the shipped program never lets automation control its views) may shorten it, by setting
// window.__VELLUMARK_AUTOMATION__.autoFetchMinuteMs before a repository opens, so that an
// end-to-end journey can watch several intervals and back-off waits in seconds.
export const MINUTE_MS = 60_000;

interface AutomationSettings {
  autoFetchMinuteMs?: unknown;
}

declare global {
  interface Window {
    __VELLUMARK_AUTOMATION__?: AutomationSettings;
  }
}

export function autoFetchMinuteMs(
  driven: boolean = typeof navigator !== "undefined" && navigator.webdriver === true,
  settings: AutomationSettings | undefined = typeof window === "undefined" ? undefined : window.__VELLUMARK_AUTOMATION__,
): number {
  const value = settings?.autoFetchMinuteMs;
  if (!driven || typeof value !== "number" || !Number.isFinite(value) || value < 100) return MINUTE_MS;
  return Math.min(Math.round(value), MINUTE_MS);
}
