# make run   set up, build and start the program
# make test  set up, build and run every test
# make simulate  build, then play SEEDS stage schedules (10000) or replay one (SEED=S) with its trace
# make fuzz  set up, build the fuzzing harnesses (clang, sanitizers) in build-fuzz and run each a while
# make install  build, then install the program, its desktop entry and icon (PREFIX, DESTDIR)
# make package  build, then write the Debian package (BUILD_DIR/quentaro-remote_VERSION_ARCH.deb)
BUILD_DIR ?= build
PREFIX ?= /usr/local

.PHONY: all setup build run test bench simulate install package fuzz format clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh $(BUILD_DIR)

run: build
	@scripts/run-program.sh $(BUILD_DIR)

test: build
	@scripts/check-format.sh
	@scripts/minimal-root.sh $(BUILD_DIR)
	@scripts/run-tests.sh $(BUILD_DIR)

bench: build
	@scripts/run-bench.sh $(BUILD_DIR)

simulate: build
	@$(BUILD_DIR)/tests/simulate $(if $(SEED),--seed $(SEED),--seeds $(or $(SEEDS),10000))

fuzz: setup
	@scripts/fuzz.sh

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

package: build
	@scripts/package.sh $(BUILD_DIR)

format:
	@git ls-files -- '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
