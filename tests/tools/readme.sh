#!/usr/bin/env bash
# The commands of README.md and of every page under docs/, as a reader would type them: each
# GoogleTest filter they quote runs at least one test, each ctest pattern selects at least one, each
# program they name below build/tools or build/tests is built, each script they name is in the
# checkout, and each page of docs/ they name is there; every page of docs/ is named by the README.
set -uo pipefail
source=$1
build=$2
fail() { echo "FAIL: $*"; exit 1; }
checked=0

# check_page FILE: the commands of one page.
check_page() {
    local page=$1 name=${1#"$source"/} program filter pattern count
    while read -r program filter; do
        [ -x "$build/${program#build/}" ] || fail "$name runs $program, which the build does not make"
        count=$("$build/${program#build/}" --gtest_filter="$filter" --gtest_list_tests | grep -c '^  ')
        [ "$count" -gt 0 ] || fail "$name: $program --gtest_filter='$filter' runs no test"
        checked=$((checked + 1))
    done < <(grep -o "build/tests/[A-Za-z0-9_]* --gtest_filter='[^']*'" "$page" |
             sed "s/ --gtest_filter='\(.*\)'$/ \1/")

    while read -r pattern; do
        count=$(ctest --test-dir "$build" -N -R "$pattern" | sed -n 's/^Total Tests: //p')
        [ "${count:-0}" -gt 0 ] || fail "$name: ctest --test-dir build -R $pattern selects no test"
        checked=$((checked + 1))
    done < <(grep -o 'ctest --test-dir build -R [^` ]*' "$page" | awk '{print $5}')

    for program in $(grep -o 'build/\(tools\|tests\)/[A-Za-z0-9_./-]*[A-Za-z0-9_]' "$page" | sort -u); do
        [ -x "$build/${program#build/}" ] || fail "$name names $program, which the build does not make"
        checked=$((checked + 1))
    done

    # Scripts named by their path under scripts/ or by a name alone (gather.sh): a reader must find them.
    for program in $(grep -o '[^A-Za-z0-9_./-]scripts/[A-Za-z0-9_./-]*[A-Za-z0-9_]\|[A-Za-z0-9_-]*\.sh\b' "$page" | sed 's/^[^A-Za-z0-9_]//' | sort -u); do
        [ -e "$source/$program" ] || [ -n "$(find "$source" -path "$source/build*" -prune -o -name "${program##*/}" -print -quit)" ] ||
            fail "$name names $program, which is not in the checkout"
        checked=$((checked + 1))
    done

    for doc in $(grep -o 'docs/[A-Za-z0-9_-]*\.md' "$page" | sort -u); do
        [ -f "$source/$doc" ] || fail "$name names $doc, which is not in the checkout"
        checked=$((checked + 1))
    done
}

check_page "$source/README.md"
[ "$checked" -ge 3 ] || fail "found only $checked commands in the README: has its wording changed?"
for page in "$source"/docs/*.md; do
    [ -e "$page" ] || continue
    grep -q "docs/${page##*/}" "$source/README.md" || fail "README.md does not lead to docs/${page##*/}"
    check_page "$page"
done
echo "ok: $checked commands"
