// Release notes drawn from their blocks: headings, bulleted lists and paragraphs, as plain text.
import type { ReleaseNotesBlock } from "./releaseNotes";

export function ReleaseNotesBlocks({ blocks }: { blocks: ReleaseNotesBlock[] }) {
  return (
    <div className="release-notes">
      {blocks.map((block, index) => {
        if (block.kind === "heading") {
          const Heading = block.level === 1 ? "h4" : block.level === 2 ? "h5" : "h6";
          return <Heading key={index}>{block.text}</Heading>;
        }
        if (block.kind === "list") {
          return (
            <ul key={index}>
              {block.items.map((item, itemIndex) => (
                <li key={itemIndex}>{item}</li>
              ))}
            </ul>
          );
        }
        return <p key={index}>{block.text}</p>;
      })}
    </div>
  );
}
