# Screen Tuvo: the two commands of the README, plus bench.
BUILD      ?= build
TEST_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
GEN        := -G Ninja

.PHONY: all deps configure build demo test bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the demo needs: the player, the stub library and the demo character.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tuvo tuvo_stub_library tuvo_demo
	@bash tools/run-demo.sh $(BUILD)

test: deps
	@cmake -S . -B $(TEST_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTUVO_SANITIZE=ON -DTUVO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
