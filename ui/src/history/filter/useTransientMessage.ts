// A message that clears itself after a while; showing another restarts the wait.
import { useCallback, useEffect, useRef, useState } from "react";

export function useTransientMessage(ms: number): [string | null, (text: string | null) => void] {
  const [message, setMessage] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const show = useCallback(
    (text: string | null) => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = text === null ? null : setTimeout(() => setMessage(null), ms);
      setMessage(text);
    },
    [ms],
  );
  return [message, show];
}
