# Joins the page's facts (FACTS) and parts (PARTS, in order) into OUTPUT: one strict-mode
# function around them all, so that they share its names and none reaches the window's
# globals by accident.
file(READ ${FACTS} facts)
set(text "\"use strict\";\n(function () {\n${facts}\n")
foreach(part IN LISTS PARTS)
    file(READ ${part} body)
    string(APPEND text "${body}\n")
endforeach()
string(APPEND text "})();\n")
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
