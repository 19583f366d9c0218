#!/usr/bin/env bash
# Installs what is missing, builds a program of the suite with the data of
# its working folder (language folders, rule book, help, sounds) and starts
# it in that folder, build/bin/.
#   ./run.sh                      the chief judge's program (TavixObmann)
#   ./run.sh TavixKampfrichter    any other program, by its name
#   ./run.sh TavixAnzeige --id=1  arguments after the name go to the program
# BUILD_JOBS sets the number of build jobs (default: all cores), BUILD_DIR the
# build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"
program=${1:-TavixObmann}
[ $# -gt 0 ] && shift
case "$program" in
  TavixObmann) target=obmann ;;
  TavixKampfrichter) target=kampfrichter ;;
  TavixInfoTerm) target=infoterm ;;
  TavixAnzeige) target=anzeige ;;
  TavixNetMon) target=netmon ;;
  "Tavix Internet Adapter") target=inetadapter ;;
  *) echo "run.sh: unknown program '$program' (TavixObmann, TavixKampfrichter, TavixInfoTerm," \
          "TavixAnzeige, TavixNetMon or \"Tavix Internet Adapter\")" >&2; exit 2 ;;
esac
./tools/setup-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_JOBS=${BUILD_JOBS:-$(nproc)}
./tools/configure.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS" --target "$target" runtime_data tavix_language_de reglement_html_de
cd "$BUILD_DIR/bin"
exec "./$program" "$@"
