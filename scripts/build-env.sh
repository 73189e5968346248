# Sourced by the build scripts: one configuration for the test and demo builds,
# and a compiler cache outside the clone so that repeated runs on one machine
# (and the demo build beside the test build) reuse unchanged objects.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmoro-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-4G}"
# Optimised lightly and without debug information: CI time goes into compiling.
velmoro_build_flags=(-G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI=-O1)
