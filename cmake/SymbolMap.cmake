# The symbol map of a linked program, for norpack dump: nm's list ("address type name",
# names demangled, by address) of every symbol with an address. norpack takes the image base
# (__ImageBase) and the functions (types T and t) from it; any other symbol ends the function
# before it, so that an address of data is never named as code.
#   cmake -DNM=...-nm -DOBJDUMP=...-objdump -DIMAGE=PROGRAM.EXE -DMAP=PROGRAM.map
#         -P SymbolMap.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -n -C ${IMAGE} OUTPUT_VARIABLE list RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${IMAGE}: nm failed")
endif()
if(NOT list MATCHES "\n[0-9a-f]+ T [^\n]+\n")
  message(FATAL_ERROR "${IMAGE}: no functions found; was it stripped before its map was made?")
endif()
# Only lines with an address (nm lists undefined symbols without one).
string(REGEX REPLACE "(^|\n) +[^\n]*" "" list "${list}")
# The linker names the image base only in a program that refers to it: otherwise it comes
# from the image's header.
if(NOT list MATCHES "\n[0-9a-f]+ A __ImageBase\n")
  execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE header RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT header MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)\n")
    message(FATAL_ERROR "${IMAGE}: no image base found")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" base)
  string(PREPEND list "${base} A __ImageBase\n")
endif()
file(WRITE ${MAP} "${list}")
