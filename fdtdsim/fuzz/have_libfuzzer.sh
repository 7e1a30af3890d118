#!/usr/bin/env bash
# Status 0 when clang can build and link a libFuzzer target here (Debian
# packages clang and libclang-rt-14-dev), else 1 with the reason.
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "clang not found (Debian package clang): the fuzz targets are not built"
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >"$probe/log" 2>&1; then
  echo "clang cannot link a libFuzzer target (Debian package libclang-rt-14-dev): the fuzz targets are not built"
  cat "$probe/log"
  exit 1
fi
