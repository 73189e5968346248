# Sourced by the build scripts: one configuration for the test and demo builds,
# and a compiler cache outside the clone so that repeated runs on one machine
# (and the demo build beside the test build) reuse unchanged objects.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmoro-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-4G}"
# The tests share precompiled headers, which the cache takes only with these
# sloppiness settings (the header is new when the tests compile against it).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# The compiler's own dependency list keys the cache: no extra preprocessor run
# for each unit that misses.
export CCACHE_DEPEND=1
# Optimised lightly and without debug information: CI time goes into compiling.
velmoro_build_flags=(-G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI=-O1)
