# Sourced by the scripts: the Debian packages the project needs to build and
# run (PACKAGES) and, on top of them, to run every test (TEST_PACKAGES), and
# a function that installs the ones missing (as root, or with sudo; otherwise
# it prints the apt-get line to run and fails).

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-wayland libgl-dev libgtest-dev libbenchmark-dev libx11-dev libxtst-dev
  libwayland-dev
  fontconfig fonts-dejavu-core
  xvfb xauth xdotool x11-utils
  desktop-file-utils openbox wmctrl
)

TEST_PACKAGES=(
  sway wtype grim       # a headless Wayland compositor, keys, screenshots
  dpkg-dev file lintian # building the Debian package and checking it
)

ensure_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Please install these packages first:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
