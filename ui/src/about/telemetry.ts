// Anonymous usage reports: fire and forget, never retried, never shown to the user. The stored
// opt-out is read again just before sending, so a report started before the user opted out stays home.
import { readAnalyticsOptOut } from "../preferences/preferences";
import { reportEndpoints } from "./reportServer";
import { appRuntimeInfo, type AppRuntimeInfo } from "./runtimeInfo";

export type TelemetryEvent = "app_start" | "first_start" | "update";

export interface TelemetryDeps {
  runtime: () => Promise<AppRuntimeInfo>;
  endpoint: () => Promise<string>;
  optedOutNow: () => boolean;
  post: typeof fetch;
  now: () => Date;
}

const defaultDeps = (): TelemetryDeps => ({
  runtime: appRuntimeInfo,
  endpoint: () => reportEndpoints().then((endpoints) => endpoints.telemetry),
  optedOutNow: readAnalyticsOptOut,
  post: (input, init) => fetch(input, init),
  now: () => new Date(),
});

export function telemetryReport(event: TelemetryEvent, installId: string, runtime: AppRuntimeInfo, date: Date) {
  return {
    appVersion: runtime.version,
    arch: runtime.arch,
    date: date.toISOString(),
    event,
    installId,
    platform: runtime.os,
  };
}

export async function sendTelemetryEvent(
  event: TelemetryEvent,
  installId: string,
  optedOut: boolean,
  deps: TelemetryDeps = defaultDeps(),
): Promise<void> {
  if (optedOut) return;
  try {
    const [runtime, endpoint] = await Promise.all([deps.runtime(), deps.endpoint()]);
    if (deps.optedOutNow()) return;
    await deps.post(endpoint, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(telemetryReport(event, installId, runtime, deps.now())),
      keepalive: true,
    });
  } catch {
    // A report that cannot leave is dropped.
  }
}

export const sendAppStartTelemetry = (installId: string, optedOut: boolean, deps?: TelemetryDeps) =>
  sendTelemetryEvent("app_start", installId, optedOut, deps);
export const sendFirstStartTelemetry = (installId: string, optedOut: boolean, deps?: TelemetryDeps) =>
  sendTelemetryEvent("first_start", installId, optedOut, deps);
export const sendUpdateTelemetry = (installId: string, optedOut: boolean, deps?: TelemetryDeps) =>
  sendTelemetryEvent("update", installId, optedOut, deps);
