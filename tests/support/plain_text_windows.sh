#!/usr/bin/env bash
# No code in src/ shows a text through QWhatsThis (its showText, or a widget's "What's This?" text, which it shows
# on Shift+F1) or QErrorMessage: both read their text as markup, loading the pictures it names, where the rule
# that keeps every label plain (kit/PlainText.h) cannot reach. Prints each use and fails when there is one.
set -eu
src="${1:-$(dirname "$0")/../../src}"
cd "$src"
if grep -rnE --include='*.h' --include='*.cpp' 'WhatsThis|QErrorMessage' . | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//'; then
  echo "a window the plain-text rule does not reach is used (kit/PlainText.h)"
  exit 1
fi
echo "no window the plain-text rule does not reach is used"
