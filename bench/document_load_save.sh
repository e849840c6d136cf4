#!/usr/bin/env bash
# Times load + save of a large PDF (2000 generated pages) by Tagsmith against
# `qpdf IN --object-streams=generate OUT` in the same run, with hyperfine, and
# prints the ratio and each side's peak memory.
# Usage: bench/document_load_save.sh [build-dir]   (default: build-bench)
# Needs: scripts/install-deps bench (hyperfine, Google Benchmark), ghostscript, qpdf.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
pages="${PAGES:-2000}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAGSMITH_BENCH=ON -DTAGSMITH_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target document_load_save >/dev/null
tool="$build/bench/document_load_save"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A 2000-page document: every page different, 60 lines of text in two fonts.
cat > "$work/pages.ps" <<PS
%!PS
/Helvetica findfont 10 scalefont /body exch def
/Times-Bold findfont 14 scalefont /head exch def
1 1 $pages {
  /page exch def
  head setfont 72 760 moveto (Chapter ) show page 10 string cvs show
  body setfont
  1 1 60 {
    /line exch def
    72 740 line 11 mul sub moveto
    (Page ) show page 10 string cvs show ( line ) show line 10 string cvs show
    ( - the quick brown fox jumps over the lazy dog -8-Your Name-8- {--Website--}) show
  } for
  showpage
} for
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$work/large.pdf" "$work/pages.ps"
echo "input: $(qpdf --show-npages "$work/large.pdf") pages, $(stat -c %s "$work/large.pdf") bytes"

hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$work/times.json" \
  -n tagsmith "$tool $work/large.pdf $work/out-tagsmith.pdf" \
  -n qpdf "qpdf $work/large.pdf --object-streams=generate $work/out-qpdf.pdf"

qpdf --check "$work/out-tagsmith.pdf" >/dev/null && echo "tagsmith output: qpdf --check clean"

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
tagsmith_kb="$(peak "$tool" "$work/large.pdf" "$work/out-tagsmith.pdf")"
qpdf_kb="$(peak qpdf "$work/large.pdf" --object-streams=generate "$work/out-qpdf.pdf")"

python3 - "$work/times.json" "$tagsmith_kb" "$qpdf_kb" "$(stat -c %s "$work/large.pdf")" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
tagsmith_kb, qpdf_kb, size = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print(f"mean time: tagsmith {results['tagsmith']:.3f} s, qpdf {results['qpdf']:.3f} s, "
      f"ratio tagsmith/qpdf {results['tagsmith'] / results['qpdf']:.2f}")
print(f"peak memory: tagsmith {tagsmith_kb / 1024:.1f} MB, qpdf {qpdf_kb / 1024:.1f} MB "
      f"(input {size / 1048576:.1f} MB; budget 4 x input + 64 MB = {4 * size / 1048576 + 64:.1f} MB)")
PY

# The memory budget on the corpus's largest files as well.
corpus="${TAGSMITH_SHARED_DIR:-../shared}/corpus/qpdf"
if [ -d "$corpus" ]; then
  for f in $(ls -S "$corpus"/*.pdf | head -5); do
    kb="$(peak "$tool" "$f" "$work/corpus-out.pdf" || true)"
    size="$(stat -c %s "$f")"
    echo "peak memory $(basename "$f"): $((kb / 1024)) MB for $((size / 1024)) KB (budget $((4 * size / 1048576 + 64)) MB)"
  done
fi
