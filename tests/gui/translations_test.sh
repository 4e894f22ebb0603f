#!/usr/bin/env bash
# Every tr() text of the window has its German words and every plural text
# its English forms: lupdate, run on copies of the .ts files, finds nothing
# new, unfinished or gone.
#   translations_test.sh SOURCE_DIR
set -euo pipefail
gui=$1/host/gui
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$gui"/translations/*.ts "$work/"
cd "$gui"
lupdate -no-obsolete -locations none ./*.cpp ./*.h -ts "$work/reelsift-gui_de.ts" >"$work/de.out"
lupdate -pluralonly -no-obsolete -locations none ./*.cpp ./*.h -ts "$work/reelsift-gui_en.ts" >"$work/en.out"
status=0
for language in de en; do
    if grep -n 'type="unfinished"' "$work/reelsift-gui_$language.ts"; then
        echo "reelsift-gui_$language.ts lacks the translations above" >&2
        status=1
    fi
    if ! cmp -s "$work/reelsift-gui_$language.ts" "$gui/translations/reelsift-gui_$language.ts"; then
        diff "$gui/translations/reelsift-gui_$language.ts" "$work/reelsift-gui_$language.ts" >&2 || true
        echo "reelsift-gui_$language.ts is not what lupdate makes of the sources" >&2
        status=1
    fi
done
exit $status
