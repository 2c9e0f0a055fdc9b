# osv_json: the header-only JSON library of the build machine (Debian's
# nlohmann-json3-dev). The Windows build takes the same header, from a folder
# of the build tree that holds only it, so that no other header of the build
# machine comes before the cross compiler's own.
find_path(OSV_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(osv_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(osv_json_dir ${PROJECT_BINARY_DIR}/json-include)
    file(MAKE_DIRECTORY ${osv_json_dir})
    file(CREATE_LINK ${OSV_JSON_INCLUDE_DIR}/nlohmann ${osv_json_dir}/nlohmann SYMBOLIC)
    target_include_directories(osv_json SYSTEM INTERFACE ${osv_json_dir})
else()
    target_include_directories(osv_json SYSTEM INTERFACE ${OSV_JSON_INCLUDE_DIR})
endif()
