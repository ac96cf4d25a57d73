// One working-tree status request per repository path can be shared by every caller that
// asks to share while it is in flight; each caller still sees its own generation.
export type StatusRequest = (path: string, generation: number) => Promise<unknown>;

export interface SharedStatusRequests {
  request(path: string, generation: number, share: boolean): Promise<unknown>;
  inFlight(path: string): boolean;
}

export function createSharedStatusRequests(start: StatusRequest): SharedStatusRequests {
  const flights = new Map<string, Promise<unknown>>();

  function withGeneration(result: unknown, generation: number): unknown {
    if (result !== null && typeof result === "object") return { ...result, generation };
    return result;
  }

  return {
    request(path, generation, share) {
      let flight = share ? flights.get(path) : undefined;
      if (!flight) {
        const started = start(path, generation);
        flight = started;
        flights.set(path, started);
        const settle = () => {
          if (flights.get(path) === started) flights.delete(path);
        };
        started.then(settle, settle);
      }
      return flight.then((result) => withGeneration(result, generation));
    },
    inFlight: (path) => flights.has(path),
  };
}
