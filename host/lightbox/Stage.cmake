# cmake -DSRC=<host/lightbox> -DAPP=<application folder> -P Stage.cmake
# Lays out the application folder's lightbox packages from the installed npm packages. Each
# package folder gets only what the page needs and its licence; the tree below a package folder
# is copied to every published site, and its top two levels become head includes.
set(npm "${SRC}/node_modules")
set(lb "${APP}/lightbox")
file(REMOVE_RECURSE "${lb}")

file(COPY "${npm}/magnific-popup/dist/jquery.magnific-popup.min.js" "${npm}/magnific-popup/dist/magnific-popup.css"
          "${npm}/magnific-popup/LICENSE" "${SRC}/magnificpopup/lightbox.ini"
     DESTINATION "${lb}/magnificpopup")

file(COPY "${npm}/@staaky/strip/dist/js/strip.pkgd.min.js" "${SRC}/stripjs/NOTICE.txt" "${SRC}/stripjs/lightbox.ini"
     DESTINATION "${lb}/stripjs")
# The style sheet finds its pictures in strip-skins/ beside it.
file(COPY "${npm}/@staaky/strip/dist/css/strip.css" "${npm}/@staaky/strip/dist/css/strip-skins"
     DESTINATION "${lb}/stripjs/css")

file(COPY "${npm}/glightbox/dist/js/glightbox.min.js" "${npm}/glightbox/dist/css/glightbox.min.css"
          "${npm}/glightbox/LICENSE.md" "${SRC}/glightbox/lightbox.ini"
     DESTINATION "${lb}/glightbox")

file(COPY "${npm}/jquery/dist/jquery.min.js" DESTINATION "${APP}")
file(RENAME "${APP}/jquery.min.js" "${APP}/jquery-1.12.4.min.js")
file(TOUCH "${STAMP}")
