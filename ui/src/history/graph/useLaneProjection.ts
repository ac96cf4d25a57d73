import { useEffect, useRef, useState } from "react";
import type { GraphModel } from "./graphModel";
import { IDENTITY_PROJECTION, ProjectionThrottle, viewportLaneProjection, type LaneProjection } from "./laneProjection";

/** The lanes the rows near the viewport use, throttled and recomputed from the latest viewport when it fires. */
export function useLaneProjection(model: GraphModel, start: number, end: number): LaneProjection {
  const [projection, setProjection] = useState<LaneProjection>(IDENTITY_PROJECTION);
  const throttle = useRef<ProjectionThrottle | null>(null);
  throttle.current ??= new ProjectionThrottle(setProjection);
  useEffect(() => () => throttle.current?.dispose(), []);
  useEffect(() => {
    throttle.current!.request(() => viewportLaneProjection(model.rows, model.edges, model.boundary, start, end));
  }, [model, start, end]);
  return projection;
}
