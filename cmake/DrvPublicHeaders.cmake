# drv_public_headers(<root> <out-var>)
# The headers every one of which must compile on its own: toolslib/, core/ and
# include/ under <root>, less those of tests and fuzz folders. Filtered by
# their path inside <root>: the checkout's own path may hold a folder named
# tests or fuzz.
function(drv_public_headers root out)
  # A new header is found on the next build (not in script mode, where a test calls this).
  set(again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(again)
  endif()
  file(GLOB_RECURSE headers ${again} RELATIVE ${root}
    ${root}/toolslib/*.h
    ${root}/core/*.h
    ${root}/include/*.h)
  list(FILTER headers EXCLUDE REGEX "(^|/)(tests|fuzz)/")
  list(TRANSFORM headers PREPEND ${root}/)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
