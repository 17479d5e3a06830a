# Warnings on for our own targets; call kest_warnings(<target>) on each.
function(kest_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wno-unused-parameter)
endfunction()
