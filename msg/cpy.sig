# Arguments that the COPY engine passes with each CPY message (see qu2.sig
# for the format).
