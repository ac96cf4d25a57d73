import { useRef } from "react";

/** Keeps the previous object while its key is unchanged, so callers may pass fresh copies. */
export function useStable<T>(value: T, key: string): T {
  const kept = useRef<{ key: string; value: T } | null>(null);
  if (kept.current === null || kept.current.key !== key) kept.current = { key, value };
  return kept.current.value;
}
