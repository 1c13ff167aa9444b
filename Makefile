# The two everyday commands:
#   make run    build taku, make the demo data directory if it is missing, start taku in it
#   make test   build everything and run every test (ctest)
# and a few more: make bench, make fuzz, make crashtest, make data DIR=/path (a new, empty
# company), make guide (the pictures of docs/GUIDE.md, taken from the program on the demo
# data), make clean.
#   make test         also builds everything under AddressSanitizer and UndefinedBehaviorSanitizer
#                     in $(BUILD)-asan and runs the whole suite there; any report fails it
#                     (SANITIZE=0 leaves that pass out)
#   make bench        BENCH_LINES=10000000 runs the main figures at 10 million lines too
#   make crashtest    CRASH_RUNS=N (default 400): random saves killed at random points
#                     (the engine's crash hook and a real SIGKILL at a random moment), each
#                     checked against the state before and after
BUILD     ?= build
JOBS      ?= $(shell nproc)
DEMO      ?= $(BUILD)/demo
FUZZ_SECS ?= 60
SANITIZE  ?= 1
CRASH_RUNS ?= 400
SANITIZER_LOGS = $(CURDIR)/$(BUILD)-asan/sanitizer-reports
GEN       := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build run test sanitize bench fuzz crashtest data demo guide clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/deps.sh build
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test:
	@tools/deps.sh build test
	@$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600
	@if [ "$(SANITIZE)" = 1 ]; then $(MAKE) --no-print-directory sanitize; fi

# The suite again, built with -fsanitize=address,undefined; a report anywhere (a test, a
# program the tests start) fails.
sanitize:
	@tools/deps.sh build test
	cmake -S . -B $(BUILD)-asan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	@rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	ASAN_OPTIONS=log_path=$(SANITIZER_LOGS)/asan:detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=log_path=$(SANITIZER_LOGS)/ubsan:print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) --timeout 1200
	@if [ -n "$$(ls -A $(SANITIZER_LOGS))" ]; then \
	  echo "Sanitizer reports:"; cat $(SANITIZER_LOGS)/*; exit 1; fi
	@echo "Sanitizers: no report"

crashtest: build
	VELMORA_CRASH_RUNS=$(CRASH_RUNS) $(BUILD)/src/platform/table/table_tests \
	  --gtest_also_run_disabled_tests --gtest_filter='*RandomizedKills*'

# The demo's copies go to demo-copias beside it: the default folder, copias beside the data
# directory, would be the copias command itself in the build directory.
demo: build
	@if [ ! -d "$(DEMO)" ]; then \
	  $(BUILD)/tools/mkdata/mkdata --demo "$(DEMO)" && \
	  mkdir -p "$(DEMO)/../demo-copias" && \
	  printf '# The copies of the demo company (see the README)\ncarpeta = ../demo-copias\n' > "$(DEMO)/copias.cfg"; \
	fi

run: demo
	cd "$(DEMO)" && "$(CURDIR)/$(BUILD)/taku" TAKU

# A new, empty data directory for a company: make data DIR=/path/to/dir
data: build
	@test -n "$(DIR)" || { echo "usage: make data DIR=/path/to/new/dir"; exit 2; }
	$(BUILD)/tools/mkdata/mkdata --empty "$(DIR)"

# The pictures of the user's guide: docs/screens/*.svg, one per entry of tools/guide/screens.txt.
guide: build
	$(BUILD)/tools/guide/guide --mkdata $(BUILD)/tools/mkdata/mkdata \
	  --script tools/guide/screens.txt --out docs/screens

bench:
	@tools/deps.sh build bench
	cmake -S . -B $(BUILD)-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	@if [ -n "$(BENCH_LINES)" ]; then \
	  echo "== $(BENCH_LINES) lines"; \
	  $(BUILD)-bench/bench/bench_table $(BENCH_LINES); \
	  $(BUILD)-bench/bench/bench_masters 5000 $$(( $(BENCH_LINES) / 5000 )); \
	  $(BUILD)-bench/bench/bench_delivery_notes $(BENCH_LINES); fi

fuzz:
	@tools/deps.sh build fuzz
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@for f in $(BUILD)-fuzz/fuzz/fuzz_*; do \
	  c=fuzz-corpus/$$(basename $$f); mkdir -p $$c; \
	  if [ -z "$$(ls -A $$c)" ]; then "$$f" --seed $$c || exit 1; echo "$$c: seeded with $$(ls $$c | wc -l) inputs"; fi; \
	  "$$f" -max_total_time=$(FUZZ_SECS) -print_final_stats=1 $$c || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan
