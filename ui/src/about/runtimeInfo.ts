// The platform facts reports, feedback and the about dialog carry: the backend's platform and
// the window shell's application version, asked in parallel.
import { appVersion, runtimePlatform } from "../ipc";

export interface AppRuntimeInfo {
  os: string;
  arch: string;
  version: string;
}

export async function appRuntimeInfo(): Promise<AppRuntimeInfo> {
  const [platform, version] = await Promise.all([runtimePlatform(), appVersion()]);
  const record = (platform ?? {}) as { os?: unknown; arch?: unknown };
  return {
    os: typeof record.os === "string" ? record.os : "unknown",
    arch: typeof record.arch === "string" ? record.arch : "unknown",
    version: typeof version === "string" ? version : "unknown",
  };
}
