#!/usr/bin/env bash
# The web build's own toolchain and libraries. Sourced (after tools/deps.sh) by the web build
# and its test only: the desktop build never installs any of this.
#
#   duel_web_prepare DIR   installs what is missing, sets up emscripten's environment and
#                          fills DIR (build/web) with the Bullet it compiled and a header
#                          folder of its own. A second call builds nothing.
#   duel_web_build         the above for build/web, then the web preset (both programs and the
#                          page's folder build/web/game/page); quiet when nothing changed.

DUEL_WEB_PACKAGES=(
  emscripten node-acorn
  cmake ninja-build
  dpkg-dev
  libglm-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core python3 python3-fonttools gzip
)

# The browser the page's checks drive (headless, over its DevTools pipe); ./test only.
DUEL_WEB_TEST_PACKAGES=(chromium)

# Debian's emscripten runs its JavaScript tools with the machine's node; when that node is not
# Debian's it does not look in Debian's module folder, where acorn is.
duel_web_env() {
  local acorn
  acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m1 -E '/acorn$' || true)
  if [ -n "$acorn" ]; then
    local modules
    modules=$(dirname "$acorn")
    case ":${NODE_PATH:-}:" in
      *":$modules:"*) ;;
      *) export NODE_PATH="$modules${NODE_PATH:+:$NODE_PATH}" ;;
    esac
  fi
  # emscripten's cache is Debian's frozen one; nothing is fetched or built into it.
  export EM_FROZEN_CACHE=1
}

# emcc must never see the host's /usr/include (its C headers are glibc's, not emscripten's):
# the header-only libraries the game uses are reached through a folder that links them alone.
duel_web_headers() {
  local dir="$1/include"
  mkdir -p "$dir"
  local lib
  for lib in glm nlohmann stb; do
    if [ ! -e "$dir/$lib" ]; then
      ln -sfn "/usr/include/$lib" "$dir/$lib"
    fi
  done
}

# The machine's Debian sources, as deb-src lines of a list the build keeps to itself.
duel_web_source_list() {
  local out="$1"
  local tmp="$out.tmp"
  : >"$tmp"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$tmp"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # One deb822 stanza per blank-line-separated block: Types, URIs, Suites, Components, Signed-By.
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && suites != "") {
          opt = signed != "" ? "[signed-by=" signed "] " : ""
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb-src " opt u[i] " " s[j] " " comps
        }
        types = uris = suites = comps = signed = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "Types") types = $0; else if (key == "URIs") uris = $0
        else if (key == "Suites") suites = $0; else if (key == "Components") comps = $0
        else if (key == "Signed-By") signed = $0 }
      END { flush() }
    ' "$f" >>"$tmp"
  done
  sort -u "$tmp" >"$out"
  rm -f "$tmp"
  [ -s "$out" ]
}

# Bullet for WebAssembly, from Debian's source package of the Bullet the desktop links, built
# with emscripten into DIR/bullet/install. Only the three libraries the game uses.
duel_web_bullet() {
  local root="$1/bullet"
  local install="$root/install"
  if [ -f "$install/.built" ]; then
    return 0
  fi
  local start=$SECONDS
  mkdir -p "$root/apt/lists/partial" "$root/apt/archives/partial" "$root/apt/none" "$root/src"
  local apt=(apt-get -q
    -o Dir::Etc::SourceList="$root/apt/sources.list"
    -o Dir::Etc::SourceParts="$root/apt/none"
    -o Dir::State::Lists="$root/apt/lists"
    -o Dir::Cache::Archives="$root/apt/archives"
    -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache=""
    -o APT::Sandbox::User=root)
  if [ ! -d "$root/src/source" ]; then
    if ! duel_web_source_list "$root/apt/sources.list"; then
      echo "No Debian package sources found in /etc/apt to make a deb-src list of" >&2
      return 1
    fi
    echo "Fetching Debian's Bullet source package"
    "${apt[@]}" update >"$root/apt/update.log" 2>&1 || { cat "$root/apt/update.log" >&2; return 1; }
    rm -rf "$root/src/unpack"
    mkdir -p "$root/src/unpack"
    (cd "$root/src/unpack" && "${apt[@]}" source bullet) >"$root/apt/source.log" 2>&1 ||
      { cat "$root/apt/source.log" >&2; return 1; }
    local tree
    tree=$(find "$root/src/unpack" -mindepth 1 -maxdepth 1 -type d -name 'bullet-*' | head -n1)
    if [ -z "$tree" ] || [ ! -f "$tree/CMakeLists.txt" ]; then
      echo "The Bullet source package did not unpack to a CMake tree" >&2
      return 1
    fi
    mv "$tree" "$root/src/source"
    rm -rf "$root/src/unpack"
  fi
  echo "Building Bullet for WebAssembly"
  # Bullet's own CMake switches: no demos, extras, tests or double precision; the desktop's
  # libbullet is single precision too, so both builds compute with the same floats.
  emcmake cmake -S "$root/src/source" -B "$root/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" \
    -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF \
    >"$root/configure.log" 2>&1 || { cat "$root/configure.log" >&2; return 1; }
  cmake --build "$root/build" -j "$(nproc)" --target BulletDynamics BulletCollision LinearMath \
    >"$root/build.log" 2>&1 || { tail -n 50 "$root/build.log" >&2; return 1; }
  # Headers and the three archives only (installing everything would want the targets not built).
  mkdir -p "$install/include/bullet" "$install/lib"
  (cd "$root/src/source/src" && find . -name '*.h' -print0 | xargs -0 cp --parents -t "$install/include/bullet")
  find "$root/build" -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' -o -name 'libLinearMath.a' |
    xargs -I{} cp {} "$install/lib/"
  local n
  n=$(find "$install/lib" -name '*.a' | wc -l)
  if [ "$n" -ne 3 ]; then
    echo "Bullet for WebAssembly: expected 3 libraries, found $n" >&2
    return 1
  fi
  echo "Bullet for WebAssembly built in $((SECONDS - start)) s"
  touch "$install/.built"
}

duel_web_prepare() {
  mkdir -p "$1"
  local dir
  dir=$(cd "$1" && pwd)
  duel_install_packages "${DUEL_WEB_PACKAGES[@]}"
  duel_web_env
  duel_web_headers "$dir"
  duel_web_bullet "$dir"
}

duel_web_build() {
  duel_web_prepare build/web
  if [ ! -f build/web/game/build.ninja ]; then
    cmake --preset web >/dev/null
  fi
  local out rc=0
  out=$(cmake --build --preset web -j "$(nproc)" 2>&1) || rc=$?
  # Nothing to say when nothing was built.
  printf '%s\n' "$out" | grep -v -E '^(\[0/[0-9]+\] Re-checking globbed directories|ninja: no work to do)' || true
  return "$rc"
}
