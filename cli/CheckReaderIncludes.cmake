# Fails where a source of the report reader includes anything of the program's layers: the reader reads
# reports and renders them, and must build and run beside nothing but Qt. Its own folders, Qt's headers
# and the standard library's are all it may include. Run by the build before the reader is compiled
# (cmake -DSOURCES=a;b -DSTAMP=file -P CheckReaderIncludes.cmake); the reader's include root
# (cli/CMakeLists.txt) already leaves the program's folders unfound, and this names the line.
set(allowed "^(cli/(report|writers|compare)/[A-Za-z0-9_]+\\.h|[A-Za-z0-9_]+\\.h)$")
set(faults "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"([^\"]*)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "${allowed}")
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
    elseif(line MATCHES "<(benchmark|gtest|gmock)/")
      string(APPEND faults "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The report reader includes what is not its own, Qt's or the standard library's:${faults}")
endif()
file(WRITE "${STAMP}" "")
