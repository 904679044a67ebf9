# Prints the size of a linked .COM program and the heap it leaves (the
# link itself fails below 12 KiB of heap).
file(SIZE ${COM} com_bytes)
execute_process(COMMAND nm ${ELF} OUTPUT_VARIABLE symbols)
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __heap_start" m "${symbols}")
set(heap_start ${CMAKE_MATCH_1})
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __heap_end" m "${symbols}")
set(heap_end ${CMAKE_MATCH_1})
math(EXPR heap_bytes "0x${heap_end} - 0x${heap_start}")
get_filename_component(name ${COM} NAME)
message("${name}: ${com_bytes} bytes, heap left ${heap_bytes} bytes")
