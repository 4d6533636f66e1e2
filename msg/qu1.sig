# Arguments that the code passes with each QU1 message (see qu2.sig for the
# format).  QU1 texts are printed as they stand: prompts, headings, labels.

0000 d          # completion feedback without a text of its own: the command type
0001 -          # completion feedback, one row: command type 1
0002 q          # completion feedback: the row count (command type 1)
0003 -          # completion feedback, one row: command type 2
0004 q          # completion feedback: the row count (command type 2)
0005 -          # completion feedback, one row: command type 3
0006 q          # completion feedback: the row count (command type 3)
0011 -          # completion feedback, one row: command type 6
0012 q          # completion feedback: the row count (command type 6)
0013 -          # completion feedback, one row: command type 7
0014 q          # completion feedback: the row count (command type 7)
0017 -          # completion feedback, one row: command type 9
0018 q          # completion feedback: the row count (command type 9)
0019 -          # completion feedback, one row: command type 10
0020 q          # completion feedback: the row count (command type 10)
0023 -          # completion feedback, one row: command type 12
0024 q          # completion feedback: the row count (command type 12)
0029 -          # completion feedback, one row: command type 15
0030 q          # completion feedback: the row count (command type 15)
0033 -          # completion feedback, one row: command type 17
0034 q          # completion feedback: the row count (command type 17)
0035 -          # completion feedback, one row: command type 18
0036 q          # completion feedback: the row count (command type 18)
0041 -          # completion feedback, one row: command type 21
0042 q          # completion feedback: the row count (command type 21)
0043 -          # completion feedback, one row: command type 22
0044 q          # completion feedback: the row count (command type 22)
0047 -          # completion feedback, one row: command type 24
0048 q          # completion feedback: the row count (command type 24)
0049 -          # completion feedback, one row: command type 25
0050 q          # completion feedback: the row count (command type 25)
0057 -          # completion feedback, one row: command type 29
0058 q          # completion feedback: the row count (command type 29)
0083 -          # completion feedback, one row: command type 42
0084 q          # completion feedback: the row count (command type 42)
0085 -          # completion feedback, one row: command type 43
0086 q          # completion feedback: the row count (command type 43)
0087 -          # completion feedback, one row: command type 44
0088 q          # completion feedback: the row count (command type 44)
0089 -          # completion feedback, one row: command type 45
0090 q          # completion feedback: the row count (command type 45)
0091 -          # completion feedback, one row: command type 46
0092 q          # completion feedback: the row count (command type 46)
0093 -          # completion feedback, one row: command type 47
0094 q          # completion feedback: the row count (command type 47)
0095 -          # completion feedback, one row: command type 48
0096 q          # completion feedback: the row count (command type 48)
0101 -          # completion feedback, one row: command type 51
0102 q          # completion feedback: the row count (command type 51)
0105 -          # completion feedback, one row: command type 53
0106 q          # completion feedback: the row count (command type 53)
0135 -          # completion feedback, one row: command type 68
0136 q          # completion feedback: the row count (command type 68)
0169 -          # completion feedback, one row: command type 85
0170 q          # completion feedback: the row count (command type 85)
0181 -          # completion feedback, one row: command type 91
0182 q          # completion feedback: the row count (command type 91)
0183 -          # completion feedback, one row: command type 92
0184 q          # completion feedback: the row count (command type 92)
0185 -          # completion feedback, one row: command type 93
0186 q          # completion feedback: the row count (command type 93)
0187 -          # completion feedback, one row: command type 94
0188 q          # completion feedback: the row count (command type 94)
0189 -          # completion feedback, one row: command type 95
0190 q          # completion feedback: the row count (command type 95)
0191 -          # completion feedback, one row: command type 96
0192 q          # completion feedback: the row count (command type 96)
0193 -          # completion feedback, one row: command type 97
0194 q          # completion feedback: the row count (command type 97)
0195 -          # completion feedback, one row: command type 98
0196 q          # completion feedback: the row count (command type 98)
0197 -          # completion feedback, one row: command type 99
0198 q          # completion feedback: the row count (command type 99)
0225 -          # compilation warning, command type 24
0226 -          # compilation warning, command type 25
0227 -          # compilation warning, command type 91
0228 -          # compilation warning, command type 92
0229 -          # compilation warning, command type 94
0230 -          # compilation warning, command type 95
0231 -          # compilation warning, command type 97
0232 -          # compilation warning, command type 98
0233 -          # compilation warning, command type 21
0234 -          # compilation warning, command type 88
0235 -          # compilation warning, command type 59
0236 -          # compilation warning, command type 60
0237 -          # compilation warning, command type 77
0238 -          # compilation warning, command type 80
0239 -          # compilation warning, command type 81
0240 -          # compilation warning, command type 82
0250 -          # compilation warning, command type 159
0251 -          # compilation warning, command type 196
0252 -          # compilation warning, command type 160
0253 -          # compilation warning, command type 161
0254 -          # compilation warning, command type 47
0255 -          # compilation warning, command type 174
0256 -          # compilation warning, command type 175
0257 -          # compilation warning, command type 216
0258 -          # compilation warning, command type 217
0259 -          # compilation warning, command type 227
0268 -          # compilation warning, command type 243
0269 -          # compilation warning, command type 244
0270 -          # compilation warning, command type 246
0271 -          # compilation warning, command type 247
0272 -          # compilation warning, command type 249
0273 -          # compilation warning, command type 250
0339 -          # completion feedback, one row: command type 170
0340 q          # completion feedback: the row count (command type 170)
0377 -          # completion feedback, one row: command type 189
0378 q          # completion feedback: the row count (command type 189)
