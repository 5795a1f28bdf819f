# README.TXT for the disk: the UTF-8 text with CR LF line ends, in code page 932.
#
#   cmake -DICONV=<iconv> -DINPUT=<readme.txt> -DOUTPUT=<README.TXT> -P make_readme.cmake

file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.utf8" "${text}")
execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932 INPUT_FILE "${OUTPUT}.utf8" OUTPUT_FILE "${OUTPUT}"
                ERROR_VARIABLE error RESULT_VARIABLE status)
file(REMOVE "${OUTPUT}.utf8")
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "README.TXT: ${INPUT} does not convert to code page 932: ${error}")
endif()
