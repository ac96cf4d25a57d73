// The repository tab a rotation lands on: the neighbour in the strip's visual order, wrapping.

/** The path to activate, or null with no active tab or fewer than two tabs. */
export function neighbourTab(order: readonly string[], active: string | null, direction: -1 | 1): string | null {
  const index = active === null ? -1 : order.indexOf(active);
  if (index < 0 || order.length < 2) return null;
  return order[(index + direction + order.length) % order.length];
}
