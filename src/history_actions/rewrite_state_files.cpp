/*
 * Translates two state records to JSON text and back: the interactive rebase state and the squash
 * stash. Each writer emits its keys by hand and each reader runs a decoder that lists the same
 * keys, so a key changed on one side must change on the other. Nothing here touches the disk;
 * callers get text or an error string and do the file work.
 */
#include "history_actions/rewrite_state_files.h"

#include "errors/try.h"
#include "records/json_writer.h"
#include "records/record_reader.h"

namespace vellumark {
namespace {

// Built once on first use and then shared; the reference stays valid after the call, which lets
// state_decoder use it for the list entries.
const records::RecordDecoder<InteractiveRebaseReword>& reword_decoder() {
  static const records::RecordDecoder<InteractiveRebaseReword> decoder{
      "InteractiveRebaseReword",
      {"commit", "message"},
      [](records::RecordReader& reader) -> records::Decoded<InteractiveRebaseReword> {
        InteractiveRebaseReword reword;
        reword.commit = VM_TRY(reader.string("commit"));
        reword.message = VM_TRY(reader.string("message"));
        return reword;
      }};
  return decoder;
}

const records::RecordDecoder<InteractiveRebaseState>& state_decoder() {
  static const records::RecordDecoder<InteractiveRebaseState> decoder{
      "InteractiveRebaseState",
      {"originalHead", "safetyRef", "rewordMessages"},
      [](records::RecordReader& reader) -> records::Decoded<InteractiveRebaseState> {
        InteractiveRebaseState state;
        // VM_TRY returns the first error, so a state is handed out only with all three members
        // read.
        state.original_head = VM_TRY(reader.string("originalHead"));
        state.safety_ref = VM_TRY(reader.string("safetyRef"));
        state.reword_messages = VM_TRY(reader.record_list("rewordMessages", reword_decoder()));
        return state;
      }};
  return decoder;
}

const records::RecordDecoder<SquashStash>& squash_stash_decoder() {
  static const records::RecordDecoder<SquashStash> decoder{
      "SquashStash",
      {"commit", "checkout", "action"},
      [](records::RecordReader& reader) -> records::Decoded<SquashStash> {
        SquashStash stash;
        stash.commit = VM_TRY(reader.string("commit"));
        stash.checkout = VM_TRY(reader.string("checkout"));
        // The only member with a fallback: a text without it takes the default action.
        stash.action = VM_TRY(
            reader.member_or("action", default_squash_stash_action(), records::decode_string));
        return stash;
      }};
  return decoder;
}

}  // namespace

std::expected<std::string, std::string> write_interactive_rebase_state(
    const InteractiveRebaseState& state) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("originalHead");
  writer.string(state.original_head);
  writer.key("safetyRef");
  writer.string(state.safety_ref);
  writer.key("rewordMessages");
  // The order is kept because discard_skipped_reword looks only at the first entry. Once the last
  // message is dropped the list is written empty, and the state still carries its ref and original
  // HEAD.
  writer.array_of(state.reword_messages,
                  [](records::JsonWriter& out, const InteractiveRebaseReword& reword) {
                    out.begin_object();
                    out.key("commit");
                    out.string(reword.commit);
                    out.key("message");
                    out.string(reword.message);
                    out.end_object();
                  });
  writer.end_object();
  // Finishing consumes the writer, and an error it reports is passed on in place of the text.
  return std::move(writer).finish();
}

std::expected<InteractiveRebaseState, std::string> read_interactive_rebase_state_text(
    std::string_view text) {
  return records::read_record_from_text(text, state_decoder());
}

std::expected<std::string, std::string> write_squash_stash(const SquashStash& stash) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("commit");
  writer.string(stash.commit);
  writer.key("checkout");
  writer.string(stash.checkout);
  writer.key("action");
  writer.string(stash.action);
  writer.end_object();
  return std::move(writer).finish();
}

std::expected<SquashStash, std::string> read_squash_stash(std::string_view text) {
  return records::read_record_from_text(text, squash_stash_decoder());
}

}  // namespace vellumark
