// The hosting data of the active repository for the sidebar's sections: the cached snapshot at
// once, loads through the cache, polling while the window is visible, and the texts' clock.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { inlineFailureText } from "../ipc";
import { hostingRepositoryFromUrl, hostingRepositoryOfRemotes, type RemoteUrls } from "../ipc/hostingUrls";
import { hostingKey } from "./hostingCache";
import { hostingClockInterval, hostingPollPlan, startHostingPoller } from "./hostingPolling";
import type { HostingRepositoryView } from "./hostingRecords";
import { hostingCache, loadManualDispatchSupport } from "./hostingService";
import { pendingActions, type PendingAction } from "./pendingActions";

export interface HostingRepositoryState {
  repository: string | null;
  hasGitlab: boolean;
  snapshot: HostingRepositoryView | null;
  error: string | null;
  loading: boolean;
  pending: readonly PendingAction[];
  now: number;
  supportVersion: number;
  load(force: boolean): void;
}

const NO_PENDING: readonly PendingAction[] = [];

function usePending(key: string | null): readonly PendingAction[] {
  const cache = useRef<{ key: string | null; list: readonly PendingAction[] }>({ key: null, list: NO_PENDING });
  const subscribe = useCallback((listener: () => void) => (key ? pendingActions.subscribe(key, listener) : () => undefined), [key]);
  const read = () => {
    const list = key ? pendingActions.visible(key) : NO_PENDING;
    const known = cache.current;
    if (known.key === key && known.list.length === list.length && known.list.every((action, index) => action === list[index])) return known.list;
    cache.current = { key, list };
    return list;
  };
  return useSyncExternalStore(subscribe, read);
}

export function useHostingRepository(remotes: readonly RemoteUrls[], enabled: boolean): HostingRepositoryState {
  const urls = remotes.flatMap((remote) => [remote.fetchUrl, remote.pushUrl]).join("\n");
  const repository = useMemo(() => (enabled ? hostingRepositoryOfRemotes(remotes, "github") ?? null : null), [enabled, urls]); // eslint-disable-line react-hooks/exhaustive-deps
  const hasGitlab = useMemo(() => remotes.some((remote) => [remote.fetchUrl, remote.pushUrl].some((url) => url && hostingRepositoryFromUrl(url)?.provider === "gitlab")), [urls]); // eslint-disable-line react-hooks/exhaustive-deps
  const key = repository ? hostingKey("github", repository) : null;
  const [snapshot, setSnapshot] = useState<HostingRepositoryView | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [now, setNow] = useState(Date.now);
  const [supportVersion, setSupportVersion] = useState(0);
  const pending = usePending(key);
  const snapshotRef = useRef(snapshot);
  snapshotRef.current = snapshot;
  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  const pollerRef = useRef<ReturnType<typeof startHostingPoller> | null>(null);

  const load = useCallback(
    (force: boolean) => {
      if (!repository) return;
      if (hostingCache.inFlight("github", repository)) return;
      setLoading(true);
      hostingCache.load("github", repository, force).then(
        (next) => {
          setSnapshot(next);
          setError(null);
          setLoading(false);
          void loadManualDispatchSupport(repository, next.workflows).then(() => setSupportVersion((version) => version + 1));
        },
        (failure: unknown) => {
          setError(inlineFailureText(failure));
          setLoading(false);
        },
      );
    },
    [repository],
  );

  useEffect(() => {
    setError(null);
    setSnapshot(repository ? hostingCache.cached("github", repository) : null);
    if (!repository) return;
    const unsubscribe = hostingCache.subscribe("github", repository, (next) => setSnapshot(next));
    load(false);
    const poller = startHostingPoller({
      plan: () => hostingPollPlan(snapshotRef.current, pendingRef.current, Date.now()),
      load: (force) => load(force),
      visible: () => document.visibilityState !== "hidden",
      now: Date.now,
    });
    pollerRef.current = poller;
    const wake = () => poller.wake();
    const onVisibility = () => {
      if (document.visibilityState === "visible") poller.wake();
    };
    window.addEventListener("focus", wake);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      pollerRef.current = null;
      poller.stop();
      unsubscribe();
      window.removeEventListener("focus", wake);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [repository, load]);

  useEffect(() => pollerRef.current?.replan(), [snapshot, pending]);

  const tick = hostingClockInterval(snapshot, pending);
  useEffect(() => {
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), tick);
    return () => clearInterval(timer);
  }, [tick, pending]);

  return { repository, hasGitlab, snapshot, error, loading, pending, now, supportVersion, load };
}
