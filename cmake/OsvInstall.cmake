# What `cmake --install` puts down, in the same layout on every platform
# (scripts/package archives exactly this tree):
#
#   bin/       the plug-in library (osv_ifilter64.dll, libosv_ifilter64.so),
#              osvconvert, which loads the library beside itself, and the
#              isolated filter host osvfilterhost, which the library looks
#              for beside itself
#   filters/   the chunk-script filter: a test and demonstration filter, not
#              one for real documents, with its README
#   README.md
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
# The project has no licence file yet; it goes beside README.md when it has.
install(FILES README.md DESTINATION . COMPONENT runtime)
install(FILES filters/README.md DESTINATION filters COMPONENT runtime)
