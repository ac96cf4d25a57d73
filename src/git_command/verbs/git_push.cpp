/*
 * Turns a push description into arguments in the order git needs: options, the marker that ends
 * them, the remote, then the refspecs.
 */
#include "git_command/verbs/git_push.h"

namespace vellumark {

GitArguments push_arguments(const PushDescription& push) {
  GitArguments arguments = {"push", "--progress"};
  if (push.atomic) arguments.emplace_back("--atomic");
  if (push.exact_refs_only) {
    arguments.insert(arguments.end(),
                     {"--no-follow-tags", "--no-mirror", "--recurse-submodules=no"});
  }
  for (const PushLease& lease : push.leases) {
    // Gives "--force-with-lease=refs/heads/main:<id>". With an empty `expected` the option ends at
    // the colon, by which git requires that the ref does not exist yet.
    arguments.push_back("--force-with-lease=" + lease.ref + ":" + lease.expected);
  }
  if (push.set_upstream) arguments.emplace_back("-u");
  arguments.emplace_back(push.options_end == PushOptionsEnd::EndOfOptions ? "--end-of-options"
                                                                          : "--");
  arguments.push_back(push.remote);
  arguments.insert(arguments.end(), push.refspecs.begin(), push.refspecs.end());
  return arguments;
}

}  // namespace vellumark
