// Listeners grouped by a key, each told only of its key's changes.
export function createKeyedListeners<T>() {
  const listeners = new Map<string, Set<(value: T) => void>>();
  return {
    subscribe(key: string, listener: (value: T) => void): () => void {
      let set = listeners.get(key);
      if (!set) listeners.set(key, (set = new Set()));
      set.add(listener);
      return () => {
        set.delete(listener);
        if (set.size === 0) listeners.delete(key);
      };
    },
    notify(key: string, value: T): void {
      for (const listener of [...(listeners.get(key) ?? [])]) listener(value);
    },
    has: (key: string) => (listeners.get(key)?.size ?? 0) > 0,
  };
}
