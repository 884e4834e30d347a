# The build variants: the static binary for sysops, the sanitizers for the
# test runs and libFuzzer's coverage for the fuzz targets.
if(KORV_STATIC)
  # The one file a sysop copies: leave out what nothing calls.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
if(KORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KORV_FUZZ)
  # The product is instrumented for coverage; only the fuzz targets link libFuzzer.
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
