// A page-wide counter raised after every refreshing tool check, so that views depending on the
// discovered tools reload.
let generation = 0;
const subscribers = new Set<(generation: number) => void>();

export function toolDiscoveryGeneration(): number {
  return generation;
}

export function notifyToolDiscoveryRefreshed(): void {
  generation += 1;
  for (const subscriber of [...subscribers]) subscriber(generation);
}

export function subscribeToolDiscovery(subscriber: (generation: number) => void): () => void {
  subscribers.add(subscriber);
  return () => subscribers.delete(subscriber);
}
