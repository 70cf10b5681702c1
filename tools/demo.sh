#!/usr/bin/env bash
# Builds what the main job needs (swhost, the module, the lightbox packages, the user guide) and
# runs it: a demo site of generated pictures, published with swhost into out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
started=$SECONDS
cmake --preset release >/dev/null
cmake --build --preset demo
echo "Built in $((SECONDS - started)) s."

swhost=build/app/swhost
work=out/demo-project
rm -rf "$work" out/demo
# The pictures are drawn by swhost itself: nothing is downloaded.
"$swhost" samples "$work/images" --count 30
"$swhost" new "$work/demo.swp" --title "Rowquilt Pro demo" --images "$work/images"
# Captions on hover, 12 images per load-more page, the magnificpopup lightbox.
"$swhost" set "$work/demo.swp" gallery1 m_nCaptionDisplay=2 m_nCaptionVAlign=2 m_nImagesPerPage=12 \
  m_nRowHeight=180 m_strLightbox=magnificpopup
# The images are published web-sized and without metadata; the wider samples are scaled down to
# 1,600 pixels on their long edge. The summary line goes to standard error.
"$swhost" publish "$work/demo.swp" out/demo --image-size 1600 >/dev/null
echo
echo "The demo site is published. Open this page in a browser:"
echo "  $(pwd)/out/demo/index.html"
