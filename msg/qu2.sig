# Arguments that the code passes with each QU2 message, one line per number:
# "<number> <signature> [<signature> ...]", one letter per argument
# (d int, l long, q long long, z size_t, f double, s text; "-" for none),
# one signature for each way the code raises the number.  msgc refuses a
# message text that does not fit every signature of its number; a number
# without a line here takes no arguments.  Keep the lines sorted by number.
0003 s          # ACCEPT: the text from the word not understood
0004 -          # APPEND without text
0017 s          # BREAK: keyword without an element name: by, on or across
0019 s          # BREAK: malformed count after skip or page
0020 s          # BREAK: no memory for an element: its name
0022 s          # no memory to copy a buffer value: the buffer name
0023 -          # CHANGE: old text not in the current line
0024 -          # CHANGE on an empty buffer
0025 -          # CHANGE text of fewer than two bytes
0026 -          # DEL on an empty buffer
0027 d          # command or statement line too long: the longest length
0032 s          # CLEAR confirmation: the keyword
0038 d          # dispatcher: no scratch room for the line copy, its length
0039 sdss       # substitution overflow: "", bytes shown, copy, ""
0041 -          # follows QU2-0039 and QU2-0736
0042 sdss       # unknown command: "", bytes shown, copy, ""
0044 -          # the fourth unknown command in a row
0045 s          # COLUMN listing, no record: the command word
0046 ss         # COLUMN name not found: the command word, the name
0047 s          # COLUMN WIDTH/SPACE_* not a number: the option keyword
0048 -          # COLUMN OUTPUT
0052 ss         # COLUMN LIKE source missing: the command word, the LIKE name
0054 s          # COLUMN, no memory for the record: the command word
0055 s          # no memory for a text: the _DATE variable name, or the COLUMN command word
0056 s          # follows QU2-0055: the same argument
0081 d          # COMPUTE: more functions than the limit: the limit
0083 sd         # COMPUTE: a function repeated: its word, the times given
0087 s          # COMPUTE: no scratch room for a name: the name
0088 s          # a missing keyword
0092 s          # COMPUTE: no name after OF or ON: the keyword
0097 s          # COMPUTE: no memory for a name copy: the name
0098 s          # COMPUTE: no memory for a record: the last operand
0109 s          # a file that cannot be appended to: its name
0110 s          # SAVE: the file that cannot be created
0111 s          # SAVE: the file that cannot be closed
0113 ss         # a file appended to: "file" and its name
0114 ss         # a file created: "file" and its name
0117 ss         # a file replaced: "file" and its name
0134 -          # DEFINE listing of an empty table
0135 s          # DEFINE name: the name
0136 -          # DEFINE: text after the name
0137 -          # DEFINE: empty value
0138 s          # DEFINE store failed: the name
0142 -          # DEFINE listing: stands in for a DATE or BUFFER value
0146 - d        # out of memory: raised bare, with a size and with a byte length
0153 s          # connected banner: the server's version text
0157 d          # logon attempts used up: the count
0158 ssssdss    # unknown option: command, separator, option, "", byte count, word, ""
0160 s          # a file that cannot be opened for reading: its name
0161 d          # GET: the number of a line without a line feed
0162 s          # a file that cannot be closed: its name
0223 s          # error position beyond an empty buffer: the buffer name
0224 -          # line range: first item not a line
0225 -          # line range: second item not a line
0226 s          # line or range outside the buffer: "" or "range"
0229 ss         # disconnect banner: version text, "" or the QU2-0230 text
0232 d          # reply too long: the length read at most
0233 d          # no logon tries left: the count
0238 ds         # error header: line number, text
0239 s          # error header without a line: text
0240 s          # substitution prompt: the variable name
0241 s          # substitution prompt: a doubled reference could not be defined: the name
0246 s          # SET NUMFORMAT, COLUMN FORMAT: the refused format
0249 s          # prompt expansion: the variable name
0253 ds         # describe: the column position and name
0256 s          # describe: the column name
0258 ss         # describe: the variable and the COLUMN name
0260 s          # report: ambiguous COMPUTE OF column: the column name
0261 ss         # report: the two select items the COMPUTE name matches
0263 ss         # report: no memory for an accumulator: OF and ON names
0265 s          # SET: ON/OFF option without ON or OFF: the option name
0267 sddd       # SET: number out of range: option name, number, minimum, maximum
0268 s          # SET: a value that is not a number: the option name
0271 s          # SET BUFFER: a variable of another type: the name
0272 s          # SET: refused special character: the option name
0277 s          # title COL below 1: the word "column"
0281 s          # SET: option without its value: the option name
0282 d          # maximum operand length (1)
0283 d          # maximum operand length (other than 1)
0284 -          # SHOWMODE: before the new value
0285 -          # SHOWMODE: before the old value
0289 -          # SHOW WRAP: lines are cut
0290 -          # SHOW WRAP: lines are wrapped
0291 s          # SHOW USER: the user text
0292 sdd        # SHOW of a character option: name, character code twice
0294 sss        # SHOW PAUSE: OFF or the lead of QU2-0295, the pause text, a closing quote
0295 -          # SHOW PAUSE: lead before the pause text
0306 - s        # bad option or value: nothing, or the refused option (ESCCHAR)
0309 d          # START: scripts nested too deep: the limit (20)
0310 s          # START: file or location not opened: its name
0311 -          # string operand missing
0312 ds         # unterminated operand: precision 1, the quote character
0313 ds         # bad operand: bytes shown, operand
0314 ds         # bad long operand: bytes shown (10), operand
0317 -          # name scanner: nothing after the blanks
0318 dsd        # name scanner: bytes shown (5), name, limit
0319 s          # TIMING: the name of the timer shown
0321 d          # TIMING: one timer, the count
0322 d          # TIMING: several timers, the count
0323 -          # TIMING: no memory for a timer
0324 d          # TIMING START: the clock's result
0325 ds         # TIMING SHOW or STOP without a timer: bytes shown (4), operand
0329 s          # SPOOL alone while spooling: the file name
0333 s          # SPOOL OUT: the file that could not be printed
0341 dd         # substitution overflow: the maximum, 1
0342 dds        # VERIFY: line number, old length, old text
0343 dds        # VERIFY: line number, new length, new text
0357 -          # no memory for a text copy
0381 s          # not available: the product name, or "DESCRIBE sequence"
0382 s          # command not available in this client: its name
0392 -          # UNDEFINE of the current buffer
0394 s          # SET BUFFER: the new buffer variable is not there: the name
0425 ss         # ACCEPT: the reply and the type name
0426 d          # input line cut: the length read
0427 d          # a source that yields no line that fits: the bytes read before giving it up
0428 s          # user profile of another owner, skipped: its name
0429 s          # user profile writable by others, skipped: its name
0430 s          # user profile that is no regular file, skipped: its name
0450 -          # WHENEVER SQLERROR usage, first line
0451 -          # WHENEVER SQLERROR usage, EXIT line
0452 -          # WHENEVER SQLERROR usage, CONTINUE line
0453 -          # WHENEVER OSERROR usage, first line
0454 -          # WHENEVER OSERROR usage, EXIT line
0455 -          # WHENEVER OSERROR usage, CONTINUE line
0501 s          # COPY: the error text of a query that failed
0504 ds         # COPY: the CPY number and its text
0510 lss        # COPY: rows selected, the FROM user and connect identifier
0511 ls         # COPY: rows inserted, the table
0512 lsss       # COPY: rows committed, the table, the TO user and connect identifier
0515 d          # COPY: the most column names, 1000
0516 ss         # COLUMN with an empty name: the command word, the name; COPY: "table" or "column", the name
0521 dd         # COPY: ARRAYSIZE, twice
0523 d          # COPY: COPYCOMMIT 1
0524 dd         # COPY: COPYCOMMIT, twice
0525 ll         # COPY: LONG, twice
0527 s          # COPY: the table dropped
0528 s          # COPY: the table created
0534 ls         # COPY: rows selected, the host connection
0535 lss        # COPY: rows committed, the table, the host connection
0540 s          # SAVE CREATE: the existing file
0545 -          # SET without an option
0546 -          # substitution prompt: end of input
0547 sddd       # a value out of range: the word, the value, minimum, maximum
0551 ss         # SHOW ERRORS heading: the kind text, the name
0552 ds         # a bind variable that is not declared: name length, name
0553 s          # DEFINE: the word that is not a name
0556 -          # a file name that cannot be used
0564 s          # SHOW ERRORS and friends: the token
0572 s          # SHOW COPYTYPECHECK: ON or OFF
0575 s          # flagging level name
0576 s          # flagger notice: ""
0578 dddd       # elapsed time: hours, minutes, seconds, hundredths
0581 s          # DESCRIBE of a package by the catalogue: the name
0582 -          # EXIT usage, first line
0583 -          # EXIT usage, second line
0584 s          # EXIT operand or variable name that is not a status
0589 -          # OS-error hook: the text perror prints before the system's
0591 s          # allocation failure: the size as decimal text
0594 -          # SET COLSEP usage
0595 d          # SHOW AUTOCOMMIT: the batch count
0597 ss         # ACCEPT: the format and the type name
0598 ss         # ACCEPT: the reply and the format
0605 s          # STORE SET CREATE: the existing file
0606 ss         # a file that cannot be created: the command and the file name
0607 ss         # a file that cannot be closed: the command and the file name
0608 s          # DESCRIBE of a remote object by the catalogue: the name
0610 s          # optional feature not started: "SET AUTOTRACE" / "SET APPINFO"
0622 -          # line range: first above last
0625 s          # PRINT of a cursor variable: the name
0630 sss        # SHOW HISTORY/APPINFO: name, ON or OFF, the value
0631 s          # a value too long for its variable or APPINFO: the value
0633 d          # the length limit
0634 ssss       # SHOW REPHEADER/REPFOOTER, no text: name, ON/OFF, "page " or "", "NULL"
0635 sssds      # SHOW REPHEADER/REPFOOTER, one character: name, ON/OFF, page, 1, text
0636 sssdds     # SHOW REPHEADER/REPFOOTER: name, ON/OFF, page, length twice, text
0637 ss         # SHOW TTITLE/BTITLE, no text: name, ON/OFF
0638 ssds       # SHOW TTITLE/BTITLE, one character: name, ON/OFF, 1, text
0639 ssdds      # SHOW TTITLE/BTITLE: name, ON/OFF, length twice, text
0640 -          # not connected
0641 s          # the command that needs a connection
0642 dddd       # internal error: state and three values
0643 -          # internal error, work goes on
0644 -          # internal error, the instance ends
0647 s          # password change: the user name
0650 -          # the new password and its repetition differ
0652 -          # password changed
0659 -          # password not changed
0660 -          # prompt: old password
0661 -          # prompt: new password
0662 -          # prompt: new password again
0665 s          # SET SHIFTINOUT usage: the option name
0666 -          # SHIFTINOUT without a shift-sensitive character set
0667 s          # message file missing after a language change: "qu1"
0670 -          # EXIT with a NULL or non-numeric bind variable
0671 s          # SET NEWPAGE usage: the option name
0676 ds         # VARIABLE size: the limit, "\n" or " characters\n"
0684 d          # a nested cursor value: the column position
0685 ss         # ACCEPT DATE: the reply and the format
0713 d          # ARCHIVE LOG NEXT or ALL: the logs archived
0723 s          # ARCHIVE LOG LIST: the destination
0724 d          # ARCHIVE LOG LIST: the oldest online log
0725 d          # ARCHIVE LOG LIST: the next log to archive
0726 d          # ARCHIVE LOG LIST: the current log
0734 s          # unknown command, cut to 10 columns
0735 ssss       # unknown option, word cut: command, separator, option, word
0736 s          # substitution overflow, cut to 10 columns
0738 s          # refused command: its name
0745 -          # SET QUILLETCOMPATIBILITY: not a version
0746 sss        # compatibility out of range: option name, lowest, highest
0749 s          # DESCRIBE: a synonym loop, the name first described
0750 -          # hint about ZENDAL_HOME
0752 -          # -C: not a version
0756 dd         # COPY: the FROM connect text's length, the most bytes
0757 dd         # COPY: the TO connect text's length, the most bytes
0764 s          # DESCRIBE of an incomplete type: the type name
0765 sss        # DESCRIBE of a system-defined type: the type name and its two texts
0766 s          # DESCRIBE of a type that is not final: the type name
0767 s          # DESCRIBE of a type that is not instantiable: the type name
0771 s          # SPOOL CREATE: the existing file
0780 s          # ACCEPT HIDE: the type name
0781 s          # ACCEPT HIDE: the format
0783 s          # SET _PRELIM while connected: the option name
0784 d          # row printer: the invalid byte
0850 s          # web edition: refused or unknown command
0851 s          # web edition: unknown command, cut to 10 columns
0852 -          # SET option refused in the web edition
0860 -          # web edition: the fourth unknown command in a row
0884 s          # a connect identifier outside the allowed list (CONNECT, COPY)
0916 s          # START: a location that is not a network URL here: the scheme or the name
0920 s          # START: URL fetch failed: the reason
0936 -          # its text is the reason a fetch was refused
1502 -          # http_proxy not reachable
1504 s          # fetch: the column heading
1506 -          # START without a name
1534 s          # SET SECUREDCOL ON: the ON or OFF word that followed
1535 s          # SET SECUREDCOL: the text after the open quote
1548 d          # implicit result sets: the count
1549 s          # last successful login time: the formatted time
1646 ds         # HISTORY listing: the entry number and its first line
1647 s          # HISTORY listing: a further line of an entry
1648 ds         # HISTORY listing: the entry run last and its first line
1662 s          # SET MARKUP CSV: the delimiter that is the quote character
5000 sss        # SHOW SERVEROUTPUT: name, size or UNLIMITED, format word
5001 s          # XQUERY feedback: the row count as text
5006 s          # SET ESCCHAR usage: the character $
5009 -          # terminal size unreadable
9201 s          # a command whose module is not built yet: its name
