# Building for the scripts: configure once, then build with one progress line ("building 120/505")
# in place of the build tool's scroll. Sourced by scripts/demo and scripts/test.

# The shared compiler cache: paths relative to the checkout, so that another clone of the project
# (CI's, a second work tree) reuses what this one compiled.
zv_compiler_cache_env() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
}

# zv_configure DIR [cmake options...]: configures DIR the first time, else applies the options.
zv_configure() {
  local dir="$1"; shift
  local generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 \
      || { cat "$dir.configure.log" >&2; rm -f "$dir.configure.log"; return 1; }
  else
    cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 \
      || { cat "$dir.configure.log" >&2; rm -f "$dir.configure.log"; return 1; }
  fi
  rm -f "$dir.configure.log"
}

# zv_total_steps DIR [targets...]: how many build steps the targets take in all (ninja builds only).
zv_total_steps() {
  local dir="$1"; shift
  if [ -f "$dir/build.ninja" ]; then
    ninja -C "$dir" -t commands "$@" 2>/dev/null | wc -l
  else
    echo 0
  fi
}

# zv_estimate_seconds DIR [targets...]: roughly how many CPU-seconds the targets' build steps take
# on an idle machine with an empty compiler cache (ninja builds only): a source compiled in a group
# (the unity build) about 1.5 s, one compiled alone (or a precompiled header) about 6 s, any
# other step (a link) about 3 s.
zv_estimate_seconds() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then echo 0; return; fi
  ninja -C "$dir" -t commands "$@" 2>/dev/null | awk '
    match($0, / -c [^ ]*\/Unity\/unity_[0-9]+_cxx\.cxx/) {
      group = substr($0, RSTART + 4, RLENGTH - 4); n = 0
      while ((getline line < group) > 0) if (line ~ /^#include/) n++
      close(group); s += n * 1.5; next
    }
    / -c / { s += 6; next }
    { s += 3 }
    END { printf "%d\n", s }'
}

# zv_build LABEL DIR JOBS [targets...]: builds with one progress line; on a failure the lines
# around the error and the log's place are shown. The full output is kept in DIR/build.log.
zv_build() {
  local label="$1" dir="$2" jobs="$3"; shift 3
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  local log="$dir/build.log"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
    return
  fi
  local - status=0 tty=0
  set -o pipefail
  if [ -t 1 ]; then tty=1; fi
  # On a terminal the line is rewritten in place; in a log (CI) a line is written every 10 %.
  NINJA_STATUS="[%f/%t] " cmake --build "$dir" --parallel "$jobs" "${targets[@]}" 2>&1 | tee "$log" |
    awk -v label="$label" -v tty="$tty" '
      /^\[[0-9]+\/[0-9]+\] / {
        split(substr($1, 2, length($1) - 2), n, "/")
        if (tty) { printf "\r%s: building %d/%d ", label, n[1], n[2]; shown = 1 }
        else if (n[1] == n[2] || n[1] * 10 >= (last + 1) * n[2]) {
          last = int(n[1] * 10 / n[2]); printf "%s: building %d/%d\n", label, n[1], n[2]; fflush()
        }
        next
      }
      /^ninja: no work to do/ { next }
      /^ninja: build stopped/ { next }
      { if (shown) { printf "\n"; shown = 0 } print; fflush() }
      END { if (shown) printf "\n" }' || status=$?
  if [ "$status" != 0 ]; then
    echo "$label: the build failed (whole output in $log)" >&2
    return 1
  fi
}
