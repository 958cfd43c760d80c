#!/usr/bin/env bash
# Makes the Debian packages from the built programs (CPack, into a folder of
# its own) and checks them with packaging/check-package and lintian.
# usage: package_contents_test.sh CPACK CPACK_CONFIG CHECK_PACKAGE
set -eu
cpack=$1 config=$2 check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# lintian leaves files of its own in the temporary folder: let it use ours.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
"$cpack" -G DEB --config "$config" -B "$work" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
# This build is not made with Debian's flags (nor, under the sanitizers, as
# a release would be): lintian's errors fail, its warnings are only shown.
VISTREL_LINTIAN_FAIL_ON=error bash "$check" --lintian "$work"/vistrel-*.deb
