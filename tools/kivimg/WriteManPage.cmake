# cmake -DKIVIMG=path/to/kivimg -DOUT=kivimg.1 -P WriteManPage.cmake: the manual page
# as the tool prints it, written only when the tool succeeds.
execute_process(COMMAND "${KIVIMG}" help --man OUTPUT_FILE "${OUT}.new" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${OUT}.new")
  message(FATAL_ERROR "kivimg help --man failed: ${status}")
endif()
file(RENAME "${OUT}.new" "${OUT}")
