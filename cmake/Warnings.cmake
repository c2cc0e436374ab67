# -Wall -Wextra for the project's own targets only.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
