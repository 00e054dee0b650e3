// Linked only into the test programs that open a GL context, and only in AddressSanitizer
// builds: the software GL driver keeps a few small allocations to the end, in code without
// frame pointers, so its leaks cannot be told from ours. Address and undefined-behaviour
// checks stay on.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
