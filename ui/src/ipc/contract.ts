export const CONTRACT_VERSION = 1;

export class ContractError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ContractError";
  }
}

// A repository result is used only when it speaks the record contract this interface knows;
// a result without the field counts as a mismatch.
export function assertContract<T>(result: T): T {
  const version =
    result !== null && typeof result === "object"
      ? (result as { contractVersion?: unknown }).contractVersion
      : undefined;
  if (version !== CONTRACT_VERSION) {
    // eslint-disable-next-line @typescript-eslint/no-base-to-string -- shown as JavaScript prints it
    const shown = version === undefined ? "missing" : String(version);
    throw new ContractError(
      `Unsupported repository contract version ${shown}; expected ${CONTRACT_VERSION}.`,
    );
  }
  return result;
}
