// The anonymous installation id: read from local storage, or made and stored on the first start.
// With storage that fails, every start uses a fresh id that is not kept, and counts as a first start.
import { INSTALL_ID_MAX_LENGTH, PREFERENCE_KEYS } from "../preferences/preferences";

export interface InstallIdentity {
  installId: string;
  created: boolean;
}

export interface IdentitySources {
  storage: () => Storage | null;
  randomUuid: (() => string) | null;
  now: () => number;
  random: () => number;
}

const defaultSources = (): IdentitySources => ({
  storage: () => (globalThis as { localStorage?: Storage }).localStorage ?? null,
  randomUuid: typeof globalThis.crypto?.randomUUID === "function" ? () => globalThis.crypto.randomUUID() : null,
  now: Date.now,
  random: Math.random,
});

export function fallbackInstallId(now: number, random: number): string {
  return `local-${now.toString(36)}-${random.toString(36).slice(2, 12)}`;
}

export function loadOrCreateInstallIdentity(sources: IdentitySources = defaultSources()): InstallIdentity {
  const fresh = () => (sources.randomUuid ? sources.randomUuid() : fallbackInstallId(sources.now(), sources.random()));
  try {
    const storage = sources.storage();
    if (!storage) throw new Error("no local storage");
    const stored = storage.getItem(PREFERENCE_KEYS.installId);
    if (typeof stored === "string" && stored.length > 0 && stored.length <= INSTALL_ID_MAX_LENGTH) {
      return { installId: stored, created: false };
    }
    const installId = fresh();
    storage.setItem(PREFERENCE_KEYS.installId, installId);
    return { installId, created: true };
  } catch {
    try {
      return { installId: fresh(), created: true };
    } catch {
      return { installId: fallbackInstallId(Date.now(), Math.random()), created: true };
    }
  }
}
