# The two everyday commands:
#   make run    build taku, make the demo data directory if it is missing, start taku in it
#   make test   build everything and run every test (ctest)
# and a few more: make bench, make fuzz, make data DIR=/path (a new, empty company), make guide
# (the pictures of docs/GUIDE.md, taken from the program on the demo data), make clean.
BUILD     ?= build
JOBS      ?= $(shell nproc)
DEMO      ?= $(BUILD)/demo
FUZZ_SECS ?= 60
GEN       := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build run test bench fuzz data demo guide clean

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

demo: build
	@if [ ! -d "$(DEMO)" ]; then $(BUILD)/tools/mkdata/mkdata --demo "$(DEMO)"; fi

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
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
