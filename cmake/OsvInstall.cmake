# What `cmake --install` puts down, in the same layout on every platform
# (scripts/package archives exactly this tree):
#
#   bin/       the plug-in library (osv_ifilter64.dll, libosv_ifilter64.so),
#              osvconvert, which loads the library beside itself, and the
#              isolated filter host osvfilterhost, which the library looks
#              for beside itself
#   filters/   the chunk-script filter: a test and demonstration filter, not
#              one for real documents, with its README
#   licenses/  the licence's text and the notices of the third-party code
#              the programs contain, copied from the system's packages
#   LICENSE, README.md
#
# All of it is the component "runtime". The Windows import libraries, which
# nothing links against (the engine loads the DLL by path), are the
# component "development" and stay out of a plain install.

# The programs that go beside the library.
set(osv_installed_programs osvconvert osvfilterhost)

install(TARGETS osv_ifilter64 ${osv_installed_programs}
    RUNTIME DESTINATION bin COMPONENT runtime
    LIBRARY DESTINATION bin COMPONENT runtime
    ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
install(TARGETS osv_chunk_script_filter
    RUNTIME DESTINATION filters COMPONENT runtime
    LIBRARY DESTINATION filters COMPONENT runtime
    ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
install(FILES LICENSE README.md DESTINATION . COMPONENT runtime)
install(FILES filters/README.md DESTINATION filters COMPONENT runtime)

# The repository keeps no copied licence texts: the standard text of the
# licence and the notices of what the binaries contain come from the
# system's copies (Debian's paths by default), each under licenses/ by the
# name given here. osvconvert holds nlohmann-json (header-only); the Windows
# build links the mingw-w64 runtime and its threads library statically; the
# Linux filter host links libseccomp (dynamically) for its sandbox.
set(OSV_LICENCE_TEXT /usr/share/common-licenses/Apache-2.0 CACHE FILEPATH
    "The Apache License 2.0's standard text, installed as licenses/Apache-2.0")
set(osv_notices
    Apache-2.0=${OSV_LICENCE_TEXT}
    nlohmann-json=/usr/share/doc/nlohmann-json3-dev/copyright)
if(WIN32)
    list(APPEND osv_notices mingw-w64=/usr/share/doc/mingw-w64-x86-64-dev/copyright)
else()
    list(APPEND osv_notices libseccomp=/usr/share/doc/libseccomp-dev/copyright)
endif()
foreach(notice IN LISTS osv_notices)
    string(REGEX REPLACE "=.*" "" name "${notice}")
    string(REGEX REPLACE "^[^=]*=" "" file "${notice}")
    if(NOT EXISTS "${file}")
        message(WARNING "${file} is missing: cmake --install cannot put licenses/${name} in place")
    endif()
    install(FILES "${file}" DESTINATION licenses RENAME "${name}" COMPONENT runtime)
endforeach()
