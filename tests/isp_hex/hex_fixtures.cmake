# The toolchain HEX fixture and srec_cat's readings of it, made in the
# build folder of whichever test target asks for them:
#   blink_with_boot.hex           objcopy's file, as committed
#   blink_with_boot.ref.bin       srec_cat's image of it, 32 KB filled with 0xFF
#   blink_with_boot.linear.hex    rewritten by srec_cat with linear (04) records
#   blink_with_boot.segment.hex   rewritten by srec_cat with segment (02) records
#   blink_with_boot.lowercase.hex the committed file in lowercase digits
# srec_cat (Debian: srecord) is the independent reference; without it the
# build stops.
find_program(SREC_CAT srec_cat)
keldra_require(SREC_CAT srecord "srec_cat")

function(add_hex_fixtures target)
  set(in ${PROJECT_SOURCE_DIR}/tests/fixtures/hex/blink_with_boot.hex)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
  add_custom_command(
    OUTPUT ${out}/blink_with_boot.ref.bin ${out}/blink_with_boot.hex
           ${out}/blink_with_boot.linear.hex ${out}/blink_with_boot.segment.hex
           ${out}/blink_with_boot.lowercase.hex
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${in} ${out}/blink_with_boot.hex
    COMMAND ${SREC_CAT} ${in} -Intel -fill 0xFF 0x0000 0x8000 -o ${out}/blink_with_boot.ref.bin
            -Binary
    COMMAND ${SREC_CAT} ${in} -Intel -o ${out}/blink_with_boot.linear.hex -Intel
            --address-length=4
    COMMAND ${SREC_CAT} ${in} -Intel -o ${out}/blink_with_boot.segment.hex -Intel
            --address-length=3
    COMMAND sh -c "tr A-F a-f < '${in}' > '${out}/blink_with_boot.lowercase.hex'"
    DEPENDS ${in}
    VERBATIM)
  add_custom_target(${target}_hex_fixtures DEPENDS ${out}/blink_with_boot.ref.bin)
  add_dependencies(${target} ${target}_hex_fixtures)
  target_compile_definitions(${target} PRIVATE HEX_FIXTURE_DIR="${out}")
endfunction()
