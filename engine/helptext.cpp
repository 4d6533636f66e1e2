// The help texts; see helptext.h.  Each topic opens with a blank line and
// its name underlined, then says what the command does and gives its
// syntax: [ ] holds what may be left out, { | } a choice, ... a repeat.
#include "engine/helptext.h"

#include <iterator>

namespace zeng {
namespace {

// The one list behind both the topic texts and INDEX, so a new command needs one entry here and
// appears in both. Entry order is the order of the table and of the index: the three symbols
// first, then the words alphabetically. The newline right after R"( gives each text its opening
// blank line, and the newline before the closing mark ends the last line without adding an empty
// one. Text is split at newlines but never wrapped, so each line must fit kHelpLineWidth as typed.
// A closing parenthesis directly followed by a double quote would end the raw string early.
constexpr HelpTopic kTopics[] = {
    {"@", R"(
 @ ("at" sign)
 -------------
 Runs the commands of a script file, as START does.

 @ {url | file_name[.ext]} [argument ...]
)"},
    {"@@", R"(
 @@ (double "at" sign)
 ---------------------
 Runs a script from the directory of the script that calls it.

 @@ {url | file_name[.ext]} [argument ...]
)"},
    {"/", R"(
 / (slash)
 ---------
 Runs the SQL statement or Kavel block held in the SQL buffer,
 without listing it first.

 /
)"},
    {"ACCEPT", R"(
 ACCEPT
 ------
 Reads a line of input into a substitution variable.

 ACC[EPT] variable [NUM[BER] | CHAR | DATE | BINARY_FLOAT | BINARY_DOUBLE]
     [FOR[MAT] format] [DEF[AULT] default] [PROMPT text | NOPR[OMPT]] [HIDE]
)"},
    {"APPEND", R"(
 APPEND
 ------
 Adds text to the end of the current line of the buffer.

 A[PPEND] text
)"},
    {"ARCHIVE LOG", R"(
 ARCHIVE LOG
 -----------
 Shows the state of the redo log files and archives them.

 ARCHIVE LOG {LIST | STOP} | {START | NEXT | ALL | sequence} [TO destination]
)"},
    {"ATTRIBUTE", R"(
 ATTRIBUTE
 ---------
 Sets how an attribute of an object type column is shown, or lists
 the settings.

 ATTR[IBUTE] [type_name.attribute_name [option ...]]
   where option is ALI[AS] alias | CLE[AR] | FOR[MAT] format | LIKE name
                   | ON | OFF
)"},
    {"BREAK", R"(
 BREAK
 -----
 Groups the rows of a report where a value changes, and says what
 to print at each change; without operands, lists the breaks.

 BRE[AK] [ON element [action ...]] ...
   where element is column | expression | ROW | REPORT
   and action is SKI[P] n | SKI[P] PAGE | NODUP[LICATES] | DUP[LICATES]
)"},
    {"BTITLE", R"(
 BTITLE
 ------
 Sets the title printed at the bottom of each report page, or shows it.

 BTI[TLE] [printspec [text | variable] ...] | [ON | OFF]
   where printspec is COL n | S[KIP] [n] | TAB n | LE[FT] | CE[NTER]
                      | R[IGHT] | BOLD | FORMAT text
)"},
    {"CHANGE", R"(
 CHANGE
 ------
 Replaces the first occurrence of a text in the current line of the
 buffer.

 C[HANGE] sepchar old [sepchar [new [sepchar]]]
)"},
    {"CLEAR", R"(
 CLEAR
 -----
 Removes settings or empties what the option names.

 CL[EAR] option ...
   where option is BRE[AKS] | BUFF[ER] | COL[UMNS] | COMP[UTES] | SCR[EEN]
                   | SQL | TIMI[NG]
)"},
    {"COLUMN", R"(
 COLUMN
 ------
 Sets how a column of a query report is headed and shown, or lists
 the settings of one column or of all.

 COL[UMN] [{column | expr} [option ...]]
   where option is one of
     ALI[AS] alias          CLE[AR]               ENTMAP {ON | OFF}
     FOLD_A[FTER]           FOLD_B[EFORE]         FOR[MAT] format
     HEA[DING] text         JUS[TIFY] {L[EFT] | C[ENTER] | R[IGHT]}
     LIKE {expr | alias}    NEWL[INE]             NEW_V[ALUE] variable
     NOPRI[NT] | PRI[NT]    NUL[L] text           OLD_V[ALUE] variable
     ON | OFF               WRA[PPED] | WOR[D_WRAPPED] | TRU[NCATED]
)"},
    {"COMPUTE", R"(
 COMPUTE
 -------
 Computes summary lines at the breaks of a report, or lists them.

 COMP[UTE] [function [LAB[EL] text] ... OF {expr | column | alias} ...
   ON {expr | column | alias | REPORT | ROW} ...]
   where function is AVG | COU[NT] | MIN[IMUM] | MAX[IMUM] | NUM[BER]
                     | SUM | STD | VAR[IANCE]
)"},
    {"CONNECT", R"(
 CONNECT
 -------
 Connects to a database as the named user, ending the session before.

 CONN[ECT] [{logon | / | proxy} [AS {SYSDBA | SYSOPER | SYSBACKUP | SYSSTG
   | SYSSBY | SYSKM | SYSCLU}] [EDITION=value]]
   where logon is username[/password][@connect_identifier]
   and proxy is proxyuser[username][/password][@connect_identifier]
)"},
    {"COPY", R"(
 COPY
 ----
 Copies the rows of a query from one database to a table in another.

 COPY {FROM database | TO database | FROM database TO database}
   {APPEND | CREATE | INSERT | REPLACE} table [(column, ...)]
   USING query
   where database is username[/password]@connect_identifier
)"},
    {"DEFINE", R"(
 DEFINE
 ------
 Sets a substitution variable to a text, or lists one or all of them.

 DEF[INE] [variable] | [variable = text]
)"},
    {"DEL", R"(
 DEL
 ---
 Deletes lines of the buffer.

 DEL [n | n m | n * | n LAST | * | * n | * LAST | LAST]
)"},
    {"DESCRIBE", R"(
 DESCRIBE
 --------
 Lists the columns of a table or view, or the parameters of a
 procedure, function or package.

 DESC[RIBE] [schema.]object[@database_link]
)"},
    {"DISCONNECT", R"(
 DISCONNECT
 ----------
 Ends the session with the database; Quillet itself goes on.

 DISC[ONNECT]
)"},
    {"DOCUMENT", R"(
 DOCUMENT
 --------
 Begins a block of comment lines that ends at a line holding only #.

 DOC[UMENT]
)"},
    {"EDIT", R"(
 EDIT
 ----
 Edits a file, or the SQL buffer, in the editor that _EDITOR names.

 ED[IT] [file_name[.ext]]
)"},
    {"EXECUTE", R"(
 EXECUTE
 -------
 Runs a single Kavel statement.

 EXEC[UTE] statement
)"},
    {"EXIT", R"(
 EXIT
 ----
 Commits or rolls back, ends the session and leaves Quillet with a
 status.  QUIT is the same command.

 {EXIT | QUIT} [SUCCESS | FAILURE | WARNING | n | variable | :bind_variable]
   [COMMIT | ROLLBACK]
)"},
    {"GET", R"(
 GET
 ---
 Loads a file into the SQL buffer.

 GET [FILE] file_name[.ext] [LIST | NOLIST]
)"},
    {"HELP", R"(
 HELP
 ----
 Shows the help for a command.  Each word given stands for the words
 that begin with it; HELP INDEX lists the topics.  ? is the same command.

 HELP | ? [topic]
)"},
    {"HISTORY", R"(
 HISTORY
 -------
 Lists the commands of the session, or runs, edits or deletes one of
 them.  SET HISTORY turns the history on.

 HIST[ORY] [n RUN | EDIT | DEL[ETE]] | [CLEAR | LIST]
)"},
    {"HOST", R"(
 HOST
 ----
 Runs an operating-system command without leaving Quillet; without
 a command, starts a shell.

 HO[ST] [command]
)"},
    {"INPUT", R"(
 INPUT
 -----
 Adds lines after the current line of the buffer.

 I[NPUT] [text]
)"},
    {"LIST", R"(
 LIST
 ----
 Lists lines of the buffer; the last line listed becomes the current one.

 L[IST] [n | n m | n * | n LAST | * | * n | * LAST | LAST]
)"},
    {"NEWPAGE", R"(
 NEWPAGE
 -------
 Starts a new page: prints a form feed.

 NEWPAGE
)"},
    {"PASSWORD", R"(
 PASSWORD
 --------
 Changes a password without showing it on the screen.

 PASSW[ORD] [username]
)"},
    {"PAUSE", R"(
 PAUSE
 -----
 Prints a text, then waits until the user presses Return.

 PAU[SE] [text]
)"},
    {"PRINT", R"(
 PRINT
 -----
 Shows the values of bind variables.

 PRINT [variable ...]
)"},
    {"PROMPT", R"(
 PROMPT
 ------
 Prints a text, or an empty line.

 PRO[MPT] [text]
)"},
    {"QUIT", R"(
 QUIT
 ----
 The same command as EXIT: ends the session and leaves Quillet.

 {QUIT | EXIT} [SUCCESS | FAILURE | WARNING | n | variable | :bind_variable]
   [COMMIT | ROLLBACK]
)"},
    {"RECOVER", R"(
 RECOVER
 -------
 Recovers the database, its tablespaces or data files from their
 archived logs.

 RECOVER [AUTOMATIC] [FROM location] {[STANDBY] DATABASE [option ...]
   | TABLESPACE name, ... | DATAFILE name, ... | CONTINUE [DEFAULT] | CANCEL}
)"},
    {"REMARK", R"(
 REMARK
 ------
 A comment line of a script.  A line that begins with -- is one too,
 and /* ... */ is a comment over several lines.

 REM[ARK] text
)"},
    {"REPFOOTER", R"(
 REPFOOTER
 ---------
 Sets the footer printed once at the end of a report, or shows it.

 REPF[OOTER] [PAGE] [printspec [text | variable] ...] | [ON | OFF]
)"},
    {"REPHEADER", R"(
 REPHEADER
 ---------
 Sets the header printed once at the start of a report, or shows it.

 REPH[EADER] [PAGE] [printspec [text | variable] ...] | [ON | OFF]
)"},
    {"RUN", R"(
 RUN
 ---
 Lists the SQL statement or Kavel block in the SQL buffer, then runs it.

 R[UN]
)"},
    {"RUNPANEL", R"(
 RUNPANEL
 --------
 Not available in this client: it only says so.

 RUNPANEL
)"},
    {"SAVE", R"(
 SAVE
 ----
 Writes the SQL buffer into a file.

 SAV[E] [FILE] file_name[.ext] [CRE[ATE] | REP[LACE] | APP[END]]
)"},
    {"SET", R"(
 SET
 ---
 Sets a system variable, which changes how the session behaves or
 what its output looks like.  SHOW ALL lists the settings.

 SET system_variable value [system_variable value] ...
   where system_variable is one of
   APPI[NFO]                ARRAY[SIZE]              AUTO[COMMIT]
   AUTOP[RINT]              AUTORECOVERY             AUTOT[RACE]
   BLO[CKTERMINATOR]        BUF[FER]                 CLOSECUR[SOR]
   CMDS[EP]                 COLINV[ISIBLE]           COLJSON
   COLSEP                   COM[PATIBILITY]          CON[CAT]
   COPYC[OMMIT]             COPYTYPECHECK            DEF[INE]
   DESC[RIBE]               DOC[UMENT]               ECHO
   EDITF[ILE]               EMB[EDDED]               ENDBUFT[OKEN]
   ERROR[LOGGING]           ESC[APE]                 ESCCH[AR]
   EXITC[OMMIT]             FEED[BACK]               FLAGGER
   FLU[SH]                  FULLC[OLNAME]            HEA[DING]
   HEADS[EP]                HIST[ORY]                INSTANCE
   LIN[ESIZE]               LOBOF[FSET]              LOBPREF[ETCH]
   LOGSOURCE                LONG                     LONGC[HUNKSIZE]
   MARK[UP]                 MAXD[ATA]                NEWP[AGE]
   NULL                     NUMF[ORMAT]              NUM[WIDTH]
   PAGES[IZE]               PAU[SE]                  QUILLETCOMPAT[IBILITY]
   RECSEP                   RECSEPCHAR               ROWLI[MIT]
   ROWPREF[ETCH]            SECUREDCOL               SERVEROUT[PUT]
   SHIFT[INOUT]             SHOW[MODE]               SQLBL[ANKLINES]
   SQLC[ASE]                SQLCO[NTINUE]            SQLN[UMBER]
   SQLPRE[FIX]              SQLP[ROMPT]              SQLT[ERMINATOR]
   STATEMENTC[ACHE]         SUF[FIX]                 TAB
   TERM[OUT]                TI[ME]                   TIMI[NG]
   TRIM[OUT]                TRIMS[POOL]              TRU[NCATE]
   UND[ERLINE]              VER[IFY]                 WRA[P]
   XMLFO[RMAT]              XMLOPT[IMIZATIONCHECK]   XQUERY
)"},
    {"SHOW", R"(
 SHOW
 ----
 Shows the value of system variables, or what the server knows of the
 session: its parameters, containers, recycle bin and errors.

 SHO[W] option ...
   where option is system_variable | ALL | BTI[TLE] | CON_ID | CON_NAME
     | EDITION | ERR[ORS] [{FUNCTION | PROCEDURE | PACKAGE | PACKAGE BODY
     | TRIGGER | VIEW | TYPE | TYPE BODY} [schema.]name] | LNO
     | PARAMETERS [name] | PDBS | PDBDETAILS | PNO | RECYCLEBIN [name]
     | REL[EASE] | REPF[OOTER] | REPH[EADER] | SGA | SPOO[L]
     | SPPARAMETERS [name] | SQLCODE | TTI[TLE] | USER
)"},
    {"SHUTDOWN", R"(
 SHUTDOWN
 --------
 Closes the database and stops the instance.

 SHUTDOWN [ABORT | IMMEDIATE | NORMAL | TRANSACTIONAL [LOCAL]]
)"},
    {"SPOOL", R"(
 SPOOL
 -----
 Copies what is printed into a file, or stops copying; alone, tells
 whether spooling is on.

 SPO[OL] [file_name[.ext] [CRE[ATE] | REP[LACE] | APP[END]] | OFF | OUT]
)"},
    {"START", R"(
 START
 -----
 Runs the commands of a script file or of a document at a URL.

 STA[RT] {url | file_name[.ext]} [argument ...]
)"},
    {"STARTUP", R"(
 STARTUP
 -------
 Starts an instance, and mounts and opens its database.

 STARTUP [FORCE] [RESTRICT] [PFILE=file_name] [QUIET]
   [MOUNT [dbname] | OPEN [open_option] [dbname] | NOMOUNT]
   where open_option is READ {ONLY | WRITE [RECOVER]} | RECOVER
)"},
    {"STORE", R"(
 STORE
 -----
 Writes the current settings into a script that sets them again.

 STORE SET file_name[.ext] [CRE[ATE] | REP[LACE] | APP[END]]
)"},
    {"TIMING", R"(
 TIMING
 ------
 Starts a named timer, shows the time it has run, or stops it;
 alone, shows how many timers run.

 TIMI[NG] [START text | SHOW | STOP]
)"},
    {"TTITLE", R"(
 TTITLE
 ------
 Sets the title printed at the top of each report page, or shows it.

 TTI[TLE] [printspec [text | variable] ...] | [ON | OFF]
   where printspec is COL n | S[KIP] [n] | TAB n | LE[FT] | CE[NTER]
                      | R[IGHT] | BOLD | FORMAT text
)"},
    {"UNDEFINE", R"(
 UNDEFINE
 --------
 Removes substitution variables.

 UNDEF[INE] variable ...
)"},
    {"VARIABLE", R"(
 VARIABLE
 --------
 Declares a bind variable for SQL statements and Kavel blocks, or lists
 the bind variables.

 VAR[IABLE] [variable [type] [= value]]
   where type is NUMBER | CHAR [(n [CHAR | BYTE])] | NCHAR [(n)]
     | VARCHAR2 [(n [CHAR | BYTE])] | NVARCHAR2 [(n)] | CLOB | NCLOB | BLOB
     | BFILE | REFCURSOR | BINARY_FLOAT | BINARY_DOUBLE
)"},
    {"WHENEVER OSERROR", R"(
 WHENEVER OSERROR
 ----------------
 Says what to do when an operating-system error occurs.

 WHENEVER OSERROR {EXIT [SUCCESS | FAILURE | n | variable | :bind_variable]
   [COMMIT | ROLLBACK] | CONTINUE [COMMIT | ROLLBACK | NONE]}
)"},
    {"WHENEVER SQLERROR", R"(
 WHENEVER SQLERROR
 -----------------
 Says what to do when a SQL statement or Kavel block fails.

 WHENEVER SQLERROR {EXIT [SUCCESS | FAILURE | WARNING | n | variable
   | :bind_variable] [COMMIT | ROLLBACK] | CONTINUE [COMMIT | ROLLBACK | NONE]}
)"},
    {"XQUERY", R"(
 XQUERY
 ------
 Runs an XQuery expression on the server and prints its result sequence.

 XQUERY xquery_expression
)"},
    {"ZDLDEBUG", R"(
 ZDLDEBUG
 --------
 Passes a debugging command to the server and prints its reply.

 ZDLDEBUG command [argument ...]
)"},
};

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(std::string_view text) {
    // Blank lines are kept as empty strings, because the opening blank line and the one before the
    // syntax are part of the layout. "\n A\n" gives two lines, "" and " A".
    std::vector<std::string> out;
    // Stopping when nothing is left, and not after a last empty piece, is what keeps the final
    // newline from adding a line. An empty text gives no lines.
    while (!text.empty()) {
        // The search runs on what is left of the view, so end is also the length of the current
        // line. It is npos when the last line has no newline.
        size_t end = text.find('\n');
        // With end at npos, substr takes all that is left, so an unterminated last line is still
        // returned. The line is copied into a string of its own and does not depend on the view.
        out.emplace_back(text.substr(0, end));
        // The newline goes with its line. The npos case has to be apart: npos + 1 wraps to 0,
        // nothing would be removed and the loop would not end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // For NEWPAGE this is six lines: an empty one, the name, its underline, the description, an
    // empty one and the syntax.
    return out;
}

// INDEX: the topics in columns of 20 characters, in the order of the list.
std::vector<std::string> indexLines() {
    // The heading follows the pattern of the other topics, with an empty line first, then the name
    // and its underline, and every printed line indented by one space. INDEX has no entry in
    // kTopics, so its heading is written here.
    std::vector<std::string> out = {"", " Topics of HELP", " --------------",
                                    " Type HELP and a topic, or its first letters, to see its text.", ""};
    // Four columns of 20 fill at most 80 characters, the same as kHelpLineWidth. A change to
    // either number must keep their product within that width, and kColumn must stay wider than
    // the longest topic with its leading space.
    constexpr size_t kColumn = 20, kPerLine = 4;
    // The row being filled. It is carried over from one topic to the next and moved to out when
    // its fourth cell is in.
    std::string line;
    // Counts the topics placed so far, starting at 1 for the first one, so that a multiple of
    // kPerLine marks the last cell of a row.
    size_t n = 0;
    // Topics run across the row and not down the columns: the first row reads @, @@, / and ACCEPT.
    for (const HelpTopic& t : kTopics) {
        // The leading space lines the cells up with the heading. The longest topic, WHENEVER
        // SQLERROR, makes a cell of 18 characters, which leaves two blanks before the next column.
        std::string cell = std::string(" ") + t.topic;
        // Pads each cell but the last of a row, so that full rows carry no trailing blanks. resize
        // also cuts: a topic of 20 or more characters would lose its end here and run into its
        // neighbour.
        if (++n % kPerLine != 0) cell.resize(kColumn, ' ');
        // Padded cells put the next one at column 0, 20, 40 or 60, with no need to work out the
        // position.
        line += cell;
        // n was already raised for this topic by the test above, so the row closes on topics 4, 8,
        // 12 and so on.
        if (n % kPerLine == 0) {
            // The row is copied into out, which leaves line free to be emptied and used again.
            out.push_back(line);
            // Without this the next row would repeat the cells of this one, and the check after
            // the loop would add a row that is already in out.
            line.clear();
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The last row is short unless the number of topics is a multiple of four. With the 57 topics
    // here, 14 full rows leave ZDLDEBUG alone on a fifteenth, its padding trimmed just above. An
    // exact multiple leaves line empty and adds nothing.
    if (!line.empty()) out.push_back(line);
    // The result depends on kTopics alone, so each call gives the same lines.
    return out;
}

}  // namespace

// A view of the constant array, not a copy: it and the texts it points to last as long as the
// program, so a caller may keep them. INDEX is not among the topics, since its lines are put
// together only in helpLines.
std::span<const HelpTopic> helpTopics() { return kTopics; }

// Flattens the index and the topics into one row per line. The lines of a topic stand together and
// in reading order, and the topic is repeated on each of them. A row has no line number, so
// whoever stores or prints the rows must keep the order given here.
std::vector<std::pair<std::string, std::string>> helpLines() {
    // The pairs own their strings. The list is built anew on each call and belongs to the caller.
    std::vector<std::pair<std::string, std::string>> out;
    // INDEX comes first, ahead of topics that sort before it. Its topic is written here in upper
    // case like those of kTopics.
    for (const std::string& line : indexLines()) out.emplace_back("INDEX", line);
    // Blank lines become rows with an empty second part. Dropping them would close up the gap
    // between description and syntax.
    for (const HelpTopic& t : kTopics)
        for (const std::string& line : linesOf(t.text)) out.emplace_back(t.topic, line);
    // The number of rows is the lines of the index plus the lines of each text, with nothing
    // merged or left out.
    return out;
}

}  // namespace zeng
