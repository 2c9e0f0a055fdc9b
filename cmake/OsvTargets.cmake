# Shared settings for the project's own targets.

function(osv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(OSV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
