# End-to-end runs of the kivimg binary, one CTest test per scenario (RunKivimg.cmake).
foreach(scenario help man completion list demo info convert gif apply streams bad-option bad-file)
  add_test(NAME kivimg.${scenario}
           COMMAND ${CMAKE_COMMAND} -DKIVIMG=$<TARGET_FILE:kivimg>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kivimg-runs/${scenario}
                   -DSCENARIO=${scenario} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DMANPAGE=$<TARGET_FILE_DIR:kivimg>/kivimg.1 -P ${CMAKE_CURRENT_LIST_DIR}/RunKivimg.cmake)
endforeach()
# The demo gallery's commands and pages (GalleryCheck.cmake).
foreach(check commands browser)
  add_test(NAME kivimg.gallery-${check}
           COMMAND ${CMAKE_COMMAND} -DKIVIMG=$<TARGET_FILE:kivimg>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kivimg-runs/gallery-${check}
                   -DCHECK=${check} -P ${CMAKE_CURRENT_LIST_DIR}/GalleryCheck.cmake)
  set_tests_properties(kivimg.gallery-${check} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: chromium")
endforeach()
