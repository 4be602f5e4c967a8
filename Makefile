# The commands of the project: `make run`, `make test` and `make demo`. Each installs what is
# missing first (scripts/install-deps.sh, Debian packages only).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test build-tsan test-tsan build-asan test-asan bench run demo clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR)

# The sanitizer trees compile lightly: what they look for does not need full optimisation, and
# line tables are enough for their reports. Under AddressSanitizer and UndefinedBehaviorSanitizer
# the test code compiles in half the time unoptimised, for a quarter more time running the suites.
TSAN_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
ASAN_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG"

# The threaded suites again under ThreadSanitizer, in a build folder of their own.
TSAN_DIR ?= build-tsan
TSAN_AREAS ?= state app push_connect dxtrade_ops dxtrade_session forwarder refresh connection_commands tws ibkr ibkr_commands
empty :=
space := $(empty) $(empty)
build-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DKESTRUNE_SANITIZE=thread $(TSAN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(addprefix tests_,$(TSAN_AREAS))
test-tsan: build-tsan
	@ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(TSAN_AREAS)))$$'

# The suites that need no display or keyring again under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own; any UBSan report fails its test.
# Leaks inside system libraries are suppressed by scripts/lsan-suppressions.txt.
ASAN_DIR ?= build-asan
ASAN_AREAS ?= text log records config error state wire_log push_decode push_connect dxtrade_session \
	dxtrade_ops dxtrade_connect forwarder refresh order_log app connection_commands assets tws ibkr ibkr_commands
# The build lists each program's tests by running it, so the options apply there too.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0
build-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DKESTRUNE_SANITIZE=address,undefined $(ASAN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@$(ASAN_ENV) cmake --build $(ASAN_DIR) -j $(JOBS) --target $(addprefix tests_,$(ASAN_AREAS)) push_framing_split
test-asan: build-asan
	@$(ASAN_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(ASAN_AREAS)))$$'

# The benchmark programs, which no test runs (bench/README.md says how to run them).
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

# Builds the program only, not the tests, benchmarks and fuzz targets.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrune-gui
	@exec $(BUILD_DIR)/gui/kestrune-gui $(ARGS)

# The program against the fake dxTrade platform with a small moving market, in a throw-away
# configuration folder and keyring; closing the window ends the fake too.
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrune-gui fake-dxtrade
	@bash scripts/demo.sh $(BUILD_DIR) $(ARGS)

clean:
	@rm -rf $(BUILD_DIR)
