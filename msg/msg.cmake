# Compiles the message sources into ${PROJECT_BINARY_DIR}/msg/<facility><lang>.msb.
# Each facility has a source per language (qu2us.msg) and one signature list
# (qu2.sig) that says what arguments the code passes with each number; msgc
# refuses a text whose conversions do not fit.
set(QUILLET_MSG_OUT ${PROJECT_BINARY_DIR}/msg)
set(QUILLET_MSG_FILES "")
foreach(fac qu1 qu2 cpy)
  string(TOUPPER ${fac} FAC)
  foreach(lang us)
    set(src ${CMAKE_CURRENT_LIST_DIR}/${fac}${lang}.msg)
    set(sig ${CMAKE_CURRENT_LIST_DIR}/${fac}.sig)
    set(out ${QUILLET_MSG_OUT}/${fac}${lang}.msb)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLET_MSG_OUT}
      COMMAND msgc -f ${FAC} -l ${lang} -s ${sig} -o ${out} ${src}
      DEPENDS msgc ${src} ${sig}
      COMMENT "Compiling messages ${fac}${lang}.msg"
      VERBATIM)
    list(APPEND QUILLET_MSG_FILES ${out})
  endforeach()
endforeach()
add_custom_target(quillet_messages ALL DEPENDS ${QUILLET_MSG_FILES})
