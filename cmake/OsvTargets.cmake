# Shared settings for the project's own targets.

function(osv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # A polymorphic class is deleted through its base only with a virtual
    # destructor. Not on Windows, whose COM interfaces have public non-virtual
    # destructors by their binary contract (objects go with Release).
    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -Wnon-virtual-dtor)
    endif()
    if(OSV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
