// The page's tool-discovery generation: views that list discovered programs load again when it
// moves.
import { useSyncExternalStore } from "react";
import { subscribeToolDiscovery, toolDiscoveryGeneration } from "../ipc";

const subscribe = (onChange: () => void) => {
  const stop = subscribeToolDiscovery(onChange);
  return () => void stop();
};

export function useToolDiscoveryGeneration(): number {
  return useSyncExternalStore(subscribe, toolDiscoveryGeneration);
}
