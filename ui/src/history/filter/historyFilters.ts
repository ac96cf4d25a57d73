// The window's filter controls of the history and the hook the components read them through.
import { useSyncExternalStore } from "react";
import { createFilterStore, type FilterState } from "./filterStore";

export const historyFilters = createFilterStore();

export function useHistoryFilters(): FilterState {
  return useSyncExternalStore(historyFilters.subscribe, historyFilters.getState, historyFilters.getState);
}
