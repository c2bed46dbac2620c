# Strict warnings for the project's own targets; errors only with KIV_WERROR, which
# CI (./dev.sh test) turns on, so that a consumer's newer compiler cannot break
# their build over a new warning.
option(KIV_WERROR "Treat warnings in the project's own code as errors" OFF)
function(kiv_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KIV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
