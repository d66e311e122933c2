#!/usr/bin/env bash
# Copies the project's source tree to DEST without its build folders, as a new user's machine would have it:
# from a clone, the files git tracks and the new ones it does not ignore; from an archive (no .git, or no git
# installed), every file but the top-level build*/ folders.
# Usage: copy-source.sh SOURCE_DIR DEST_DIR
set -euo pipefail
source_dir=$1
dest=$2
mkdir -p "$dest"
# A clone is a folder that is its work tree's top: an archive unpacked inside another clone is no clone.
top=$(command -v git >/dev/null && git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(realpath "$top")" = "$(realpath "$source_dir")" ]; then
  git -C "$source_dir" ls-files -co --exclude-standard -z | tar -C "$source_dir" --null -T - -cf - | tar -C "$dest" -xf -
else
  tar -C "$source_dir" --anchored --exclude='./build*' --exclude=./.git -cf - . | tar -C "$dest" -xf -
fi
