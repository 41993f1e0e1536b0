# Warnings, sanitizers and platform flags shared by every target.

add_compile_options(-Wall -Wextra)
if(TS770_WERROR)
  add_compile_options(-Werror)
endif()
# A unity build (CMAKE_UNITY_BUILD, as CI's trees are built) compiles a folder's sources as
# includes of one file. GCC then takes a test's fixture in an anonymous namespace for a
# header's type used in another translation unit, which it is not.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(TS770_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TS770_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(WIN32)
  # Every PE binary is linked statically: Wine has no libwinpthread or libstdc++ DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# True when the Windows tree is built: Windows-only sources are added under this.
set(TS770_WINDOWS ${WIN32})
