# Copies a text file with CR LF line ends, as Notepad before Windows 10 1809 needs them:
#   cmake -DINPUT=<file> -DOUTPUT=<file> -P CrLf.cmake
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
