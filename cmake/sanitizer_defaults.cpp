// Run-time settings of the sanitizer build, compiled into each of its programs, so a test run by
// CTest, by hand or as a child of another program checks alike. A variable such as ASAN_OPTIONS
// still overrides them, e.g. fast_unwind_on_malloc=0 for the whole stack of a leak from a library
// built without frame pointers.

extern "C" {

const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// Leaks of third-party libraries, each as narrow as the stack of a fast unwind allows.
const char* __lsan_default_suppressions() {
  // libgit2 1.5 leaks its pcre2 match data for each configuration entry its regular expression
  // does not match (it matches the "extensions." entries while refusing to open a repository of
  // sha256 objects). The stack stops inside pcre2, built without frame pointers, so the library
  // is named; nothing of ours calls pcre2.
  return "leak:libpcre2-8.so\n";
}

}  // extern "C"
