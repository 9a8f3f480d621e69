# rfsym_warnings(target): the project's warning set, errors with RFSYM_WERROR.
function(rfsym_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast>)
  if(RFSYM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
