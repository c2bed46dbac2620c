# The demo gallery of the built-in sample picture checked from outside:
#   cmake -DKIVIMG=... -DWORK=dir -DCHECK=commands|browser -P GalleryCheck.cmake
# commands: the command lines both pages show, run by the shell in the gallery
#           folder, make the same bytes as the pictures they stand with;
# browser:  headless Chromium loads every picture of both pages, and every link leads
#           to a file or anchor that is there; nothing is fetched from the network.
#           Without Chromium the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(G "${WORK}/g")

if(CHECK STREQUAL "browser")
  find_program(CHROMIUM NAMES chromium chromium-browser)
  if(NOT CHROMIUM)
    message("SKIPPED: chromium is not installed (Debian package chromium)")
    return()
  endif()
endif()

execute_process(COMMAND "${KIVIMG}" demo --out g WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "kivimg demo: status ${status}\n${err}")
endif()

function(html_unescape var text)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "commands")
  file(READ "${G}/index.html" html)
  file(READ "${G}/transitions.html" transitions)
  # Semicolons would split CMake lists; they are put back in each command.
  string(REPLACE ";" "@SEMICOLON@" html "${html}${transitions}")
  # A line each: the picture (the first link or image) and the command under it.
  string(REGEX MATCHALL "<(div class=\"card\"|figure class=\"transition\"><img)[^\n]*" cards "${html}")
  get_filename_component(bin "${KIVIMG}" DIRECTORY)
  set(ENV{PATH} "${bin}:$ENV{PATH}")
  set(seen "")
  set(ran 0)
  foreach(card ${cards})
    string(REGEX MATCH "(href|src)=\"([^\"]*)\"" _ "${card}")
    set(file "${CMAKE_MATCH_2}")
    string(REGEX MATCH "<code class=\"cmd\">([^<]*)</code>" _ "${card}")
    string(REPLACE "@SEMICOLON@" ";" line "${CMAKE_MATCH_1}")
    html_unescape(line "${line}")
    # The first of each command, every apply that names a depth, a selection or a
    # second picture, and processes that draw random numbers after others have.
    string(REGEX MATCH "^kivimg [a-z-]+" word "${line}")
    list(FIND seen "${word}" at)
    if(NOT at EQUAL -1 AND NOT line MATCHES "--work-depth|--select|--[a-z-]+ original.png original.png|apply (noisify|splash|shift) ")
      continue()
    endif()
    list(APPEND seen "${word}")
    file(RENAME "${G}/${file}" "${G}/${file}.expected")
    execute_process(COMMAND sh -c "${line}" WORKING_DIRECTORY "${G}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT status STREQUAL "0" OR NOT EXISTS "${G}/${file}")
      message(FATAL_ERROR "${line}: status ${status}, made no ${file}\n${err}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${G}/${file}" "${G}/${file}.expected"
                    RESULT_VARIABLE differ)
    if(NOT differ STREQUAL "0")
      message(FATAL_ERROR "${line}: ${file} differs from the gallery's")
    endif()
    math(EXPR ran "${ran} + 1")
  endforeach()
  if(ran LESS 10)
    message(FATAL_ERROR "only ${ran} gallery commands found in:\n${html}")
  endif()
  # Thumbnails fit 192 x 144 and keep the aspect.
  execute_process(COMMAND "${KIVIMG}" info "${G}/thumbs/invert.png" OUTPUT_VARIABLE info)
  if(NOT info MATCHES "size: +192 x 144\n")
    message(FATAL_ERROR "thumbs/invert.png:\n${info}")
  endif()
  return()
endif()

# Reports, once the page has loaded, the pictures that did not load, the links to
# anchors that are missing, every file linked to and any resource not read from a file.
set(probe [=[
<script>
addEventListener('load', () => {
  const out = ['images ' + document.images.length];
  for (const img of document.images)
    if (!img.complete || img.naturalWidth === 0) out.push('broken ' + img.getAttribute('src'));
  for (const a of document.querySelectorAll('a[href]')) {
    const href = a.getAttribute('href');
    if (!href.startsWith('#')) out.push('file ' + href);
    else if (!document.getElementById(href.slice(1))) out.push('missing ' + href);
  }
  for (const e of performance.getEntriesByType('resource'))
    if (!e.name.startsWith('file:')) out.push('network ' + e.name);
  const pre = document.createElement('pre');
  pre.id = 'gallery-check';
  pre.textContent = '\n' + out.join('\n') + '\n';
  document.body.appendChild(pre);
});
</script>
]=])
foreach(page index transitions)
  file(READ "${G}/${page}.html" html)
  if(html MATCHES "(src|href)=\"[a-z]+:")
    message(FATAL_ERROR "${page}.html refers to something outside the gallery")
  endif()
  string(REGEX MATCHALL "<img " images "${html}")
  list(LENGTH images expected)
  string(REPLACE "</body>" "${probe}</body>" probed "${html}")
  file(WRITE "${G}/probe-${page}.html" "${probed}")
  execute_process(COMMAND "${CHROMIUM}" --headless --no-sandbox --disable-gpu --no-first-run
                          --user-data-dir=${WORK}/profile --virtual-time-budget=20000 --dump-dom
                          "file://${G}/probe-${page}.html"
                  RESULT_VARIABLE status OUTPUT_VARIABLE dom ERROR_QUIET TIMEOUT 180)
  if(NOT dom MATCHES "<pre id=\"gallery-check\">([^<]*)</pre>")
    message(FATAL_ERROR "${page}.html: Chromium (status ${status}) gave no report:\n${dom}")
  endif()
  string(REPLACE "\n" ";" report "${CMAKE_MATCH_1}")
  if(NOT report MATCHES "images ${expected};" OR expected EQUAL 0)
    message(FATAL_ERROR "${page}.html: ${expected} <img> tags, Chromium saw: ${report}")
  endif()
  foreach(entry ${report})
    if(entry MATCHES "^(broken|missing|network) ")
      message(FATAL_ERROR "${page}.html: ${entry}")
    elseif(entry MATCHES "^file (.*)")
      html_unescape(target "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${G}/${target}")
        message(FATAL_ERROR "${page}.html links to ${target}, which is not there")
      endif()
    endif()
  endforeach()
endforeach()
