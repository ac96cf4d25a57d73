// A context whose hook fails at once, naming both, when asked for outside its holder.
import { createContext, useContext, type Context } from "react";

export function createRequiredContext<T>(hookName: string, providerName: string): [Context<T | null>, () => T] {
  const context = createContext<T | null>(null);
  context.displayName = providerName;
  const use = (): T => {
    const value = useContext(context);
    if (value === null) throw new Error(`${hookName} must be used inside ${providerName}`);
    return value;
  };
  return [context, use];
}
