# Warnings, sanitizers and platform flags shared by every target.

add_compile_options(-Wall -Wextra)
if(TS770_WERROR)
  add_compile_options(-Werror)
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
