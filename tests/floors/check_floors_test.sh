#!/usr/bin/env bash
# The floors check against small trees: it passes a tree that keeps to its rooms, and fails each
# include that crosses them, naming the file.
set -uo pipefail
check=${1:?usage: check_floors_test.sh path/to/check-floors}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that keeps to its floors and rooms, with one line of each allowed kind.
make_tree() {
  local root=$1
  rm -rf "$root"
  mkdir -p "$root"/platform "$root"/app/{core,ui,account,discover,chat,shell}
  mkdir -p "$root"/app/workbench/{core,copy,kit,page,script,assets,storyboard}
  echo '#include "platform/clock.h"' >"$root/app/core/http.h"
  echo '#include "app/core/http.h"' >"$root/app/ui/theme.h"
  echo '#include "app/ui/theme.h"' >"$root/app/account/session.h"
  echo '#include "app/account/session.h"' >"$root/app/discover/feed.h"
  echo '#include "app/account/session.h"' >"$root/app/workbench/core/controller.h"
  echo '#include "app/workbench/core/controller.h"' >"$root/app/workbench/copy/copy.h"
  printf '#include "app/workbench/core/controller.h"\n#include "app/workbench/copy/copy.h"\n' >"$root/app/workbench/kit/card.h"
  printf '#include "app/workbench/kit/card.h"\n#include "app/workbench/script/board.h"\n' >"$root/app/workbench/script/body.h"
  echo '#include "app/workbench/copy/copy.h"' >"$root/app/workbench/assets/body.h"
  echo '#include "app/workbench/kit/card.h"' >"$root/app/workbench/storyboard/body.h"
  printf '#include "app/workbench/script/body.h"\n#include "app/workbench/assets/body.h"\n' >"$root/app/workbench/page/bodies.h"
  printf '#include "app/workbench/page/bodies.h"\n#include "app/discover/feed.h"\n' >"$root/app/shell/routes.h"
  echo '#include "app/shell/routes.h"' >"$root/app/app_main.cpp"
}

make_tree "$work/clean"
if ! out=$("$check" "$work/clean" 2>&1); then
  echo "FAIL: a tree that keeps to its rooms was refused:"; echo "$out"; failures=$((failures + 1))
fi

# Each case: a file of the tree, the include it gets, what the report must name.
cases=(
  "app/workbench/script/body.h|app/workbench/assets/body.h|another step or the page"
  "app/workbench/assets/body.h|app/workbench/page/bodies.h|another step or the page"
  "app/workbench/storyboard/body.h|app/workbench/script/body.h|another step or the page"
  "app/workbench/core/controller.h|app/workbench/script/body.h|another workbench room"
  "app/workbench/core/controller.h|app/workbench/copy/copy.h|another workbench room"
  "app/workbench/copy/copy.h|app/workbench/kit/card.h|a room other than core/"
  "app/workbench/kit/card.h|app/workbench/assets/body.h|a room other than core/ and copy/"
  "app/discover/feed.h|app/workbench/core/controller.h|another feature"
  "app/workbench/script/body.h|app/discover/feed.h|another feature"
  "app/account/session.h|app/chat/socket.h|another feature"
  "app/workbench/page/bodies.h|app/shell/routes.h|a floor above it"
  "app/ui/theme.h|app/workbench/kit/card.h|a floor above it"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include what <<<"$c"
  tree="$work/case"
  make_tree "$tree"
  echo "#include \"$include\"" >>"$tree/$file"
  if out=$("$check" "$tree" 2>&1); then
    echo "FAIL: $file including $include passed"; failures=$((failures + 1))
  elif ! grep -q "$what" <<<"$out" || ! grep -q "$file" <<<"$out"; then
    echo "FAIL: $file including $include was refused without naming it as $what:"; echo "$out"
    failures=$((failures + 1))
  fi
done

[ $failures -eq 0 ] && echo "check_floors_test: all cases passed"
exit $((failures > 0))
