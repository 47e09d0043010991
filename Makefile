# Front door. `make run` and `make test` each do the whole set-up themselves.
BUILD    ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
PYTHON   := /usr/bin/python3
PRODUCT  ?= arvel3s

.PHONY: all bootstrap configure build test unit e2e run clean package package-test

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

# The daemon in the foreground on a simulated product (sim/$(PRODUCT).json):
# its system root under $(BUILD)/sim-root/$(PRODUCT), its controller from the
# same profile.
SIM_ROOT = $(BUILD)/sim-root/$(PRODUCT)
SIM_PROFILE = sim/$(PRODUCT).json

run: build
	@test -f $(SIM_PROFILE) || { echo "no product $(PRODUCT): $(SIM_PROFILE) is missing" >&2; exit 1; }
	$(PYTHON) tools/sim-root --profile $(SIM_PROFILE) --out $(SIM_ROOT)
	VORN_ULMAR_ROOT=$(abspath $(SIM_ROOT)) VORN_ULMAR_EC=$(abspath $(SIM_PROFILE)) \
		$(BUILD)/vorn-ulmar -c packaging/vorn-ulmar.conf

# The Debian package of the daemon and ulmarctl, in $(BUILD).
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target vorn-ulmar ulmarctl
	cd $(BUILD) && cpack -G DEB

# Builds the package, installs it on this machine (as root), checks it and
# purges it again.
package-test: package
	VORN_ULMAR_BUILD=$(abspath $(BUILD)) \
	VORN_ULMAR_DEB=$$(ls -t $(abspath $(BUILD))/vorn-ulmar_*.deb | head -n 1) \
		$(PYTHON) -m pytest -q tests/e2e/test_package.py

clean:
	rm -rf $(BUILD)

# Throughput, latency, memory and idle cost of the daemon on a simulated
# product against a bare ZeroMQ echo server, measured side by side. Reports
# only. Release build of its own; the table also goes to $(BENCH_BUILD)/bench/results.md.
BENCH_BUILD ?= build-bench
BENCH_ARGS  ?=

.PHONY: bench
bench: bootstrap
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vorn-ulmar bench-echo bench-load
	$(PYTHON) bench/run.py --build $(BENCH_BUILD) --product $(PRODUCT) --out $(BENCH_BUILD)/bench/results.md $(BENCH_ARGS)
