# End-to-end runs of the kivimg binary, one CTest test per scenario (RunKivimg.cmake).
foreach(scenario help man completion list demo info convert gif apply streams bad-option bad-file)
  add_test(NAME kivimg.${scenario}
           COMMAND ${CMAKE_COMMAND} -DKIVIMG=$<TARGET_FILE:kivimg>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kivimg-runs/${scenario}
                   -DSCENARIO=${scenario} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DMANPAGE=$<TARGET_FILE_DIR:kivimg>/kivimg.1 -P ${CMAKE_CURRENT_LIST_DIR}/RunKivimg.cmake)
endforeach()
