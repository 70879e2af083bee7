# Imported targets for the third-party libraries: zlib from Debian's mingw
# package, expat and minizip as built by scripts/setup.sh.
find_library(NUV_ZLIB NAMES libz.a z REQUIRED)
add_library(nuv_zlib STATIC IMPORTED GLOBAL)
set_target_properties(nuv_zlib PROPERTIES IMPORTED_LOCATION ${NUV_ZLIB})

if(EXISTS "${NUV_DEPS_DIR}/lib/libexpat.a")
  add_library(nuv_expat STATIC IMPORTED GLOBAL)
  set_target_properties(nuv_expat PROPERTIES
    IMPORTED_LOCATION "${NUV_DEPS_DIR}/lib/libexpat.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NUV_DEPS_DIR}/include"
    INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
endif()
if(EXISTS "${NUV_DEPS_DIR}/lib/libminizip.a")
  add_library(nuv_minizip STATIC IMPORTED GLOBAL)
  set_target_properties(nuv_minizip PROPERTIES
    IMPORTED_LOCATION "${NUV_DEPS_DIR}/lib/libminizip.a"
    INTERFACE_INCLUDE_DIRECTORIES "${NUV_DEPS_DIR}/include"
    INTERFACE_LINK_LIBRARIES nuv_zlib)
endif()
