// The web view's local storage, reached so that it can never fail: a missing store, a
// throwing getter (private mode, quota, a disabled store) or a throwing call reads as absent
// and writes are dropped. Every change made through here is announced to the listeners.

export type PreferenceListener = (key: string) => void;

const listeners = new Set<PreferenceListener>();

function store(): Storage | null {
  try {
    const candidate = (globalThis as { localStorage?: Storage }).localStorage;
    return candidate ?? null;
  } catch {
    return null;
  }
}

export function storageGet(key: string): string | null {
  try {
    const value = store()?.getItem(key);
    return typeof value === "string" ? value : null;
  } catch {
    return null;
  }
}

function announce(key: string): void {
  for (const listener of [...listeners]) {
    try {
      listener(key);
    } catch {
      // One faulty listener must not keep the others from hearing about the change.
    }
  }
}

export function storageSet(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // Storage full or disabled: the caller keeps its in-memory value.
  }
  announce(key);
}

export function storageRemove(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // As above.
  }
  announce(key);
}

// Every stored key, or none when the store cannot be listed.
export function storageKeys(): string[] {
  try {
    const current = store();
    if (!current) return [];
    const keys: string[] = [];
    for (let index = 0; index < current.length; index += 1) {
      const key = current.key(index);
      if (key !== null) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

// Parsed JSON, or undefined when the value is missing or not JSON.
export function storageGetJson(key: string): unknown {
  const text = storageGet(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function storageSetJson(key: string, value: unknown): void {
  storageSet(key, JSON.stringify(value));
}

export function onPreferenceChange(listener: PreferenceListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
