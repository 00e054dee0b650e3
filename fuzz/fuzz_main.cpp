// The libFuzzer entry of one target, picked at build time.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::VORN_FUZZ_TARGET(data, size);
}
