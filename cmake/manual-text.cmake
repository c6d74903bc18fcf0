# Renders the manual page as plain text with CR LF line ends, for the
# Windows package: cmake -DPAGE=man/tarvek.1 -DTEXT=tarvek.txt -P this file
execute_process(
    COMMAND groff -man -Tascii -P-c -P-b -P-u -P-o ${PAGE}
    OUTPUT_VARIABLE text
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
