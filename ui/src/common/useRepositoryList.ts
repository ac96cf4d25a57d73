// Reads one list of the active repository again whenever its path or its invalidation
// version changes; an answer for a path no longer shown is dropped.
import { useEffect, useState } from "react";
import { errorMessage } from "../ipc";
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
): RepositoryList<T> {
  const [state, setState] = useState<RepositoryList<T> & { path: string | null }>({ path: null, loading: false, items: [], error: null });
  useEffect(() => {
    if (!path) {
      setState({ path: null, loading: false, items: [], error: null });
      return;
    }
    let live = true;
    setState((current) => ({ path, loading: true, items: current.path === path ? current.items : [], error: null }));
    read(path)
      .then((answer) => live && setState({ path, loading: false, items: pick(answer), error: null }))
      .catch((failure) => {
        if (!live) return;
        const message = errorMessage(failure);
        setState({ path, loading: false, items: [], error: isUnavailableCommand(message) ? null : message });
      });
    return () => {
      live = false;
    };
    // `read` and `pick` are fixed per caller, so only the path and version start a read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [path, version]);
  return state;
}
