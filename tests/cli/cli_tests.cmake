# Runs duradozedi-cli as a user would and checks its output and exit status.
# Inputs: CLI (the program), DATA (fixtures), WORK (scratch folder).
file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

function(expect_run name expected_status expected_out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT status EQUAL expected_status)
    message(SEND_ERROR "${name}: status ${status}, expected ${expected_status}\n${out}\n${err}")
  elseif(NOT "${expected_out}" STREQUAL "*" AND NOT "${out}" STREQUAL "${expected_out}")
    message(SEND_ERROR "${name}: printed\n${out}\nexpected\n${expected_out}")
  else()
    message(STATUS "ok: ${name}")
  endif()
endfunction()

expect_run("translate fr" 0 "Sans nom" ${CLI} translate notation.sansNom)
expect_run("translate en" 0 "Unnamed" ${CLI} translate notation.sansNom --lang en)
expect_run("translate pseudo" 0 "⟦Šáñš ñøɱ···⟧" ${CLI} translate notation.sansNom --lang pseudo)
expect_run("translate unknown key" 0 "pas.une.cle" ${CLI} translate pas.une.cle)
expect_run("translate placeholder kept" 0 "{ou} : {motif}" ${CLI} translate imports.avecEndroit)
expect_run("translate params" 0 "ici : là" ${CLI} translate imports.avecEndroit --param ou=ici --param motif=là)
expect_run("translate bad lang" 2 "" ${CLI} translate notation.sansNom --lang de)
expect_run("translate no key" 2 "" ${CLI} translate)
expect_run("unknown subcommand" 2 "" ${CLI} frobnicate)
expect_run("help" 0 "*" ${CLI} --help)
expect_run("translate help" 0 "*" ${CLI} translate --help)

file(READ "${DATA}/old_format.json" dummy)
expect_run("normalize" 0 "*" ${CLI} normalize "${DATA}/old_format.json" -o "${WORK}/out.json")
file(READ "${WORK}/out.json" normalized)
file(READ "${DATA}/old_format.normalized.json" expected)
if(NOT normalized STREQUAL expected)
  message(SEND_ERROR "normalize: output differs from old_format.normalized.json\n${normalized}")
endif()
file(WRITE "${WORK}/list.json" "[1,2]")
expect_run("normalize list refused" 1 "" ${CLI} normalize "${WORK}/list.json")
file(WRITE "${WORK}/broken.json" "{\"nodes\": [")
expect_run("normalize broken refused" 1 "" ${CLI} normalize "${WORK}/broken.json")
expect_run("normalize missing file" 1 "" ${CLI} normalize "${WORK}/absent.json")

# A three-generation family built with the relationship commands alone.
set(steps
  "add|--from|patient|--relation|pere|--first-name|Jean"
  "add|--from|patient|--relation|mere|--first-name|Marie"
  "add|--from|patient|--relation|frere|--first-name|Paul"
  "add|--from|node-2|--relation|pere|--first-name|Henri"
  "add|--from|patient|--relation|conjoint|--first-name|Alex|--gender|homme"
  "add|--from|patient|--relation|enfant|--first-name|Noa"
  "add|--from|node-2|--relation|conjoint|--first-name|Sylvie"
  "add|--from|patient|--relation|demi-soeur|--shared-parent|node-2|--first-name|Zoe"
  "add|--from|node-2|--relation|enfant|--union|union-21|--first-name|Eric"
  "link|--from|patient|--to|node-8|--structural|jumeaux"
  "link|--from|patient|--to|node-6|--quality|proche"
  "half-siblings")
configure_file("${DATA}/patient_only.json" "${WORK}/family-0.json" COPYONLY)
set(i 0)
foreach(step IN LISTS steps)
  string(REPLACE "|" ";" step "${step}")
  list(POP_FRONT step sub)
  math(EXPR next "${i} + 1")
  expect_run("family step ${next} (${sub})" 0 "*"
    ${CLI} ${sub} "${WORK}/family-${i}.json" ${step} -o "${WORK}/family-${next}.json")
  set(i ${next})
endforeach()
file(READ "${WORK}/family-${i}.json" built)
file(READ "${DATA}/family_built.json" expected)
if(NOT built STREQUAL expected)
  message(SEND_ERROR "the family built step by step differs from family_built.json")
endif()
expect_run("third parent refused" 1 "" ${CLI} add "${WORK}/family-${i}.json" --from patient --relation pere)
expect_run("twins across generations refused" 1 "" ${CLI} link "${WORK}/family-${i}.json" --from node-2 --to patient --structural jumeaux)
expect_run("own ancestor refused" 1 "" ${CLI} filiation "${WORK}/family-${i}.json" --parent node-18 --child patient)
expect_run("missing option" 2 "" ${CLI} add "${WORK}/family-${i}.json" --from patient)
expect_run("check ok" 0 "checksum: absent\nvalidation: ok" ${CLI} check "${WORK}/family-${i}.json")
file(WRITE "${WORK}/newer.json" "{\"version\":7,\"nodes\":[],\"edges\":[]}")
expect_run("check newer" 0 "checksum: absent\nversion: 7\nvalidation: ok" ${CLI} check "${WORK}/newer.json")
file(WRITE "${WORK}/deep.json" "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")
expect_run("check deep refused" 1 "" ${CLI} check "${WORK}/deep.json")

# Backup files and the record store of a data folder.
file(WRITE "${WORK}/pw" "secret pass\n")
file(WRITE "${WORK}/bad-pw" "wrong\n")
file(REMOVE_RECURSE "${WORK}/data")
file(MAKE_DIRECTORY "${WORK}/data")
execute_process(COMMAND ${CLI} records --data-dir "${WORK}/data" import "${DATA}/family_built.json"
  RESULT_VARIABLE status OUTPUT_VARIABLE id)
string(STRIP "${id}" id)
if(NOT status EQUAL 0 OR NOT id MATCHES "^patient-[0-9]+-[0-9a-z]+$")
  message(SEND_ERROR "records import: status ${status}, id '${id}'")
endif()
expect_run("records export" 0 "*" ${CLI} records --data-dir "${WORK}/data" export "${id}" -o "${WORK}/export.json")
expect_run("check stamped" 0 "checksum: ok\nvalidation: ok" ${CLI} check "${WORK}/export.json")
file(READ "${WORK}/export.json" exported)
string(REPLACE "\"nextId\": 33" "\"nextId\": 34" edited "${exported}")
file(WRITE "${WORK}/edited.json" "${edited}")
expect_run("check edited" 0 "checksum: mismatch\nvalidation: ok" ${CLI} check "${WORK}/edited.json")
expect_run("seal" 0 "" ${CLI} seal "${WORK}/export.json" --password-file "${WORK}/pw" -o "${WORK}/sealed.json")
expect_run("check sealed" 0 "checksum: ok\nvalidation: ok" ${CLI} check "${WORK}/sealed.json" --password-file "${WORK}/pw")
expect_run("check sealed without password" 1 "" ${CLI} check "${WORK}/sealed.json")
expect_run("open wrong password" 1 "" ${CLI} open "${WORK}/sealed.json" --password-file "${WORK}/bad-pw")
expect_run("open" 0 "*" ${CLI} open "${WORK}/sealed.json" --password-file "${WORK}/pw" -o "${WORK}/opened.json")
file(READ "${WORK}/opened.json" opened)
if(NOT opened STREQUAL exported)
  message(SEND_ERROR "open did not give back the sealed text byte for byte")
endif()
file(READ "${WORK}/sealed.json" sealed)
if(sealed MATCHES "Camille")
  message(SEND_ERROR "the sealed file shows a name in clear")
endif()
expect_run("records import sealed" 0 "*" ${CLI} records --data-dir "${WORK}/data" --password-file "${WORK}/pw" import "${WORK}/sealed.json")
execute_process(COMMAND ${CLI} records --data-dir "${WORK}/data" list OUTPUT_VARIABLE list)
string(JSON count LENGTH "${list}")
if(NOT count EQUAL 2)
  message(SEND_ERROR "records list: ${count} records, expected 2")
endif()
expect_run("records without action" 2 "" ${CLI} records --data-dir "${WORK}/data")
