# The options of the sanitizers for every run of code built with them (the sanitizer
# build's tests, the fuzzers): AddressSanitizer with LeakSanitizer and
# UndefinedBehaviorSanitizer, each stopping at its first report. Leaks are suppressed only
# inside system libraries (tests/reliability/lsan-suppressions.txt says which and why).
# Sourced by scripts/test.sh and fuzz/run.sh.
sanitizers_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export LSAN_OPTIONS="suppressions=$sanitizers_root/tests/reliability/lsan-suppressions.txt:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset sanitizers_root
