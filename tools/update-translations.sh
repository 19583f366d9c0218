#!/usr/bin/env bash
# Refreshes the translation source of the programs' texts (lang/DE/Lumo.ts)
# from the sources. German is the source language; translators copy this file
# into their language folder as Lumo.ts and fill in the translations.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate -locations none -no-obsolete -source-language de_DE -target-language de_DE \
  common apps -ts lang/DE/Lumo.ts
