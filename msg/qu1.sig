# Arguments that the code passes with each QU1 message (see qu2.sig for the
# format).  QU1 texts are printed as they stand: prompts, headings, labels.
