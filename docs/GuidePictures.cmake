# The user guide's pictures of the property sheet, made by `swhost edit --screenshot` from a
# small project, so that the guide shows what the program draws.
#   cmake -DSWHOST=<swhost> -DWORK=<scratch folder> -DOUT=<pictures folder> -P GuidePictures.cmake
foreach(var SWHOST WORK OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GuidePictures.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK} ${OUT})
file(MAKE_DIRECTORY ${WORK}/pictures)
# swhost new wants image files; the sheet shows only their names, which are replaced below by
# the paths a reader of the guide would have.
file(WRITE ${WORK}/pictures/harbour.jpg "picture")

# The scratch folder holds the run's per-user settings (the address history), so the pictures
# do not depend on, nor write to, the settings of whoever builds.
set(run ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${WORK}/config HOME=${WORK}
        QT_QPA_PLATFORM=offscreen ${SWHOST})
set(pictures "/home/user/pictures")
set(entries
    "${pictures}/harbour.jpg|Harbour|||"
    "${pictures}/lighthouse.jpg|Lighthouse|The old lighthouse at dusk.|https://example.org/lighthouse|_blank"
    "${pictures}/dunes.jpg|Dunes|||"
    "${pictures}/market.jpg|Market|||"
    "${pictures}/old-town.jpg|Old town|||"
    "${pictures}/pier.jpg|Pier|||")
string(REPLACE ";" "\n" entries "${entries}")

foreach(step
    "new;${WORK}/site.swp;--title;My pictures;--images;${WORK}/pictures"
    "set;${WORK}/site.swp;1;m_arrImages=${entries};m_strCaptionFont=DejaVu Sans"
    "edit;${WORK}/site.swp;--screenshot;${OUT};--dpi;96")
  execute_process(COMMAND ${run} ${step} RESULT_VARIABLE result OUTPUT_QUIET
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "swhost ${step}: ${error}")
  endif()
endforeach()
