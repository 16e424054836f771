# Fails unless the dynamic symbol table of LIBRARY defines exactly the twelve
# operations.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found)
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" symbol "${line}")
  list(APPEND found ${symbol})
endforeach()
list(SORT found)
set(expected CLEARBUFFER CLOSECOM DELAY INBUFFER OPENCOM READBYTE RTS SENDBYTE TIMEINIT TIMEOUTS TIMEREAD TXD)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "libSERVA.so exports:\n  ${found}\nexpected:\n  ${expected}")
endif()
