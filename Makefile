# Front door. `make run` and `make test` each do the whole set-up themselves.
BUILD    ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
PYTHON   := /usr/bin/python3
PRODUCT  ?= arvel3s

.PHONY: all bootstrap configure build test unit e2e run clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: bootstrap $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

e2e: build
	VORN_ULMAR_BUILD=$(abspath $(BUILD)) $(PYTHON) -m pytest -q tests/e2e

test: unit e2e

run: build
	$(BUILD)/vorn-ulmar -c packaging/vorn-ulmar.conf

clean:
	rm -rf $(BUILD)
