// Reads one list of the active repository again whenever its path or its invalidation
// version changes; an answer for a path no longer shown is dropped. A list kept for the path
// (the answer a background read left in its kept view) is shown until the read answers.
import { useEffect, useState } from "react";
import { errorMessage, inlineFailureText } from "../ipc";
import { isUnavailableCommand } from "../repository/unavailableCommand";

export interface RepositoryList<T> {
  loading: boolean;
  items: T[];
  error: string | null;
}

export function useRepositoryList<T>(
  path: string | null,
  version: number,
  read: (path: string) => Promise<unknown>,
  pick: (answer: unknown) => T[] = (answer) => (Array.isArray(answer) ? (answer as T[]) : []),
  kept?: (path: string) => unknown,
): RepositoryList<T> {
  const [state, setState] = useState<RepositoryList<T> & { path: string | null }>({ path: null, loading: false, items: [], error: null });
  useEffect(() => {
    if (!path) {
      setState({ path: null, loading: false, items: [], error: null });
      return;
    }
    let live = true;
    setState((current) => {
      if (current.path === path) return { path, loading: true, items: current.items, error: null };
      const answer = kept?.(path);
      return { path, loading: true, items: answer === undefined || answer === null ? [] : pick(answer), error: null };
    });
    read(path)
      .then((answer) => live && setState({ path, loading: false, items: pick(answer), error: null }))
      .catch((failure) => {
        if (!live) return;
        const message = errorMessage(failure);
        setState({ path, loading: false, items: [], error: isUnavailableCommand(message) ? null : inlineFailureText(failure) });
      });
    return () => {
      live = false;
    };
    // `read`, `pick` and `kept` are fixed per caller, so only the path and version start a read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, version]);
  return state;
}
