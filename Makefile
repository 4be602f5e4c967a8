# The two commands of the project: `make run` and `make test`. Both install what is missing
# first (scripts/install-deps.sh, Debian packages only).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD_DIR)

run: build
	@if [ -x $(BUILD_DIR)/gui/kestrune-gui ]; then \
	  exec $(BUILD_DIR)/gui/kestrune-gui $(ARGS); \
	else \
	  echo "kestrune-gui is not built yet: the desktop program does not exist in this tree."; \
	  echo "The core library and its tests are built; run 'make test'."; \
	fi

clean:
	@rm -rf $(BUILD_DIR)
