// vellumark-stack-probe: starts the program the real way with a context that measures the
// stack of the thread it is built on and then uses 7 MiB of it. Threads of this process get
// 256 KiB by default, so only a stack of the context thread's own size can hold that.
// Prints the stack size and exits 0 when start-up ended as a failed context does (101).
#include <pthread.h>

#include <cstdio>
#include <stdexcept>

#include "app/run.h"

namespace {

// Uses `bytes` of the calling thread's stack, a page at a time.
[[gnu::noinline]] unsigned use_stack(std::size_t bytes) {
  auto* buffer = static_cast<volatile unsigned char*>(__builtin_alloca(bytes));
  volatile unsigned sum = 0;
  for (std::size_t at = 0; at < bytes; at += 4096) {
    buffer[at] = static_cast<unsigned char>(at);
    sum = sum + buffer[at];
  }
  return sum;
}

}  // namespace

int main() {
  pthread_attr_t small;
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, std::size_t{256} * 1024);
  pthread_setattr_default_np(&small);

  std::size_t stack = 0;
  vellumark::StartupOptions options;
  options.build_context = [&]() -> vellumark::context::GeneratedContext {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    use_stack(std::size_t{7} << 20);
    throw std::runtime_error("the stack was measured");
  };
  options.errors = std::tmpfile();
  char program[] = "vellumark";
  char* argv[] = {program, nullptr};
  int status = vellumark::run_application(1, argv, options);
  std::printf("%zu\n", stack);
  return status == 101 ? 0 : 1;
}
