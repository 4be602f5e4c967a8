# The two commands of the project: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps.sh, Debian packages only).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-tsan run clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR)

# The threaded suites again under ThreadSanitizer, in a build folder of their own.
TSAN_DIR ?= build-tsan
TSAN_AREAS ?= state app push_connect dxtrade_ops dxtrade_session forwarder refresh connection_commands tws
empty :=
space := $(empty) $(empty)
test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DKESTRUNE_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(addprefix tests_,$(TSAN_AREAS))
	@ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(TSAN_AREAS)))$$'

run: build
	@exec $(BUILD_DIR)/gui/kestrune-gui $(ARGS)

clean:
	@rm -rf $(BUILD_DIR)
