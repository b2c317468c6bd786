# Sourced by the scripts: the Debian packages the project needs, those for
# running apart from those for testing, and a function that installs the ones missing (as root, or with sudo; otherwise
# it prints the apt-get line to run and fails).

# Building and running the programs.
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-wayland libgl-dev libx11-dev libpng-dev libjpeg-dev zlib1g-dev
  libheif-dev libjxl-dev  # HEIF and AVIF (with their HEVC and AV1 decoders), JPEG XL
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins
  liblcms2-dev  # pictures' colour profiles
  libtiff-dev   # where libtiff's messages go under Qt's TIFF reader
  fontconfig fonts-dejavu-core
)
# The tests, benchmarks and screenshots besides.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev libxtst-dev libxdamage-dev
  libheif-examples libjxl-tools  # HEIF, AVIF and JPEG XL pictures made and decoded for reference
  xvfb xauth xdotool x11-utils dbus  # dbus: a session bus for measuring as on a desktop
  desktop-file-utils openbox wmctrl
  sway wtype grim libwayland-dev  # a headless Wayland compositor, keys, screenshots, clicks
  dpkg-dev file lintian           # building the Debian package and checking it
  appstream man-db                # checking its software-centre entries and manuals
  liblcms2-utils colord-data libgs-common  # colour references: lcms2's own converter, ICC profiles
)
PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
# Only scripts/bench-pictures: the programs it measures beside the viewers,
# two image viewers (eog reading HEIF through heif-gdk-pixbuf), a thumbnailer
# and heif-enc. Nothing else needs them.
BENCH_PICTURES_PACKAGES=(feh libvips-tools eog heif-gdk-pixbuf libheif-examples)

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
