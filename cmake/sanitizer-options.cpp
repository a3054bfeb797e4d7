// The options every program of the AddressSanitizer flavour starts with
// (ASAN_OPTIONS given at run time come after them, so they win).
//
// UBSan's checks stop the program at an illegal instruction there
// (cmake/StewardTargets.cmake): the runtime reports that stop like a crash,
// with the stack, and the first frame is the line and column of the check.
// The symbolizer is named because the runtime does not always find one by
// itself, and a report without file and line is of little use.

extern "C" const char* __asan_default_options()
{
#ifdef STEWARD_LLVM_SYMBOLIZER
    return "handle_sigill=1:external_symbolizer_path=" STEWARD_LLVM_SYMBOLIZER;
#else
    return "handle_sigill=1";
#endif
}
